// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QString>
#include <QStringList>

// An entry from another program held against what the vault keeps: the store writes one-line
// fields trimmed, with tabs and line breaks as spaces, and the notes' lines trimmed without the
// blank ones. An import says each such change, and leaves out an entry that does not fit.
namespace ImportReview {

// A one-line field (title, link, user name, password) holds at most this many bytes of UTF-8:
// enciphered it takes two characters a byte, and the Windows program reads no value of the
// profile file beyond 2047 characters.
constexpr int LongestField = 1023;

// The entry as the vault keeps it, as it reads back after it is written.
TRecord AsStored(const TRecord &entry);

// What the vault would change in the entry, one line a field, each naming the field
// ("the password's leading blank was removed"); empty when it keeps the entry as it is.
QStringList Changes(const TRecord &entry);

// Why the entry, as stored, does not fit a field of the vault ("its password is longer than the
// 1023 bytes a field holds"); empty when it fits.
QString OverLimit(const TRecord &stored);

} // namespace ImportReview
