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

// The modal dialog in which a new master password is set: typed twice, masked (an eye shows
// both), with zxcvbn's strength under it. OK is enabled only when both agree and the password
// is 8 to 64 characters long after trimming; Escape and Cancel close it without a password.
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

    std::unique_ptr<Ui::TfrmNewPass> FUi;
    bool FWindowsFormat = false;
};

extern TfrmNewPass *frmNewPass;
