// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

// What a vault kept on several machines records of an entry's last change, under the extra key
// "eM" of its section (docs/FORMAT.md, "Change marks"):
//   eM=<entry id>/<time>/<machine>/<changes>/<hash>
// The changes count, per machine, the changes each machine made to the entry: the mark of a
// version that every change of another's mark is in stands for a later version of the same
// entry. The hash is TdmiDat::MarkHash over the entry's fields as they were written: the Windows
// program, which keeps keys it does not know, leaves a mark whose hash no longer fits the fields
// it changed, and such a mark is stale. A deleted entry's mark, without a hash, is kept in the
// deleted list of the section "_Deleted_".
struct TChangeMark
{
    explicit TChangeMark(QByteArray id = {})
        : Id(std::move(id))
    {
    }

    // The entry's own: 16 hexadecimal digits, or "n" and its record number in 4 or more for an
    // entry first marked where it stood (the same on every machine).
    QByteArray Id;
    qint64 Time = 0; // milliseconds since 1970, UTC
    QByteArray Machine; // the host name of the machine that made the change
    QMap<QByteArray, int> Changes; // per machine id
    QByteArray Hash;

    // nullopt when the text is no mark.
    static std::optional<TChangeMark> Parse(QByteArrayView text);
    QByteArray Text() const;
    // Whether every change counted in other is counted here too.
    bool Counts(const TChangeMark &other) const;
    // The changes of other counted here too.
    void Join(const TChangeMark &other);
    // One more change, made by this machine now.
    void Add();
};

namespace ChangeMarks {

// The id of this machine, made at its first use and kept in the per-user configuration.
QByteArray ThisMachine();
// This machine's host name as a mark holds it.
QByteArray HostName();
// A new entry's id.
QByteArray NewId();
// The id of an entry without a mark, at recNo.
QByteArray IdAt(int recNo);
// Whether the file lies in a folder that a sync tool shares: Syncthing's ".stfolder", Dropbox's
// ".dropbox" or a Nextcloud client's ".sync_*.db" in its folder or a folder above.
bool IsShared(const QString &file);

} // namespace ChangeMarks
