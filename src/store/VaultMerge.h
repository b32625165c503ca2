// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Exceptions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TIniFile;
class TdmiDat;
struct TRecord;

// A copy of the profile file that a sync tool kept beside it when two machines saved at once.
struct TConflictCopy
{
    QString Path;
    QString Tool; // "Syncthing", "Nextcloud" or "Dropbox"
    QDate Date;   // the day in its name
};

// Whether the file at path is a conflict copy of the profile file, by the sync tools' names:
//   hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini     (Syncthing)
//   hollyvane (conflicted copy 2026-12-16 101010).ini       (Nextcloud)
//   hollyvane (Alice's conflicted copy 2026-12-16).ini      (Dropbox)
std::optional<TConflictCopy> ConflictCopyOf(const QString &profile, const QString &path);
// The conflict copies beside the profile file, by name.
QList<TConflictCopy> FindConflictCopies(const QString &profile);

// Raised when the copy cannot be merged; the message says why.
class EMergeRefused : public Exception
{
public:
    using Exception::Exception;
};

// The largest copy a merge reads, as the import: no vault comes near it.
constexpr qint64 LargestCopy = 64 * 1024 * 1024;

// What a merge took from the copy, by title.
struct TMergeReport
{
    QStringList Added; // entries on the copy's side only (or changed there after a deletion here)
    QStringList Updated; // changed on the copy's side only: its version taken
    QStringList Deleted; // deleted on the copy's side and unchanged here
    QStringList Doubled; // changed on both sides: the titles of the older versions kept beside the newer
    bool IsEmpty() const { return Added.isEmpty() && Updated.isEmpty() && Deleted.isEmpty() && Doubled.isEmpty(); }
    // "2 added, 1 updated, 0 deleted, 1 changed on both machines"
    QString Counts() const;
};

// The entries of the copy merged into the vault in ini's memory (the caller writes it once), by
// their change marks (TChangeMark): an entry changed on one side only is taken from that side, an
// entry deleted on one side and unchanged on the other is deleted, an entry changed on both sides
// is kept twice, the newer version under its title and the older beside it titled
// "<title> (conflict <date>, <machine>)". An entry on one side only is added; an entry deleted on
// one side and changed on the other after that stays. Entries without marks (from before marks,
// or written by the Windows program alone) are one entry when their record number and title
// agree; their versions are dated by their file's time. keep is given each entry before the merge
// deletes it. The copy is read once, sealed or not, and must open with the password and key file
// dat holds, every entry reading as text; else EMergeRefused
// "<name> cannot be merged: it does not open with this password." Nothing is read of a copy
// larger than LargestCopy: "<name> cannot be merged: it is larger than 64 MiB."
TMergeReport MergeVault(TIniFile &ini, const TdmiDat &dat, const QString &copy, const QString &name, const QDate &date,
                        const std::function<void(const TRecord &)> &keep = {});

// The copy renamed with ".merged" added (".merged.1" … when that name is taken); the new name.
QString PutAside(const QString &copy);

// The conflict copy merged into the profile file in one store operation (one read of each
// file, one atomic write), then renamed with ".merged" added so that it is not offered again.
TMergeReport MergeConflictCopy(const QString &profile, const TdmiDat &dat, const TConflictCopy &copy,
                               const QString &name, const std::function<void(const TRecord &)> &keep = {});
