// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

// Syncthing instances on this machine, one per folder given, as that many machines would run
// them: each with a home folder of its own (made here), reachable on loopback addresses only,
// with no discovery, relays or reports, sharing one folder among the folders given (their lock
// and socket files ignored, unless a folder holds a .stignore already). Started and stopped by
// the test. Each keeps at most maxConflicts conflict copies of a file (-1: all).
class TSyncthingGroup
{
public:
    explicit TSyncthingGroup(const QStringList &folders, int maxConflicts = 10);
    ~TSyncthingGroup();

    static bool IsInstalled();
    // All running and connected to each other.
    bool Start();
    // Pauses or resumes the connections on every side, and waits until they are down or up again.
    bool Pause(bool paused);
    // Whether done came true within the time, asked again every 100 ms.
    static bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 30000);
    // What the instances wrote, for a failure's message.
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
    // Whether the side is connected to every other one.
    bool IsConnected(const TSide &side) const;

    QTemporaryDir FHomes;
    std::vector<TSide> FSides;
    QString FApiKey;
    int FMaxConflicts;
};
