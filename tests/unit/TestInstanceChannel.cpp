// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceChannel.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>

#include <sys/socket.h>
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
        const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(handle);
        QVERIFY(QFile::exists(path));
    }

    static std::future<bool> AskFromAnotherStart(const QString &dataFile, int timeoutMs)
    {
        return std::async(std::launch::async, [=] { return TInstanceChannel::AskToShow(dataFile, timeoutMs); });
    }

private slots:
    void RunningStartComesForward()
    {
        LeaveDeadSocket(TInstanceChannel::ServerName(DataFile()));
        TInstanceChannel channel(DataFile());
        QVERIFY(channel.Listen());
        QSignalSpy shown(&channel, &TInstanceChannel::ShowRequested);
        std::future<bool> answered = AskFromAnotherStart(DataFile(), 5000);
        QTRY_COMPARE(shown.count(), 1);
        QVERIFY(answered.get());

        // Another profile file has a channel of its own.
        QVERIFY(!TInstanceChannel::AskToShow(FDir.filePath("other.ini"), 500));
        QCOMPARE(shown.count(), 1);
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
        QLocalServer::removeServer(name);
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
