// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateFile.h"

#include "SysUtils.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes every byte, through short writes and interruptions.
bool WriteAll(int fd, QByteArrayView bytes)
{
    const char *at = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, std::size_t(left));
        // A signal came before a byte was written: at and left are unchanged, so the same call is
        // made again.
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or a write that takes nothing would keep the loop going for
        // ever.
        if (written <= 0)
            return false;
        // After a short write the rest follows: with 10 bytes left and 4 written, the next call
        // starts 4 bytes on with 6 left.
        at += written;
        left -= written;
    }
    return true;
}

QString Unable(const QString &path, int error)
{
    return QStringLiteral("Unable to write to %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

namespace PrivateFile {

QString Refusal(const QString &path)
{
    struct stat there = {};
    // lstat describes a link itself, where stat would follow it and the S_ISLNK test below could
    // never hold. ENOENT means nothing stands in the way.
    if (::lstat(QFile::encodeName(path).constData(), &there) != 0)
        return errno == ENOENT ? QString() : Unable(path, errno);
    if (S_ISLNK(there.st_mode))
        return QStringLiteral("Refusing to write through a symbolic link: %1").arg(path);
    if (!S_ISREG(there.st_mode))
        return QStringLiteral("Unable to write to %1: it is not a regular file").arg(path);
    if (there.st_uid != ::geteuid())
        return QStringLiteral("Unable to write to %1: the file belongs to another user").arg(path);
    return {};
}

QString Write(const QString &path, QByteArrayView bytes)
{
    if (const QString refused = Refusal(path); !refused.isEmpty())
        return refused;
    const QByteArray name = QFile::encodeName(path);
    // The new file beside it, under a name nobody can have taken: O_EXCL never opens what is
    // there, a link included.
    QByteArray temporary;
    int fd = -1;
    do {
        temporary = name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EEXIST);
    if (fd < 0)
        return Unable(path, errno);
    // The mode is the owner's alone whatever the umask; the rename keeps it.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && SyncFileToDisk(fd);
    // Kept before close, which may set errno anew.
    const int writeError = errno;
    // The order counts: close runs even after a failed write, so the descriptor is not leaked, and
    // the rename is reached only when the bytes are written, synced and closed. Until then the
    // file at path is untouched.
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), name.constData()) != 0) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.constData());
        return Unable(path, error);
    }
    SyncFolderOf(path);
    return {};
}

} // namespace PrivateFile
