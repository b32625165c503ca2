// SPDX-License-Identifier: GPL-3.0-or-later
#include "BreachList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The characters of the SHA-1's range files' names.
constexpr qsizetype PrefixLength = 5;

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The first 16 hexadecimal digits from start, as a number in the lines' order (for a guess of
// where a hash lies: anything that is no digit counts as 0, and so does the end of the line).
quint64 Leading(QByteArrayView text, qsizetype start, qsizetype end)
{
    quint64 value = 0;
    for (qsizetype i = start; i < start + 16; ++i) {
        const char c = i < end ? Upper(text[i]) : '0';
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        value = value << 4 | quint64(digit);
    }
    return value;
}

// The line from start compared with key over the key's length: below 0 when the line's hash
// comes first, 0 when the line holds key and then its colon, above 0 when it comes after.
int Compare(QByteArrayView list, qsizetype start, qsizetype end, QByteArrayView key)
{
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (start + i == end)
            return -1;
        const char c = Upper(list[start + i]);
        if (c == ':' || c == '\r')
            return -1; // a shorter hash comes first
        if (c != key[i])
            return c < key[i] ? -1 : 1;
    }
    return start + key.size() < end && list[start + key.size()] == ':' ? 0 : 1;
}

// The count after the colon; a damaged line's count too large for a number, the largest.
qint64 Count(QByteArrayView list, qsizetype at, qsizetype end)
{
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    qint64 count = 0;
    for (; at < end && list[at] >= '0' && list[at] <= '9'; ++at) {
        const int digit = list[at] - '0';
        if (count > (Largest - digit) / 10)
            return Largest;
        count = count * 10 + digit;
    }
    return count;
}

// The mapping of a whole file, read-only; empty for an empty file.
QByteArrayView Map(QFile &file)
{
    if (file.size() == 0)
        return {};
    const uchar *data = file.map(0, file.size());
    if (!data)
        throw EBreachList(QStringLiteral("Unable to read %1").arg(file.fileName()));
    return QByteArrayView(reinterpret_cast<const char *>(data), file.size());
}

} // namespace

TBreachList::TBreachList(const QString &path) : FPath(path)
{
    const QFileInfo info(path);
    FFolder = info.isDir();
    if (FFolder)
        return;
    FFile.setFileName(path);
    if (!FFile.open(QIODevice::ReadOnly))
        throw EBreachList(QStringLiteral("Unable to read %1").arg(path));
    FMapped = Map(FFile);
}

qint64 TBreachList::TimesSeen(QByteArrayView password) const
{
    const QByteArray hash = QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex().toUpper();
    if (!FFolder)
        return Search(FMapped, hash);
    QFile range(QDir(FPath).filePath(QString::fromLatin1(hash.left(PrefixLength)) + QStringLiteral(".txt")));
    if (!range.open(QIODevice::ReadOnly))
        return 0; // a range not kept: nothing known of it
    return Search(Map(range), QByteArrayView(hash).sliced(PrefixLength));
}

qint64 TBreachList::Search(QByteArrayView list, QByteArrayView key)
{
    // lo and hi are starts of lines (or the end); the line sought, if any, lies between them, and
    // the lines before lo and from hi begin with loKey and hiKey. SHA-1 hashes are spread evenly,
    // so a probe where the key falls in proportion between the two lands within a few lines of
    // it: one or two pages of the file are read, whatever its size. A probe that does not halve
    // the range is followed by one in its middle, so an uneven list costs at most twice a
    // bisection's probes.
    const quint64 sought = Leading(key, 0, key.size());
    quint64 loKey = 0;
    quint64 hiKey = std::numeric_limits<quint64>::max();
    bool interpolate = true;
    qsizetype lo = 0;
    qsizetype hi = list.size();
    while (lo < hi) {
        const qsizetype span = hi - lo;
        qsizetype start = lo + span / 2;
        if (interpolate && loKey < hiKey) {
            const long double share = static_cast<long double>(std::clamp(sought, loKey, hiKey) - loKey)
                                      / static_cast<long double>(hiKey - loKey);
            start = std::clamp(lo + static_cast<qsizetype>(share * static_cast<long double>(span)), lo, hi - 1);
        }
        while (start > lo && list[start - 1] != '\n')
            --start;
        const void *newline = std::memchr(list.data() + start, '\n', std::size_t(hi - start));
        const qsizetype end = newline ? static_cast<const char *>(newline) - list.data() : hi;
        const int order = Compare(list, start, end, key);
        if (order == 0)
            return Count(list, start + key.size() + 1, end);
        if (order < 0) {
            lo = end + 1;
            loKey = Leading(list, start, end);
        } else {
            hi = start;
            hiKey = Leading(list, start, end);
        }
        interpolate = !interpolate || hi - lo <= span / 2;
    }
    return 0;
}
