// SPDX-License-Identifier: GPL-3.0-or-later
// The merge of a sync tool's conflict copy into the vault, and the copies found by their names.
#include "FakePrompt.h"
#include "VaultMerge.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace TestSupport;

namespace {

// Builds small vaults and conflict copies in a temporary folder, merges them and reads the result
// back from disk. Build writes a file and may seal it, Change and AddEntry edit it as some machine
// would, and Unlocked gives the key store that the merge and the later readings use.
// MergeConflictCopy is tried as the whole step, which also renames the copy, and MergeVault on an
// open TIniFile that the test writes itself. Files have to be built and changed before the merge,
// with the key file already in place. The refusal tests compare the vault's bytes before and
// after.
const QByteArray Password = "password1";
constexpr int Seed = 9;
// The day written in the conflict names below, so a date read from a name can be compared with it.
const QDate ConflictDay(2026, 12, 16);

// How a side keeps its file.
enum class TKept { Legacy, Sealed, SealedAnew };

} // namespace

class TestVaultMerge : public QObject
{
    Q_OBJECT

private:
    // Replaced by init for each test and data row; letting go of the old one removes its folder
    // with the files in it.
    std::unique_ptr<QTemporaryDir> FDir;
    // Answers the password question in Unlocked. It is a member because the key store made there
    // keeps working with it after Unlocked has returned.
    TFakePrompt FPrompt;

    QString Path() const { return FDir->filePath("hollyvane.ini"); }
    // A name in Syncthing's pattern: the day, the time and an id of the device stand between the
    // vault's name and its ending.
    QString CopyPath() const { return FDir->filePath("hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini"); }
    QString KeyPath() const { return FDir->filePath("hollyvane.dat"); }

    // A file of entries written "title/link", "$$DELETED$$" for a deleted one, under password,
    // then sealed (with low limits, so that the test opens it at once).
    void Build(const QString &path, const QStringList &entries, TKept kept, const QByteArray &password = Password)
    {
        // No prompt is needed here, since DeriveKey gets the password as an argument.
        TdmiDat dat(nullptr, KeyPath());
        QVERIFY(dat.DeriveKey(password));
        {
            // In a block of its own, so that ini is gone before the file is read again for
            // sealing. UpdateFile has put the entries on disk by then.
            TIniFile ini(path);
            TRecordStore store(ini, dat, Seed, TdmiDat::PasswordSum(QString::fromLatin1(password)));
            store.WriteSetup({Seed, TdmiDat::PasswordSum(QString::fromLatin1(password)), 300000}, true);
            for (int n = 0; n < entries.size(); ++n) {
                // The number n is used up by a deleted record, so the entries after it keep their
                // position in the list as their number.
                if (entries[n] == Profile::DeletedMarker) {
                    store.DeleteRecord(RecordSection(n));
                    continue;
                }
                // Split at the first slash: "Bank account/a" gives the title "Bank account" and
                // the link "a", and further slashes would stay in the link. The other fields are
                // the same for each entry, which lets Listing notice a lost one.
                TRecord r{entries[n].section(u'/', 0, 0), entries[n].section(u'/', 1), "me", "secret", "a\nb", 0};
                store.WriteRecord(RecordSection(n), r, true);
            }
            ini.UpdateFile();
        }
        if (kept == TKept::Legacy)
            return;
        // Derived once and kept for the whole run, so files built as Sealed share one salt. It is
        // made from the constant Password, not from the parameter: a sealed file under another
        // password has to be built as SealedAnew.
        static std::unique_ptr<TVaultKey> shared;
        // The key is held in a variable so that the pointer given to keyFile stays valid until the
        // derivations below are done.
        const TdmiDat::TKey masterKey = dat.MasterKey();
        const TKeyFileBytes keyFile(masterKey.data(), 256);
        if (!shared)
            shared = TVaultKey::DeriveNew(Password, keyFile, 1, 8);
        const auto key = kept == TKept::SealedAnew ? TVaultKey::DeriveNew(password, keyFile, 1, 8) : nullptr;
        // The plain file is read, sealed and written back in its place. The choice is between two
        // existing pointers, so shared keeps its key for the next file.
        WriteBytes(path, (key ? key : shared)->Seal(ReadBytes(path)));
    }

    // The live entries of the vault as "#n title/link", in file order, read as the window reads
    // them after its unlock.
    QStringList Listing(TdmiDat &dat)
    {
        TIniFile ini(Path());
        TRecordStore store(ini, dat, Seed, TdmiDat::PasswordSum(QString::fromLatin1(Password)));
        QStringList listing;
        const TCatalogue catalogue = store.ScanCatalogue();
        for (int n = 0; n < catalogue.Count; ++n) {
            const TRecord r = store.ReadRecord(RecordSection(n));
            // The merge has to carry the fields that the tables do not name. If one is lost, the
            // text added to the line makes the comparison with the expected list fail and shows
            // where.
            const bool whole = r.Name == "me" && r.Pass == "secret" && r.Notes == "a\nb";
            if (r.Title != Profile::DeletedMarker)
                listing.append(QStringLiteral("#%1 %2/%3%4").arg(n).arg(r.Title, r.Link, whole ? "" : " (fields lost)"));
        }
        return listing;
    }

    static void SetFileTime(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        // ReadWrite leaves the content as it is, where WriteOnly alone would empty the file. The
        // time can be set on an open file only.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // The machine that the next changes are made on: each has an id of its own in its configuration.
    void OnMachine(const QString &name) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir->filePath(name))); }

    // One entry of the file at path changed as the window or hollyvane-cli changes it.
    void Change(const QString &path, int n, const std::function<void(TRecord &)> &change)
    {
        TdmiDat dat(nullptr, KeyPath());
        QVERIFY(dat.DeriveKey(Password));
        TIniFile ini(path);
        TRecordStore store(ini, dat, Seed, TdmiDat::PasswordSum(QString::fromLatin1(Password)));
        TRecord r = store.ReadRecord(RecordSection(n));
        change(r);
        // A change asks for deletion by setting the title to the marker; the record is then
        // deleted and its other fields are not written.
        if (r.Title == Profile::DeletedMarker)
            store.DeleteRecord(RecordSection(n));
        else
            store.WriteRecord(RecordSection(n), r, false);
        ini.UpdateFile();
    }

    void AddEntry(const QString &path, const QString &title)
    {
        TdmiDat dat(nullptr, KeyPath());
        QVERIFY(dat.DeriveKey(Password));
        TIniFile ini(path);
        TRecordStore store(ini, dat, Seed, TdmiDat::PasswordSum(QString::fromLatin1(Password)));
        TRecord r {title, "new", "me", "secret", "a\nb", 0};
        // The number is chosen from this file alone. Two machines that add to equal files of five
        // entries both take #5, which the merge has to sort out.
        store.WriteRecord(RecordSection(store.NextRecordNumber()), r, true);
        ini.UpdateFile();
    }

    // The Windows program's change: the fields written, every other key (the change mark) kept as it was.
    void ChangeAsTheWindowsProgram(const QString &path, int n, const std::function<void(TRecord &)> &change)
    {
        const QByteArray section = ToNarrow(RecordSection(n));
        // ReadBytes gives a view into the temporary TIniFile, so the bytes are copied before the
        // statement ends and the object goes.
        const QByteArray mark = TIniFile(path).ReadBytes(section, "eM").value_or(QByteArrayView()).toByteArray();
        // Without a mark to put back, the change would not show what happens when a mark is out of
        // date.
        QVERIFY(!mark.isEmpty());
        Change(path, n, change);
        // Opened only after Change has written the file; opened earlier, it would write the old
        // fields back over the new ones along with the mark.
        TIniFile ini(path);
        ini.WriteBytes(section, "eM", mark);
        ini.UpdateFile();
    }

    // Every living entry of the file, its fields but the password: "#n title link user notes".
    QStringList Entries(TdmiDat &dat, const QString &path, bool numbered = true)
    {
        TIniFile ini(path);
        TRecordStore store(ini, dat, Seed, TdmiDat::PasswordSum(QString::fromLatin1(Password)));
        QStringList entries;
        // Deleted entries leave a gap in the numbers, as #2 does after the merge by change marks.
        // Line breaks in the notes become bars, so "a\nb" reads a|b and an entry stays on one
        // line.
        for (const TRecordStore::TEntryState &entry : store.EntryStates()) {
            const TRecord r = store.ReadRecord(RecordSection(entry.RecNo));
            if (!entry.Deleted)
                entries.append(QStringLiteral("%1%2 %3 %4 %5")
                                   .arg(numbered ? QStringLiteral("#%1 ").arg(entry.RecNo) : QString(), r.Title, r.Link,
                                        r.Name, QString(r.Notes).replace(u'\n', u'|')));
        }
        return entries;
    }

    // The key store after the window's start on the vault: the sealed file opened, the password held.
    std::unique_ptr<TdmiDat> Unlocked()
    {
        FPrompt.Passwords = {Password};
        auto dat = std::make_unique<TdmiDat>(&FPrompt, KeyPath());
        // Set before the vault is opened: a sealed file needs the keeper for its key as soon as
        // TIniFile reads it.
        SealedVault::SetKeeper(dat.get());
        TIniFile opened(Path());
        // A legacy vault opens without a key, so this is where the password comes in for it. The
        // seed and the sum are those that Build wrote into the setup.
        dat->Unlock(Seed, TdmiDat::PasswordSum(QString::fromLatin1(Password)));
        return dat;
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        // Written first, because Build and Unlocked derive their keys from this file. Vault and
        // copy are under the same key file unless a test swaps it.
        WriteBytes(KeyPath(), CountingKey());
        DialogScript::Start();
    }
    void cleanup()
    {
        // The keeper is the key store of the finished test, which is gone by now. The next test
        // builds its files without one.
        SealedVault::SetKeeper(nullptr);
        DialogScript::Reset();
    }

    void MergesWithoutLosingAnEntry_data()
    {
        QTest::addColumn<QStringList>("ours");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<int>("oursKept");
        QTest::addColumn<int>("theirsKept");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("doubled");
        const auto legacy = int(TKept::Legacy);
        const auto sealed = int(TKept::Sealed);
        const QString deleted = Profile::DeletedMarker;
        const QStringList both{"Bank account/a", "Mail server/m"};
        QTest::newRow("added there") << QStringList{"Bank account/a"} << both << legacy << legacy
                                     << QStringList{"#0 Bank account/a", "#1 Mail server/m"}
                                     << QStringList{"Mail server"} << QStringList{};
        QTest::newRow("added here") << both << QStringList{"Bank account/a"} << legacy << legacy
                                    << QStringList{"#0 Bank account/a", "#1 Mail server/m"} << QStringList{}
                                    << QStringList{};
        // Numbers do not identify an entry: Shop account and Mail server are both #1, and the one
        // from the copy moves to the next free number, #2.
        QTest::newRow("same number taken")
            << QStringList{"Bank account/a", "Shop account/s"} << both << legacy << legacy
            << QStringList{"#0 Bank account/a", "#1 Shop account/s", "#2 Mail server/m"}
            << QStringList{"Mail server"} << QStringList{};
        QTest::newRow("equal") << both << both << legacy << legacy
                               << QStringList{"#0 Bank account/a", "#1 Mail server/m"} << QStringList{}
                               << QStringList{};
        // The titles differ in case only and so name the same entry. The copy's file is a day
        // newer, so its version takes #0, and the older one is kept under a title with its own
        // date.
        QTest::newRow("changed") << both << QStringList {"bank account/b", "Mail server/m"} << legacy << legacy
                                 << QStringList {"#0 bank account/b", "#1 Mail server/m",
                                                 "#2 Bank account (conflict 2026-12-15)/a"}
                                 << QStringList {} << QStringList {"Bank account (conflict 2026-12-15)"};
        // Losing nothing goes before deleting: an entry that lives in the copy comes back, here in
        // the #1 that its deletion had freed.
        QTest::newRow("deleted here, its number free again")
            << QStringList{"Bank account/a", deleted} << QStringList{"Bank account/a", "Mail server/m", "Shop account/s"}
            << legacy << legacy << QStringList{"#0 Bank account/a", "#1 Mail server/m", "#2 Shop account/s"}
            << QStringList{"Mail server", "Shop account"} << QStringList{};
        // The other way round, a deletion in the copy does not take the entry from the vault, and
        // the report counts nothing.
        QTest::newRow("deleted there") << both << QStringList{"Bank account/a", deleted} << legacy << legacy
                                       << QStringList{"#0 Bank account/a", "#1 Mail server/m"} << QStringList{}
                                       << QStringList{};
        // Shop account is #2 in the copy but goes into #0, since a deleted number is used again
        // before the list grows.
        QTest::newRow("added in a deleted number")
            << QStringList{deleted, "Mail server/m"} << QStringList{deleted, "Mail server/m", "Shop account/s"}
            << legacy << legacy << QStringList{"#0 Shop account/s", "#1 Mail server/m"}
            << QStringList{"Shop account"} << QStringList{};
        QTest::newRow("sealed vault, legacy copy")
            << QStringList{"Bank account/a"} << both << sealed << legacy
            << QStringList{"#0 Bank account/a", "#1 Mail server/m"} << QStringList{"Mail server"} << QStringList{};
        QTest::newRow("legacy vault, sealed copy")
            << QStringList{"Bank account/a"} << both << legacy << sealed
            << QStringList{"#0 Bank account/a", "#1 Mail server/m"} << QStringList{"Mail server"} << QStringList{};
        // The copy needs a key derived with its own salt, although the password is the same. Its
        // newer version takes #0, the doubled one gets #1, and Mail server, #1 in the copy, ends
        // as #2.
        QTest::newRow("both sealed, the copy with a salt of its own")
            << QStringList {"Bank account/b"} << both << sealed << int(TKept::SealedAnew)
            << QStringList {"#0 Bank account/a", "#1 Bank account (conflict 2026-12-15)/b", "#2 Mail server/m"}
            << QStringList {"Mail server"} << QStringList {"Bank account (conflict 2026-12-15)"};
    }
    void MergesWithoutLosingAnEntry()
    {
        QFETCH(QStringList, ours);
        QFETCH(QStringList, theirs);
        QFETCH(int, oursKept);
        QFETCH(int, theirsKept);
        QFETCH(QStringList, merged);
        Build(Path(), ours, TKept(oursKept));
        Build(CopyPath(), theirs, TKept(theirsKept));
        // Without change marks, a version is as new as its file.
        SetFileTime(Path(), QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        // Set after Build, whose writing would renew the times. The vault is the older side by a
        // day, which is why the doubled titles say 2026-12-15 and not the date in the copy's name.
        SetFileTime(CopyPath(), QDateTime(ConflictDay, QTime(10, 10)));
        const QByteArray before = ReadBytes(Path());
        const QByteArray copyBytes = ReadBytes(CopyPath());

        const auto dat = Unlocked();
        const auto copy = ConflictCopyOf(Path(), CopyPath());
        // The name has to be recognised before the result may be dereferenced below.
        QVERIFY(copy);
        const TMergeReport report = MergeConflictCopy(Path(), *dat, *copy, "the copy");
        QTEST(report.Added, "added");
        QTEST(report.Doubled, "doubled");
        // Reads the file again, so it checks what was written and not only what the report says.
        QCOMPARE(Listing(*dat), merged);
        // Kept as it was kept; untouched when nothing came from the copy; the copy put aside whole.
        QCOMPARE(IsSealedProfile(ReadBytes(Path())), oursKept != int(TKept::Legacy));
        // This concerns the rows "added here", "equal" and "deleted there": the vault already
        // holds all that the copy could give, and no byte of it may change.
        if (report.Added.isEmpty() && report.Doubled.isEmpty())
            QCOMPARE(ReadBytes(Path()), before);
        // The copy is renamed, not deleted. Under its new ending it no longer counts as a conflict
        // copy, so a later search does not offer it again.
        QVERIFY(!QFile::exists(CopyPath()));
        QCOMPARE(ReadBytes(CopyPath() + ".merged"), copyBytes);
        QVERIFY(FindConflictCopies(Path()).isEmpty());
    }

    // A copy merged once (and brought back by the sync tool) adds nothing the second time.
    void MergingTheSameCopyTwiceAddsNothing()
    {
        Build(Path(), {"Bank account/a"}, TKept::Legacy);
        Build(CopyPath(), {"Bank account/b"}, TKept::Legacy);
        const auto dat = Unlocked();
        TIniFile ini(Path());
        // MergeVault is called directly because it leaves the copy where it is, ready for the
        // second round. Links a and b differ under one title, which makes one doubled entry.
        QCOMPARE(MergeVault(ini, *dat, CopyPath(), "copy", ConflictDay).Doubled.size(), 1);
        // MergeVault leaves the writing to its caller, and the second round has to start from the
        // merged file.
        ini.UpdateFile();
        TIniFile again(Path());
        const TMergeReport second = MergeVault(again, *dat, CopyPath(), "copy", ConflictDay);
        QVERIFY(second.Added.isEmpty() && second.Doubled.isEmpty());
        // The entry and its double. Which of the two versions kept the plain title does not matter
        // here.
        QCOMPARE(Listing(*dat).size(), 2);
    }

    void RefusesACopyOfAnotherPassword_data()
    {
        QTest::addColumn<int>("kept");
        QTest::newRow("legacy") << int(TKept::Legacy);
        // SealedAnew and not Sealed, because the shared key belongs to the vault's own password.
        QTest::newRow("sealed") << int(TKept::SealedAnew);
    }
    void RefusesACopyOfAnotherPassword()
    {
        QFETCH(int, kept);
        Build(Path(), {"Bank account/a"}, TKept::Sealed);
        Build(CopyPath(), {"Bank account/a", "Mail server/m"}, TKept(kept), "another one");
        const QByteArray before = ReadBytes(Path());
        const QByteArray copyBytes = ReadBytes(CopyPath());
        const auto dat = Unlocked();
        try {
            MergeConflictCopy(Path(), *dat, *ConflictCopyOf(Path(), CopyPath()), "copy.ini");
            // Reached when no exception came. QFAIL returns from the test, so the comparisons
            // below run after a refusal only.
            QFAIL("merged");
        } catch (const EMergeRefused &refused) {
            QCOMPARE(refused.Message(), QStringLiteral("copy.ini cannot be merged: it does not open with this password."));
        }
        QCOMPARE(ReadBytes(Path()), before);
        QCOMPARE(ReadBytes(CopyPath()), copyBytes);
        // The refusal reaches the caller as an exception; showing it is not the merge's business.
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    // Two machines with the same password and key file changed the vault in a folder that
    // Syncthing shares; each change is taken as it was meant, and the other machine's merge of
    // the result comes to the same entries.
    void MergesByChangeMarks()
    {
        // Syncthing keeps a folder of this name at the root of what it shares.
        QVERIFY(QDir(FDir->path()).mkdir(".stfolder"));
        OnMachine("first");
        Build(Path(), {"Bank account/a", "Mail account/m", "Shop account/s", "Video club/v", "Train pass/t"},
              TKept::Legacy);
        // Copied before any change, so both files start with the same entries and the same marks.
        // What differs later is what one of the machines did.
        QVERIFY(QFile::copy(Path(), CopyPath()));

        OnMachine("second");
        Change(CopyPath(), 1, [](TRecord &r) { r.Name = "jane"; }); // changed there only
        Change(CopyPath(), 2, [](TRecord &r) { r.Title = Profile::DeletedMarker; }); // deleted there only
        Change(CopyPath(), 3, [](TRecord &r) { r.Link = "v-there"; }); // changed on both, first there
        ChangeAsTheWindowsProgram(CopyPath(), 4, [](TRecord &r) { r.Link = "t-windows"; }); // there, no mark
        AddEntry(CopyPath(), "Library card");

        // Back to the first machine before its own changes, or they would bear the second one's
        // id.
        OnMachine("first");
        // The order of the two changes to #3 decides: this one is later, so it keeps the number
        // and the title, and the link v-there moves to a doubled entry.
        Change(Path(), 3, [](TRecord &r) { r.Notes = "newer"; }); // then here
        AddEntry(Path(), "Garden shed");

        const auto dat = Unlocked();
        QStringList kept;
        // The callback gets the entry that the merge deletes, still with its password, so that it
        // can be brought back. The updated entries do not pass through it.
        const TMergeReport report = MergeConflictCopy(Path(), *dat, *ConflictCopyOf(Path(), CopyPath()), "copy",
                                                      [&](const TRecord &r) { kept.append(r.Title + " " + r.Pass); });
        // The older change carries a mark, so the title tells its day, which is today, and the
        // host it was made on. Both machines of this test run on the same host.
        const QString older = QStringLiteral("Video club (conflict %1, %2)")
                                  .arg(QDate::currentDate().toString(Qt::ISODate), ChangeMarks::HostName());
        QCOMPARE(report.Added, QStringList {"Library card"});
        QCOMPARE(report.Updated, (QStringList {"Mail account", "Train pass"}));
        QCOMPARE(report.Deleted, QStringList {"Shop account"});
        QCOMPARE(report.Doubled, QStringList {older});
        QCOMPARE(report.Counts(), QStringLiteral("1 added, 2 updated, 1 deleted, 1 changed on both machines"));
        QCOMPARE(kept, QStringList {"Shop account secret"}); // for Ctrl+Z
        // #2 is the deleted Shop account. Both sides had added a #5: Garden shed keeps it here,
        // Library card moves to #6, and the older Video club follows as #7.
        const QStringList merged {"#0 Bank account a me a|b",       "#1 Mail account m jane a|b",
                                  "#3 Video club v me newer",       "#4 Train pass t-windows me a|b",
                                  "#5 Garden shed new me a|b",      "#6 Library card new me a|b",
                                  "#7 " + older + " v-there me a|b"};
        QCOMPARE(Entries(*dat, Path()), merged);

        // Merged again, the copy changes nothing; the other machine, merging this vault into its
        // own, ends with the same entries.
        TIniFile again(Path());
        // The path is given outright, so the ending .merged is no hindrance. Nothing is written
        // after this merge.
        QVERIFY(MergeVault(again, *dat, CopyPath() + ".merged", "copy", ConflictDay).IsEmpty());
        OnMachine("second");
        // The copy now plays the second machine's own vault, and a copy of the first machine's
        // vault is merged into it. The same key store serves both, as they share password and key
        // file.
        QVERIFY(QFile::rename(CopyPath() + ".merged", CopyPath()));
        const QString firstsCopy = FDir->filePath("first.ini");
        QVERIFY(QFile::copy(Path(), firstsCopy));
        TIniFile second(CopyPath());
        MergeVault(second, *dat, firstsCopy, "copy", ConflictDay);
        second.UpdateFile();
        // Numbers are left out and the lists sorted, because each machine numbers the entries in
        // the order in which it got them. Library card is #5 there and #6 here.
        QStringList there = Entries(*dat, CopyPath(), false);
        QStringList here = Entries(*dat, Path(), false);
        there.sort();
        here.sort();
        QCOMPARE(there, here);
    }

    // Same password and seed, another key file: the verifier tells, or without one (the Windows
    // program writes none) the entries do not read as text. Nothing is merged or written.
    void RefusesACopyUnderAnotherKeyFile_data()
    {
        QTest::addColumn<bool>("withVerifier");
        QTest::newRow("verifier") << true;
        QTest::newRow("no verifier") << false;
    }
    void RefusesACopyUnderAnotherKeyFile()
    {
        QFETCH(bool, withVerifier);
        Build(Path(), {"Bank account/a"}, TKept::Legacy);
        const QByteArray ourKey = ReadBytes(KeyPath());
        QByteArray otherKey = ourKey;
        // The same bytes in reverse order are a key file of the right length that gives other
        // keys.
        std::reverse(otherKey.begin(), otherKey.end());
        // Build reads the key file from this path, so the other one lies there while the copy is
        // made. Password, seed and sum stay equal, and the setup of the copy does not give it
        // away.
        WriteBytes(KeyPath(), otherKey);
        Build(CopyPath(), {"Bank account/a", "Mail server/m", "Shop account/s", "Video club/v", "Train pass/t"},
              TKept::Legacy);
        // The verifier is made from the keys of the other key file, so it can be told from the
        // vault's keys without reading an entry.
        if (withVerifier) {
            TdmiDat other(nullptr, KeyPath());
            QVERIFY(other.DeriveKey(Password));
            const TdmiDat::TKey derived = other.DerivedKey();
            const TdmiDat::TKey master = other.MasterKey();
            TIniFile ini(CopyPath());
            TRecordStore(ini, other, Seed, 0).WriteVerifier(TVerifier::Make(derived, master));
            ini.UpdateFile();
        }
        // Put back before Unlocked, which has to open the vault under its own key file.
        WriteBytes(KeyPath(), ourKey);
        const QByteArray before = ReadBytes(Path());
        const QByteArray copyBytes = ReadBytes(CopyPath());
        const auto dat = Unlocked();
        try {
            MergeConflictCopy(Path(), *dat, *ConflictCopyOf(Path(), CopyPath()), "copy.ini");
            QFAIL("merged");
        } catch (const EMergeRefused &refused) {
            QCOMPARE(refused.Message(),
                     QStringLiteral("copy.ini cannot be merged: it does not open with this password."));
        }
        QCOMPARE(ReadBytes(Path()), before);
        QCOMPARE(ReadBytes(CopyPath()), copyBytes);
    }

    // A file named as a conflict copy but larger than any vault is refused before it is read.
    void RefusesACopyLargerThanTheLimit()
    {
        Build(Path(), {"Bank account/a"}, TKept::Legacy);
        Build(CopyPath(), {"Bank account/a", "Mail server/m"}, TKept::Legacy);
        QFile copy(CopyPath());
        // One byte over the limit is the smallest size to be refused.
        QVERIFY(copy.resize(LargestCopy + 1)); // sparse: nothing to read in it but its settings
        const QByteArray before = ReadBytes(Path());
        const auto dat = Unlocked();
        QElapsedTimer timer;
        // Started after Unlocked, so that the unlocking does not count towards the limit below.
        timer.start();
        try {
            MergeConflictCopy(Path(), *dat, *ConflictCopyOf(Path(), CopyPath()), "copy.ini");
            QFAIL("merged");
        } catch (const EMergeRefused &refused) {
            QCOMPARE(refused.Message(), QStringLiteral("copy.ini cannot be merged: it is larger than 64 MiB."));
        }
        // Long enough for a look at the size, but meant to be too short for reading and working
        // through 64 MiB.
        QVERIFY(timer.elapsed() < 100);
        QCOMPARE(ReadBytes(Path()), before);
        QVERIFY(QFile::exists(CopyPath()));
    }

    void FindsTheSyncToolsCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QDate>("date");
        QTest::newRow("Syncthing") << "hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini" << "Syncthing" << ConflictDay;
        // Nextcloud and Dropbox both write "conflicted copy". Here a time follows the date for
        // Nextcloud, while Dropbox puts an owner before the words and may add a number in brackets
        // of its own.
        QTest::newRow("Nextcloud") << "hollyvane (conflicted copy 2026-12-16 101010).ini" << "Nextcloud" << ConflictDay;
        QTest::newRow("Dropbox") << "hollyvane (Alice's conflicted copy 2026-12-16).ini" << "Dropbox" << ConflictDay;
        QTest::newRow("Dropbox, second") << "hollyvane (Alice's conflicted copy 2026-12-16 (1)).ini" << "Dropbox"
                                         << ConflictDay;
        // In this row and those below, an empty tool means that the name must not be taken for a
        // copy.
        QTest::newRow("merged already") << "hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini.merged" << ""
                                        << QDate();
        QTest::newRow("another vault's") << "other.sync-conflict-20261216-101010-ABCDEFG.ini" << "" << QDate();
        QTest::newRow("the key file's") << "hollyvane.sync-conflict-20261216-101010-ABCDEFG.dat" << "" << QDate();
        QTest::newRow("the vault") << "hollyvane.ini" << "" << QDate();
        QTest::newRow("a temporary file") << "hollyvane.ini.Ab12Cd" << "" << QDate();
    }
    void FindsTheSyncToolsCopies()
    {
        QFETCH(QString, name);
        QFETCH(QString, tool);
        // In the rows other than "the vault" no vault exists beside this file: the search goes by
        // the names in the folder.
        WriteBytes(FDir->filePath(name), "[_Setup_]\r\n");
        const QList<TConflictCopy> found = FindConflictCopies(Path());
        QCOMPARE(found.size(), tool.isEmpty() ? 0 : 1);
        // Without a copy there is no first element to look at.
        if (tool.isEmpty())
            return;
        QCOMPARE(found.first().Path, FDir->filePath(name));
        QCOMPARE(found.first().Tool, tool);
        QTEST(found.first().Date, "date");
    }
};

QTEST_GUILESS_MAIN(TestVaultMerge)
#include "TestVaultMerge.moc"
