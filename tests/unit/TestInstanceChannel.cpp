// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceChannel.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The channel between two starts, both ends in this process: the asking start runs on a
// thread of its own, as the second process would.
class TestInstanceChannel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString DataFile() const { return FDir.filePath("hollyvane.ini"); }

    // A socket file with nobody behind it, as a run that was killed leaves it.
    static void LeaveDeadSocket(const QString &path)
    {
        // bind creates the socket file and close does not remove it. listen is never called, so a
        // connection to it is refused, as after a killed run.
        const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        // bind fails when the path exists, so the caller must have cleared it. A failed check
        // returns from this helper alone; the calling test goes on, though it is marked as failed.
        QCOMPARE(::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(handle);
        QVERIFY(QFile::exists(path));
    }

    // The async policy forces a real thread. A deferred call would run inside get on the test's
    // own thread and block the events the channel needs to answer. The path is captured by copy,
    // because the thread may outlive the caller's temporary string.
    static std::future<bool> AskFromAnotherStart(const QString &dataFile, int timeoutMs)
    {
        return std::async(std::launch::async, [=] { return TInstanceChannel::AskToShow(dataFile, timeoutMs); });
    }

private slots:
    void RunningStartComesForward()
    {
        // The name is taken by a dead socket before the start, so Listen has to clear it; bind
        // alone would fail.
        LeaveDeadSocket(TInstanceChannel::ServerName(DataFile()));
        TInstanceChannel channel(DataFile());
        QVERIFY(channel.Listen());
        QSignalSpy shown(&channel, &TInstanceChannel::ShowRequested);
        std::future<bool> answered = AskFromAnotherStart(DataFile(), 5000);
        // Runs the event loop while waiting, which lets the channel in this thread take the
        // request. get comes afterwards because it blocks without handling events.
        QTRY_COMPARE(shown.count(), 1);
        QVERIFY(answered.get());

        // Another profile file has a channel of its own.
        QVERIFY(!TInstanceChannel::AskToShow(FDir.filePath("other.ini"), 500));
        QCOMPARE(shown.count(), 1);
    }

    // The socket lies only where nobody else can put one: in the runtime folder when it is a
    // private folder of this user, else beside the profile file.
    void SocketOnlyInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("used");
        QTest::newRow("a private runtime folder") << "private" << true;
        QTest::newRow("no runtime folder") << "" << false;
        QTest::newRow("a relative path") << "relative" << false;
        QTest::newRow("readable by others") << "open" << false;
        QTest::newRow("writable by others") << "shared" << false;
        QTest::newRow("a symbolic link to a private folder") << "link" << false;
        QTest::newRow("another user's") << "foreign" << false;
    }
    void SocketOnlyInAPrivateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, used);
        // Each row has a folder name of its own, so the mode or owner set in one row does not
        // carry over to the next.
        const QString folder = FDir.filePath("runtime-" + runtime);
        // The foreign folder has the same mode as the private one, so that its owner is the only
        // difference. The shared one is writable by everyone with the sticky bit, as a temporary
        // folder is.
        const QHash<QString, int> modes{{"private", 0700}, {"open", 0755}, {"shared", 01777}, {"foreign", 0700}};
        if (modes.contains(runtime)) {
            QVERIFY(QDir().mkdir(folder));
            // The mode is set after the folder is made, since the umask would cut rights given at
            // creation.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(modes[runtime])), 0);
        }
        if (runtime == "link") {
            // The target is private itself, so the link is the one reason to refuse this folder.
            QVERIFY(QDir().mkdir(folder + "-target"));
            QCOMPARE(::chmod(QFile::encodeName(folder + "-target").constData(), 0700), 0);
            QVERIFY(QFile::link(folder + "-target", folder));
        }
        if (runtime == "foreign") {
            if (geteuid() != 0)
                QSKIP("needs root to give the folder to another user");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, gid_t(-1)), 0);
        }
        // Told apart as unset or set, since an empty variable is not the same as none. It is put
        // back before the first check on the name, because a failed check returns and would leave
        // the changed value to later tests.
        const std::optional<QByteArray> old
            = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
        if (runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime == "relative" ? "runtime" : folder));
        const QString name = TInstanceChannel::ServerName(DataFile());
        if (old)
            qputenv("XDG_RUNTIME_DIR", *old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QFileInfo(name).absolutePath(), used ? folder : FDir.path());
        if (!used)
            QCOMPARE(QFileInfo(name).fileName(), QStringLiteral("hollyvane.socket"));
    }

    // A socket at the name that another user made is not asked at all.
    void AnotherUsersSocketIsNotAsked()
    {
        if (geteuid() != 0)
            QSKIP("needs root to give the socket to another user");
        TInstanceChannel channel(DataFile());
        QVERIFY(channel.Listen());
        QSignalSpy shown(&channel, &TInstanceChannel::ShowRequested);
        const QByteArray name = QFile::encodeName(TInstanceChannel::ServerName(DataFile()));
        // Changes the owner of the socket file itself; a group of -1 leaves the group as it is.
        QCOMPARE(::lchown(name.constData(), 65534, gid_t(-1)), 0);
        std::future<bool> answered = AskFromAnotherStart(DataFile(), 1000);
        // Waits by asking again and again with no delay, so events keep running here. The channel
        // could therefore answer if it were asked, which gives the count of 0 below its meaning.
        QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(!answered.get());
        QCOMPARE(shown.count(), 0);
    }

    void NobodyAnswers_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::newRow("no run") << "none";
        QTest::newRow("a socket left by a killed run") << "dead";
        QTest::newRow("a run that does not answer") << "silent";
    }
    void NobodyAnswers()
    {
        QFETCH(QString, listener);
        const QString name = TInstanceChannel::ServerName(DataFile());
        // Clears what an earlier row or test left at the name, which bind and listen both need
        // free.
        QLocalServer::removeServer(name);
        // Lives to the end of the row. The system completes a connection to it, but nothing here
        // replies, so the asking start must give up by its own limit of 500 ms.
        QLocalServer silent;
        if (listener == "dead")
            LeaveDeadSocket(name);
        else if (listener == "silent")
            QVERIFY(silent.listen(name));
        std::future<bool> answered = AskFromAnotherStart(DataFile(), 500);
        QTRY_VERIFY(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
        QVERIFY(!answered.get());
    }
};

QTEST_GUILESS_MAIN(TestInstanceChannel)
#include "TestInstanceChannel.moc"
