// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProfileGenerator.h"

#include "IniFile.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace {

// A key byte that enciphers every field, chosen from the entry number so that a profile
// comes out the same on every run (the program draws a random one).
int EntryKey(int i)
{
    // The remainder is 0 to 254, so the key starts within 1 to 255: entry 0 gets 1, entry 1 gets
    // 74, entry 2 gets 147.
    int key = 1 + (i * 73) % 255;
    // Each of these values equals one field's tweak and would XOR with it to 0. Stepping on by one
    // leaves the set, as 0x55 becomes 0x56.
    while (key == 0x55 || key == 0x5A || key == 0xA5 || key == 0xAA)
        key = key % 255 + 1;
    return key;
}

} // namespace

TProfileGenerator::TProfileGenerator(const QString &folder)
{
    const QString keyFile = QDir(folder).filePath(QStringLiteral("hollyvane.dat"));
    QByteArray key(256, Qt::Uninitialized);
    // The bytes depend only on their index, so every run makes the same key file: 13, 180, 91 and
    // so on.
    for (int i = 0; i < key.size(); ++i)
        key[i] = char((i * 167 + 13) & 0xFF);
    QFile file(keyFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(key) != key.size())
        throw std::runtime_error("cannot write the key file");
    // Closing flushes the buffered bytes before TdmiDat is given the path.
    file.close();
    FDat = std::make_unique<TdmiDat>(nullptr, keyFile);
    if (!FDat->DeriveKey(Password))
        throw std::runtime_error("cannot derive the key");
}

TProfileGenerator::~TProfileGenerator() = default;

int TProfileGenerator::Dimmer()
{
    return TdmiDat::PasswordSum(QString::fromUtf8(Password));
}

TRecord TProfileGenerator::Entry(int i)
{
    static const char *const services[] = {"Bank", "Mail", "Shop", "Forum", "Cloud storage", "Insurance", "Utility"};
    const QString n = QString::number(i);
    const QString service = QString::fromLatin1(services[i % 7]);
    TRecord r;
    r.Title = service + u' ' + n + QStringLiteral(" - personal account");
    r.Link = QStringLiteral("https://www.") + service.toLower().remove(u' ') + n + QStringLiteral(".example.com/login");
    r.Name = QStringLiteral("user") + n + QStringLiteral("@example.org");
    // Entry 1 gives 7919, which is 63z in base 36, so its password is Pw!63z-x9Q.
    r.Pass = QStringLiteral("Pw!") + QString::number(i * 7919 % 1000003, 36) + QStringLiteral("-x9Q");
    QStringList notes{QStringLiteral("Account number ") + QString::number(100000000 + i * 37),
                      QStringLiteral("Security question: name of the first pet"),
                      QStringLiteral("Answer: Rex ") + n};
    // Adds no, one or two lines by entry number, so notes run from three to five lines.
    for (int k = 0; k < i % 3; ++k)
        notes.append(QStringLiteral("Changed the password on 2023-0%1-1%2").arg(1 + k).arg(i % 10));
    r.Notes = notes.join(u'\n');
    r.Key = EntryKey(i);
    return r;
}

void TProfileGenerator::Write(const QString &path, int count, bool enciphered, bool withDeletions) const
{
    // Starts from no file, so that sections of a longer earlier profile cannot remain past the new
    // end.
    QFile::remove(path);
    // The same pair goes to the store and into the setup record, so the two agree; a plain profile
    // has 0 for both.
    const int seed = enciphered ? Seed : 0;
    const int dimmer = enciphered ? Dimmer() : 0;
    TIniFile ini(path);
    TRecordStore store(ini, *FDat, seed, dimmer);
    store.WriteSetup({seed, dimmer, Profile::DefaultTimeout}, true);
    // The verifier that the first unlock writes: later unlocks only read it.
    if (enciphered)
        store.WriteVerifier(TVerifier::Make(FDat->DerivedKey(), FDat->MasterKey()));
    for (int i = 0; i < count; ++i) {
        // Deletes the last entry of each full group of DeletedEvery, so count / DeletedEvery
        // entries are deleted and the first free number is DeletedEvery - 1.
        if (withDeletions && i % DeletedEvery == DeletedEvery - 1) {
            store.DeleteRecord(RecordSection(i));
            continue;
        }
        TRecord r = Entry(i);
        store.WriteRecord(RecordSection(i), r, true);
    }
    ini.UpdateFile();
}
