// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// Two Syncthing instances on this machine, as two machines would run them: each with a home
// folder of its own (made here), reachable on loopback addresses only, with no discovery, relays
// or reports, sharing one folder between the two folders given (their lock and socket files
// ignored, unless a folder holds a .stignore already). Started and stopped by the test.
class TSyncthingPair
{
public:
    TSyncthingPair(const QString &first, const QString &second);
    ~TSyncthingPair();

    static bool IsInstalled();
    // Both running and connected to each other.
    bool Start();
    // Pauses or resumes the connection on both sides, and waits until it is down or up again.
    bool Pause(bool paused);
    // Whether done came true within the time, asked again every 100 ms.
    static bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 30000);
    // What the two instances wrote, for a failure's message.
    QString Log();

private:
    struct TSide
    {
        QString Folder;
        QString Home;
        QString Id;
        quint16 GuiPort = 0;
        quint16 ListenPort = 0;
        QProcess Process;
        QString Output;
    };

    bool Generate(TSide &side);
    void WriteConfig(const TSide &side);
    QByteArray Rest(const TSide &side, const QString &method, const QString &path) const;
    bool IsConnected(const TSide &side) const;

    QTemporaryDir FHomes;
    TSide FSides[2];
    QString FApiKey;
};
