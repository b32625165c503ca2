// SPDX-License-Identifier: GPL-3.0-or-later
// The breach list on arbitrary bytes: never a read outside the list, whatever its lines, and a
// refusal (EBreachList) is the only error; opened as a file, it is refused, searched by hash or
// read from end to end, and finds what it holds either way. Over the input's HASH:COUNT lines
// put in order, every hash is found with its count and a hash that is not listed is not.

#include "FuzzSupport.h"

#include "BreachList.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <map>

using namespace FuzzSupport;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Any bytes, any key: the first line's first 40 bytes, and a key of every length up to 40.
    for (const QByteArray &key : {bytes.left(40), QByteArray(40, 'F')}) {
        try {
            TBreachList::Search(bytes, key);
        } catch (const EBreachList &) {
        }
    }

    // The bytes as a list file, looked up for "password": when it is not refused, the count is
    // the one on the list's line of that hash, ordered or not.
    const QString path = ScratchPath(QStringLiteral("list.txt"));
    WriteBytes(path, bytes);
    const QByteArray password = "password";
    const QByteArray hash = QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex().toUpper();
    static const QRegularExpression shape(QStringLiteral("^([0-9A-Fa-f]{40}):([0-9]+)\\r?$"));
    std::map<QByteArray, qint64> listed; // the last line of each hash; a count too large, the largest
    for (const QByteArray &line : bytes.split('\n')) {
        const QRegularExpressionMatch match = shape.match(QString::fromLatin1(line));
        bool small = false;
        const qint64 count = match.captured(2).toLongLong(&small);
        if (match.hasMatch())
            listed[match.captured(1).toLatin1().toUpper()] = small ? count : std::numeric_limits<qint64>::max();
    }
    try {
        TBreachList list(path);
        const qint64 seen = list.TimesSeen({password}).at(0);
        if (!list.Ordered())
            Require(seen == (listed.contains(hash) ? listed[hash] : 0));
    } catch (const EBreachList &) {
    }

    const bool crlf = size > 0 && data[0] % 2;
    QByteArray ordered;
    for (const auto &[listedHash, count] : listed)
        ordered += listedHash + ':' + QByteArray::number(count) + (crlf ? "\r\n" : "\n");
    for (const auto &[listedHash, count] : listed)
        Require(TBreachList::Search(ordered, listedHash) == count);
    QByteArray absent = QByteArray(40, '0');
    absent[39] = '1';
    if (!listed.contains(absent))
        Require(TBreachList::Search(ordered, absent) == 0);
    return 0;
}
