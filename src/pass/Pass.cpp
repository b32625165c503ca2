// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pass.h"
#include "ui_Pass.h"

#include "DialogFrame.h"
#include "Dialogs.h"
#include "EditorIcons.h"
#include "HandlerEdge.h"
#include "SecretEdit.h"
#include "SysUtils.h"
#include "WindowLook.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>

TfrmPass *frmPass = nullptr;

namespace {

const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);
const QColor Navy(0, 0, 128);

// Shows one chosen character for every character of a password box.
class TPasswordCharStyle : public QProxyStyle
{
public:
    explicit TPasswordCharStyle(QChar c) : FChar(c) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return FChar.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar FChar;
};

} // namespace

TfrmPass::TfrmPass(QWidget *parent) : QDialog(parent), FUi(std::make_unique<Ui::TfrmPass>())
{
    FUi->setupUi(this);
    ePW = FUi->ePW;
    Label1 = FUi->Label1;
    FDesignHint = Label1->text();
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FrameAsDialog(this);
    setWindowIcon(HollyvaneIcon());
    setModal(true);

    lblVault = new QLabel(this);
    lblVault->setObjectName(QStringLiteral("lblVault"));
    QFont small = lblVault->font();
    small.setPointSize(8);
    lblVault->setFont(small);
    lblVault->setAlignment(Qt::AlignCenter);
    lblVault->hide();
    actReveal = ePW->addAction(EyeIcon(false), QLineEdit::TrailingPosition);
    actReveal->setCheckable(true);
    actReveal->setText(QStringLiteral("Show the password"));
    TakeFocusInTurn(ePW, {actReveal}, ePW);
    auto *reveal = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(reveal, &QShortcut::activated, actReveal, &QAction::toggle);
    connect(actReveal, &QAction::toggled, this, Guarded([this] { Reveal(actReveal->isChecked()); }));
    Reveal(false);

    SetHeight(DesignHeight);
    SetBaseColour(ePW, Red);
    SetTextColour(ePW, Navy);
    SetTextColour(Label1, Navy);
    FUi->ePW->SetKeepUndoHistory(false);
    ePW->installEventFilter(this);
    DescribeBox();

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TfrmPass::Timer1Timer));
    Timer1->start();
}

TfrmPass::~TfrmPass()
{
    ePW->setStyle(nullptr);
    delete FMaskStyle;
}

void TfrmPass::SetCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TfrmPass::SetHeight(int height)
{
    FHeight = height;
    // The label and the box keep their distance to the bottom edge: a shorter dialog shows
    // the box alone. A hint of more lines than the label's one makes the dialog taller.
    // The line that names the vault sits right above the box, and adds its height.
    int client = std::max(0, height - (DesignHeight - DesignClientHeight));
    int label = DesignLabelHeight;
    if (!FHint.isEmpty() && client >= DesignClientHeight) {
        label = std::max(label, Label1->heightForWidth(Label1->width()));
        client += label - DesignLabelHeight;
    }
    const int vault = lblVault->isHidden() ? 0 : VaultLineHeight;
    client += vault;
    setFixedSize(339, client);
    Label1->setGeometry(24, client - (DesignClientHeight - 18 - DesignLabelHeight) - label - vault, Label1->width(),
                        label);
    ePW->move(8, client - (DesignClientHeight - 57));
    lblVault->setGeometry(ePW->x(), ePW->y() - vault, ePW->width(), vault - 2);
}

void TfrmPass::SetVault(const QString &fileName, bool sealed)
{
    const QString protection = sealed ? QStringLiteral("Sealed") : QStringLiteral("Windows format");
    const QString vault
        = fileName.isEmpty() ? QString() : QStringLiteral("%1 · %2").arg(VaultName(fileName), protection);
    // A long folder gives up its middle; the whole line is in the tooltip.
    lblVault->setText(lblVault->fontMetrics().elidedText(vault, Qt::ElideMiddle, ePW->width()));
    lblVault->setToolTip(vault);
    lblVault->setVisible(!vault.isEmpty());
    DescribeBox();
    SetHeight(FHeight);
}

void TfrmPass::DescribeBox()
{
    // The hint and the vault are read with the box.
    const QString vault = lblVault->toolTip();
    ePW->setAccessibleDescription(vault.isEmpty() ? Label1->text() : Label1->text() + u'\n' + vault);
}

void TfrmPass::Reveal(bool shown)
{
    ePW->setEchoMode(shown || !FMaskStyle ? QLineEdit::Normal : QLineEdit::Password);
    // The field's buttons draw an icon as unchecked whatever the action's state: the eye is swapped.
    actReveal->setIcon(EyeIcon(shown));
    actReveal->setVisible(FMaskStyle != nullptr); // without a mask the text shows anyway
}

void TfrmPass::SetHint(const QString &hint)
{
    FHint = hint;
    Label1->setText(hint.isEmpty() ? FDesignHint : hint);
    DescribeBox();
    Label1->setWordWrap(!hint.isEmpty());
    SetHeight(FHeight);
}

void TfrmPass::SetPasswordChar(QChar c)
{
    ePW->setStyle(nullptr);
    delete FMaskStyle;
    FMaskStyle = nullptr;
    if (c.isNull()) {
        Reveal(false);
        return;
    }
    FMaskStyle = new TPasswordCharStyle(c);
    ePW->setStyle(FMaskStyle);
    Reveal(actReveal->isChecked());
}

int TfrmPass::ShowModal()
{
    return exec();
}

std::unique_ptr<TSecureBytes> TfrmPass::TakePassword()
{
    return std::move(FPassword);
}

bool TfrmPass::AcceptPassword(QStringView typed)
{
    std::unique_ptr<TSecureBytes> password = ToNarrowSecret(TrimView(typed));
    if (password->size() < 8) {
        MessageDlg(QStringLiteral("Password Must be Longer Than 7 Characters"), TMsgDlgType::Error, mbOK, 0);
        return false;
    }
    FPassword = std::move(password);
    return true;
}

void TfrmPass::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmPass::FormShow()
{
    FUi->ePW->WipeText();
    actReveal->setChecked(false); // each showing starts masked
    ePW->setFocus();
}

void TfrmPass::TrimBox()
{
    const QString typed = ePW->text();
    const QStringView trimmed = TrimView(typed);
    if (trimmed.size() != typed.size())
        FUi->ePW->ReplaceText(trimmed.toString());
}

void TfrmPass::Timer1Timer()
{
    TrimBox();
    SetBaseColour(ePW, ePW->text().size() >= 8 ? Lime : Red);
}

void TfrmPass::ePWKeyPress(QKeyEvent *event)
{
    TrimBox();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (AcceptPassword(ePW->text())) {
            FUi->ePW->WipeText(); // the accepted password stays in no widget
            done(mrOk);
        }
    }
}

bool TfrmPass::eventFilter(QObject *watched, QEvent *event)
{
    // Every key the box receives first trims the box; the key itself then goes on to it.
    if (watched == ePW && event->type() == QEvent::KeyPress)
        CatchAtEdge([&] { ePWKeyPress(static_cast<QKeyEvent *>(event)); });
    return QDialog::eventFilter(watched, event);
}

void TfrmPass::keyPressEvent(QKeyEvent *event)
{
    // Escape and Enter do not close the dialog: only an accepted password or the close box do.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmPass::closeEvent(QCloseEvent *event)
{
    event->accept();
    done(mrCancel);
}
