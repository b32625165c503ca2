// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolder.h"

#include "Exceptions.h"
#include "IniFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// "nobody": a user other than root, for the cases that need one when the test runs as root.
constexpr uid_t Nobody = 65534;

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;

private slots:
    void ChooseDataFolder_data()
    {
        QTest::addColumn<bool>("perUser");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("chosen");
        const QString unset;
        QTest::newRow("a per-user install") << true << "/home/jane/data" << "/opt/hollyvane";
        QTest::newRow("system-wide, XDG_DATA_HOME") << false << "/home/jane/data/" << "/home/jane/data/hollyvane";
        QTest::newRow("system-wide, no XDG_DATA_HOME") << false << unset << "/home/jane/.local/share/hollyvane";
        QTest::newRow("an empty XDG_DATA_HOME") << false << "" << "/home/jane/.local/share/hollyvane";
        QTest::newRow("a relative XDG_DATA_HOME") << false << "data" << "/home/jane/.local/share/hollyvane";
    }
    void ChooseDataFolder()
    {
        QFETCH(bool, perUser);
        QFETCH(QString, dataHome);
        QFETCH(QString, chosen);
        QProcessEnvironment environment;
        environment.insert("HOME", "/home/jane");
        if (!dataHome.isNull())
            environment.insert("XDG_DATA_HOME", dataHome);
        QCOMPARE(::ChooseDataFolder("/opt/hollyvane", perUser, environment), chosen);
    }

    // The program's folder holds its files only when it is one user's own: root's folders (as
    // /usr/bin) and folders that others can write never do.
    void PerUserFolder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ownedByTheUser");
        QTest::addColumn<bool>("userIsRoot");
        QTest::addColumn<bool>("perUser");
        QTest::newRow("the user's, private") << 0700 << true << false << true;
        QTest::newRow("the user's, readable by all") << 0755 << true << false << true;
        QTest::newRow("writable by its group") << 0775 << true << false << false;
        QTest::newRow("writable by others") << 0757 << true << false << false;
        QTest::newRow("not writable by the user") << 0555 << true << false << false;
        QTest::newRow("another user's") << 0755 << false << false << false;
        QTest::newRow("root's own, run by root") << 0755 << true << true << false;
    }
    void PerUserFolder()
    {
        QFETCH(int, mode);
        QFETCH(bool, ownedByTheUser);
        QFETCH(bool, userIsRoot);
        QFETCH(bool, perUser);
        const QString folder = FDir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
        // A user other than root, made the folder's owner, stands for the user when the test runs as root.
        const uid_t me = geteuid();
        uid_t user = me == 0 ? Nobody : me + 1;
        if (userIsRoot) {
            if (me != 0)
                QSKIP("needs root");
            user = 0;
        } else if (ownedByTheUser) {
            user = me == 0 ? Nobody : me;
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), user, gid_t(-1)), 0);
        }
        QCOMPARE(IsPerUserFolder(folder, uint(user)), perUser);
    }

    // An existing data folder is used only when it is a real folder of the user's, and made private.
    void PrepareDataFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("refusal"); // empty: the folder is used
        QTest::newRow("missing, with its parents") << "missing" << "";
        QTest::newRow("readable by all") << "open" << "";
        QTest::newRow("private") << "private" << "";
        QTest::newRow("a symbolic link to a folder") << "link" << "it is a symbolic link, not a folder";
        QTest::newRow("a file") << "file" << "it is not a folder";
        QTest::newRow("another user's") << "foreign" << "it belongs to another user";
    }
    void PrepareDataFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, refusal);
        const QString folder = FDir.filePath(kind + "/share/hollyvane");
        QVERIFY(QDir().mkpath(FDir.filePath(kind + "/share")));
        if (kind == "open" || kind == "private" || kind == "foreign") {
            QVERIFY(QDir().mkdir(folder));
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), kind == "private" ? 0700 : 0755), 0);
        } else if (kind == "link") {
            QVERIFY(QDir().mkdir(FDir.filePath("link/elsewhere")));
            QVERIFY(QFile::link(FDir.filePath("link/elsewhere"), folder));
        } else if (kind == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (kind == "foreign") {
            if (geteuid() != 0)
                QSKIP("needs root to give the folder to another user");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), Nobody, gid_t(-1)), 0);
        }
        const QString message = ::PrepareDataFolder(folder);
        if (!refusal.isEmpty()) {
            QCOMPARE(message, QStringLiteral("Hollyvane cannot keep its files in %1: %2.").arg(folder, refusal));
            return;
        }
        QCOMPARE(message, QString());
        struct stat info{};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
        QVERIFY(IsPrivateFolder(folder));
    }

    // The folder that was checked is the one whose files are read and written: one put in its
    // place afterwards (its parent writable by another user) is neither read nor written.
    void SwappedFolderIsRefused_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void SwappedFolderIsRefused()
    {
        QFETCH(bool, writing);
        const QString folder = FDir.filePath(QStringLiteral("swap-%1/hollyvane").arg(writing));
        const QString profile = folder + "/hollyvane.ini";
        QVERIFY(QDir().mkpath(folder));
        TestSupport::WriteBytes(profile, "[_Setup_]\r\nTimer=1000\r\n");
        QCOMPARE(::PrepareDataFolder(folder), QString());
        std::optional<TIniFile> ini;
        if (writing)
            ini.emplace(profile);
        // Swapped for another's folder holding a file of the same name.
        QVERIFY(QDir().rename(folder, folder + ".checked"));
        QVERIFY(QDir().mkdir(folder));
        TestSupport::WriteBytes(profile, "[_Setup_]\r\nTimer=2000\r\n");
        if (writing) {
            ini->WriteInteger("_Setup_", "Timer", 3000);
            QVERIFY_THROWS_EXCEPTION(EIniFileException, ini->UpdateFile());
            QCOMPARE(TestSupport::ReadBytes(profile), QByteArray("[_Setup_]\r\nTimer=2000\r\n"));
        } else {
            QVERIFY_THROWS_EXCEPTION(EIniFileException, TIniFile{profile});
        }
        // Once the folder is back, it is used again.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().rename(folder + ".checked", folder));
        QCOMPARE(TIniFile(profile).ReadInteger("_Setup_", "Timer", 0), 1000);
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "TestDataFolder.moc"
