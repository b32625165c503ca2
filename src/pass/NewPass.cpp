// SPDX-License-Identifier: GPL-3.0-or-later
#include "NewPass.h"
#include "ui_NewPass.h"

#include "Announcement.h"
#include "DialogFrame.h"
#include "EditorIcons.h"
#include "PasswordStrength.h"
#include "WindowLook.h"
#include "iDat.h"

#include "HandlerEdge.h"
#include "SecretEdit.h"
#include "SysUtils.h"

#include <QAction>
#include <QPushButton>
#include <QShortcut>

#include <sodium.h>

#include <utility>

TfrmNewPass *frmNewPass = nullptr;

namespace {

const QColor Navy(0, 0, 128);
const QKeySequence RevealKey(Qt::CTRL | Qt::Key_H);
const QColor Warning(176, 64, 0);
// The bar's colour for each of zxcvbn's scores, red to green.
const QColor ScoreColours[] = {{204, 0, 0}, {230, 110, 0}, {220, 180, 0}, {120, 180, 0}, {0, 150, 0}};

} // namespace

// The order matters: setupUi creates the widgets that the public pointers then refer to, and the
// handlers connected further down use those pointers.
TfrmNewPass::TfrmNewPass(QWidget *parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TfrmNewPass>())
{
    FUi->setupUi(this);
    FAnnouncement = new TAnnouncement(this);
    ePW = FUi->ePW;
    ePW2 = FUi->ePW2;
    lblNote = FUi->lblNote;
    lblDiffer = FUi->lblDiffer;
    barStrength = FUi->barStrength;
    lblStrength = FUi->lblStrength;
    btnOK = FUi->Buttons->button(QDialogButtonBox::Ok);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    FrameAsDialog(this);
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
    actReveal->setText(QStringLiteral("Show the passwords"));
    // Password, Tab, repeat: the eye comes after the repeat box, and Ctrl+H reaches it from either.
    TakeFocusInTurn(ePW, {actReveal}, btnOK, ePW2);
    // The shortcut only toggles the action, so a click on the eye and Ctrl+H reach Reveal by the
    // same signal.
    auto *reveal = new QShortcut(RevealKey, this);
    connect(reveal, &QShortcut::activated, actReveal, &QAction::toggle);
    connect(actReveal, &QAction::toggled, this, Guarded([this] { Reveal(actReveal->isChecked()); }));
    // The action starts unchecked and has sent no signal, so the masked state and the tooltip are
    // set by hand.
    Reveal(false);
    for (QLineEdit *edit : {ePW, ePW2})
        connect(edit, &QLineEdit::textChanged, this, Guarded(this, &TfrmNewPass::TextChanged));
    connect(FUi->Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FUi->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Brings the notes, the bar and OK in line with the empty boxes before the first key.
    TextChanged();
}

// Defined here, where Ui::TfrmNewPass is a complete type; the header only declares it, and the
// unique_ptr needs the whole type to delete it.
TfrmNewPass::~TfrmNewPass() = default;

// Runs the dialog once and hands the password to the caller, or null when it was cancelled. The
// same dialog can be asked again, so the fields and the eye are reset first.
std::unique_ptr<TSecureBytes> TfrmNewPass::AskNewPassword(bool windowsFormat)
{
    // TextChanged reads this to decide whether the note on the Windows format's length may show.
    FWindowsFormat = windowsFormat;
    ClearFields();
    actReveal->setChecked(false);
    adjustSize();
    ePW->setFocus();
    // The password is read after the dialog has closed but before the fields are cleared below.
    std::unique_ptr<TSecureBytes> password = exec() == QDialog::Accepted ? Typed(ePW) : nullptr;
    ClearFields(); // the password stays in no widget
    return password;
}

std::unique_ptr<TSecureBytes> TfrmNewPass::Typed(const QLineEdit *edit)
{
    return ToNarrowSecret(TrimView(edit->text()));
}

void TfrmNewPass::TextChanged()
{
    // Blanks are dropped from both ends as they are typed, as in the password dialog: a password
    // set here is typed there the same way.
    for (TSecretEdit *edit : {FUi->ePW, FUi->ePW2}) {
        // The trimmed view points into this copy, which must therefore live until the text is
        // replaced. Text without outer blanks keeps its size and is left alone, so a further
        // change signal from the replacement finds nothing more to trim.
        const QString typed = edit->text();
        const QStringView trimmed = TrimView(typed);
        if (trimmed.size() != typed.size())
            edit->ReplaceText(trimmed.toString());
    }
    const std::unique_ptr<TSecureBytes> first = Typed(ePW);
    const std::unique_ptr<TSecureBytes> second = Typed(ePW2);
    // A view of the bytes that first owns, not a copy: it is valid only as long as first is.
    const QByteArrayView typed(reinterpret_cast<const char *>(first->data()), qsizetype(first->size()));
    // The sizes are compared first because sodium_memcmp reads first->size() bytes from both
    // sides: with 9 bytes against 8 it would read past the second. Its time does not depend on
    // where the bytes differ. Two empty boxes count as the same.
    const bool same
        = first->size() == second->size() && sodium_memcmp(first->data(), second->data(), first->size()) == 0;
    // The note only informs; it plays no part in enabling OK.
    lblNote->setVisible(FWindowsFormat && TdmiDat::CharacterCount(typed) > TdmiDat::WindowsPasswordLength);
    // An empty repeat box is not yet a mismatch, so nothing is said until something is typed
    // there.
    lblDiffer->setVisible(second->size() > 0 && !same);
    btnOK->setEnabled(TdmiDat::IsValidNewPassword(typed) && same);
    const TPasswordStrength strength = EstimateStrength(typed);
    const QString text = typed.isEmpty()
        ? QString()
        : QStringLiteral("%1: %2 to crack offline").arg(strength.Word(), strength.CrackTime);
    // One more than the score, so that the weakest password still shows a step: score 0 gives 1,
    // score 4 gives 5, and 0 is left for an empty box.
    barStrength->setValue(typed.isEmpty() ? 0 : strength.Score + 1);
    QPalette palette = barStrength->palette();
    // The score is used as an index and must stay within the five colours, 0 to 4.
    palette.setColor(QPalette::Highlight, ScoreColours[strength.Score]);
    barStrength->setPalette(palette);
    barStrength->setAccessibleDescription(text);
    lblStrength->setText(text);
    TellChanges(typed.isEmpty() ? QString() : strength.Word(), second->size() > 0 && same);
}

void TfrmNewPass::TellChanges(const QString &verdict, bool agreed)
{
    QStringList told;
    // The exchange stands first so that it runs even when nothing is told. Emptying the box thus
    // resets the stored verdict, and the same word is told again once a password is typed anew.
    if (verdict != std::exchange(FVerdict, verdict) && !verdict.isEmpty())
        told << QStringLiteral("Password strength: %1").arg(verdict);
    // Emptying the repeat box also ends the agreement, since agreed needs text there.
    if (agreed != std::exchange(FAgreed, agreed))
        told << (agreed ? QStringLiteral("The passwords match") : QStringLiteral("The passwords no longer match"));
    // The boxes emptied as the dialog closes are not told of.
    if (isVisible() && !told.isEmpty())
        FAnnouncement->Tell(told.join(QStringLiteral(". ")));
}

void TfrmNewPass::Reveal(bool shown)
{
    for (QLineEdit *edit : {ePW, ePW2})
        edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    actReveal->setToolTip(QStringLiteral("%1 (%2)").arg(shown ? QStringLiteral("Hide the passwords")
                                                              : QStringLiteral("Show the passwords"),
                                                        RevealKey.toString(QKeySequence::NativeText)));
    // The field's buttons draw an icon as unchecked whatever the action's state: the eye is swapped.
    actReveal->setIcon(EyeIcon(shown));
}

void TfrmNewPass::ClearFields()
{
    FUi->ePW->WipeText();
    FUi->ePW2->WipeText();
}
