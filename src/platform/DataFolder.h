// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the profile file, the key file and the lock live, named after the executable: beside
// the executable when its folder can be written (a program unpacked or installed for one
// user), else in the user's data folder, $XDG_DATA_HOME/hollyvane or ~/.local/share/hollyvane
// when that is not set (a system-wide install, where the program's folder belongs to root).

// The executable's path with its folder chosen as above and the extension replaced by ext; the
// user's data folder is created, readable by its owner only, when it is chosen and missing.
QString DataFilePath(const QString &ext);

// The folder itself. XDG_DATA_HOME counts only when it is an absolute path; HOME defaults to
// the user's home folder.
QString ChooseDataFolder(const QString &exeFolder, bool exeFolderWritable, const QProcessEnvironment &environment);
