// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's record-store methods: thin over the record store.
#include "Main.h"

#include "NotesEdit.h"
#include "VaultFollower.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "SecureMemory.h"
#include "iDat.h"

#include <QLineEdit>
#include <QPushButton>

// Moves one entry between the vault file and the editor's controls, through a TRecordStore made
// anew for each call. ReadRecord and WriteSetup open the file themselves; writing, deleting and
// numbering work on the caller's TIniFile, so one reading can serve them together. FRecKey carries
// the entry's key from the read to the next write.
int TfrmMain::ReadRecord(const QString &section)
{
    btnClearClick();
    TIniFile ini(FDataFile);
    TRecord record = TRecordStore(ini, *dmiDat, FSeed, FDimmer).ReadRecord(section);
    ShowRecord(record);
    WipeText(record.Notes); // the notes' key waits in the editor's guarded memory alone
    return FRecKey;
}

void TfrmMain::ShowRecord(const TRecord &record)
{
    FRecKey = record.Key;
    FStoredTitle = record.Title; // before the title check that setting the title runs
    eTitle->setText(record.Title);
    eLink->setText(record.Link);
    eName->setText(record.Name);
    ePass->setText(record.Pass);
    eNotes->SetNotes(record.Notes);
    for (QLineEdit *edit : {eTitle, eLink, eName, ePass})
        edit->setCursorPosition(0); // a long value shows its start
    FIsNew = false;
    // Comes after the fields are filled: whatever their change signals do to the button, Save ends
    // disabled.
    btnSave->setEnabled(false);
}

int TfrmMain::WriteRecord(TIniFile &ini, const QString &section)
{
    // Text() puts a hidden secret back in place of its dots, so the mask itself is not stored.
    TRecord record{eTitle->text(), eLink->text(), eName->text(), ePass->text(), eNotes->Text(), FRecKey};
    TRecordStore(ini, *dmiDat, FSeed, FDimmer).WriteRecord(section, record, FIsNew);
    WipeText(record.Notes);
    FRecKey = record.Key;
    ini.UpdateFile();
    FStoredTitle = record.Title;
    btnSave->setEnabled(false);
    // Cleared only after the store has used it: saving the same entry again then counts as a
    // change, not a new entry.
    FIsNew = false;
    // Null until the first catalogue load.
    if (FFollower)
        FFollower->TakePick();
    return 0;
}

void TfrmMain::DeleteRecord(TIniFile &ini, const QString &section)
{
    TRecordStore(ini, *dmiDat, FSeed, FDimmer).DeleteRecord(section);
    ini.UpdateFile();
}

int TfrmMain::NextRecordNumber(TIniFile &ini)
{
    return TRecordStore(ini, *dmiDat, FSeed, FDimmer).NextRecordNumber();
}

void TfrmMain::WriteSetup(bool withLineBreak)
{
    TIniFile ini(FDataFile);
    TRecordStore(ini, *dmiDat, FSeed, FDimmer).WriteSetup({FSeed, FDimmer, FTimeout}, withLineBreak);
    ini.UpdateFile();
}
