// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class TSecretBuffer;
class TSecureBytes;

// Run-time helpers of the class library, on wide text (QString) and narrow text (QByteArray, UTF-8).

// Removes every character of code 32 (space) or below from both ends.
QString Trim(const QString &text);
QByteArray Trim(const QByteArray &text);
// The same bounds as a view into text, without a copy.
QByteArrayView TrimView(QByteArrayView text);
QStringView TrimView(QStringView text);

// Replaces the extension (from the last "." after the last "/", "\" and ":") by ext, or appends ext.
QString ChangeFileExt(const QString &fileName, const QString &ext);

// True when a regular file (not a folder, pipe or device) exists at the path; a symbolic link
// counts by its target.
bool FileExists(const QString &fileName);

// Upper-case hexadecimal, zero-padded to at least digits.
QString IntToHex(qint64 value, int digits);

// Decimal with an optional sign, or hexadecimal after "0x" or "0X", within 32 bits; blanks around it are allowed.
std::optional<int> TryStrToInt(const QString &text);
// As TryStrToInt, raising EConvertError "'<text>' is not a valid integer value" on failure.
int StrToInt(const QString &text);

// Narrow text is UTF-8 on this platform; narrow text that is not UTF-8 reads as Windows-1252,
// the code page of the Windows program (its five unassigned bytes as Latin-1).
QByteArray ToNarrow(const QString &text);
QString ToWide(QByteArrayView text);
// Windows-1252 text as wide text.
QString FromWindows1252(QByteArrayView text);
// The narrow form of a secret, made straight in guarded memory: no copy of it is left behind.
std::unique_ptr<TSecureBytes> ToNarrowSecret(QStringView text);
// ToWide and ToNarrow for the text of a secret: made in room (guarded memory), valid until room changes.
QStringView ToWide(QByteArrayView text, TSecretBuffer &room);
QByteArrayView ToNarrow(QStringView text, TSecretBuffer &room);

// Replacing a file so that it survives a crash of the system: the new content reaches the
// disk before it is renamed over the old file (false when the disk reports an error), and the
// rename reaches the disk after.
bool SyncFileToDisk(int handle);
void SyncFolderOf(const QString &fileName);

// Full path of the running executable.
QString ExeName();

// A folder's path as people write it: the home folder (and what lies in it) begins with "~".
QString HomeShortened(const QString &folder);
// A vault as the dialogs name it: "hollyvane.ini in ~/.local/share/hollyvane".
QString VaultName(const QString &fileName);
