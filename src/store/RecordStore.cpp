#include "RecordStore.h"

#include "IniFile.h"
#include "SysUtils.h"
#include "iDat.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

// Key index offsets of the four keyed fields.
constexpr int LinkTweak = 0xA5;
constexpr int NameTweak = 0x5A;
constexpr int PassTweak = 0xAA;
constexpr int NotesTweak = 0x55;

bool LeavesAFieldPlain(int key)
{
    return key == 0 || key == NotesTweak || key == NameTweak || key == LinkTweak || key == PassTweak;
}

// Text as a person typed it: no control characters, tab aside. Garbage deciphered with
// another key has them in about one byte in seven.
bool IsText(QStringView text)
{
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control && c != u'\t'; });
}

QString JoinNotes(const QString &notes)
{
    QStringList kept;
    for (const QString &line : notes.split(u'\n')) {
        const QString t = Trim(line);
        if (!t.isEmpty())
            kept.append(t);
    }
    return kept.join(Profile::LineJoiner);
}

} // namespace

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
    return ListTitle(title) + QString::number(recNo);
}

TRecordStore::TRecordStore(TIniFile &ini, const TdmiDat &dat, int seed, int dimmer)
    : FIni(ini), FDat(dat), FSeed(seed), FDimmer(dimmer)
{
}

QString TRecordStore::Decode(const QString &value, int keyIndex) const
{
    return ToWide(FDat.DecodeField(ToNarrow(value), keyIndex));
}

QString TRecordStore::Encode(const QString &value, int keyIndex) const
{
    return ToWide(FDat.EncodeField(ToNarrow(value), keyIndex));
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
    return ReadRecord(section, isText);
}

TRecord TRecordStore::ReadRecord(const QString &section, bool &isText) const
{
    TRecord r;
    r.Key = FIni.ReadInteger(section, QStringLiteral("eA"), 0);
    const auto field = [&](const QString &ident, int keyIndex) {
        const QString value = FIni.ReadString(section, ident, QString());
        QString text = r.Key != 0 ? Decode(value, keyIndex) : value;
        isText = isText && IsText(text);
        return text;
    };
    r.Title = field(QStringLiteral("eT"), FSeed);
    r.Link = field(QStringLiteral("eL"), r.Key ^ LinkTweak);
    r.Name = field(QStringLiteral("eU"), r.Key ^ NameTweak);
    r.Pass = field(QStringLiteral("eP"), r.Key ^ PassTweak);
    r.Notes = field(QStringLiteral("eN"), r.Key ^ NotesTweak).replace(Profile::LineJoiner, QStringLiteral("\n"));
    if (LeavesAFieldPlain(r.Key))
        r.Key = FreshKeyByte();
    return r;
}

void TRecordStore::WriteRecord(const QString &section, TRecord &record, bool isNew)
{
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer))
        record.Key = 0;
    else if (isNew && record.Key == 0 && Trim(record.Title) != Profile::DeletedMarker)
        record.Key = FreshKeyByte();
    const int key = record.Key;
    const auto field = [&](const QString &text, int keyIndex) {
        const QString t = Trim(text);
        return key != 0 ? Encode(t, keyIndex) : t;
    };
    FIni.WriteInteger(section, QStringLiteral("eA"), key);
    FIni.WriteString(section, QStringLiteral("eT"), field(record.Title, FSeed));
    FIni.WriteString(section, QStringLiteral("eL"), field(record.Link, key ^ LinkTweak));
    FIni.WriteString(section, QStringLiteral("eU"), field(record.Name, key ^ NameTweak));
    FIni.WriteString(section, QStringLiteral("eP"), field(record.Pass, key ^ PassTweak));
    QString notes = field(JoinNotes(record.Notes), key ^ NotesTweak);
    if (isNew)
        notes += u'\n';
    FIni.WriteString(section, QStringLiteral("eN"), notes);
}

int TRecordStore::NextRecordNumber() const
{
    int n = 0;
    while (FIni.ReadString(RecordSection(n), QStringLiteral("eT"), Profile::DeletedMarker) != Profile::DeletedMarker)
        ++n;
    return n;
}

TCatalogue TRecordStore::ScanCatalogue() const
{
    TCatalogue catalogue;
    for (int n = 0;; ++n) {
        const QString section = RecordSection(n);
        const int key = FIni.ReadInteger(section, QStringLiteral("eA"), 0);
        QString title = FIni.ReadString(section, QStringLiteral("eT"), Profile::EndMarker);
        if (key != 0)
            title = Decode(title, FSeed);
        title = Trim(title);
        if (title == Profile::EndMarker) {
            catalogue.Count = n;
            return catalogue;
        }
        if (title != Profile::DeletedMarker) {
            catalogue.Lines.append(ListEntry(title, n));
            catalogue.Enciphered = catalogue.Enciphered || key != 0;
        }
    }
}

void TRecordStore::RekeyAll(int count)
{
    for (int i = 0; i < count; ++i) {
        const QString section = RecordSection(i);
        TRecord record = ReadRecord(section);
        if (Trim(record.Title) == Profile::DeletedMarker)
            record.Key = 0;
        WriteRecord(section, record, false);
    }
}

bool TRecordStore::DecryptAll(int count)
{
    std::vector<TRecord> records;
    records.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        bool isText = true;
        records.push_back(ReadRecord(RecordSection(i), isText));
        if (!isText && Trim(records.back().Title) != Profile::DeletedMarker)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        records[size_t(i)].Key = 0;
        WriteRecord(RecordSection(i), records[size_t(i)], false);
    }
    return true;
}

int TRecordStore::FreshKeyByte()
{
    int key = 0;
    while (LeavesAFieldPlain(key))
        key = static_cast<int>(QRandomGenerator::system()->bounded(256));
    return key;
}
