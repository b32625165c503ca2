// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Exceptions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TIniFile;
class TdmiDat;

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

// What a merge took from the copy: the titles of the entries added, and the titles given to the
// copy's versions of the entries that differ on the two sides.
struct TMergeReport
{
    QStringList Added;
    QStringList Doubled;
};

// The entries of the copy merged into the vault in ini's memory (the caller writes it once).
// Nothing is lost: an entry on one side only is added (under a free record number when its own
// is taken), an entry equal on both sides stays once, an entry whose fields differ is kept in
// both versions, the copy's titled "<title> (conflict <date>)", and an entry deleted on one side
// that lives on the other is kept. The copy is read once, sealed or not, and must open with the
// password dat holds (the vault's own settings): else EMergeRefused "<name> cannot be merged: it does not open with this password."
TMergeReport MergeVault(TIniFile &ini, const TdmiDat &dat, const QString &copy, const QString &name,
                        const QDate &date);

// The copy renamed with ".merged" added (".merged.1" … when that name is taken); the new name.
QString PutAside(const QString &copy);

// The conflict copy merged into the profile file in one store operation (one read of each
// file, one atomic write), then renamed with ".merged" added so that it is not offered again.
TMergeReport MergeConflictCopy(const QString &profile, const TdmiDat &dat, const TConflictCopy &copy,
                               const QString &name);
