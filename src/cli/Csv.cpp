// SPDX-License-Identifier: GPL-3.0-or-later
#include "Csv.h"

namespace Csv {

// Converts between CSV text and lists of fields. Parse walks the text once with the index i:
// characters gather in field, fields in record, records in the result, and a comma or line end
// moves the finished piece up one level. Record goes the other way for a single record and quotes
// the fields whose content a reader could take for structure or strip.
std::optional<QList<QStringList>> Parse(QStringView text, QString &error)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    int line = 1;
    const qsizetype n = text.size();
    if (text.startsWith(QChar(0xFEFF)))
        i = 1; // a byte order mark, as spreadsheet programs write it
    // Stays set from the opening quote to the next separator, so that an empty quoted field still
    // counts as a field at the end of the text.
    bool quotedField = false;
    while (i < n) {
        const QChar c = text[i];
        if (field.isEmpty() && !quotedField && c == u'"') {
            // A quoted field: up to the quote that is not doubled.
            quotedField = true;
            const int startLine = line;
            for (++i;; ++i) {
                if (i >= n) {
                    error = QStringLiteral("a quoted field that starts on line %1 never ends").arg(startLine);
                    return std::nullopt;
                }
                // A doubled quote adds one quote and the loop goes on: "a""b" in the text gives
                // a"b. A single one ends the field, with i left just after it.
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == u'\n')
                    ++line;
                field += text[i];
            }
            if (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r') {
                error = QStringLiteral("text after a closing quote on line %1").arg(line);
                return std::nullopt;
            }
            continue;
        }
        if (c == u',') {
            record.append(std::exchange(field, QString()));
            quotedField = false;
            ++i;
        } else if (c == u'\n' || c == u'\r') {
            record.append(std::exchange(field, QString()));
            quotedField = false;
            records.append(std::exchange(record, QStringList()));
            i += (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            ++line;
        } else {
            field += c;
            ++i;
        }
    }
    // After a final line break all three are empty and no record is added. The text "a," still
    // gives two fields, the second empty.
    if (!field.isEmpty() || quotedField || !record.isEmpty()) {
        record.append(field);
        records.append(record);
    }
    return records;
}

QString Record(const QStringList &fields)
{
    QString out;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const QString &field = fields[k];
        if (k > 0)
            out += u',';
        // A byte order mark in front is quoted too: at the start of a file a reader drops it.
        const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\n')
            || field.contains(u'\r')
            || (!field.isEmpty()
                && (field.front().isSpace() || field.back().isSpace() || field.front() == QChar(0xFEFF)));
        if (quote)
            out += u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            out += field;
    }
    return out + QStringLiteral("\r\n");
}

} // namespace Csv
