// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the profile file, the key file and the lock live, named after the executable: beside
// the executable when its folder is the user's own (a program unpacked or installed for one
// user), else in the user's data folder, $XDG_DATA_HOME/hollyvane or ~/.local/share/hollyvane
// when that is not set (a system-wide install, and every program that root runs).

// The executable's path with its folder chosen as above and the extension replaced by ext.
QString DataFilePath(const QString &ext);

// The folder itself. XDG_DATA_HOME counts only when it is an absolute path; HOME defaults to
// the user's home folder.
QString ChooseDataFolder(const QString &exeFolder, bool perUserFolder, const QProcessEnvironment &environment);

// Whether the executable's folder can hold the files of user (a user id): it belongs to the
// user, who can write it and is not root, and neither its group nor others can write it.
bool IsPerUserFolder(const QString &folder, uint user);

// Readies the data folder before anything is read from it or written to it. A missing folder
// is made, readable by its owner only; an existing one must be a real folder (not a symbolic
// link) of this user, and is made readable by its owner only. The program's own folder is left
// as it is. Empty when the folder can be used, else the message that says why not. The folder
// is opened once and checked as opened; it stays open for the run, for the two checks below.
QString PrepareDataFolder();
QString PrepareDataFolder(const QString &folder);

// For a file of the prepared folder, opened by its path (handle): whether it is the file of
// that name in the folder that was checked, not one in a folder put in its place since (a
// parent folder writable by others). True for a file elsewhere.
bool IsInPreparedFolder(int handle, const QString &filePath);
// For a file about to be written into the prepared folder by its path: whether that path still
// leads to the folder that was checked. True for a file elsewhere.
bool IsPreparedFolderInPlace(const QString &filePath);

// Whether path is a real folder (not a symbolic link) of this user that nobody else can enter.
bool IsPrivateFolder(const QString &path);
