// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Process.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <csignal>
#include <sys/resource.h>

// Small helpers shared by the tests.
namespace TestSupport {

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A key file of 256 bytes, byte i being i; the derived key then follows from the password alone.
inline QByteArray CountingKey()
{
    QByteArray key(256, '\0');
    for (int i = 0; i < 256; ++i)
        key[i] = char(i);
    return key;
}

// Records ExitProcess instead of ending the test; the caller is unwound with TProcessExit.
class TExitRecorder
{
public:
    TExitRecorder()
    {
        SetExitHandler([this](int code) { Code = code; });
    }
    ~TExitRecorder() { SetExitHandler({}); }
    std::optional<int> Code;
};

// Files larger than the limit cannot be written while it is in force (writes fail with EFBIG).
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = nullptr;
};

} // namespace TestSupport
