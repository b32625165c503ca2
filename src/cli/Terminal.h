// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Dialogs.h"
#include "NewPasswordPrompt.h"
#include "PasswordPrompt.h"
#include "SecureMemory.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

// Secrets come from the terminal, typed without echo, or, when standard input is not a
// terminal, one line each from it (for scripts and tests). Never from an argument or the
// environment, where other users' ps or /proc would see them. A secret is read straight into
// guarded memory and trimmed as the password dialog trims it.
namespace Terminal {

bool InputIsTerminal();
// The next secret; nullptr at the end of the input. On a terminal the prompt goes to standard
// error first.
std::unique_ptr<TSecureBytes> ReadSecret(const QString &prompt);
// A new secret, typed twice: on a terminal asked again until both agree and check (when given)
// has nothing against it. From a pipe it is one line, or two that must agree when twiceFromPipe
// is set; there a disagreement or a complaint of check is said and gives nullptr, as the end of
// the input does.
std::unique_ptr<TSecureBytes> ReadNewSecret(const QString &prompt, bool twiceFromPipe,
                                            QString (*check)(QByteArrayView secret) = nullptr);
QByteArrayView View(const TSecureBytes &secret);

} // namespace Terminal

// The master password for the key store's unlock ("Enter Password", "Confirm Password"), read
// as above. The end of the input is a closed dialog.
class TTerminalPrompt final : public TPasswordPrompt
{
public:
    void SetCaption(const QString &caption) override { FCaption = caption; }
    void SetHeight(int) override {}
    void SetPasswordChar(QChar) override {}
    void SetHint(const QString &) override {}
    int ShowModal() override;
    std::unique_ptr<TSecureBytes> TakePassword() override { return std::move(FPassword); }

private:
    QString FCaption;
    std::unique_ptr<TSecureBytes> FPassword;
};

// A new master password, as the window's dialog takes it: typed twice, 8 to 64 characters.
class TTerminalNewPrompt final : public TNewPasswordPrompt
{
public:
    std::unique_ptr<TSecureBytes> AskNewPassword(bool windowsFormat) override;
};

// The key store's messages on standard error, prefixed with the program's name; a question
// (setting a password on a vault without one) is answered with AnswerYes. A password read from
// a pipe is tried once: "Bad Password" (or two passwords that differ) ends the run with 5
// instead of reading the next line as another try.
class TTerminalPresenter final : public TDialogPresenter
{
public:
    bool AnswerYes = false;
    int Message(const QString &caption, const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                TMsgDlgBtn defaultButton) override;
    QString Input(const QString &, const QString &, const QString &defaultText) override { return defaultText; }
};

// Writes a line to standard error: "hollyvane-cli: " and the message, its paragraphs joined
// into one line.
void Complain(const QString &message);
