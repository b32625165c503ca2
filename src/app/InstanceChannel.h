// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The line from a second start to the run that holds the same profile file: the run listens
// on a local socket that only its user can reach, named after the profile file's path, and a
// second start asks it to show itself. The lock on the files stays the guard; this only lets
// the second start hand over to the first instead of saying that it is running. The socket lies
// only where nobody else can make one: in the user's runtime folder when that is a private
// folder of the user's, else beside the profile file, in the data folder.
class TInstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit TInstanceChannel(const QString &dataFile, QObject *parent = nullptr);

    // Starts listening; a socket left behind by a run that ended without closing it is
    // removed first (the caller holds the lock on the files, so no other run listens). False,
    // with ErrorString, when it cannot listen: a second start then says that this one runs.
    bool Listen();
    QString ErrorString() const;

    // Asks the run listening for this profile file to show itself; true once it said it did,
    // false when nobody listens, the socket is not this user's or no answer came in time.
    static bool AskToShow(const QString &dataFile, int timeoutMs = 3000);

    // The socket's path: in $XDG_RUNTIME_DIR when that is a private folder of this user, else
    // beside the profile file.
    static QString ServerName(const QString &dataFile);

signals:
    void ShowRequested();

private:
    void Answer(QLocalSocket *socket);

    QString FName;
    QLocalServer *FServer;
};
