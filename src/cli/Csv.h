// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Comma-separated values as RFC 4180 has them: a field in double quotes may hold commas, line
// breaks and quotes (doubled); records end with CRLF or LF. What other programs export and what
// the export writes.
namespace Csv {

// The records of text; std::nullopt, with the reason in error, for a quoted field that never ends
// or text after a field's closing quote. A blank last line is no record.
std::optional<QList<QStringList>> Parse(QStringView text, QString &error);

// One record, CRLF-terminated: a field is quoted when it holds a comma, a quote, a line break
// blanks at either end, or a byte order mark in front.
QString Record(const QStringList &fields);

} // namespace Csv
