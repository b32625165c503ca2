// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalPresenter.h"

#include "Terminal.h"

#include "Process.h"

namespace {

// Message compares these with the whole text it is given, so a change of wording at the caller
// would go unnoticed here.
const QString BadPassword = QStringLiteral("Bad Password");
const QString PasswordsDiffer = QStringLiteral("The two passwords differ.");

} // namespace

int TTerminalPresenter::Message(const QString &, const QString &message, TMsgDlgType, TMsgDlgButtons buttons,
                                TMsgDlgBtn)
{
    // A question is answered from AnswerYes without being printed.
    if (buttons & mbYes)
        return AnswerYes ? mrYes : mrNo;
    Complain(message);
    // Piped input has nobody to type again.
    if ((message == BadPassword || message == PasswordsDiffer) && !Terminal::InputIsTerminal())
        ExitProcess(5);
    return (buttons & mbOK) ? mrOk : mrCancel;
}
