// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QTimer;
class TfrmMain;

// The window following its files while a sync tool carries them between machines. It watches
// the profile file, the key file and their folder (a sync tool replaces a file by renaming
// another over it, which ends the watch on the old one: it is taken up again). Shortly after a
// change it reads the file again: the list shows it, the pick, the search and an unsaved edit
// stay. A key file or profile file that the held password no longer opens stops every write
// until the vault is opened again. A conflict copy found beside the profile file, at the start
// or when one appears, is offered for merging.
class TVaultFollower : public QObject
{
    Q_OBJECT

public:
    // The window has loaded its catalogue: the follow starts, and conflict copies are looked for.
    explicit TVaultFollower(TfrmMain *window);

    // Before Save: false when Save is not to go on. The vault no longer opening refuses it; an
    // entry changed on disk under the editor's edit is asked about: Replace goes on, Keep both
    // stores the edit as a new entry here, Cancel stops.
    bool ApproveSave();
    // Before any other write: false (the bottom line says why) once the follow has found that the
    // vault does not open.
    bool MayWrite();
    // The entry in the editor as the file holds it, once the editor matches it (picked or saved):
    // what Save compares the file with.
    void TakePick();

    static const QString ChangedElsewhere;
    static const QString EntryChanged;
    static const QString CopyCaption;

private:
    void Arm();
    void Follow();
    // Whether the files as they are now open with the held password and key; the window stops
    // writing when they do not.
    bool StillOpens();
    void Reload();
    void OfferCopies();
    // The picked entry as the file holds it now, as a hash of its fields (empty for a new entry).
    QByteArray StoredPick() const;
    void KeepBoth();

    TfrmMain *FWindow;
    QFileSystemWatcher *FWatcher;
    QTimer *FSettle;
    QByteArray FPick; // the picked entry as the file held it when the editor last matched it
    QSet<QString> FDeclined; // the copies not to be merged in this run
    bool FStale = false;
    bool FAsking = false;
};
