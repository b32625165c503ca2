// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NewPasswordPrompt.h"

// A new master password, as the window's dialog takes it: typed twice, 8 to 64 characters.
class TTerminalNewPrompt final : public TNewPasswordPrompt
{
public:
    std::unique_ptr<TSecureBytes> AskNewPassword(bool windowsFormat) override;
};
