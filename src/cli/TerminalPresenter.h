// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Dialogs.h"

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
