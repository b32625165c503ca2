// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QList>
#include <QString>
#include <QStringList>

// The CSV files that other password managers export, and this program's own, read as entries.
namespace ImportFormats {

// keepassxc, bitwarden, chrome, firefox and csv (the export's own columns).
QStringList Names();
// The columns the export writes, in order; the csv format reads them.
QStringList ExportHeader();

// What a file holds: its entries, how many it had in KeePassXC's Recycle Bin, which are left
// out, and what of them was left out ("Title: why"), for the import to say.
struct TEntries
{
    QList<TRecord> Entries;
    int Recycled = 0;
    QStringList Warnings;
};

// The entries of a parsed CSV file (its first record the column names), mapped from the
// format's columns: title, link, user name, password and notes; a group or folder goes in front
// of the title ("Banking/My bank"); Bitwarden's custom fields and Firefox's httpRealm follow the
// notes as "name: value" lines; KeePassXC's TOTP column and Bitwarden's login_totp become the
// notes' otpauth://totp/ line (an otpauth URI, KeePassXC's "key=…&period=…&digits=…", a bare
// Base32 secret; Steam's keys are left out with a warning). A file without a column the format needs gives no entries and
// the reason in error.
TEntries Entries(const QString &format, const QList<QStringList> &records, QString &error);

} // namespace ImportFormats
