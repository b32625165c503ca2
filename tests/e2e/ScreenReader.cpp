// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenReader.h"

#include "Desktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

// Speech through the dummy module, whose sound goes to ALSA's null device: no sound card needed.
constexpr char SpeechSettings[] = "AddModule \"dummy\" \"sd_dummy\" \"\"\n"
                                  "DefaultModule dummy\n"
                                  "AudioOutputMethod \"alsa\"\n"
                                  "AudioALSADevice \"null\"\n";

// A process that never started is left alone, so the destructor can call this after the
// constructor gave up early.
void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

TScreenReader::TScreenReader(const TDesktop &desktop)
{
    if (FBus.Address().isEmpty()) {
        FError = QStringLiteral("no session bus");
        return;
    }
    QDir folder(FFolder.path());
    folder.mkpath(QStringLiteral("run"));
    // The runtime folder has to be its owner's alone (mode 0700), as the base directory
    // specification asks.
    QFile::setPermissions(folder.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    folder.mkpath(QStringLiteral("speech"));
    QFile settings(folder.filePath("speech/speechd.conf"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(SpeechSettings) < 0) {
        FError = QStringLiteral("speech settings not written");
        return;
    }
    settings.close();

    // The programs started from now on: this bus, accessibility on whatever the desktop's settings.
    qputenv("DBUS_SESSION_BUS_ADDRESS", FBus.Address().toLatin1());
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    // Taken after the two variables are set: Environment copies this process's variables, so the
    // three helpers get the bus address as well.
    QProcessEnvironment env = desktop.Environment();
    env.insert("XDG_RUNTIME_DIR", folder.filePath("run")); // speech-dispatcher's socket and Orca's
    env.insert("HOME", FFolder.path());
    // Settings stay in each process's memory, so the user's desktop settings are neither read nor
    // changed.
    env.insert("GSETTINGS_BACKEND", "memory");
    for (QProcess *process : {&FAccessibilityBus, &FSpeech, &FOrca}) {
        process->setProcessEnvironment(env);
        process->setStandardOutputFile(folder.filePath("output.log"), QIODevice::Append);
        process->setStandardErrorFile(folder.filePath("output.log"), QIODevice::Append);
    }
    FAccessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {"--launch-immediately"});
    // --run-single keeps the server in the foreground, where Stop can reach it as this child
    // process; a timeout of 0 keeps it from ending while no client is connected.
    FSpeech.start(
        QStringLiteral("speech-dispatcher"),
        {"--run-single", "--timeout", "0", "--config-dir", folder.filePath("speech"), "--log-dir", FFolder.path()});
    FOrca.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(ORCA_FOR_TESTS), "--user-prefs", FFolder.path(), "--debug-file", folder.filePath("orca.log")});
    // Orca's greeting in the log shows that it is up and has begun to speak. The mark 0 searches
    // from the first utterance, so a greeting logged before this call counts too.
    if (!WaitToHear(0, QStringLiteral("Screen reader on."), 30000)) {
        // The folder holds the logs that the error text points to, so it must survive this object.
        FFolder.setAutoRemove(false);
        FError = QStringLiteral("Orca did not come up; see ") + folder.filePath("output.log");
    }
}

TScreenReader::~TScreenReader()
{
    // Orca goes first, as it uses the other two. The variables go last, so that programs started
    // later do not look for this bus; they are removed, not set back to earlier values.
    Stop(FOrca);
    Stop(FSpeech);
    Stop(FAccessibilityBus);
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QStringList TScreenReader::Spoken() const
{
    // 08:10:48.987248 - SPEECH OUTPUT: 'notification Copied.'{'established': False}
    static const QRegularExpression line(QStringLiteral("SPEECH OUTPUT: '(.*)' ?(\\{.*\\})?$"));
    QFile log(QDir(FFolder.path()).filePath("orca.log"));
    QStringList spoken;
    // Until Orca has created its log there is nothing to read, which counts as nothing spoken yet.
    if (!log.open(QIODevice::ReadOnly))
        return spoken;
    // The whole log is read again on each call, so an utterance keeps its position in the list and
    // a count taken earlier can serve as a mark.
    for (const QByteArray &text : log.readAll().split('\n')) {
        // The first group is greedy, so an apostrophe within the speech stays in it: 'Don't save'
        // gives Don't save. A line cut off at 'notif has no closing quote yet and is passed over
        // until a later read.
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        if (match.hasMatch())
            spoken.append(match.captured(1));
    }
    return spoken;
}

bool TScreenReader::WaitToHear(qsizetype mark, const QString &text, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The log is looked at once even with a timeout of 0. The text may be any part of one
    // utterance, in the same case; it is not found across two.
    do {
        const QStringList since = SpokenSince(mark);
        if (std::any_of(since.begin(), since.end(), [&](const QString &spoken) { return spoken.contains(text); }))
            return true;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}
