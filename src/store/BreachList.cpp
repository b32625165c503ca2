// SPDX-License-Identifier: GPL-3.0-or-later
#include "BreachList.h"

#include "SecureMemory.h"

#include <QCryptographicHash>
#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <numeric>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The digits of a SHA-1 hash, and of the part of it that names a range file.
constexpr qsizetype HashDigits = 40;
constexpr qsizetype PrefixLength = 5;
// Longer than any line of a list: a hash, a colon, a count and a line end.
constexpr qint64 LongestLine = 128;
constexpr qint64 PageSize = 4096;
// What a list read from end to end is read in.
constexpr qint64 PartSize = 1 << 20;
// A file's lines sampled as it is opened: the first, the last, and one at each sixteenth.
constexpr int SampleParts = 16;
// Enough for SHA-1's work on the stack: its state, its block and its rounds.
constexpr std::size_t HashingStack = 16 * 1024;
constexpr char HexDigits[] = "0123456789ABCDEF";

constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

EBreachList NotAList(const QString &path, const QString &why)
{
    return EBreachList(QStringLiteral("%1 is not a breach list: %2").arg(path, why));
}

EBreachList Changed(const QString &path)
{
    return EBreachList(QStringLiteral("The breach list changed while it was read: %1").arg(path));
}

EBreachList Unreadable(const QString &path)
{
    return EBreachList(QStringLiteral("Unable to read %1").arg(path));
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool IsHex(char c)
{
    c = Upper(c);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The first 16 hexadecimal digits of text, as a number in the lines' order (for a guess of
// where a hash lies: anything that is no digit counts as 0, and so does the end of the text).
quint64 Leading(QByteArrayView text)
{
    quint64 value = 0;
    for (qsizetype i = 0; i < 16; ++i) {
        const char c = i < text.size() ? Upper(text[i]) : '0';
        const int digit = IsDigit(c) ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        value = value << 4 | quint64(digit);
    }
    return value;
}

// Whether text is a line of a list: a hash of so many hexadecimal digits, a colon, a count and
// perhaps a carriage return.
bool IsListLine(QByteArrayView text, qsizetype digits)
{
    if (text.endsWith('\r'))
        text.chop(1);
    if (text.size() < digits + 2 || text[digits] != ':')
        return false;
    return std::all_of(text.begin(), text.begin() + digits, IsHex)
        && std::all_of(text.begin() + digits + 1, text.end(), IsDigit);
}

// text's hash (its first digits) against key: below 0 when it comes first, 0 when they are
// the same, above 0 when it comes after.
int Compare(QByteArrayView text, QByteArrayView key)
{
    for (qsizetype i = 0; i < key.size(); ++i) {
        const auto c = uchar(Upper(text[i]));
        if (c != uchar(key[i]))
            return c < uchar(key[i]) ? -1 : 1;
    }
    return 0;
}

// The count after the colon of a line of a list; a count too large for a number, the largest.
qint64 Count(QByteArrayView line, qsizetype digits)
{
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    qint64 count = 0;
    for (qsizetype at = digits + 1; at < line.size() && IsDigit(line[at]); ++at) {
        const int digit = line[at] - '0';
        if (count > (Largest - digit) / 10)
            return Largest;
        count = count * 10 + digit;
    }
    return count;
}

// The bytes of a list: bytes in memory, or a file read a part at a time with pread, so that a
// file that shrinks under a search is a short read and an error, never a signal. What was read
// of a file is wiped when it goes: it may hold the hash of a password looked up.
class TListBytes
{
public:
    TListBytes(QByteArrayView bytes, const QString &path)
        : FMemory(bytes)
        , FSize(bytes.size())
        , FPath(path)
    {
    }
    TListBytes(int file, qint64 size, const QString &path)
        : FFile(file)
        , FSize(size)
        , FPath(path)
    {
    }
    ~TListBytes() { sodium_memzero(FBuffer.data(), FBuffer.size()); }
    TListBytes(const TListBytes &) = delete;
    TListBytes &operator=(const TListBytes &) = delete;

    qint64 Size() const { return FSize; }
    const QString &Path() const { return FPath; }

    // The bytes from `from` up to `to`, valid until the next call.
    QByteArrayView Slice(qint64 from, qint64 to)
    {
        if (FFile < 0)
            return FMemory.sliced(from, to - from);
        if (from < FStart || to > FStart + FHeld)
            Read(from, to);
        return QByteArrayView(FBuffer.data() + (from - FStart), to - from);
    }

private:
    // Two pages from the page that holds `from`, or as far as `to` when that is further.
    void Read(qint64 from, qint64 to)
    {
        const qint64 start = from / PageSize * PageSize;
        const auto length = std::size_t(std::min(std::max(to - start, 2 * PageSize), FSize - start));
        if (FBuffer.size() < length) {
            sodium_memzero(FBuffer.data(), FBuffer.size());
            FBuffer.resize(length);
        }
        FHeld = 0;
        for (std::size_t got = 0; got < length;) {
            const ssize_t read = pread(FFile, FBuffer.data() + got, length - got, off_t(start) + off_t(got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                throw Unreadable(FPath);
            if (read == 0)
                throw Changed(FPath);
            got += std::size_t(read);
        }
        FStart = start;
        FHeld = qint64(length);
    }

    QByteArrayView FMemory;
    int FFile = -1;
    qint64 FSize;
    QString FPath;
    std::vector<char> FBuffer;
    qint64 FStart = 0;
    qint64 FHeld = 0;
};

// One line of a list: where it starts and where it ends (at its line feed), and its text.
struct TLine
{
    qint64 Start;
    qint64 End;
    QByteArrayView Text;
};

// The line that holds the byte at, within lo and hi, which are starts of lines (or the end);
// its text is valid until the next read. EBreachList when the line is longer than a list's.
TLine LineAround(TListBytes &bytes, qint64 at, qint64 lo, qint64 hi)
{
    const qint64 from = std::max(lo, at - LongestLine);
    const qint64 to = std::min(hi, at + LongestLine);
    const QByteArrayView window = bytes.Slice(from, to);
    qsizetype start = qsizetype(at - from);
    while (start > 0 && window[start - 1] != '\n')
        --start;
    const void *newline = std::memchr(window.data() + start, '\n', std::size_t(window.size() - start));
    const qsizetype end = newline ? static_cast<const char *>(newline) - window.data() : window.size();
    if ((start == 0 && from > lo) || (!newline && to < hi))
        throw NotAList(bytes.Path(), QStringLiteral("it has lines far longer than a hash and a count"));
    return {from + start, from + end, window.sliced(start, end - start)};
}

// Why text is no line of a list of hashes of so many digits.
QString WhyNoListLine(QByteArrayView text, qsizetype digits)
{
    const qsizetype colon = text.indexOf(':');
    if (digits == HashDigits && colon == 32 && std::all_of(text.begin(), text.begin() + colon, IsHex))
        return QStringLiteral("its hashes have 32 hexadecimal digits, as NTLM hashes do, not the 40 of SHA-1");
    return QStringLiteral("its lines are not %1 hexadecimal digits, a colon and a count").arg(digits);
}

void RequireListLine(QByteArrayView text, qsizetype digits, const QString &path)
{
    if (!IsListLine(text, digits))
        throw NotAList(path, WhyNoListLine(text, digits));
}

// The count on the line of the list whose hash is key, searched as in an ordered list; 0 when
// no line has it; nullopt when a line met lies outside the hashes around it.
std::optional<qint64> SearchOrdered(TListBytes &bytes, QByteArrayView key)
{
    // lo and hi are starts of lines (or the end); the line sought, if any, lies between them, and
    // in an ordered list the lines between begin with loKey to hiKey. SHA-1 hashes are spread
    // evenly, so a probe where the key falls in proportion between the two lands within a few
    // lines of it: one or two pages of the file are read, whatever its size. A probe that does
    // not halve the range is followed by one in its middle, so an uneven list costs at most twice
    // a bisection's probes.
    const quint64 sought = Leading(key);
    quint64 loKey = 0;
    quint64 hiKey = std::numeric_limits<quint64>::max();
    bool interpolate = true;
    qint64 lo = 0;
    qint64 hi = bytes.Size();
    while (lo < hi) {
        const qint64 span = hi - lo;
        qint64 at = lo + span / 2;
        if (interpolate && loKey < hiKey) {
            const long double share = static_cast<long double>(std::clamp(sought, loKey, hiKey) - loKey)
                / static_cast<long double>(hiKey - loKey);
            at = std::clamp(lo + static_cast<qint64>(share * static_cast<long double>(span)), lo, hi - 1);
        }
        const TLine line = LineAround(bytes, at, lo, hi);
        RequireListLine(line.Text, key.size(), bytes.Path());
        const quint64 lineKey = Leading(line.Text);
        if (lineKey < loKey || lineKey > hiKey)
            return std::nullopt;
        const int order = Compare(line.Text, key);
        if (order == 0)
            return Count(line.Text, key.size());
        if (order < 0) {
            lo = line.End + 1;
            loKey = lineKey;
        } else {
            hi = line.Start;
            hiKey = lineKey;
        }
        interpolate = !interpolate || hi - lo <= span / 2;
    }
    return 0;
}

// Whether the list's first and last lines and one at each sixteenth are in order.
// EBreachList when one of them is no hash (of so many digits) and count.
bool SampleInOrder(TListBytes &bytes, qsizetype digits)
{
    std::array<char, HashDigits> previous = {};
    std::array<char, HashDigits> hash = {};
    bool ordered = true;
    for (int i = 0; i <= SampleParts && bytes.Size() > 0; ++i) {
        const TLine line
            = LineAround(bytes, std::min(bytes.Size() * i / SampleParts, bytes.Size() - 1), 0, bytes.Size());
        RequireListLine(line.Text, digits, bytes.Path());
        std::transform(line.Text.begin(), line.Text.begin() + digits, hash.begin(), Upper);
        ordered = ordered && (i == 0 || std::memcmp(previous.data(), hash.data(), std::size_t(digits)) <= 0);
        previous = hash;
    }
    // A line sampled may be the hash of a password looked up.
    sodium_memzero(previous.data(), previous.size());
    sodium_memzero(hash.data(), hash.size());
    return ordered;
}

// Every line of the list, in turn, to seen with its hash (of so many digits) and its count.
// reading, when given, is told how far in thousandths after each part, and stops the reading by
// returning false.
void ReadFromEndToEnd(TListBytes &bytes, qsizetype digits,
                      const std::function<void(QByteArrayView hash, qint64 count)> &seen,
                      const std::function<bool(int thousandths)> &reading)
{
    for (qint64 at = 0; at < bytes.Size();) {
        const qint64 to = std::min(bytes.Size(), at + PartSize);
        const QByteArrayView part = bytes.Slice(at, to);
        qsizetype start = 0;
        while (start < part.size()) {
            const void *newline = std::memchr(part.data() + start, '\n', std::size_t(part.size() - start));
            if (!newline && to < bytes.Size())
                break; // the line goes on in the next part
            const qsizetype end = newline ? static_cast<const char *>(newline) - part.data() : part.size();
            const QByteArrayView line = part.sliced(start, end - start);
            RequireListLine(line, digits, bytes.Path());
            seen(line.first(digits), Count(line, digits));
            start = end + 1;
        }
        if (start == 0)
            throw NotAList(bytes.Path(), QStringLiteral("it has lines far longer than a hash and a count"));
        at = std::min(bytes.Size(), at + start);
        if (reading && !reading(int(at * 1000 / bytes.Size())))
            return;
    }
}

// The SHA-1 hashes of the passwords looked up, in upper-case hexadecimal in guarded memory,
// and the passwords in the order of their hashes.
class TSoughtHashes
{
public:
    explicit TSoughtHashes(const std::vector<QByteArrayView> &passwords)
        : FHex(std::max<std::size_t>(passwords.size(), 1) * std::size_t(HashDigits))
        , FOrder(passwords.size())
    {
        for (std::size_t i = 0; i < passwords.size(); ++i) {
            QByteArray digest = QCryptographicHash::hash(passwords[i], QCryptographicHash::Sha1);
            char *hex = reinterpret_cast<char *>(FHex.data()) + i * HashDigits;
            for (qsizetype j = 0; j < digest.size(); ++j) {
                hex[2 * j] = HexDigits[uchar(digest[j]) >> 4];
                hex[2 * j + 1] = HexDigits[uchar(digest[j]) & 15];
            }
            sodium_memzero(digest.data(), std::size_t(digest.size()));
        }
        // SHA-1 worked on this thread's stack: its blocks held the passwords, its state the hashes.
        sodium_stackzero(HashingStack);
        std::iota(FOrder.begin(), FOrder.end(), std::size_t(0));
        std::sort(FOrder.begin(), FOrder.end(), [this](std::size_t a, std::size_t b) {
            return std::memcmp(Hash(a).data(), Hash(b).data(), HashDigits) < 0;
        });
    }

    QByteArrayView Hash(std::size_t i) const
    {
        return QByteArrayView(reinterpret_cast<const char *>(FHex.data()) + i * HashDigits, HashDigits);
    }

    // Notes count for every password whose hash is hash (in either case).
    void Seen(QByteArrayView hash, qint64 count, std::vector<qint64> &counts) const
    {
        auto at = std::lower_bound(FOrder.begin(), FOrder.end(), hash,
                                   [this](std::size_t i, QByteArrayView h) { return Compare(h, Hash(i)) > 0; });
        for (; at != FOrder.end() && Compare(hash, Hash(*at)) == 0; ++at)
            counts[*at] = count;
    }

private:
    TSecureBytes FHex;
    std::vector<std::size_t> FOrder;
};

// The count of hash in the folder's range file of its first digits, searched by hash (or line
// by line when it is not in order, as a range file is small); 0 when the folder does not keep that
// range.
qint64 SearchRange(int folder, const QString &path, QByteArrayView hash)
{
    char name[] = "00000.txt";
    std::memcpy(name, hash.data(), PrefixLength);
    const QString rangePath = path + u'/' + QString::fromLatin1(name);
    const TDescriptor file(openat(folder, name, OpenFlags));
    if (file.Fd() < 0 && errno == ENOENT)
        return 0; // a range not kept: nothing known of it
    struct stat info = {};
    if (file.Fd() < 0 || fstat(file.Fd(), &info) != 0)
        throw Unreadable(rangePath);
    if (!S_ISREG(info.st_mode))
        throw NotAList(path, QStringLiteral("its range file %1 is not a file").arg(rangePath));
    TListBytes bytes(file.Fd(), info.st_size, rangePath);
    const QByteArrayView suffix = hash.sliced(PrefixLength);
    if (SampleInOrder(bytes, suffix.size())) {
        if (const std::optional<qint64> count = SearchOrdered(bytes, suffix))
            return *count;
    }
    qint64 found = 0;
    ReadFromEndToEnd(bytes, suffix.size(),
                     [&](QByteArrayView line, qint64 count) {
                         if (Compare(line, suffix) == 0)
                             found = count;
                     },
                     {});
    return found;
}

} // namespace

TDescriptor::~TDescriptor()
{
    if (FFd >= 0)
        ::close(FFd);
}

TBreachList::TBreachList(const QString &path)
    : FPath(path)
    , FHandle(open(QFile::encodeName(path).constData(), OpenFlags))
{
    if (FHandle.Fd() < 0 || fstat(FHandle.Fd(), &FOpened) != 0)
        throw Unreadable(path);
    FFolder = S_ISDIR(FOpened.st_mode);
    if (FFolder)
        CheckFolder();
    else if (S_ISREG(FOpened.st_mode))
        CheckFile();
    else
        throw NotAList(path, QStringLiteral("it is neither a file nor a folder"));
}

TBreachList::~TBreachList() = default;

// A folder holds range files, and the first found holds lines of the rest of a hash and a count.
void TBreachList::CheckFolder() const
{
    DIR *entries = fdopendir(dup(FHandle.Fd()));
    if (!entries)
        throw Unreadable(FPath);
    QByteArray range;
    while (const dirent *entry = readdir(entries)) {
        const QByteArrayView name(entry->d_name);
        if (name.size() == PrefixLength + 4 && name.endsWith(".txt")
            && std::all_of(name.begin(), name.begin() + PrefixLength,
                           [](char c) { return IsHex(c) && Upper(c) == c; })) {
            range = name.toByteArray();
            break;
        }
    }
    closedir(entries);
    if (range.isEmpty())
        throw NotAList(FPath, QStringLiteral("the folder holds no range files (such as 21BD1.txt)"));
    const QString rangePath = FPath + u'/' + QString::fromLatin1(range);
    const TDescriptor file(openat(FHandle.Fd(), range.constData(), OpenFlags));
    struct stat info = {};
    if (file.Fd() < 0 || fstat(file.Fd(), &info) != 0)
        throw Unreadable(rangePath);
    if (!S_ISREG(info.st_mode) || info.st_size == 0)
        throw NotAList(FPath, QStringLiteral("its range file %1 is empty or not a file").arg(rangePath));
    TListBytes bytes(file.Fd(), info.st_size, rangePath);
    const qsizetype digits = HashDigits - PrefixLength;
    const TLine first = LineAround(bytes, 0, 0, info.st_size);
    if (!IsListLine(first.Text, digits))
        throw NotAList(FPath,
                       QStringLiteral("its range file %1 is not lines of %2 hexadecimal digits, a colon and a count")
                           .arg(rangePath)
                           .arg(digits));
}

// A file's sampled lines are hashes with counts; when they are out of order, so is the file.
void TBreachList::CheckFile()
{
    const qint64 size = FOpened.st_size;
    if (size == 0)
        throw NotAList(FPath, QStringLiteral("it is empty"));
    TListBytes bytes(FHandle.Fd(), size, FPath);
    FOrdered = SampleInOrder(bytes, HashDigits);
}

QString TBreachList::SlowReadingNote() const
{
    return QStringLiteral("%1 is not ordered by hash, so it is read from end to end, which is slow. Have I Been "
                          "Pwned's download ordered by hash, or this list put in order with \"LC_ALL=C sort\", is "
                          "looked up in milliseconds.")
        .arg(FPath);
}

std::vector<qint64> TBreachList::TimesSeen(const std::vector<QByteArrayView> &passwords,
                                           const std::function<bool(int thousandths)> &reading)
{
    std::vector<qint64> counts(passwords.size());
    if (passwords.empty())
        return counts;
    const TSoughtHashes sought(passwords);
    if (FFolder) {
        for (std::size_t i = 0; i < passwords.size(); ++i)
            counts[i] = SearchRange(FHandle.Fd(), FPath, sought.Hash(i));
        return counts;
    }
    struct stat now = {};
    if (fstat(FHandle.Fd(), &now) != 0)
        throw Unreadable(FPath);
    if (now.st_size != FOpened.st_size || now.st_mtim.tv_sec != FOpened.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != FOpened.st_mtim.tv_nsec)
        throw Changed(FPath);
    TListBytes bytes(FHandle.Fd(), FOpened.st_size, FPath);
    for (std::size_t i = 0; i < passwords.size() && FOrdered; ++i) {
        const std::optional<qint64> count = SearchOrdered(bytes, sought.Hash(i));
        FOrdered = count.has_value();
        counts[i] = count.value_or(0);
    }
    if (FOrdered)
        return counts;
    std::fill(counts.begin(), counts.end(), 0);
    ReadFromEndToEnd(
        bytes, HashDigits, [&](QByteArrayView hash, qint64 count) { sought.Seen(hash, count, counts); }, reading);
    return counts;
}

std::optional<qint64> TBreachList::Search(QByteArrayView list, QByteArrayView key)
{
    TListBytes bytes(list, QStringLiteral("The list"));
    return SearchOrdered(bytes, key);
}
