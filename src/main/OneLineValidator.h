// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

// Keeps a one-line edit on one line: whatever reaches it, typed, pasted, dropped or set,
// holds its control characters (line breaks, tabs) as spaces, as the record store writes them.
class TOneLineValidator : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};
