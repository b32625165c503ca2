// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordPrompt.h"

#include <QString>

#include <memory>

// The master password for the key store's unlock ("Enter Password", "Confirm Password"), read
// as above. The end of the input, or an empty line, is a closed dialog: "No password given.".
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
