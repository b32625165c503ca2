// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Dialogs.h"
#include "NewPasswordPrompt.h"
#include "PasswordPrompt.h"

#include <QByteArrayList>
#include <QStringList>

#include <algorithm>

// The password dialogs as the unlock sequence sees them, answered by the test: each showing takes
// the next of the passwords, the last one again when they run out.
class TFakePrompt : public TPasswordPrompt, public TNewPasswordPrompt
{
public:
    void SetCaption(const QString &caption) override { Caption = caption; }
    void SetHeight(int height) override { Height = height; }
    void SetPasswordChar(QChar c) override { PasswordChar = c; }
    void SetHint(const QString &hint) override { Hint = hint; }
    int ShowModal() override
    {
        ++Shown;
        Captions.append(Caption);
        return Result;
    }
    std::unique_ptr<TSecureBytes> TakePassword() override
    {
        const QByteArray typed = Passwords.size() > 1 ? Passwords.takeFirst() : Passwords.value(0);
        auto password = std::make_unique<TSecureBytes>(std::size_t(typed.size()));
        std::copy(typed.begin(), typed.end(), password->data());
        return password;
    }
    std::unique_ptr<TSecureBytes> AskNewPassword(bool windowsFormat) override
    {
        SetCaption(QStringLiteral("Enter New Password"));
        WindowsFormat = windowsFormat;
        return ShowModal() == mrOk ? TakePassword() : nullptr;
    }

    QString Caption;
    QStringList Captions;
    QString Hint;
    int Height = 0;
    QChar PasswordChar;
    int Shown = 0;
    int Result = mrOk;
    QByteArrayList Passwords;
    bool WindowsFormat = false;
};
