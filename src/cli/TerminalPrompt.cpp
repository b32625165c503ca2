// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalPrompt.h"

#include "Terminal.h"

#include "Dialogs.h"

int TTerminalPrompt::ShowModal()
{
    FPassword = Terminal::ReadSecret(FCaption);
    return FPassword ? mrOk : mrCancel;
}
