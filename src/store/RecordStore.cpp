// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"

#include "IniFile.h"
#include "SysUtils.h"
#include "iDat.h"

#include <QByteArrayMatcher>
#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Key index offsets of the four keyed fields.
constexpr int LinkTweak = 0xA5;
constexpr int NameTweak = 0x5A;
constexpr int PassTweak = 0xAA;
constexpr int NotesTweak = 0x55;

// Literals as the file holds them; "$$CR$$" joins the lines of the notes.
constexpr QByteArrayView DeletedBytes = "$$DELETED$$";
constexpr QByteArrayView EndBytes = "QQQQQ";
constexpr QByteArrayView JoinerBytes = "$$CR$$";

bool LeavesAFieldPlain(int key)
{
    return key == 0 || key == NotesTweak || key == NameTweak || key == LinkTweak || key == PassTweak;
}

// Eight bytes at a time: every value read or written goes through here.
bool IsAscii(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ull)
            return false;
    }
    return std::all_of(data + i, data + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text as a person typed it: no control characters, tab aside. Garbage deciphered with
// another key has them in about one byte in seven.
bool IsText(QStringView text)
{
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control && c != u'\t'; });
}

bool IsAsciiText(QByteArrayView text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return (c < ' ' && c != '\t') || c == 0x7F; });
}

// A control character, a line separator or a paragraph separator: each breaks a line somewhere.
bool BreaksALine(QChar c, bool keepLineFeeds)
{
    switch (c.category()) {
    case QChar::Other_Control:
        return !(keepLineFeeds && c == u'\n');
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString ReplaceLineBreakers(QString text, bool keepLineFeeds)
{
    std::replace_if(text.begin(), text.end(), [&](QChar c) { return BreaksALine(c, keepLineFeeds); }, u' ');
    return text;
}

// The narrow text as OneLineText leaves it (the line feeds kept where keepLineFeeds): the text
// itself when it has nothing to replace, else the result made in room.
QByteArrayView OneLineBytes(QByteArrayView text, QByteArray &room, bool keepLineFeeds)
{
    if (!IsAscii(text)) {
        room = ToNarrow(ReplaceLineBreakers(ToWide(text), keepLineFeeds));
        return room;
    }
    const auto breaks = [&](char c) { return (c < ' ' && !(keepLineFeeds && c == '\n')) || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), breaks))
        return text;
    room = text.toByteArray();
    std::replace_if(room.begin(), room.end(), breaks, ' ');
    return room;
}

// The bytes as narrow text: ASCII as it is; anything else as ToNarrow(ToWide(bytes)), which
// turns the Windows code page of a hand-edited value into UTF-8. isText as IsText.
QByteArray NarrowText(QByteArray bytes, bool &isText)
{
    if (IsAscii(bytes)) {
        isText = isText && IsAsciiText(bytes);
        return bytes;
    }
    const QString wide = ToWide(bytes);
    isText = isText && IsText(wide);
    return ToNarrow(wide);
}

// The lines of the notes trimmed, the empty ones left out, joined with "$$CR$$" into joined,
// whose room is reused.
void JoinNotes(QByteArrayView notes, QByteArray &joined)
{
    joined.resize(0);
    qsizetype start = 0;
    while (start <= notes.size()) {
        const qsizetype lineFeed = notes.indexOf('\n', start);
        const qsizetype end = lineFeed < 0 ? notes.size() : lineFeed;
        const QByteArrayView line = TrimView(notes.sliced(start, end - start));
        if (!line.isEmpty() && !joined.isEmpty())
            joined.append(JoinerBytes);
        joined.append(line);
        start = end + 1;
    }
}

// Each "$$CR$$" of the stored notes back to a line feed, in place, from left to right.
QByteArray SplitNotes(QByteArray notes)
{
    static const QByteArrayMatcher joiners(JoinerBytes);
    qsizetype joiner = joiners.indexIn(notes);
    if (joiner < 0)
        return notes;
    char *const begin = notes.data();
    char *out = begin + joiner;
    while (joiner >= 0) {
        *out++ = '\n';
        // Every byte written lies before from: the bytes still to read are as they were.
        const qsizetype from = joiner + JoinerBytes.size();
        joiner = joiners.indexIn(notes, from);
        const qsizetype end = joiner < 0 ? notes.size() : joiner;
        out = std::copy(begin + from, begin + end, out);
    }
    notes.truncate(out - begin);
    return notes;
}

// RecordSection's text as narrow text, on the stack: a scan looks up every entry.
class TSectionName
{
public:
    explicit TSectionName(int recNo)
    {
        static constexpr char Digits[] = "0123456789ABCDEF";
        char reversed[8];
        int count = 0;
        for (auto value = static_cast<unsigned>(recNo); value != 0 || count < 4; value >>= 4)
            reversed[count++] = Digits[value & 0xF];
        std::memcpy(FText, "Item-", 5);
        std::reverse_copy(reversed, reversed + count, FText + 5);
        FSize = 5 + count;
    }
    operator QByteArrayView() const { return {FText, FSize}; }

private:
    char FText[13];
    qsizetype FSize;
};

// The key byte as ReadInteger reads it, 0 when missing or not a number; plain decimal, as this
// program writes it, without widening it first.
int ReadKeyByte(std::optional<QByteArrayView> value)
{
    if (!value)
        return 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (value->isEmpty() || value->size() > 9 || !std::all_of(value->begin(), value->end(), isDigit))
        return TryStrToInt(ToWide(*value)).value_or(0);
    int key = 0;
    for (const char c : *value)
        key = key * 10 + (c - '0');
    return key;
}

// The list line written over line, whose room is reused; title is a QStringView or a QLatin1StringView.
template<typename TTitle>
void SetListEntry(QString &line, TTitle title, int recNo)
{
    char digits[12];
    const char *end = std::to_chars(std::begin(digits), std::end(digits), recNo).ptr;
    line.resize(0);
    line.reserve(Profile::ListTitleWidth + (end - digits));
    line.append(title.first(std::min<qsizetype>(title.size(), Profile::ListTitleWidth)));
    line.resize(Profile::ListTitleWidth, u' ');
    line.append(QLatin1StringView(digits, end - digits));
}

// The record number at the end of a list line; -1 when the line has none.
int ListedRecordNumber(const QString &line)
{
    bool ok = false;
    const int recNo = QStringView(line).mid(Profile::ListTitleWidth).toInt(&ok);
    return ok ? recNo : -1;
}

} // namespace

QString OneLineText(QString text)
{
    return ReplaceLineBreakers(std::move(text), false);
}

bool IsReservedTitle(const QString &title)
{
    const QString written = Trim(OneLineText(title));
    return written == Profile::DeletedMarker || written == Profile::EndMarker;
}

QString RecordSection(int recNo)
{
    return QStringLiteral("Item-") + IntToHex(recNo, 4);
}

QString ListTitle(const QString &title)
{
    return title.leftJustified(Profile::ListTitleWidth, u' ', true);
}

QString ListEntry(const QString &title, int recNo)
{
    QString line;
    SetListEntry(line, QStringView(title), recNo);
    return line;
}

TRecordStore::TRecordStore(TIniFile &ini, const TdmiDat &dat, int seed, int dimmer)
    : FIni(ini), FDat(dat), FSeed(seed), FDimmer(dimmer)
{
}

QByteArray TRecordStore::Decipher(QByteArrayView stored, int keyIndex) const
{
    // A value that is not ASCII (hand-edited) is deciphered as the text it reads as.
    return IsAscii(stored) ? FDat.DecodeField(stored, keyIndex) : FDat.DecodeField(ToNarrow(ToWide(stored)), keyIndex);
}

QByteArrayView TRecordStore::Encipher(QByteArrayView text, int keyIndex)
{
    // Hexadecimal, unless the key index leaves the text as it is: that is stored as the text it reads as.
    FDat.EncodeField(text, keyIndex, FEnciphered);
    if (!IsAscii(FEnciphered))
        FEnciphered = ToNarrow(ToWide(FEnciphered));
    return FEnciphered;
}

TSetup TRecordStore::ReadSetup(const TIniFile &ini)
{
    return {ini.ReadInteger(Profile::SetupSection, QStringLiteral("Seed"), 0),
            ini.ReadInteger(Profile::SetupSection, QStringLiteral("Dimmer"), 0),
            ini.ReadInteger(Profile::SetupSection, QStringLiteral("Timer"), Profile::DefaultTimeout)};
}

void TRecordStore::WriteSetup(const TSetup &setup, bool withLineBreak)
{
    FIni.WriteInteger(Profile::SetupSection, QStringLiteral("Seed"), setup.Seed);
    FIni.WriteInteger(Profile::SetupSection, QStringLiteral("Dimmer"), setup.Dimmer);
    FIni.WriteInteger(Profile::SetupSection, QStringLiteral("Timer"), setup.Timeout);
    FIni.WriteString(Profile::SetupSection, QStringLiteral("NOTICE"),
                     withLineBreak ? Profile::Notice + u'\n' : Profile::Notice);
    if (!TdmiDat::IsPasswordSet(setup.Seed, setup.Dimmer))
        FIni.DeleteKey(Profile::SetupSection, Profile::VerifierKey);
}

QString TRecordStore::ReadVerifier(const TIniFile &ini)
{
    return ini.ReadString(Profile::SetupSection, Profile::VerifierKey, QString());
}

void TRecordStore::WriteVerifier(const QString &verifier)
{
    // The Windows program reads the settings by name: a key of its own after NOTICE changes nothing for it.
    FIni.WriteString(Profile::SetupSection, Profile::VerifierKey, verifier);
}

TRecord TRecordStore::ReadRecord(const QString &section) const
{
    bool isText = true;
    const TNarrowRecord r = ReadNarrow(ToNarrow(section), isText);
    return {ToWide(r.Title), ToWide(r.Link), ToWide(r.Name), ToWide(r.Pass), ToWide(r.Notes), r.Key};
}

TRecordStore::TNarrowRecord TRecordStore::ReadNarrow(QByteArrayView section, bool &isText) const
{
    TNarrowRecord r;
    r.Key = ReadKeyByte(FIni.ReadBytes(section, "eA"));
    const auto field = [&](QByteArrayView ident, int keyIndex) {
        const QByteArrayView stored = FIni.ReadBytes(section, ident).value_or(QByteArrayView());
        return NarrowText(r.Key != 0 ? Decipher(stored, keyIndex) : stored.toByteArray(), isText);
    };
    r.Title = field("eT", FSeed);
    r.Link = field("eL", r.Key ^ LinkTweak);
    r.Name = field("eU", r.Key ^ NameTweak);
    r.Pass = field("eP", r.Key ^ PassTweak);
    r.Notes = SplitNotes(field("eN", r.Key ^ NotesTweak));
    if (LeavesAFieldPlain(r.Key))
        r.Key = FreshKeyByte();
    return r;
}

void TRecordStore::WriteRecord(const QString &section, TRecord &record, bool isNew)
{
    if (IsReservedTitle(record.Title))
        throw EReservedTitle();
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer))
        record.Key = 0;
    else if (isNew)
        record.Key = FreshKeyByte();
    WriteNarrow(ToNarrow(section),
                {ToNarrow(record.Title), ToNarrow(record.Link), ToNarrow(record.Name), ToNarrow(record.Pass),
                 ToNarrow(record.Notes), record.Key},
                isNew);
}

void TRecordStore::DeleteRecord(const QString &section)
{
    WriteNarrow(ToNarrow(section), {DeletedBytes.toByteArray(), {}, {}, {}, {}, 0}, true);
}

void TRecordStore::WriteNarrow(QByteArrayView section, const TNarrowRecord &record, bool isNew)
{
    const int key = record.Key;
    const auto field = [&](QByteArrayView ident, QByteArrayView value, int keyIndex) {
        const QByteArrayView text = TrimView(OneLineBytes(value, FOneLine, false));
        if (key == 0)
            FIni.WriteBytes(section, ident, text);
        else
            FIni.WriteBytes(section, ident, Encipher(text, keyIndex));
    };
    char number[12];
    const char *end = std::to_chars(std::begin(number), std::end(number), key).ptr;
    FIni.WriteBytes(section, "eA", QByteArrayView(number, end - number));
    field("eT", record.Title, FSeed);
    field("eL", record.Link, key ^ LinkTweak);
    field("eU", record.Name, key ^ NameTweak);
    field("eP", record.Pass, key ^ PassTweak);
    JoinNotes(OneLineBytes(record.Notes, FOneLine, true), FJoined);
    if (key != 0) {
        Encipher(FJoined, key ^ NotesTweak);
        std::swap(FJoined, FEnciphered); // the notes as stored
    }
    if (isNew)
        FJoined += '\n';
    FIni.WriteBytes(section, "eN", FJoined);
}

int TRecordStore::NextRecordNumber(int from) const
{
    int n = from;
    while (FIni.ReadBytes(TSectionName(n), "eT").value_or(DeletedBytes) != DeletedBytes)
        ++n;
    return n;
}

TCatalogue TRecordStore::ScanCatalogue(const QStringList &previous) const
{
    TCatalogue catalogue;
    QString line; // each line is made here first
    qsizetype shared = 0; // the first previous line not behind the record number
    for (int n = 0;; ++n) {
        const TSectionName section(n);
        const int key = ReadKeyByte(FIni.ReadBytes(section, "eA"));
        const QByteArrayView stored = FIni.ReadBytes(section, "eT").value_or(EndBytes);
        const QByteArray deciphered = key != 0 ? Decipher(stored, FSeed) : QByteArray();
        const QByteArrayView text = key != 0 ? QByteArrayView(deciphered) : stored;
        // Lists the entry under its trimmed title unless it is deleted; true at the end marker.
        const auto isEnd = [&](auto title) {
            if (title == Profile::EndMarker)
                return true;
            if (title != Profile::DeletedMarker) {
                SetListEntry(line, title, n);
                while (shared < previous.size() && ListedRecordNumber(previous.at(shared)) < n)
                    ++shared;
                // A line equal to the previous one shares its text; only a changed line takes new memory.
                const bool unchanged = shared < previous.size() && previous.at(shared) == line;
                catalogue.Lines.append(unchanged ? previous.at(shared) : QString(line.constData(), line.size()));
                catalogue.Enciphered = catalogue.Enciphered || key != 0;
            }
            return false;
        };
        // An ASCII title, by far the most common, is listed without widening it first.
        const QByteArrayView trimmed = TrimView(text);
        const bool end = IsAscii(text) ? isEnd(QLatin1StringView(trimmed.data(), trimmed.size()))
                                       : isEnd(QStringView(Trim(ToWide(text))));
        if (end) {
            catalogue.Count = n;
            return catalogue;
        }
    }
}

void TRecordStore::RekeyAll(int count)
{
    for (int i = 0; i < count; ++i) {
        const TSectionName section(i);
        bool isText = true;
        TNarrowRecord record = ReadNarrow(section, isText);
        WriteRekeyed(section, record);
    }
}

void TRecordStore::WriteRekeyed(QByteArrayView section, TNarrowRecord &record)
{
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer) || TrimView(record.Title) == DeletedBytes)
        record.Key = 0;
    WriteNarrow(section, record, false);
}

bool TRecordStore::ReencipherAll(int count, const TdmiDat &next, int nextSeed, int nextDimmer)
{
    std::vector<TNarrowRecord> records;
    records.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        bool isText = true;
        records.push_back(ReadNarrow(TSectionName(i), isText));
        if (!isText && TrimView(records.back().Title) != DeletedBytes)
            return false;
    }
    TRecordStore target(FIni, next, nextSeed, nextDimmer);
    for (int i = 0; i < count; ++i)
        target.WriteRekeyed(TSectionName(i), records[size_t(i)]);
    return true;
}

int TRecordStore::FreshKeyByte()
{
    int key = 0;
    while (LeavesAFieldPlain(key))
        key = static_cast<int>(QRandomGenerator::system()->bounded(256));
    return key;
}
