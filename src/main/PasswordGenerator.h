// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// New passwords for the password field: 20 characters from upper- and lower-case letters,
// digits and the symbols !#$%&*+-=?@^_~, at least one of each, none of the look-alikes
// 0 O o 1 l I, drawn from the system's cryptographic random source.
QString GeneratePassword();
