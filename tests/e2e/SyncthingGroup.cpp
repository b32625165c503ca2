// SPDX-License-Identifier: GPL-3.0-or-later
#include "SyncthingGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <algorithm>

namespace {

// A port that nothing listens on now.
quint16 FreePort()
{
    // Port 0 lets the system pick a free port. The server closes when the function returns, which
    // releases the port for the instance that is given its number.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Looks along the PATH and gives an empty string when nothing is found, which is what IsInstalled
// tests.
QString Syncthing()
{
    return QStandardPaths::findExecutable(QStringLiteral("syncthing"));
}

} // namespace

// The vector gets its final size here and never grows: a TSide holds a QProcess, which can be
// neither copied nor moved.
TSyncthingGroup::TSyncthingGroup(const QStringList &folders, int maxConflicts)
    : FSides(folders.size())
    , FMaxConflicts(maxConflicts)
{
    for (qsizetype i = 0; i < folders.size(); ++i)
        FSides[i].Folder = folders[i];
    // One key for all sides. In base 36 it holds only digits and lower-case letters, so it goes
    // into the XML and the request header without escaping.
    FApiKey = QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Ends the processes while their home folders still exist, since FHomes is removed only after this
// body. An instance that ignores the polite request for 5 seconds is killed.
TSyncthingGroup::~TSyncthingGroup()
{
    for (TSide &side : FSides) {
        if (side.Process.state() == QProcess::NotRunning)
            continue;
        side.Process.terminate();
        if (!side.Process.waitForFinished(5000)) {
            side.Process.kill();
            side.Process.waitForFinished(3000);
        }
    }
}

bool TSyncthingGroup::IsInstalled()
{
    return !Syncthing().isEmpty();
}

// Makes the side's keys in its home and reads the device ID from the output: "Device ID: ABC-123"
// gives "ABC-123". With no match the capture is empty and the result false. The ports are chosen
// here too, as every configuration names them.
bool TSyncthingGroup::Generate(TSide &side)
{
    QProcess generate;
    generate.setProcessChannelMode(QProcess::MergedChannels);
    generate.start(Syncthing(), {"generate", "--home=" + side.Home, "--no-default-folder", "--skip-port-probing"});
    if (!generate.waitForFinished(30000))
        return false;
    side.Output += QString::fromUtf8(generate.readAll());
    static const QRegularExpression id(QStringLiteral("Device ID: ([A-Z0-9-]+)"));
    side.Id = id.match(side.Output).captured(1);
    side.GuiPort = FreePort();
    side.ListenPort = FreePort();
    return !side.Id.isEmpty();
}

// Needs the Id and ListenPort of every side, not only of this one, because each configuration
// lists all devices, its own included.
void TSyncthingGroup::WriteConfig(const TSide &side)
{
    QString devices;
    QString folderDevices;
    for (const TSide &each : FSides) {
        devices += QStringLiteral("<device id=\"%1\" name=\"%2\"><address>tcp://127.0.0.1:%3</address></device>\n")
                       .arg(each.Id, QFileInfo(each.Home).fileName())
                       .arg(each.ListenPort);
        folderDevices += QStringLiteral("<device id=\"%1\"></device>").arg(each.Id);
    }
    // The program's lock and socket stay on their machine, unless the test wrote ignore lines of its own.
    QFile ignore(side.Folder + "/.stignore");
    if (!ignore.exists() && ignore.open(QIODevice::WriteOnly))
        ignore.write("hollyvane.lock\nhollyvane.socket\n");
    // Syncthing takes a folder without this marker as missing and does not sync it. If the marker
    // is there already, mkdir changes nothing.
    QDir(side.Folder).mkdir(".stfolder");
    // The placeholders are filled by number, not by place: the first call fills %1 to %3, then
    // each call the lowest one left, so %7, though early in the text, comes last. The bare % of
    // the units has no digit after it and stays.
    const QString config = QStringLiteral(R"(<configuration version="36">
<folder id="hollyvane" label="Hollyvane" path="%1" type="sendreceive" rescanIntervalS="2"
        fsWatcherEnabled="true" fsWatcherDelayS="1">%2<minDiskFree unit="%">0</minDiskFree>
<maxConflicts>%7</maxConflicts></folder>
%3<gui enabled="true" tls="false"><address>127.0.0.1:%4</address><apikey>%5</apikey></gui>
<options>
<listenAddress>tcp://127.0.0.1:%6</listenAddress>
<globalAnnounceEnabled>false</globalAnnounceEnabled>
<localAnnounceEnabled>false</localAnnounceEnabled>
<relaysEnabled>false</relaysEnabled>
<natEnabled>false</natEnabled>
<urAccepted>-1</urAccepted>
<autoUpgradeIntervalH>0</autoUpgradeIntervalH>
<crashReportingEnabled>false</crashReportingEnabled>
<startBrowser>false</startBrowser>
<reconnectionIntervalS>1</reconnectionIntervalS>
<minHomeDiskFree unit="%">0</minHomeDiskFree>
<setLowPriority>false</setLowPriority>
</options>
</configuration>
)")
                               .arg(side.Folder, folderDevices, devices)
                               .arg(side.GuiPort)
                               .arg(FApiKey)
                               .arg(side.ListenPort)
                               .arg(FMaxConflicts);
    // Replaces the configuration that generate wrote; the keys beside it stay, so the device ID
    // remains valid.
    QFile file(side.Home + "/config.xml");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(config.toUtf8());
}

bool TSyncthingGroup::Start()
{
    // A pass of its own before any configuration is written, since the first side's file already
    // names the last side's ID and port.
    for (std::size_t i = 0; i < FSides.size(); ++i) {
        FSides[i].Home = FHomes.filePath(QStringLiteral("side%1").arg(i));
        if (!Generate(FSides[i]))
            return false;
    }
    for (TSide &side : FSides) {
        WriteConfig(side);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("STNOUPGRADE", "1");
        environment.insert("STNORESTART", "1");
        side.Process.setProcessEnvironment(environment);
        side.Process.setProcessChannelMode(QProcess::MergedChannels);
        side.Process.start(Syncthing(),
                           {"serve", "--home=" + side.Home, "--no-browser", "--no-restart", "--no-upgrade",
                            "--gui-address=127.0.0.1:" + QString::number(side.GuiPort)});
        if (!side.Process.waitForStarted(10000))
            return false;
    }
    return WaitUntil([this] {
        return std::all_of(FSides.begin(), FSides.end(), [this](const TSide &side) { return IsConnected(side); });
    });
}

// Blocks for up to 5 seconds. A request that gets no answer gives empty bytes, which IsConnected
// reads as not connected.
QByteArray TSyncthingGroup::Rest(const TSide &side, const QString &method, const QString &path) const
{
    QProcess curl;
    curl.start("curl",
               {"-s", "-X", method, "-H", "X-API-Key: " + FApiKey,
                QStringLiteral("http://127.0.0.1:%1%2").arg(side.GuiPort).arg(path)});
    curl.waitForFinished(5000);
    return curl.readAllStandardOutput();
}

bool TSyncthingGroup::IsConnected(const TSide &side) const
{
    const QJsonObject connections
        = QJsonDocument::fromJson(Rest(side, "GET", "/rest/system/connections")).object()["connections"].toObject();
    return std::all_of(FSides.begin(), FSides.end(), [&](const TSide &other) {
        // A side skips itself by address, so the argument must be an element of FSides, not a
        // copy. An ID absent from the answer gives an empty object and so false.
        return &other == &side || connections[other.Id].toObject()["connected"].toBool();
    });
}

bool TSyncthingGroup::Pause(bool paused)
{
    // The answers are not looked at; the polling below decides whether the change took effect.
    for (const TSide &side : FSides)
        Rest(side, "POST", paused ? "/rest/system/pause" : "/rest/system/resume");
    // Paused, no side reaches every other one; resumed, every side does.
    return WaitUntil([&] {
        return std::all_of(FSides.begin(), FSides.end(),
                           [&](const TSide &side) { return paused ? !IsConnected(side) : IsConnected(side); });
    });
}

// Asks before it looks at the clock, so done is called at least once even with a timeout of 0. The
// time is checked only between calls, so a slow done can overrun it. Events are handled during the
// waits.
bool TSyncthingGroup::WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

QString TSyncthingGroup::Log()
{
    QString log;
    for (TSide &side : FSides) {
        // readAll takes only what came since the last call, so it is added to Output, which also
        // holds what generate printed; a second call thus loses nothing.
        side.Output += QString::fromUtf8(side.Process.readAll());
        log += side.Home + ":\n" + side.Output.right(4000) + "\n";
    }
    return log;
}
