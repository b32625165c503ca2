// SPDX-License-Identifier: GPL-3.0-or-later
// The breach list's search on arbitrary bytes: never a read outside the list, whatever its
// lines; and over the input's HASH:COUNT lines put in order, every hash is found with its count
// and a hash that is not listed is not.

#include "FuzzSupport.h"

#include "BreachList.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Any bytes, any key: the first line's first 40 bytes, and a key of every length up to 40.
    const QByteArray key = bytes.left(40);
    TBreachList::Search(bytes, key);
    TBreachList::Search(bytes, QByteArray(40, 'F'));

    static const QRegularExpression shape(QStringLiteral("^([0-9A-F]{40}):([0-9]{1,12})\\r?$"));
    std::map<QByteArray, qint64> listed; // the first line of each hash
    for (const QByteArray &line : bytes.split('\n')) {
        const QRegularExpressionMatch match = shape.match(QString::fromLatin1(line));
        if (match.hasMatch())
            listed.emplace(match.captured(1).toLatin1(), match.captured(2).toLongLong());
    }
    const bool crlf = size > 0 && data[0] % 2;
    QByteArray list;
    for (const auto &[hash, count] : listed)
        list += hash + ':' + QByteArray::number(count) + (crlf ? "\r\n" : "\n");
    for (const auto &[hash, count] : listed)
        Require(TBreachList::Search(list, hash) == count);
    QByteArray absent = QByteArray(40, '0');
    absent[39] = '1';
    if (!listed.contains(absent))
        Require(TBreachList::Search(list, absent) == 0);
    return 0;
}
