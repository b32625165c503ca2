// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysUtils.h"

#include "Exceptions.h"
#include "SecureMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Turns text, numbers and file names from one form into another, and pushes files and folders to
// the disk. Narrow text is tried as UTF-8 first and read as Windows-1252 when the decoder reports
// an error. The variants for secrets work inside guarded memory, taking room for the longest
// possible result and then cutting it to the length written. The trimming functions that return a
// text rest on the view versions, StrToInt on TryStrToInt, and VaultName on HomeShortened. No
// state is kept between calls.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Windows-1252, the code page of text written by the Windows program: 0x80 to 0x9F are
// typographic characters; the five bytes the code page leaves unassigned stay as Latin-1.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The characters at out, one for every byte; returns their end.
QChar *FromWindows1252(QByteArrayView text, QChar *out)
{
    for (const char c : text) {
        // A plain char may be signed: 0x80 would then be negative and miss the table, where it
        // stands for U+20AC.
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : char16_t(b));
    }
    return out;
}

// A U+FEFF at the start of a value is a character of it, not a byte-order mark.
constexpr auto KeepMarks = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

} // namespace

QString FromWindows1252(QByteArrayView text)
{
    // One byte makes exactly one character, so the final length is known and every character left
    // uninitialised here is written below.
    QString wide(text.size(), Qt::Uninitialized);
    FromWindows1252(text, wide.data());
    return wide;
}

QStringView TrimView(QStringView text)
{
    // For a text of blanks alone, first runs up to last and the second loop has nothing to do: the
    // view is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.sliced(first, last - first);
}

QString Trim(const QString &text)
{
    const QStringView trimmed = TrimView(text);
    // An untrimmed text is returned as it is, sharing its buffer instead of copying the
    // characters.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QByteArrayView TrimView(QByteArrayView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Unsigned, so that the bytes of a UTF-8 character (0x80 and above) do not count as negative
    // and get trimmed.
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.sliced(first, last - first);
}

QByteArray Trim(const QByteArray &text)
{
    const QByteArrayView trimmed = TrimView(text);
    return trimmed.size() == text.size() ? text : trimmed.toByteArray();
}

QString ChangeFileExt(const QString &fileName, const QString &ext)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype stop = std::max({fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u':')});
    // A dot before the last separator belongs to a folder: in "a.b/c" the dot is at 1 and the
    // separator at 3, so ext is appended. In "a/b.txt" the dot is at 3, the separator at 1, and
    // ".txt" is replaced.
    if (dot < 0 || dot < stop)
        return fileName + ext;
    return fileName.left(dot) + ext;
}

bool FileExists(const QString &fileName)
{
    // Only a regular file counts: a folder does not, and a pipe or device would block a read.
    return QFileInfo(fileName).isFile();
}

QString IntToHex(qint64 value, int digits)
{
    // Pads but does not cut: 10 with 4 digits gives "000A", 0x1234 with 2 digits stays "1234".
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

std::optional<int> TryStrToInt(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (t.mid(i, 2).compare(u"0x", Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    }
    // Nothing is left to read after an empty text, a lone sign or a bare "0x".
    if (i >= t.size())
        return std::nullopt;
    quint64 value = 0;
    for (; i < t.size(); ++i) {
        const int digit = HexDigit(t[i]);
        // HexDigit also accepts letters, so the base decides: "1A" fails here as a decimal number.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value enters a round with at most 32 bits, and times 16
        // plus 15 cannot overflow its 64.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal spells the 32 bits themselves: 0xFFFFFFFF is -1. The sign negates in
        // 32 bits, unsigned, so -0x80000000 wraps to itself.
        const auto bits = static_cast<quint32>(value);
        return static_cast<qint32>(negative ? 0u - bits : bits);
    }
    // Negated in 64 bits, where 2147483648 still fits: with a minus sign it is the lowest int and
    // passes, without one it is out of range.
    const qint64 signedValue = negative ? -static_cast<qint64>(value) : static_cast<qint64>(value);
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(signedValue);
}

int StrToInt(const QString &text)
{
    if (const auto value = TryStrToInt(text))
        return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QByteArray ToNarrow(const QString &text)
{
    return text.toUtf8();
}

// Encodes twice the space-wise way: first into a guarded buffer of the largest size the text could
// need, then into one of the exact size, because a TSecureBytes cannot change its size and its
// size() must be the length of the text. The first buffer is wiped when it goes out of scope.
std::unique_ptr<TSecureBytes> ToNarrowSecret(QStringView text)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    TSecureBytes room(std::size_t(utf8.requiredSpace(text.size())));
    char *const start = reinterpret_cast<char *>(room.data());
    const auto size = std::size_t(utf8.appendToBuffer(start, text) - start);
    auto narrow = std::make_unique<TSecureBytes>(size);
    std::copy(room.data(), room.data() + size, narrow->data());
    return narrow;
}

QString ToWide(QByteArrayView text)
{
    // Text that is not UTF-8 (a vault written by the Windows program) is read in its code page
    // rather than turning into replacement characters. Plain ASCII, by far the most common, is
    // widened directly.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(text.data(), text.size());
    // Stateless makes a character cut off at the end an error too, instead of holding it for a
    // next call: "caf" followed by the byte 0xE9 is thus read as Windows-1252, ending in U+00E9.
    QStringDecoder utf8(QStringDecoder::Utf8, KeepMarks);
    QString wide = utf8.decode(text);
    return utf8.hasError() ? FromWindows1252(text) : wide;
}

// text must not lie in room: growing room frees its old memory, and the decoder writes there while
// it still reads text.
QStringView ToWide(QByteArrayView text, TSecretBuffer &room)
{
    QStringDecoder utf8(QStringDecoder::Utf8, KeepMarks);
    // The fallback writes one character per byte into the same space, so the room must suffice for
    // either reading.
    const qsizetype most = std::max(utf8.requiredSpace(text.size()), text.size());
    auto *const chars = reinterpret_cast<QChar *>(room.Resize(most * qsizetype(sizeof(QChar))));
    QChar *end = utf8.appendToBuffer(chars, text);
    if (utf8.hasError())
        end = FromWindows1252(text, chars);
    // Making it smaller wipes the unused tail and does not move the buffer, so chars stays valid
    // for the view.
    room.Resize((end - chars) * qsizetype(sizeof(QChar)));
    return QStringView(chars, end - chars);
}

QByteArrayView ToNarrow(QStringView text, TSecretBuffer &room)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *const start = room.Resize(utf8.requiredSpace(text.size()));
    // The text is encoded before Resize runs, which then only cuts the room to the bytes written.
    room.Resize(utf8.appendToBuffer(start, text) - start);
    return room.View();
}

bool SyncFileToDisk(int handle)
{
#ifdef Q_OS_UNIX
    // This covers what the system has already been given: data still in a QFile's own buffer must
    // be flushed first.
    return ::fdatasync(handle) == 0;
#else
    Q_UNUSED(handle);
    return true;
#endif
}

void SyncFolderOf(const QString &fileName)
{
#ifdef Q_OS_UNIX
    // A rename changes the folder's entries, not the file's content, so the folder itself is
    // opened and synced.
    const int folder = ::open(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
#else
    Q_UNUSED(fileName);
#endif
}

QString ExeName()
{
    return QCoreApplication::applicationFilePath();
}

QString HomeShortened(const QString &folder)
{
    const QString home = QDir::homePath();
    if (folder == home)
        return QStringLiteral("~");
    // The added slash keeps a neighbour out: with the home /home/u, /home/u/docs becomes ~/docs,
    // but /home/u2 stays whole.
    if (folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return folder;
}

QString VaultName(const QString &fileName)
{
    const QFileInfo file(fileName);
    // Both values go into one arg call, so a "%2" within a file name is not taken for a
    // placeholder.
    return QStringLiteral("%1 in %2").arg(file.fileName(), HomeShortened(file.absolutePath()));
}
