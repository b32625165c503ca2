// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TFileLock::~TFileLock()
{
    Unlock();
}

TFileLock::TResult TFileLock::Fail(const QString &error)
{
    FError = error;
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    return TResult::Failed;
}

TFileLock::TResult TFileLock::TryLock()
{
    const QByteArray path = QFile::encodeName(FPath);
    // A holder that lets go removes the file first: whoever opened it before then locks a file
    // that is gone, and opens the new one instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FHandle < 0)
            return Fail(SystemError());
        struct stat opened
        {
        };
        if (::fstat(FHandle, &opened) != 0)
            return Fail(SystemError());
        if (!S_ISREG(opened.st_mode))
            return Fail(QStringLiteral("not a regular file"));
        if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                return Fail(SystemError());
            ::close(FHandle);
            FHandle = -1;
            return TResult::Busy;
        }
        struct stat named
        {
        };
        if (::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            // Only a hint: on a full disk it is lost, and the lock holds all the same.
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            const bool hinted
                = ::ftruncate(FHandle, 0) == 0 && ::write(FHandle, pid.constData(), size_t(pid.size())) > 0;
            Q_UNUSED(hinted);
            return TResult::Taken;
        }
        ::close(FHandle);
        FHandle = -1;
    }
    return Fail(QStringLiteral("it keeps being replaced"));
}

void TFileLock::Unlock()
{
    if (FHandle < 0)
        return;
    ::unlink(QFile::encodeName(FPath).constData());
    ::close(FHandle);
    FHandle = -1;
}
