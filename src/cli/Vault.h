// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"
#include "TerminalNewPrompt.h"
#include "TerminalPresenter.h"
#include "TerminalPrompt.h"

#include <QList>
#include <QString>

#include <memory>

class TFileLock;
class TIniFile;
class TdmiDat;

// One found entry: its record number and its fields.
struct TFoundEntry
{
    int RecNo = 0;
    TRecord Record;
};

// The profile file and the key file beside it, opened as the window opens them at its start:
// the same damage checks, the same unlock (master password, check value, verifier, sealed
// files), the same exit codes. Every store operation reads the file once and writes it once.
class TVault
{
public:
    // profile empty: the files the window uses (hollyvane.ini and hollyvane.dat in its data folder).
    // A file that is no profile file ends the run with 4 before anything is read or written.
    explicit TVault(const QString &profile);
    ~TVault();

    const QString &ProfilePath() const { return FProfile; }
    QString KeyPath() const;

    // Takes the window's lock on the files for a command that writes; a running window (or
    // another writer) ends the run with 3, a lock that cannot be taken at all with 7.
    void LockForWriting();

    // Unlocks the vault and returns the file as read, for the command's first store operation.
    // A missing profile file ends the run with 1 unless create is set: then a new vault is made
    // as the window makes one, asking for its new password, and sealed; the command's write
    // writes it. A vault without a password opens as it is, plain (a command that writes says
    // so), unless OfferPassword was called: then its new password is asked for, and the settings
    // and every entry under it are in the file as returned. A command that writes also writes a
    // verifier that the file lacked.
    std::unique_ptr<TIniFile> Open(bool create = false);
    void OfferPassword() { FPresenter.AnswerYes = true; }
    // Whether Open gave the vault a new password (a new vault, or one without a password).
    bool PasswordWasSet() const { return FPasswordWasSet; }
    TRecordStore Store(TIniFile &ini) const;
    const TSetup &Setup() const { return FSetup; }
    // Whether the vault is kept under a master password.
    bool HasPassword() const;
    TdmiDat &Dat() { return *FDat; }

    // The entries whose title is this one without regard to case (the list's 80 characters
    // first, then the whole title), in file order; withPassword as TRecordStore::ReadRecord.
    QList<TFoundEntry> Find(TIniFile &ini, const TCatalogue &catalogue, const QString &title,
                            bool withPassword = true) const;
    // The one entry of this title, or of this record number for "#" and a number (what
    // `ls --numbers` prints); none or several end the run with 1, several listed.
    TFoundEntry FindOne(TIniFile &ini, const QString &title, bool withPassword = true) const;
    // The entry's whole title, also where the list line cuts it.
    QString WholeTitle(TIniFile &ini, const QString &line) const;

private:
    QString FProfile;
    TTerminalPrompt FPrompt;
    TTerminalNewPrompt FNewPrompt;
    TTerminalPresenter FPresenter;
    std::unique_ptr<TdmiDat> FDat;
    std::shared_ptr<TFileLock> FLock;
    TSetup FSetup;
    bool FPasswordWasSet = false;
};
