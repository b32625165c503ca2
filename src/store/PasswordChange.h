// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

class TIniFile;
class TdmiDat;

// What a change of the master password came to.
enum class TPasswordChange {
    Changed,
    // The profile file holds no password: there is nothing to change.
    NoPassword,
    // The new password is not 8 to 64 characters long after trimming (TdmiDat::IsValidNewPassword).
    InvalidPassword,
    // An entry does not decipher to text with the held password: nothing was written.
    EntriesUnreadable,
};

// Changes the master password of the profile file that ini has read, in one store operation
// without widgets (the window's Ctrl+G and the command line's passwd). dat holds the key of the
// file's password, as after the unlock. Every entry is read with that key and written under the key of newPassword,
// together with the new Seed, Dimmer and Verifier (the Timer kept), in one atomic write of the file. At no moment is an
// entry on disk in plain text: the file holds either the old password's entries or the new one's. A sealed file stays
// sealed, under a new vault key (new salt); dat must then be the keeper of SealedVault, as it is in both programs. The
// key file stays as it is.
//
// On Changed, dat holds the new password and its keys. On any other result, and when the write
// fails (EIniFileException "Unable to write to <path>"), the file and dat are as they were; after
// EntriesUnreadable, ini holds part of the change and is not to be written.
TPasswordChange ChangeMasterPassword(TIniFile &ini, TdmiDat &dat, QByteArrayView newPassword);
