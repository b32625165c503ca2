// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolder.h"

#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ExeFolder()
{
    return QFileInfo(ExeName()).absolutePath();
}

QString DataFolder()
{
    const QString exeFolder = ExeFolder();
    return ChooseDataFolder(exeFolder, IsPerUserFolder(exeFolder, geteuid()), QProcessEnvironment::systemEnvironment());
}

bool StatOf(const QString &path, struct stat &info)
{
    // lstat describes a symbolic link itself, not its target, which is how the callers tell a link
    // from a folder.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The data folder as PrepareDataFolder checked it, held open for the run.
struct TPrepared
{
    QString Path;
    // -1 until a folder has passed the checks.
    int Handle = -1;
};

TPrepared &Prepared()
{
    static TPrepared prepared;
    return prepared;
}

} // namespace

QString ChooseDataFolder(const QString &exeFolder, bool perUserFolder, const QProcessEnvironment &environment)
{
    if (perUserFolder)
        return exeFolder;
    QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // An unset variable reads as empty, which is not absolute either, so both it and a relative
    // path fall back to the home folder: HOME=/home/u gives /home/u/.local/share/hollyvane.
    if (!QDir::isAbsolutePath(dataHome)) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            home = QDir::homePath();
        dataHome = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome + QStringLiteral("/hollyvane"));
}

bool IsPerUserFolder(const QString &folder, uint user)
{
    struct stat info{};
    // Root's folders never count. The user must own the folder and be its only writer by mode:
    // 0755 passes, 0775 does not.
    return user != 0 && ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == user && (info.st_mode & S_IWUSR) && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

QString DataFilePath(const QString &ext)
{
    return ChangeFileExt(DataFolder() + u'/' + QFileInfo(ExeName()).fileName(), ext);
}

QString PrepareDataFolder()
{
    const QString folder = DataFolder();
    // An empty string means success. Beside the program nothing is checked or held open, so the
    // two checks against the prepared folder then answer true.
    return folder == ExeFolder() ? QString() : PrepareDataFolder(folder);
}

QString PrepareDataFolder(const QString &folder)
{
    const QString refused = QStringLiteral("Hollyvane cannot keep its files in %1: %2.").arg(folder);
    const QByteArray name = QFile::encodeName(folder);
    // Opened once, without following a link; every check is made on what was opened.
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int handle = ::open(name.constData(), flags);
    if (handle < 0 && errno == ENOENT) {
        // Missing parents get the default permissions; only the last folder is created private,
        // from the start rather than by a later change.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            handle = ::open(name.constData(), flags);
        if (handle < 0)
            return refused.arg(QStringLiteral("the folder cannot be made"));
    }
    struct stat info{};
    if (handle < 0) {
        // The folder is refused either way; this look only picks the wording.
        const bool link = StatOf(folder, info) && S_ISLNK(info.st_mode);
        return refused.arg(link ? QStringLiteral("it is a symbolic link, not a folder") : QStringLiteral("it is not a folder"));
    }
    // Every refusal from here on must close the handle, which nothing else owns yet.
    const auto refuse = [&](const QString &why) {
        ::close(handle);
        return refused.arg(why);
    };
    if (::fstat(handle, &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("it is not a folder"));
    if (info.st_uid != geteuid())
        return refuse(QStringLiteral("it belongs to another user"));
    // The mask takes in the setuid, setgid and sticky bits as well: 0755 and 01700 are both set to
    // 0700, and a folder already at 0700 is left alone.
    if ((info.st_mode & 07777) != S_IRWXU && ::fchmod(handle, S_IRWXU) != 0)
        return refuse(QStringLiteral("it cannot be made private"));
    // Reached only after all checks, so a refused folder leaves an earlier prepared one in force.
    // A second success replaces it, and its handle is closed here.
    if (Prepared().Handle >= 0)
        ::close(Prepared().Handle);
    // Stored absolute and cleaned, because the checks below compare paths as text.
    Prepared() = {QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), handle};
    return {};
}

bool IsInPreparedFolder(int handle, const QString &filePath)
{
    const TPrepared &prepared = Prepared();
    const QFileInfo file(filePath);
    // Files outside the prepared folder are not this check's concern and pass.
    if (prepared.Handle < 0 || QDir::cleanPath(file.absolutePath()) != prepared.Path)
        return true;
    struct stat opened{};
    struct stat there{};
    // Device and inode together identify a file. The name is looked up through the held handle, so
    // a folder since put at the same path is not consulted, and a link under that name is compared
    // as itself and does not match.
    return ::fstat(handle, &opened) == 0
           && ::fstatat(prepared.Handle, QFile::encodeName(file.fileName()).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
           && opened.st_dev == there.st_dev && opened.st_ino == there.st_ino;
}

bool IsPreparedFolderInPlace(const QString &filePath)
{
    const TPrepared &prepared = Prepared();
    if (prepared.Handle < 0 || QDir::cleanPath(QFileInfo(filePath).absolutePath()) != prepared.Path)
        return true;
    struct stat held{};
    struct stat there{};
    // Compares the held folder with what its path names now: false once it was moved away,
    // replaced or turned into a link.
    return ::fstat(prepared.Handle, &held) == 0 && StatOf(prepared.Path, there) && held.st_dev == there.st_dev
           && held.st_ino == there.st_ino;
}

bool IsPrivateFolder(const QString &path)
{
    struct stat info{};
    // Any group or other bit disqualifies, reading included: 0700 passes, 0750 does not. A link to
    // a private folder fails too, as it is not itself a folder.
    return StatOf(path, info) && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && !(info.st_mode & (S_IRWXG | S_IRWXO));
}
