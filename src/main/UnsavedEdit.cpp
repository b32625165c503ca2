// SPDX-License-Identifier: GPL-3.0-or-later
// The unsaved-edit question, the draft that the idle end keeps, and the window's way through them.
#include "UnsavedEdit.h"

#include "Main.h"
#include "NotesEdit.h"
#include "PlacesList.h"
#include "VaultFollower.h"

#include "Dialogs.h"
#include "HandlerEdge.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SecureMemory.h"
#include "SysUtils.h"
#include "iDat.h"

#include <QLineEdit>
#include <QPushButton>

TUnsavedAnswer AskToSaveChanges(const QString &title)
{
    switch (MessageDlg(QStringLiteral("Save the changes to %1?").arg(title), TMsgDlgType::Confirmation,
                       mbSave | mbDiscard | mbCancel, 0, mbCancel)) {
    case mrSave:
        return TUnsavedAnswer::Save;
    case mrDiscard:
        return TUnsavedAnswer::Discard;
    default:
        return TUnsavedAnswer::Cancel;
    }
}

bool AskToRestoreDraft(const QString &title)
{
    return MessageDlg(QStringLiteral("An edit of %1 was not saved when Hollyvane ended. Restore it?").arg(title),
                      TMsgDlgType::Confirmation, mbYes | mbNo, 0, mbYes)
        == mrYes;
}

bool TfrmMain::SettleEdit()
{
    if (!btnSave->isEnabled())
        return true;
    switch (AskToSaveChanges(Trim(eTitle->text()))) {
    case TUnsavedAnswer::Save:
        CatchAtEdge([this] { btnSaveClick(); }); // a Save that cannot be made says why
        return !btnSave->isEnabled();
    case TUnsavedAnswer::Discard:
        return true;
    case TUnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void TfrmMain::KeepDraft()
{
    if (!btnSave->isEnabled())
        return;
    try {
        TIniFile ini(FDataFile);
        const TSetup setup = TRecordStore::ReadSetup(ini);
        if (setup.Seed != FSeed || setup.Dimmer != FDimmer) // under another password now: it would not read
            return;
        TRecordStore store(ini, *dmiDat, FSeed, FDimmer);
        TDraft draft {{eTitle->text(), eLink->text(), eName->text(), ePass->text(), eNotes->Text(), 0},
                      FIsNew ? TDraft::NewEntry : FRecNo};
        const TTextWiper notesWiper(draft.Record.Notes); // the one-time code key's secret
        store.WriteDraft(draft);
        ini.UpdateFile();
    } catch (const Exception &) {
        // The end comes all the same: nobody is there to answer a box, and the file stays whole.
    }
}

void TfrmMain::OfferDraft()
{
    std::optional<TDraft> draft;
    {
        TIniFile ini(FDataFile);
        const TRecordStore store(ini, *dmiDat, FSeed, FDimmer);
        if (!store.HasDraft())
            return;
        draft = store.ReadDraft();
    }
    const bool restore = draft && AskToRestoreDraft(Trim(draft->Record.Title));
    // Offered once: gone from the vault whatever the answer; one that does not read goes unasked.
    // The file is read again, as it is after the question.
    TIniFile ini(FDataFile);
    TRecordStore(ini, *dmiDat, FSeed, FDimmer).DeleteDraft();
    ini.UpdateFile();
    if (!restore)
        return;
    ShowDraft(*draft);
}

void TfrmMain::ShowDraft(const TDraft &draft)
{
    btnClearClick();
    if (draft.RecNo != TDraft::NewEntry && draft.RecNo < FCount) { // over its entry, while that is listed
        ReadRecord(RecordSection(draft.RecNo));
        if (FFollower)
            FFollower->TakePick(); // the entry as the draft found it
        if (Trim(FStoredTitle) == Profile::DeletedMarker) {
            btnClearClick();
        } else {
            FRecNo = draft.RecNo;
            FPlaces->Select(FRecNo);
            btnDelete->setEnabled(true);
        }
    }
    const TRecord &r = draft.Record;
    eTitle->setText(r.Title);
    eLink->setText(r.Link);
    eName->setText(r.Name);
    ePass->setText(r.Pass);
    eNotes->setPlainText(r.Notes);
    for (QLineEdit *edit : {eTitle, eLink, eName, ePass})
        edit->setCursorPosition(0);
    eUpdateRec(); // Save stores it, as it would have before the end
}
