// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file on arbitrary bytes: read a few values, write one, write the file back.
// Every line that the write did not touch must still be there, in order and byte for byte,
// and the written value must read back trimmed (a trailing line feed read back without it).
// Lines are the file's text: after a byte-order mark, and in UTF-8 for a UTF-16 file.

#include "FileEncoding.h"
#include "FuzzSupport.h"
#include "IniFile.h"
#include "SealedProfile.h"
#include "SysUtils.h"

#include <iterator>
#include <vector>

using namespace FuzzSupport;

namespace {

struct TTarget
{
    const char *Section;
    const char *Ident;
};

// Names that the program uses, in other spellings, and some that no file of it has.
constexpr TTarget Targets[] = {
    {"_Setup_", "Seed"},    {"_SETUP_", "dimmer"}, {"_Setup_", "NOTICE"}, {"_setup_", "Timer"},
    {"Item-0000", "eN"},    {"item-0000", "ET"},   {"Item-0001", "eA"},   {"Item-0002", "eN"},
    {"Item-0000", "eZ"},    {"Other", "A"},        {"s", "k"},            {"", "k"},
};

constexpr std::size_t TailLengths = 48;

// A line of the file with its own line end ("\n", "\r\n" or nothing for a last line without one).
struct TRawLine
{
    QByteArray Bytes;
    QByteArrayView Text() const
    {
        QByteArrayView text(Bytes);
        if (text.endsWith("\r\n"))
            return text.chopped(2);
        if (text.endsWith('\n'))
            return text.chopped(1);
        return text;
    }
    bool HasEnd() const { return Bytes.endsWith('\n'); }
};

std::vector<TRawLine> Lines(const QByteArray &content)
{
    std::vector<TRawLine> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype lf = content.indexOf('\n', start);
        const qsizetype end = lf < 0 ? content.size() : lf + 1;
        lines.push_back({content.sliced(start, end - start)});
        start = end;
    }
    return lines;
}

QByteArrayView Trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && static_cast<unsigned char>(text.front()) <= 32)
        text = text.sliced(1);
    while (!text.isEmpty() && static_cast<unsigned char>(text.back()) <= 32)
        text.chop(1);
    return text;
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    return QByteArray(a.data(), a.size()).toLower() == QByteArray(b.data(), b.size()).toLower();
}

// The name of a section header line ("[name]", blanks around allowed, the "]" optional).
bool HeaderName(QByteArrayView text, QByteArrayView *name)
{
    text = Trimmed(text);
    if (!text.startsWith('['))
        return false;
    text = text.sliced(1);
    const qsizetype close = text.indexOf(']');
    *name = Trimmed(close >= 0 ? text.first(close) : text);
    return true;
}

// Where the key is found the way the format finds it: the first header of the section's name,
// the first line under it with the key's name before its first "=". -1 when missing.
struct TPlace
{
    bool SectionFound = false;
    qsizetype Line = -1;
};

TPlace FindKey(const std::vector<TRawLine> &lines, QByteArrayView section, QByteArrayView ident)
{
    TPlace place;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        QByteArrayView name;
        if (!place.SectionFound) {
            place.SectionFound = HeaderName(lines[i].Text(), &name) && SameName(name, section);
            continue;
        }
        if (HeaderName(lines[i].Text(), &name))
            break;
        const QByteArrayView text = lines[i].Text();
        const qsizetype eq = text.indexOf('=');
        if (eq >= 0 && SameName(Trimmed(text.first(eq)), ident)) {
            place.Line = i;
            break;
        }
    }
    return place;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray original = Bytes(data, size);
    // A sealed file needs the vault key; fuzz_sealed reads those.
    if (size < 1 || IsSealedProfile(original))
        return 0;
    const TTarget &target = Targets[size % std::size(Targets)];
    const QString section = QString::fromLatin1(target.Section);
    const QString ident = QString::fromLatin1(target.Ident);

    // The value is the input's tail; a line feed inside it would start a line of its own, so
    // only a last one is kept.
    QByteArray tail = original.right(qsizetype(data[0] % TailLengths));
    for (qsizetype i = 0; i + 1 < tail.size(); ++i) {
        if (tail[i] == '\n')
            tail[i] = ' ';
    }
    const QString value = QString::fromUtf8(tail);
    const QByteArray written = ToNarrow(value);

    const QString path = ScratchPath(QStringLiteral("profile.ini"));
    WriteBytes(path, original);
    QByteArray text = original;
    DecodeFileBytes(text);
    const std::vector<TRawLine> before = Lines(text);
    const TPlace place = FindKey(before, ToNarrow(section), ToNarrow(ident));

    TIniFile ini(path);
    const QString oldValue = ini.ReadString(section, ident, QStringLiteral("\x01"));
    if (place.Line >= 0) {
        const QByteArrayView text = before[place.Line].Text();
        Require(oldValue == ToWide(Trimmed(text.sliced(text.indexOf('=') + 1)).toByteArray()));
    } else {
        Require(oldValue == QStringLiteral("\x01"));
    }
    ini.ReadInteger(section, ident, 0);
    ini.ReadInteger(QStringLiteral("_Setup_"), QStringLiteral("Timer"), 300000);
    // The same key through an object that has looked up every target, so that it reads through
    // its index of all sections rather than a search of the bytes.
    const TIniFile indexed(path);
    for (const TTarget &other : Targets)
        indexed.ReadString(QString::fromLatin1(other.Section), QString::fromLatin1(other.Ident), QString());
    Require(indexed.ReadString(section, ident, QStringLiteral("\x01")) == oldValue);

    ini.WriteString(section, ident, value);
    Require(ini.ReadString(section, ident, QString()) == Trim(value));
    ini.UpdateFile();

    // The lines the write replaces: the key's own line and, for a value with a trailing line
    // feed, a blank line after it.
    std::vector<bool> replaced(before.size(), false);
    if (place.Line >= 0) {
        replaced[place.Line] = true;
        const qsizetype next = place.Line + 1;
        if (written.endsWith('\n') && next < qsizetype(before.size()) && Trimmed(before[next].Text()).isEmpty())
            replaced[next] = true;
    }
    QByteArray afterText = ReadBytes(path);
    DecodeFileBytes(afterText);
    const std::vector<TRawLine> after = Lines(afterText);
    std::size_t kept = 0;
    std::size_t a = 0;
    for (std::size_t b = 0; b < before.size(); ++b) {
        if (replaced[b])
            continue;
        ++kept;
        // Only the last line of the file may gain a line end, when something follows it.
        const bool lastWithoutEnd = b + 1 == before.size() && !before[b].HasEnd();
        while (a < after.size() && after[a].Bytes != before[b].Bytes
               && !(lastWithoutEnd && after[a].Bytes == before[b].Bytes + "\r\n"))
            ++a;
        Require(a < after.size());
        ++a;
    }
    // Nothing else was added than the key's line, the empty line of a trailing line feed and a
    // new section's header.
    const std::size_t added = (written.endsWith('\n') ? 2 : 1) + (place.SectionFound ? 0 : 1);
    Require(after.size() == kept + added);

    const TIniFile again(path);
    Require(again.ReadString(section, ident, QString()) == Trim(value));
    return 0;
}
