// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneLineValidator.h"

#include "RecordStore.h"

QValidator::State TOneLineValidator::validate(QString &input, int &) const
{
    input = OneLineText(std::move(input)); // one character for one: the cursor stays where it is
    return Acceptable;
}
