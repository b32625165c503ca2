// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalPrompt.h"

#include "Terminal.h"
#include "TerminalText.h"

#include "Dialogs.h"

// Reads the password from the terminal for the key store's dialog; empty input clears FPassword
// and counts as cancel.
int TTerminalPrompt::ShowModal()
{
    FPassword = Terminal::ReadSecret(FCaption);
    if (FPassword && FPassword->size() > 0)
        return mrOk;
    FPassword.reset();
    Terminal::SayNoPassword();
    return mrCancel;
}
