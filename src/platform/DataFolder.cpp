// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolder.h"

#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString ChooseDataFolder(const QString &exeFolder, bool perUserFolder, const QProcessEnvironment &environment)
{
    if (perUserFolder)
        return exeFolder;
    QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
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
    return folder == ExeFolder() ? QString() : PrepareDataFolder(folder);
}

QString PrepareDataFolder(const QString &folder)
{
    const QString refused = QStringLiteral("Hollyvane cannot keep its files in %1: %2.").arg(folder);
    struct stat info{};
    if (!StatOf(folder, info)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            || !StatOf(folder, info))
            return refused.arg(QStringLiteral("the folder cannot be made"));
    }
    if (S_ISLNK(info.st_mode))
        return refused.arg(QStringLiteral("it is a symbolic link, not a folder"));
    if (!S_ISDIR(info.st_mode))
        return refused.arg(QStringLiteral("it is not a folder"));
    if (info.st_uid != geteuid())
        return refused.arg(QStringLiteral("it belongs to another user"));
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
        return refused.arg(QStringLiteral("it cannot be made private"));
    return {};
}

bool IsPrivateFolder(const QString &path)
{
    struct stat info{};
    return StatOf(path, info) && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
           && !(info.st_mode & (S_IRWXG | S_IRWXO));
}
