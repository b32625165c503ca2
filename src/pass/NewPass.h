// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NewPasswordPrompt.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmNewPass;
}
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TAnnouncement;

// The modal dialog in which a new master password is set: typed twice, masked (an eye shows
// both), with zxcvbn's strength under it. OK is enabled only when both agree and the password
// is 8 to 64 characters long after trimming; Escape and Cancel close it without a password.
// Screen readers are told when the strength's verdict changes and when the two boxes come to
// agree or stop agreeing, not at every key.
class TfrmNewPass : public QDialog, public TNewPasswordPrompt
{
    Q_OBJECT

public:
    explicit TfrmNewPass(QWidget *parent = nullptr);
    ~TfrmNewPass() override;

    std::unique_ptr<TSecureBytes> AskNewPassword(bool windowsFormat) override;

    QLineEdit *ePW;
    QLineEdit *ePW2;
    QAction *actReveal;
    QLabel *lblNote;
    QLabel *lblDiffer;
    QProgressBar *barStrength;
    QLabel *lblStrength;
    QPushButton *btnOK;

private:
    // What a field holds as the password would be taken: trimmed, as narrow text, in guarded memory.
    static std::unique_ptr<TSecureBytes> Typed(const QLineEdit *edit);
    void TextChanged();
    void Reveal(bool shown);
    void ClearFields();
    // Tells what changed of the strength's verdict (its word) and of the boxes' agreement since
    // they were last told; the time to crack is read with the bar.
    void TellChanges(const QString &verdict, bool agreed);

    std::unique_ptr<Ui::TfrmNewPass> FUi;
    TAnnouncement *FAnnouncement;
    bool FWindowsFormat = false;
    QString FVerdict;
    bool FAgreed = false;
};

extern TfrmNewPass *frmNewPass;
