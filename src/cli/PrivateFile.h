// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// A file that holds secrets, written where the user names it: readable by its owner only, never
// through a symbolic link, which anyone who may write the folder could have planted there.
namespace PrivateFile {

// Why path cannot be written: a symbolic link ("Refusing to write through a symbolic link:
// <path>"), a file of another user or no regular file is there. Nothing when it can be.
QString Refusal(const QString &path);

// Writes bytes to path: a new file of mode 0600 beside it (O_EXCL, O_NOFOLLOW), synced to disk,
// then renamed over path, so a regular file of the user's that was there is replaced at once and
// whole. A link, a file of another user or no regular file at path is refused. Returns the
// reason it could not be written ("Refusing to write through a symbolic link: <path>"), or
// nothing when it was.
QString Write(const QString &path, QByteArrayView bytes);

} // namespace PrivateFile
