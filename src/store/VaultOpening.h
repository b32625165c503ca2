// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

class TIniFile;
class TdmiDat;
struct TCatalogue;

// The rules of a profile file's first opening, the same in the window and in hollyvane-cli.

// Whether the bytes of a file can be a profile file: empty (blanks at most), sealed, or holding a
// [_Setup_] or [Item-…] section header (UTF-8, the Windows code page or UTF-16 LE with its mark).
// Anything else (a CSV file, /etc/passwd) is another file, never to be read or written as a vault.
bool IsProfileFile(QByteArrayView bytes);

// Settings that hold no password over enciphered entries: the file is damaged, and the offer
// of a new password would lose the entries. Says so and ends the process with
// ExitProfileDamaged. plainScan is the catalogue scanned before the unlock.
void RefuseDamagedFile(const TCatalogue &plainScan, const QString &fileName);

// After an unlock that set a new password: the settings (timeout kept), its verifier (when not
// empty) and every entry below count (the catalogue scan's) under it, in ini's memory (the
// caller writes the file once). seal: the vault is sealed in the same write, as a new vault
// without entries is from the start, and one that gets its first password from the window.
void WriteNewPassword(TIniFile &ini, TdmiDat &dat, int count, bool seal, int timeout, const QString &verifier);
