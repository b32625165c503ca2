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
constexpr QByteArrayView HiddenPasswordBytes = "********";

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
// itself when it has nothing to replace, else the result made in room (wide: room for its characters).
QByteArrayView OneLineBytes(QByteArrayView text, TSecretBuffer &room, TSecretBuffer &wide, bool keepLineFeeds)
{
    if (!IsAscii(text)) {
        const QStringView chars = ToWide(text, wide);
        QChar *const first = reinterpret_cast<QChar *>(wide.Data());
        std::replace_if(first, first + chars.size(), [&](QChar c) { return BreaksALine(c, keepLineFeeds); }, u' ');
        return ToNarrow(chars, room);
    }
    const auto breaks = [&](char c) { return (c < ' ' && !(keepLineFeeds && c == '\n')) || c == 0x7F; };
    if (std::none_of(text.begin(), text.end(), breaks))
        return text;
    room.Assign(text);
    std::replace_if(room.Data(), room.Data() + room.Size(), breaks, ' ');
    return room.View();
}

// The bytes in text as narrow text: ASCII as they are; anything else as ToNarrow(ToWide(bytes)),
// which turns the Windows code page of a hand-edited value into UTF-8, made in text again
// (wide: room for the characters). isText as IsText.
QByteArrayView NarrowText(TSecretBuffer &text, TSecretBuffer &wide, bool &isText)
{
    if (IsAscii(text.View())) {
        isText = isText && IsAsciiText(text.View());
        return text.View();
    }
    const QStringView chars = ToWide(text.View(), wide);
    isText = isText && IsText(chars);
    return ToNarrow(chars, text);
}

// The lines of the notes trimmed, the empty ones left out, joined with "$$CR$$" into joined.
void JoinNotes(QByteArrayView notes, TSecretBuffer &joined)
{
    joined.Clear();
    qsizetype start = 0;
    while (start <= notes.size()) {
        const qsizetype lineFeed = notes.indexOf('\n', start);
        const qsizetype end = lineFeed < 0 ? notes.size() : lineFeed;
        const QByteArrayView line = TrimView(notes.sliced(start, end - start));
        if (!line.isEmpty() && joined.Size() > 0)
            joined.Append(JoinerBytes);
        joined.Append(line);
        start = end + 1;
    }
}

// Each "$$CR$$" of the stored notes back to a line feed, in place, from left to right.
QByteArrayView SplitNotes(TSecretBuffer &notes)
{
    static const QByteArrayMatcher joiners(JoinerBytes);
    char *const begin = notes.Data();
    const qsizetype size = notes.Size();
    qsizetype joiner = joiners.indexIn(begin, size);
    if (joiner < 0)
        return notes.View();
    char *out = begin + joiner;
    while (joiner >= 0) {
        *out++ = '\n';
        // Every byte written lies before from: the bytes still to read are as they were.
        const qsizetype from = joiner + JoinerBytes.size();
        joiner = joiners.indexIn(begin, size, from);
        const qsizetype end = joiner < 0 ? size : joiner;
        out = std::copy(begin + from, begin + end, out);
    }
    notes.Resize(out - begin);
    return notes.View();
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

void TRecordStore::Decipher(QByteArrayView stored, int keyIndex, TSecretBuffer &text) const
{
    if (IsAscii(stored))
        FDat.DecodeField(stored, keyIndex, text);
    else
        FDat.DecodeField(ToNarrow(ToWide(stored)), keyIndex, text);
}

TRecordStore::TRooms &TRecordStore::Rooms() const
{
    if (!FRooms)
        FRooms = std::make_unique<TRooms>();
    return *FRooms;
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

TRecord TRecordStore::ReadRecord(const QString &section, bool withPassword) const
{
    bool isText = true;
    const TNarrowRecord r = ReadNarrow(ToNarrow(section), isText, withPassword);
    return {ToWide(r.Title), ToWide(r.Link), ToWide(r.Name), ToWide(r.Pass), ToWide(r.Notes), r.Key};
}

TRecordStore::TNarrowRecord TRecordStore::ReadNarrow(QByteArrayView section, bool &isText, bool withPassword) const
{
    TRooms &rooms = Rooms();
    TNarrowRecord r;
    r.Key = ReadKeyByte(FIni.ReadBytes(section, "eA"));
    const auto field = [&](QByteArrayView ident, int keyIndex, TSecretBuffer &text) {
        const QByteArrayView stored = FIni.ReadBytes(section, ident).value_or(QByteArrayView());
        if (r.Key != 0)
            Decipher(stored, keyIndex, text);
        else
            text.Assign(stored);
        return NarrowText(text, rooms.Wide, isText);
    };
    r.Title = field("eT", FSeed, rooms.Fields[0]);
    r.Link = field("eL", r.Key ^ LinkTweak, rooms.Fields[1]);
    r.Name = field("eU", r.Key ^ NameTweak, rooms.Fields[2]);
    if (withPassword)
        r.Pass = field("eP", r.Key ^ PassTweak, rooms.Fields[3]);
    else if (!FIni.ReadBytes(section, "eP").value_or(QByteArrayView()).isEmpty())
        r.Pass = HiddenPasswordBytes;
    field("eN", r.Key ^ NotesTweak, rooms.Fields[4]);
    r.Notes = SplitNotes(rooms.Fields[4]);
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
    const QByteArray title = ToNarrow(record.Title);
    const QByteArray link = ToNarrow(record.Link);
    const QByteArray name = ToNarrow(record.Name);
    // The password and the notes (the one-time code key's secret) are made narrow in guarded memory.
    TRooms &rooms = Rooms();
    const QByteArrayView pass = ToNarrow(record.Pass, rooms.Fields[3]);
    const QByteArrayView notes = ToNarrow(record.Notes, rooms.Fields[4]);
    const QByteArray narrowSection = ToNarrow(section);
    if (!KeepsMarks()) {
        WriteNarrow(narrowSection, {title, link, name, pass, notes, record.Key}, isNew);
        return;
    }
    const int recNo = section.mid(5).toInt(nullptr, 16);
    bool marked = false;
    TChangeMark mark = MarkOf(narrowSection, recNo, &marked);
    if (isNew) {
        // A mark left on an entry that the Windows program deleted tells of that deletion.
        if (marked && TrimView(FIni.ReadBytes(narrowSection, "eT").value_or(QByteArrayView())) == DeletedBytes) {
            mark.Add();
            mark.Hash.clear();
            AddDeletedMark(mark);
        }
        mark = TChangeMark {ChangeMarks::NewId()};
    }
    WriteNarrow(narrowSection, {title, link, name, pass, notes, record.Key}, isNew);
    mark.Add();
    WriteMark(narrowSection, mark);
}

void TRecordStore::DeleteRecord(const QString &section)
{
    const QByteArray narrowSection = ToNarrow(section);
    if (KeepsMarks()) {
        TChangeMark mark = MarkOf(narrowSection, section.mid(5).toInt(nullptr, 16));
        mark.Add();
        mark.Hash.clear();
        AddDeletedMark(mark);
        FIni.DeleteKey(section, QStringLiteral("eM"));
    }
    WriteNarrow(narrowSection, {DeletedBytes, {}, {}, {}, {}, 0}, true);
}

bool TRecordStore::KeepsMarks() const
{
    if (!FKeepsMarks)
        FKeepsMarks = FIni.ReadBytes("_Setup_", "ChangeMarks").value_or(QByteArrayView()) == "1"
            || ChangeMarks::IsShared(FIni.FileName());
    return *FKeepsMarks;
}

TChangeMark TRecordStore::MarkOf(QByteArrayView section, int recNo, bool *marked) const
{
    const std::optional<QByteArrayView> stored = FIni.ReadBytes(section, "eM");
    std::optional<TChangeMark> mark = stored ? TChangeMark::Parse(*stored) : std::nullopt;
    if (marked)
        *marked = mark.has_value();
    return mark ? *mark : TChangeMark {ChangeMarks::IdAt(recNo)};
}

QByteArray TRecordStore::FieldsHash(const TNarrowRecord &record) const
{
    return FDat.MarkHash({TrimView(record.Title), record.Link, record.Name, record.Pass, record.Notes});
}

void TRecordStore::WriteMark(QByteArrayView section, TChangeMark mark)
{
    bool isText = true;
    mark.Hash = FieldsHash(ReadNarrow(section, isText));
    FIni.WriteBytes(section, "eM", mark.Text());
    if (FIni.ReadBytes("_Setup_", "ChangeMarks").value_or(QByteArrayView()) != "1")
        FIni.WriteBytes("_Setup_", "ChangeMarks", "1");
    FKeepsMarks = true;
}

void TRecordStore::WriteMark(int recNo, TChangeMark mark)
{
    WriteMark(TSectionName(recNo), std::move(mark));
}

QList<TChangeMark> TRecordStore::DeletedMarks() const
{
    QList<TChangeMark> marks;
    const QByteArrayView stored = FIni.ReadBytes("_Deleted_", "Marks").value_or(QByteArrayView());
    for (const QByteArray &text : stored.toByteArray().split(' '))
        if (std::optional<TChangeMark> mark = TChangeMark::Parse(text))
            marks.append(*mark);
    return marks;
}

void TRecordStore::WriteDeletedMarks(const QList<TChangeMark> &marks)
{
    QByteArrayList texts;
    for (const TChangeMark &mark : marks)
        texts.append(mark.Text());
    FIni.WriteBytes("_Deleted_", "Marks", texts.join(' '));
}

void TRecordStore::AddDeletedMark(const TChangeMark &mark)
{
    QList<TChangeMark> marks = DeletedMarks();
    const auto same = std::find_if(marks.begin(), marks.end(), [&](const TChangeMark &m) { return m.Id == mark.Id; });
    if (same == marks.end()) {
        marks.append(mark);
    } else {
        TChangeMark joined = mark;
        joined.Join(*same);
        *same = joined;
    }
    WriteDeletedMarks(marks);
}

QList<TRecordStore::TEntryState> TRecordStore::EntryStates() const
{
    QList<TEntryState> states;
    for (int n = 0;; ++n) {
        const TSectionName section(n);
        if (!FIni.ReadBytes(section, "eT"))
            return states;
        TEntryState state;
        state.RecNo = n;
        const TNarrowRecord record = ReadNarrow(section, state.IsText);
        const QByteArrayView title = TrimView(record.Title);
        if (title == EndBytes)
            return states;
        state.Deleted = title == DeletedBytes;
        state.Hash = FieldsHash(record);
        state.TitleHash = FDat.MarkHash({ToWide(title).toCaseFolded().toUtf8()});
        state.Mark = MarkOf(section, n, &state.Marked);
        state.Stale = state.Marked && state.Mark.Hash != state.Hash;
        states.append(state);
    }
}

QString TRecordStore::ReadTitle(int recNo) const
{
    bool isText = true;
    return ToWide(TrimView(ReadNarrow(TSectionName(recNo), isText).Title));
}

void TRecordStore::CopyRecord(const TRecordStore &from, int fromRecNo, int recNo, TChangeMark mark,
                              QByteArrayView suffix)
{
    bool isText = true;
    TNarrowRecord record = from.ReadNarrow(TSectionName(fromRecNo), isText);
    TSecretBuffer title;
    if (!suffix.isEmpty()) {
        title.Assign(TrimView(record.Title));
        title.Append(suffix);
        record.Title = title.View();
    }
    record.Key = TdmiDat::IsPasswordSet(FSeed, FDimmer) ? FreshKeyByte() : 0;
    const TSectionName section(recNo);
    WriteNarrow(section, record, true);
    WriteMark(section, std::move(mark));
}

void TRecordStore::WriteNarrow(QByteArrayView section, const TNarrowRecord &record, bool isNew)
{
    TRooms &rooms = Rooms();
    const int key = record.Key;
    const auto field = [&](QByteArrayView ident, QByteArrayView value, int keyIndex) {
        const QByteArrayView text = TrimView(OneLineBytes(value, rooms.OneLine, rooms.Wide, false));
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
    JoinNotes(OneLineBytes(record.Notes, rooms.OneLine, rooms.Wide, true), rooms.Joined);
    if (key == 0) {
        if (isNew)
            rooms.Joined.Append("\n");
        FIni.WriteBytes(section, "eN", rooms.Joined.View());
        return;
    }
    Encipher(rooms.Joined.View(), key ^ NotesTweak);
    if (isNew)
        FEnciphered += '\n';
    FIni.WriteBytes(section, "eN", FEnciphered);
}

void TRecordStore::WriteDraft(const TDraft &draft)
{
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer))
        return;
    const QByteArray section = ToNarrow(Profile::DraftSection);
    FIni.EraseSection(Profile::DraftSection); // the keys in their order, whatever was there
    FIni.WriteInteger(Profile::DraftSection, QStringLiteral("Of"), draft.RecNo);
    const TRecord &r = draft.Record;
    const QByteArray title = ToNarrow(r.Title);
    const QByteArray link = ToNarrow(r.Link);
    const QByteArray name = ToNarrow(r.Name);
    TRooms &rooms = Rooms(); // guarded, as for an entry
    const QByteArrayView pass = ToNarrow(r.Pass, rooms.Fields[3]);
    const QByteArrayView notes = ToNarrow(r.Notes, rooms.Fields[4]);
    WriteNarrow(section, {title, link, name, pass, notes, FreshKeyByte()}, false);
}

std::optional<TDraft> TRecordStore::ReadDraft() const
{
    if (!HasDraft() || !TdmiDat::IsPasswordSet(FSeed, FDimmer))
        return std::nullopt;
    const QByteArray section = ToNarrow(Profile::DraftSection);
    if (ReadKeyByte(FIni.ReadBytes(section, "eA")) == 0) // a draft is never plain
        return std::nullopt;
    bool isText = true;
    const TNarrowRecord r = ReadNarrow(section, isText);
    if (!isText)
        return std::nullopt;
    const int recNo = FIni.ReadInteger(Profile::DraftSection, QStringLiteral("Of"), TDraft::NewEntry);
    return TDraft {{ToWide(r.Title), ToWide(r.Link), ToWide(r.Name), ToWide(r.Pass), ToWide(r.Notes), 0},
                   recNo < 0 ? TDraft::NewEntry : recNo};
}

bool TRecordStore::HasDraft() const
{
    return FIni.ReadBytes(ToNarrow(Profile::DraftSection), "eA").has_value();
}

void TRecordStore::DeleteDraft()
{
    FIni.EraseSection(Profile::DraftSection);
}

int TRecordStore::NextRecordNumber(int from) const
{
    int n = from;
    while (FIni.ReadBytes(TSectionName(n), "eT").value_or(DeletedBytes) != DeletedBytes)
        ++n;
    return n;
}

TCatalogue TRecordStore::ScanCatalogue(const QStringList &previous, bool searchFields) const
{
    TCatalogue catalogue;
    if (searchFields)
        catalogue.Fields = std::make_unique<TEntryText>();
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
                if (searchFields)
                    AddSearchFields(section, key, *catalogue.Fields, n);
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

void TRecordStore::AddSearchFields(QByteArrayView section, int key, TEntryText &fields, int recNo) const
{
    TRooms &rooms = Rooms();
    bool isText = true; // a field that is no text is searched as it reads
    const auto field = [&](QByteArrayView ident, int keyIndex, TSecretBuffer &text) {
        const QByteArrayView stored = FIni.ReadBytes(section, ident).value_or(QByteArrayView());
        if (key != 0)
            Decipher(stored, keyIndex, text);
        else
            text.Assign(stored);
        return NarrowText(text, rooms.Wide, isText);
    };
    const QByteArrayView link = field("eL", key ^ LinkTweak, rooms.Fields[1]);
    const QByteArrayView name = field("eU", key ^ NameTweak, rooms.Fields[2]);
    field("eN", key ^ NotesTweak, rooms.Fields[4]);
    fields.Add(recNo, link, name, SplitNotes(rooms.Fields[4]));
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

QList<QByteArray> TRecordStore::EntrySections() const
{
    QList<QByteArray> sections = FIni.SectionNames();
    sections.removeIf([](const QByteArray &name) {
        return name.size() <= 5 || QByteArrayView(name).first(5).compare("Item-", Qt::CaseInsensitive) != 0;
    });
    return sections;
}

bool TRecordStore::ReencipherAll(const TdmiDat &next, int nextSeed, int nextDimmer)
{
    TRecordStore target(FIni, next, nextSeed, nextDimmer);
    for (const QByteArray &section : EntrySections()) {
        bool isText = true;
        TNarrowRecord record = ReadNarrow(section, isText);
        if (!isText && TrimView(record.Title) != DeletedBytes)
            return false;
        // A section without a title or key byte reads as the end of the list, and stays the end.
        if (!FIni.ReadBytes(section, "eT") && ReadKeyByte(FIni.ReadBytes(section, "eA")) == 0)
            record.Title = EndBytes;
        // A mark that fits the fields fits them under the new key too; a stale one stays stale.
        const std::optional<QByteArrayView> stored = FIni.ReadBytes(section, "eM");
        std::optional<TChangeMark> mark = stored ? TChangeMark::Parse(*stored) : std::nullopt;
        if (mark && mark->Hash != FieldsHash(record))
            mark.reset();
        target.WriteRekeyed(section, record);
        if (mark)
            target.WriteMark(section, *mark);
    }
    // The draft goes over to the new key too; one that does not read stays behind no longer.
    if (const std::optional<TDraft> draft = ReadDraft())
        target.WriteDraft(*draft);
    else
        DeleteDraft();
    return true;
}

int TRecordStore::FreshKeyByte()
{
    int key = 0;
    while (LeavesAFieldPlain(key))
        key = static_cast<int>(QRandomGenerator::system()->bounded(256));
    return key;
}
