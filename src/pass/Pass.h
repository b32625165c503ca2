// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordPrompt.h"

#include <QDialog>
#include <QProxyStyle>
#include <QTimer>

#include <memory>

namespace Ui {
class TfrmPass;
}
class QAction;
class QLabel;
class QLineEdit;

// The modal dialog in which the master password is typed. It accepts what is typed when
// Enter is pressed and the trimmed text has at least 8 bytes; Escape does not close it, the
// close box gives Cancel. While the user types, the box turns from red to lime. The accepted
// password goes straight into guarded memory, and the box's text is wiped. Above the box, a line
// in small text names the vault; an eye in the box shows the typed text.
class TfrmPass : public QDialog, public TPasswordPrompt
{
    Q_OBJECT

public:
    explicit TfrmPass(QWidget *parent = nullptr);
    ~TfrmPass() override;

    void SetCaption(const QString &caption) override;
    void SetHeight(int height) override;
    void SetPasswordChar(QChar c) override;
    void SetHint(const QString &hint) override;
    void SetVault(const QString &fileName, bool sealed) override;
    int ShowModal() override;
    std::unique_ptr<TSecureBytes> TakePassword() override;

    bool AcceptPassword(QStringView typed);

    QLineEdit *ePW;
    QTimer *Timer1;
    QLabel *Label1;
    QLabel *lblVault; // which vault, above the box
    QAction *actReveal; // the eye: the typed text shown

    // The outer height at design: the client area of 92 pixels and the frame.
    static constexpr int DesignHeight = 127;
    static constexpr int DesignClientHeight = 92;
    static constexpr int DesignLabelHeight = 16;
    static constexpr int VaultLineHeight = 18;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Timer1Timer();

private:
    void FormShow();
    void ePWKeyPress(QKeyEvent *event);
    void TrimBox();
    void Reveal(bool shown);
    void DescribeBox();

    std::unique_ptr<Ui::TfrmPass> FUi;
    QProxyStyle *FMaskStyle = nullptr;
    std::unique_ptr<TSecureBytes> FPassword;
    int FHeight = DesignHeight;
    QString FHint;
    QString FDesignHint;
};

extern TfrmPass *frmPass;
