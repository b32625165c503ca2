// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureMemory.h"

#include <memory>

// What the key store and the window need of the dialog in which a new master password is set.
class TNewPasswordPrompt
{
public:
    virtual ~TNewPasswordPrompt() = default;
    // Shows the dialog "Enter New Password": the password typed twice, 8 to 64 characters.
    // windowsFormat: the vault is kept in the Windows format, whose program takes at most 12
    // characters. The password trimmed, in guarded memory; nullptr when the dialog was cancelled.
    virtual std::unique_ptr<TSecureBytes> AskNewPassword(bool windowsFormat) = 0;
};
