// SPDX-License-Identifier: GPL-3.0-or-later
// The record store on an arbitrary profile file, with a password set: the catalogue scan,
// the free-number search, reading entries and the re-key pass over every scanned entry,
// then writing the file. None of it may crash, hang or read outside its data. Then an entry
// cut from the input, a control character in every field, is saved at the free number, plain
// or enciphered: it reads back as the store's rules say, and the file gains no other section.

#include "FileEncoding.h"
#include "FuzzKey.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SysUtils.h"

#include <algorithm>

using namespace FuzzSupport;

namespace {

constexpr int Seed = 9;
constexpr int EntriesRead = 4;

// The names of the section headers in the file: each line that starts with '[' after its
// blanks, up to the first ']', trimmed; in the text that the file's bytes encode.
QList<QByteArray> Headers(QByteArray file)
{
    DecodeFileBytes(file);
    QList<QByteArray> names;
    for (const QByteArray &line : file.split('\n'))
        if (const QByteArray header = Trim(line); header.startsWith('['))
            names.append(Trim(header.mid(1, header.indexOf(']') < 0 ? -1 : header.indexOf(']') - 1)));
    return names;
}

// Five fields cut from the input, each with a control character (one of the input's bytes) in its middle.
TRecord EntryFrom(QByteArrayView bytes)
{
    QString fields[5];
    const qsizetype part = bytes.size() / 5;
    for (int i = 0; i < 5; ++i) {
        const QByteArrayView slice = bytes.sliced(i * part, part);
        const auto control = char16_t(bytes.isEmpty() ? '\n' : uchar(bytes[i % bytes.size()]) % 32);
        fields[i] = ToWide(slice.first(part / 2)) + QChar(control) + ToWide(slice.sliced(part / 2));
    }
    return {fields[0], fields[1], fields[2], fields[3], fields[4], 0};
}

// The notes as they read back: each line on one line and trimmed, empty lines dropped, and
// every "$$CR$$" a line break.
QString NotesRead(const QString &notes)
{
    QStringList lines;
    for (const QString &line : notes.split(u'\n'))
        if (const QString kept = Trim(OneLineText(line)); !kept.isEmpty())
            lines.append(kept);
    return lines.join(Profile::LineJoiner).replace(Profile::LineJoiner, QStringLiteral("\n"));
}

void SaveAnEntryWithControlCharacters(const QString &path, QByteArrayView input, int dimmer)
{
    const bool plain = input.size() % 2 == 1;
    const QByteArray before = ReadBytes(path);
    TRecord entry = EntryFrom(input);
    const TRecord written = entry;
    QString section;
    {
        TIniFile ini(path);
        TRecordStore store(ini, FuzzDat(), plain ? 0 : Seed, plain ? 0 : dimmer);
        section = RecordSection(store.NextRecordNumber());
        try {
            store.WriteRecord(section, entry, true);
            Require(!IsReservedTitle(written.Title));
        } catch (const EReservedTitle &) {
            Require(IsReservedTitle(written.Title));
            return;
        }
        ini.UpdateFile();
    }
    QList<QByteArray> headers = Headers(before);
    const QByteArray name = ToNarrow(section);
    const auto isSection = [&](const QByteArray &header) { return header.compare(name, Qt::CaseInsensitive) == 0; };
    if (std::none_of(headers.begin(), headers.end(), isSection)) // the entry's own section is the only new one
        headers.append(name);
    Require(Headers(ReadBytes(path)) == headers);

    TIniFile again(path);
    const TRecord read = TRecordStore(again, FuzzDat(), plain ? 0 : Seed, plain ? 0 : dimmer).ReadRecord(section);
    Require(read.Title == Trim(OneLineText(written.Title)));
    Require(read.Link == Trim(OneLineText(written.Link)));
    Require(read.Name == Trim(OneLineText(written.Name)));
    Require(read.Pass == Trim(OneLineText(written.Pass)));
    Require(read.Notes == NotesRead(written.Notes));
    Require(plain || read.Key == entry.Key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const TdmiDat &dat = FuzzDat();
    const int dimmer = TdmiDat::PasswordSum(ToWide(FuzzPassword));
    const QString path = ScratchPath(QStringLiteral("hollyvane.ini"));
    WriteBytes(path, Bytes(data, size));

    TIniFile ini(path);
    TRecordStore store(ini, dat, Seed, dimmer);
    TRecordStore::ReadSetup(ini);
    const TCatalogue catalogue = store.ScanCatalogue();
    Require(catalogue.Count >= 0 && catalogue.Lines.size() <= qsizetype(catalogue.Count));
    const int next = store.NextRecordNumber();
    Require(next >= 0);
    for (int i = 0; i <= std::min(catalogue.Count, EntriesRead); ++i)
        store.ReadRecord(RecordSection(i));
    store.RekeyAll(catalogue.Count);
    ini.UpdateFile();

    TIniFile again(path);
    TRecordStore(again, dat, Seed, dimmer).ScanCatalogue();

    SaveAnEntryWithControlCharacters(path, Bytes(data, size), dimmer);
    return 0;
}
