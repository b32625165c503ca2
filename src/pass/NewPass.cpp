// SPDX-License-Identifier: GPL-3.0-or-later
#include "NewPass.h"
#include "ui_NewPass.h"

#include "EditorIcons.h"
#include "PasswordStrength.h"
#include "WindowLook.h"
#include "iDat.h"

#include "HandlerEdge.h"
#include "SecretEdit.h"
#include "SysUtils.h"

#include <QAction>
#include <QPushButton>

#include <sodium.h>

TfrmNewPass *frmNewPass = nullptr;

namespace {

const QColor Navy(0, 0, 128);
const QColor Warning(176, 64, 0);
// The bar's colour for each of zxcvbn's scores, red to green.
const QColor ScoreColours[] = {{204, 0, 0}, {230, 110, 0}, {220, 180, 0}, {120, 180, 0}, {0, 150, 0}};

void Wipe(QByteArray &bytes)
{
    sodium_memzero(bytes.data(), size_t(bytes.size()));
}

} // namespace

TfrmNewPass::TfrmNewPass(QWidget *parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TfrmNewPass>())
{
    FUi->setupUi(this);
    ePW = FUi->ePW;
    ePW2 = FUi->ePW2;
    lblNote = FUi->lblNote;
    lblDiffer = FUi->lblDiffer;
    barStrength = FUi->barStrength;
    lblStrength = FUi->lblStrength;
    btnOK = FUi->Buttons->button(QDialogButtonBox::Ok);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setWindowIcon(HollyvaneIcon());
    setModal(true);
    setFixedWidth(380);
    SetTextColour(FUi->Label1, Navy);
    SetTextColour(lblNote, Warning);
    SetTextColour(lblDiffer, Warning);
    for (auto *edit : {FUi->ePW, FUi->ePW2})
        edit->SetKeepUndoHistory(false);

    actReveal = ePW->addAction(EyeIcon(false), QLineEdit::TrailingPosition);
    actReveal->setCheckable(true);
    connect(actReveal, &QAction::toggled, this, Guarded([this] { Reveal(actReveal->isChecked()); }));
    Reveal(false);
    for (QLineEdit *edit : {ePW, ePW2})
        connect(edit, &QLineEdit::textChanged, this, Guarded(this, &TfrmNewPass::TextChanged));
    connect(FUi->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FUi->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TextChanged();
}

TfrmNewPass::~TfrmNewPass() = default;

std::unique_ptr<TSecureBytes> TfrmNewPass::AskNewPassword(bool windowsFormat)
{
    FWindowsFormat = windowsFormat;
    ClearFields();
    actReveal->setChecked(false);
    adjustSize();
    CentreOnScreen(this);
    ePW->setFocus();
    if (exec() != QDialog::Accepted) {
        ClearFields();
        return nullptr;
    }
    QByteArray typed = Typed(ePW);
    auto password = std::make_unique<TSecureBytes>(std::size_t(typed.size()));
    std::copy(typed.begin(), typed.end(), password->data());
    Wipe(typed);
    ClearFields(); // the accepted password stays in no widget
    return password;
}

QByteArray TfrmNewPass::Typed(const QLineEdit *edit)
{
    return ToNarrow(Trim(edit->text()));
}

void TfrmNewPass::TextChanged()
{
    // Blanks are dropped from both ends as they are typed, as in the password dialog: a password
    // set here is typed there the same way.
    for (QLineEdit *edit : {ePW, ePW2}) {
        const QString trimmed = Trim(edit->text());
        if (trimmed != edit->text())
            edit->setText(trimmed);
    }
    QByteArray first = Typed(ePW);
    QByteArray second = Typed(ePW2);
    lblNote->setVisible(FWindowsFormat && TdmiDat::CharacterCount(first) > TdmiDat::WindowsPasswordLength);
    lblDiffer->setVisible(!second.isEmpty() && first != second);
    btnOK->setEnabled(TdmiDat::IsValidNewPassword(first) && first == second);
    const TPasswordStrength strength = EstimateStrength(first);
    const QString text = first.isEmpty()
        ? QString()
        : QStringLiteral("%1: %2 to crack offline").arg(strength.Word(), strength.CrackTime);
    barStrength->setValue(first.isEmpty() ? 0 : strength.Score + 1);
    QPalette palette = barStrength->palette();
    palette.setColor(QPalette::Highlight, ScoreColours[strength.Score]);
    barStrength->setPalette(palette);
    barStrength->setAccessibleDescription(text);
    lblStrength->setText(text);
    Wipe(first);
    Wipe(second);
}

void TfrmNewPass::Reveal(bool shown)
{
    for (QLineEdit *edit : {ePW, ePW2})
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    actReveal->setToolTip(shown ? QStringLiteral("Hide the passwords") : QStringLiteral("Show the passwords"));
    // The field's buttons draw an icon as unchecked whatever the action's state: the eye is swapped.
    actReveal->setIcon(EyeIcon(shown));
}

void TfrmNewPass::ClearFields()
{
    ePW->clear();
    ePW2->clear();
}
