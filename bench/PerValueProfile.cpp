// SPDX-License-Identifier: GPL-3.0-or-later
#include "PerValueProfile.h"

#include "IniFile.h"
#include "SysUtils.h"
#include "iDat.h"

// Reads and writes a profile one value at a time, with a fresh TIniFile for each call, so the file
// itself is the only state carried between calls. ScanCatalogue and RekeyAll are built on these
// single-value calls. RekeyAll reads all of an entry's values before writing the first, because
// the stored key decides how the other fields are decoded.
QString TPerValueProfile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    return TIniFile(FFileName).ReadString(section, ident, defaultValue);
}

int TPerValueProfile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return TIniFile(FFileName).ReadInteger(section, ident, defaultValue);
}

void TPerValueProfile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    TIniFile ini(FFileName);
    ini.WriteString(section, ident, value);
    // The next call opens the file anew, so the change has to reach it before this object goes
    // away.
    ini.UpdateFile();
}

void TPerValueProfile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

TCatalogue TPerValueProfile::ScanCatalogue(const TdmiDat &dat, int seed, int limit) const
{
    TCatalogue catalogue;
    for (int n = 0;; ++n) {
        // The default limit of -1 never equals n, so the scan runs to the end marker; a limit of
        // 250 stops before section 250 is read and gives a Count of 250.
        if (n == limit) {
            catalogue.Count = n;
            return catalogue;
        }
        const QString section = RecordSection(n);
        const int key = ReadInteger(section, QStringLiteral("eA"), 0);
        // A section that does not exist yields key 0 and the end marker undeciphered, which ends
        // the scan.
        QString title = ReadString(section, QStringLiteral("eT"), Profile::EndMarker);
        if (key != 0)
            title = ToWide(dat.DecodeField(ToNarrow(title), seed));
        title = Trim(title);
        if (title == Profile::EndMarker) {
            catalogue.Count = n;
            return catalogue;
        }
        // A deleted entry gets no line but still uses up its number, so Count can exceed the
        // number of lines.
        if (title != Profile::DeletedMarker)
            catalogue.Lines.append(ListEntry(title, n));
    }
}

void TPerValueProfile::RekeyAll(const TdmiDat &dat, int seed, int count)
{
    // Key index offsets of the link, name, password and notes fields.
    static constexpr int tweaks[] = {0xA5, 0x5A, 0xAA, 0x55};
    static const QString idents[] = {QStringLiteral("eL"), QStringLiteral("eU"), QStringLiteral("eP"),
                                     QStringLiteral("eN")};
    for (int i = 0; i < count; ++i) {
        const QString section = RecordSection(i);
        int key = ReadInteger(section, QStringLiteral("eA"), 0);
        const auto read = [&](const QString &ident, int keyIndex) {
            const QString value = ReadString(section, ident, QString());
            return key != 0 ? ToWide(dat.DecodeField(ToNarrow(value), keyIndex)) : value;
        };
        const QString title = read(QStringLiteral("eT"), seed);
        QString fields[4];
        for (int f = 0; f < 4; ++f)
            fields[f] = read(idents[f], key ^ tweaks[f]);
        // These four values each cancel one tweak, as 0x5A ^ 0x5A = 0 for the name field, so they
        // are replaced like a missing key; any other key is kept. The read lambda sees key by
        // reference, so this must come after the last read.
        if (key == 0 || key == 0x55 || key == 0x5A || key == 0xA5 || key == 0xAA)
            key = TRecordStore::FreshKeyByte();
        // Key 0 makes encode below write a deleted entry's marker and fields as plain text.
        if (Trim(title) == Profile::DeletedMarker)
            key = 0;
        // The notes as read carry the line joiner; written back they are joined again, their
        // blank lines dropped.
        QStringList kept;
        for (const QString &line : fields[3].replace(Profile::LineJoiner, QStringLiteral("\n")).split(u'\n'))
            if (!Trim(line).isEmpty())
                kept.append(Trim(line));
        fields[3] = kept.join(Profile::LineJoiner);

        const auto encode = [&](const QString &text, int keyIndex) {
            const QString t = Trim(text);
            return key != 0 ? ToWide(dat.EncodeField(ToNarrow(t), keyIndex)) : t;
        };
        // From here the stored key and the fields disagree until the last field is written, since
        // each call replaces the file separately.
        WriteInteger(section, QStringLiteral("eA"), key);
        WriteString(section, QStringLiteral("eT"), encode(title, seed));
        for (int f = 0; f < 4; ++f)
            WriteString(section, idents[f], encode(fields[f], key ^ tweaks[f]));
    }
}
