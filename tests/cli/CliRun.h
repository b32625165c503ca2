// SPDX-License-Identifier: GPL-3.0-or-later
// One run of the real hollyvane-cli on a profile file: its exit code and both outputs.
#pragma once

#include <QProcess>
#include <QStringList>

struct TRun
{
    int Code = -1;
    QString Out;
    QString Err;
};

// Runs hollyvane-cli --profile profile with these arguments and this standard input; with a
// configHome, the window's settings are read from there instead of the user's. A run that does
// not end within a minute gives Code -1.
inline TRun RunCli(const QString &profile, const QStringList &arguments, const QByteArray &input,
                   const QString &configHome = {})
{
    QProcess process;
    if (!configHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", configHome);
        process.setProcessEnvironment(environment);
    }
    process.start(QStringLiteral(HOLLYVANE_CLI), QStringList{"--profile", profile} + arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}
