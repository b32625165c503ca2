// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Bitwarden's JSON export (its default), read as the records of its CSV export, so that the
// import maps both alike.
namespace BitwardenJson {

// Whether a file's text is JSON rather than CSV: its first character other than a blank (or a
// byte order mark) opens an object or an array.
bool IsJson(QStringView text);

// The records of the CSV export that holds the same logins and notes, its column names first:
// the folder's name; the first URI as the link, the others ("URI 2: …") and the custom fields
// ("name: value") as the fields' lines; the TOTP key. Cards and identities, which the CSV export
// leaves out too, are left out with a line each in skipped ("Title: why"). Text that is no
// unencrypted Bitwarden export gives std::nullopt and the reason in error.
std::optional<QList<QStringList>> Records(const QString &text, QStringList &skipped, QString &error);

} // namespace BitwardenJson
