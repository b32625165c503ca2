// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolder.h"

#include "SysUtils.h"

#include <QDir>
#include <QFileInfo>

QString ChooseDataFolder(const QString &exeFolder, bool exeFolderWritable, const QProcessEnvironment &environment)
{
    if (exeFolderWritable)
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

QString DataFilePath(const QString &ext)
{
    const QFileInfo exe(ExeName());
    const QString exeFolder = exe.absolutePath();
    const QString folder
        = ChooseDataFolder(exeFolder, QFileInfo(exeFolder).isWritable(), QProcessEnvironment::systemEnvironment());
    if (folder != exeFolder && !QFileInfo::exists(folder)) {
        // A folder that cannot be made shows itself later: the files in it cannot be written.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return ChangeFileExt(folder + u'/' + exe.fileName(), ext);
}
