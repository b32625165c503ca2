// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmMain;
}
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TAutoType;
class TDeleteUndo;
class TIniFile;
class TNotesEdit;
class TOneTimeCodeView;
class TPlacesList;
class TProtectionIndicator;
class TPlacesSearch;
class TWindowSettings;
class TSecretClipboard;
class TStatusLine;
class TVaultFollower;
struct TDraft;
struct TRecord;

// The main window: the sorted list of titles on the left, the editor for one entry on the
// right. An entry lives in the profile file and, while it is shown, in the editor's five
// controls, which are its only buffer.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    // dataFile defaults to the executable's name with the extension ".ini", in its data folder.
    explicit TfrmMain(QWidget *parent = nullptr, const QString &dataFile = QString());
    ~TfrmMain() override;

    // Editor state
    void btnClearClick();
    void NewEntry();
    void eTitleChange();
    void eUpdateRec();

    // Showing the catalogue and picking an entry
    void FormShow();
    void PlacesClick();
    int LoadCatalogue();

    // Commands
    void btnSaveClick();
    void btnDeleteClick();
    void btnGoClick();
    void sbCopyNameClick();
    void sbCopyPassClick();

    void ToggleStayOnTop();
    // fromDie: opened by a right-click on the die, whose OK puts the previewed password in the field.
    void EditGeneratorOptions(bool fromDie = false);
    // The bottom line's lasting text: the count of a search's matches.
    void ShowStatus(const QString &text);

    // Idle timer
    void RestartIdleTimer(int interval);
    void Timer1Timer();

    // Record store (in MainStore.cpp). Save and Delete work on one reading of the file:
    // the free number, the write and the new list.
    int ReadRecord(const QString &section);
    // The entry into the editor's five controls, as loaded: Save disabled.
    void ShowRecord(const TRecord &record);
    int WriteRecord(TIniFile &ini, const QString &section);
    void DeleteRecord(TIniFile &ini, const QString &section);
    int NextRecordNumber(TIniFile &ini);
    void WriteSetup(bool withLineBreak);

    // Controls
    QLineEdit *eSearch;
    QListWidget *Places;
    QLineEdit *eTitle;
    QLabel *lblStat;
    TProtectionIndicator *Protection; // the bottom line: how the vault is kept
    QLineEdit *eLink;
    QGroupBox *Box;
    QLineEdit *eName;
    QToolButton *sbCopyName;
    QLineEdit *ePass;
    QToolButton *sbCopyPass;
    TNotesEdit *eNotes;
    QPushButton *btnSave;
    QPushButton *btnClear;
    QPushButton *btnDelete;
    QPushButton *btnGo;
    TStatusLine *lblStatus;
    QTimer *Timer1;
    QAction *actRevealPass;
    QAction *actGeneratePass;
    TOneTimeCodeView *OneTimeCode; // the code field at the top of the notes, and its commands

    // State
    QString FDataFile;
    int FRecNo = 0;
    int FSeed = 0;
    int FDimmer = 0;
    int FTimeout = 0;
    int FCount = 0;
    bool FIsNew = false;
    int FRecKey = 0;
    QString FStoredTitle; // the title of the entry in the editor as the file holds it; empty for a new one

    static constexpr int NotShownYet = 65535;

    bool IsStayOnTop() const;
    TWindowSettings &Settings() { return *FSettings; }
    TAutoType &AutoType() { return *FAutoType; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TShortcutMap; // the window's commands, with their keys and menu items
    friend class TVaultFollower; // its reload and its Keep both work as Save does
    int LoadCatalogue(std::unique_ptr<TIniFile> ini);
    void FormClose();
    void CtrlG(); // in ChangePassword.cpp
    void SetFirstPassword(); // Ctrl+G in a vault without a password, in ChangePassword.cpp
    void CtrlI();
    void CtrlE(); // in Sealing.cpp
    void CtrlZ(); // in DeleteUndo.cpp: the entry deleted last comes back, picked
    // In UnsavedEdit.cpp: before the editor's content goes, an edit that Save would store is
    // asked about. True when the window may go on (nothing to store, discarded or stored).
    bool SettleEdit();
    // At the idle end, an edit that Save would store is kept in the vault as its draft; after the
    // next unlock the draft is offered once, and restored into the editor when the answer is Yes.
    void KeepDraft();
    void OfferDraft();
    void ShowDraft(const TDraft &draft);
    void SetStayOnTop(bool onTop);
    void CopyField(const QLineEdit *field, const QString &what);
    void MaskPassword();
    // A drawn password put in the field and shown, as the bottom line says.
    void ShowNewPassword(const QString &password);

    std::unique_ptr<Ui::TfrmMain> FUi;
    TSecretClipboard *FSecretClipboard;
    bool FCopyKept = false; // the bottom line warns that the clipboard could not be emptied
    std::unique_ptr<TPlacesList> FPlaces;
    TPlacesSearch *FSearch;
    TWindowSettings *FSettings;
    TDeleteUndo *FDeleteUndo;
    TAutoType *FAutoType;
    TVaultFollower *FFollower = nullptr; // from the first catalogue load on
    bool FShown = false;
    bool FSelectionChanged = false;
};

extern TfrmMain *frmMain;
