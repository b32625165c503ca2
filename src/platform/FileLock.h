// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The lock that keeps a second run off a pair of files: flock on an open descriptor of the lock
// file. It holds whatever the disk's state (nothing needs to be written to take it) and goes
// with the process however the process ends, so a lock left by a killed run is free at once.
// The file holds the process id, as a hint for people only.
class TFileLock
{
public:
    enum class TResult { Taken, Busy, Failed };

    explicit TFileLock(const QString &path)
        : FPath(path)
    {
    }
    ~TFileLock();
    TFileLock(const TFileLock &) = delete;
    TFileLock &operator=(const TFileLock &) = delete;

    // Busy when another holder has it; Failed when the file cannot be opened or locked at all
    // (ErrorString says why).
    TResult TryLock();
    // Removes the file, still holding it, then lets go.
    void Unlock();
    const QString &ErrorString() const { return FError; }

private:
    TResult Fail(const QString &error);

    QString FPath;
    QString FError;
    int FHandle = -1;
};
