// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"
#include "ui_Main.h"

#include "AccessibleWindow.h"
#include "AutoType.h"
#include "DeleteUndo.h"
#include "DisabledMnemonics.h"
#include "EditorIcons.h"
#include "GeneratorOptions.h"
#include "IdleActivity.h"
#include "IdleWarning.h"
#include "MenuButton.h"
#include "NotesCounter.h"
#include "NotesEdit.h"
#include "OneLineValidator.h"
#include "OneTimeCodeView.h"
#include "PasswordGenerator.h"
#include "PlacesList.h"
#include "ProtectionIndicator.h"
#include "PlacesSearch.h"
#include "ShortcutMap.h"
#include "VaultFollower.h"
#include "WindowLayout.h"
#include "WindowLook.h"
#include "WindowSettings.h"

#include "DataFolder.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FocusRing.h"
#include "HandlerEdge.h"
#include "IniFile.h"
#include "Legibility.h"
#include "Process.h"
#include "RecordStore.h"
#include "SecretClipboard.h"
#include "SecretEdit.h"
#include "Shell.h"
#include "SysUtils.h"
#include "TitleRule.h"
#include "VaultOpening.h"
#include "iDat.h"

#include <QAction>
#include <QToolButton>
#include <QScopeGuard>
#include <QWindow>

TfrmMain *frmMain = nullptr;

namespace {

const QColor Navy(0, 0, 128);
const QColor Red(255, 0, 0);
const QColor Teal(0, 128, 128);
const QColor Silver(192, 192, 192);
const QColor Cream(255, 251, 240);

const QString UpdatesListed = QStringLiteral("*** Any Changes will Update this Link");
constexpr int ClearedAfter = TSecretClipboard::ClearAfterMs / 1000; // seconds

} // namespace

TfrmMain::TfrmMain(QWidget *parent, const QString &dataFile)
    : QWidget(parent), FUi(std::make_unique<Ui::TfrmMain>()), FSecretClipboard(new TSecretClipboard(this))
{
    FUi->setupUi(this);
    Places = FUi->Places;
    FPlaces = std::make_unique<TPlacesList>(Places);
    eSearch = FUi->eSearch;
    lblStatus = FUi->lblStatus;
    eTitle = FUi->eTitle;
    lblStat = FUi->lblStat;
    Protection = new TProtectionIndicator(this);
    Protection->setGeometry(464, 436, 156, 16); // the bottom line's right end, beside the status
    eLink = FUi->eLink;
    Box = FUi->Box;
    eName = FUi->eName;
    sbCopyName = FUi->sbCopyName;
    ePass = FUi->ePass;
    FUi->ePass->SetSecretClipboard(FSecretClipboard);
    connect(FSecretClipboard, &TSecretClipboard::NotCleared, this, [this] {
        FCopyKept = true;
        lblStatus->Warn(QStringLiteral("The clipboard could not be emptied: it may still hold the copy"));
    });
    sbCopyPass = FUi->sbCopyPass;
    eNotes = FUi->eNotes;
    btnSave = FUi->btnSave;
    btnClear = FUi->btnClear;
    btnDelete = FUi->btnDelete;
    btnGo = FUi->btnGo;
    new TNotesCounter(eNotes, lblStatus);

    FSettings = new TWindowSettings(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowFlag(Qt::WindowStaysOnTopHint, FSettings->StayOnTop());
    TWindowLayout *layout = LayOutMainWindow(this, *FUi);
    layout->Follow(Protection, {1, 1, 0, 0});
    setWindowIcon(HollyvaneIcon());
    if (!IsDark(palette())) { // a dark palette's own backgrounds keep its text legible
        QPalette boxPalette = Box->palette();
        boxPalette.setColor(QPalette::Window, Silver);
        Box->setPalette(boxPalette);
        SetBaseColour(eNotes, Cream);
    }
    for (QLabel *label : {FUi->Label1, FUi->Label2, FUi->Label3, FUi->Label4})
        SetTextColour(label, Navy);
    SetTextColour(Places, Qt::black);

    btnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnClear->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    btnDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    btnGo->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    btnGo->setIconSize(QSize(32, 32));
    sbCopyName->setIcon(CopyIcon());
    sbCopyPass->setIcon(CopyIcon());
    for (QToolButton *copy : {sbCopyName, sbCopyPass})
        DrawFocusRing(copy);

    // The stored password is shown masked; the eye inside the field reveals it.
    actRevealPass = ePass->addAction(EyeIcon(false), QLineEdit::TrailingPosition);
    actRevealPass->setCheckable(true);
    connect(actRevealPass, &QAction::toggled, this, Guarded([this] {
        const bool shown = actRevealPass->isChecked();
        ePass->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        eNotes->ShowKey(shown); // the secret of the notes' one-time code key with it
        // The field's buttons draw an icon as unchecked whatever the action's state: the eye is swapped.
        actRevealPass->setIcon(EyeIcon(shown));
    }));
    // What the eye changes is told, for nothing else speaks of it: the field keeps its masked text
    // to assistive technology.
    connect(actRevealPass, &QAction::triggered, this, Guarded([this] {
        lblStatus->ShowBriefly(actRevealPass->isChecked() ? QStringLiteral("Password shown")
                                                          : QStringLiteral("Password hidden"));
    }));
    MaskPassword();
    // Beside the eye, a die puts a new password into the field and shows it; a right-click on it
    // sets what it draws.
    actGeneratePass = ePass->addAction(DieIcon(), QLineEdit::TrailingPosition);
    connect(actGeneratePass, &QAction::triggered, this, Guarded([this] {
        ShowNewPassword(GeneratePassword(FSettings->Generator()));
    }));
    actRevealPass->setText(QStringLiteral("Show the password"));
    actGeneratePass->setText(QStringLiteral("Generate a password"));
    TakeFocusInTurn(ePass, {actRevealPass, actGeneratePass}, sbCopyPass);
    QWidget *die = FieldButton(ePass, actGeneratePass);
    die->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(die, &QWidget::customContextMenuRequested, this, Guarded([this] { EditGeneratorOptions(true); }));

    // Every handler runs through Guarded: an error it raises is shown where it happens.
    connect(eTitle, &QLineEdit::textChanged, this, Guarded(this, &TfrmMain::eTitleChange));
    for (QLineEdit *edit : {eLink, eName, ePass})
        connect(edit, &QLineEdit::textChanged, this, Guarded(this, &TfrmMain::eUpdateRec));
    connect(eNotes, &QPlainTextEdit::textChanged, this, Guarded(this, &TfrmMain::eUpdateRec));
    for (QLineEdit *edit : {eTitle, eLink, eName, ePass})
        edit->setValidator(new TOneLineValidator(edit));
    connect(btnSave, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnSaveClick));
    connect(btnClear, &QPushButton::clicked, this, Guarded(this, &TfrmMain::NewEntry));
    connect(btnDelete, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnDeleteClick));
    connect(btnGo, &QPushButton::clicked, this, Guarded(this, &TfrmMain::btnGoClick));
    connect(sbCopyName, &QToolButton::clicked, this, Guarded(this, &TfrmMain::sbCopyNameClick));
    connect(sbCopyPass, &QToolButton::clicked, this, Guarded(this, &TfrmMain::sbCopyPassClick));
    // The list reports every change of the selection, by mouse or keyboard, and a click on
    // the line already selected.
    connect(Places, &QListWidget::itemSelectionChanged, this, Guarded([this] {
        FSelectionChanged = true;
        PlacesClick();
    }));
    connect(Places, &QListWidget::itemClicked, this, Guarded([this] {
        if (!std::exchange(FSelectionChanged, false))
            PlacesClick();
    }));
    FSearch = new TPlacesSearch(eSearch, Places, *FPlaces, [this](const QString &text) { ShowStatus(text); });
    OneTimeCode = new TOneTimeCodeView(this, FSecretClipboard);
    FAutoType = new TAutoType(this, *FPlaces, TDesktopKeys::ForThisSession());
    new TDisabledMnemonics(this);
    FDeleteUndo = new TDeleteUndo(this, Guarded(this, &TfrmMain::CtrlZ));
    layout->Follow(new TMenuButton(this, new TShortcutMap(this, FSearch)), {1, 0, 0, 0});
    MakeWindowAccessible(this);

    Timer1 = new QTimer(this);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TfrmMain::Timer1Timer));
    Timer1->start(300000);
    new TIdleActivity(Timer1);
    new TIdleWarning(Timer1, this, lblStatus);

    FDataFile = dataFile.isEmpty() ? DataFilePath(QStringLiteral(".ini")) : dataFile;
    FSeed = 0;
    FDimmer = 0;
    FTimeout = 0;
    FCount = NotShownYet;
}

TfrmMain::~TfrmMain() = default;

// --- Editor state -------------------------------------------------------------------------

void TfrmMain::btnClearClick()
{
    FStoredTitle.clear();
    for (QLineEdit *edit : {eTitle, eLink, eName, ePass})
        edit->setText(QString()); // gone from the fields' undo too, as from the notes'
    eNotes->SetNotes(QString());
    btnClear->setEnabled(false);
    btnSave->setEnabled(false);
    btnDelete->setEnabled(false);
    FIsNew = true;
    FRecKey = 0; // a new entry gets a key byte of its own
    MaskPassword();
}

void TfrmMain::eTitleChange()
{
    btnClear->setEnabled(true);
    lblStat->setText(QString());
    const QString t = Trim(eTitle->text());
    if (!TitleRule::MaySave(t, FStoredTitle)) { // 8 characters, or the stored entry's own title
        SetTextColour(lblStat, Red);
        lblStat->setText(TitleRule::TooShort);
        btnSave->setEnabled(false);
        return;
    }
    if (FPlaces->IsListed(t)) {
        SetTextColour(lblStat, Teal);
        lblStat->setText(UpdatesListed);
    }
    btnSave->setEnabled(true);
}

void TfrmMain::eUpdateRec()
{
    btnSave->setEnabled(true);
    btnClear->setEnabled(true);
    eTitleChange();
}

void TfrmMain::MaskPassword()
{
    actRevealPass->setChecked(false);
    ePass->setEchoMode(QLineEdit::Password);
}

// Clear and Ctrl+N: the editor emptied for a new entry, the title ready for typing.
void TfrmMain::NewEntry()
{
    btnClearClick();
    eTitle->setFocus();
}

void TfrmMain::ShowStatus(const QString &text)
{
    lblStatus->Show(text);
}

// --- Showing the catalogue and picking an entry ---------------------------------------------

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (std::exchange(FShown, true))
        return;
    // Once the window is on the screen, the run's one catalogue load asks for the password.
    QMetaObject::invokeMethod(this, Guarded(this, &TfrmMain::FormShow), Qt::QueuedConnection);
}

void TfrmMain::FormShow()
{
    ShowStatus(WindowSystemLimits());
    btnClearClick();
    FCount = LoadCatalogue();
    FAutoType->Start();
    FFollower = new TVaultFollower(this);
    // The title holds the focus: typing starts a title.
    eTitle->setFocus();
    CatchAtEdge([this] { OfferDraft(); }); // a draft that cannot be removed says why, and stays for the next start
}

int TfrmMain::LoadCatalogue()
{
    if (!FileExists(FDataFile)) {
        // A new profile file starts with the default timeout: 0 would never lock the vault.
        FTimeout = Profile::DefaultTimeout;
        WriteSetup(true);
    }
    return LoadCatalogue(std::make_unique<TIniFile>(FDataFile));
}

// The catalogue load on a file already read: after a Save or a Delete, the file as just written.
int TfrmMain::LoadCatalogue(std::unique_ptr<TIniFile> ini)
{
    const TSetup setup = TRecordStore::ReadSetup(*ini);
    FSeed = setup.Seed;
    FDimmer = setup.Dimmer;
    FTimeout = setup.Timeout;
    RestartIdleTimer(FTimeout);

    // Without a password the entries are plain and list the same before the unlock as after it:
    // the scan shows first whether the offer of a new password would go over enciphered entries.
    const bool passwordSet = TdmiDat::IsPasswordSet(FSeed, FDimmer);
    TCatalogue catalogue;
    if (!passwordSet)
        catalogue = TRecordStore(*ini, *dmiDat, FSeed, FDimmer).ScanCatalogue(FPlaces->Lines(), true);
    if (FCount == NotShownYet)
        RefuseDamagedFile(catalogue, FDataFile);
    bool rekey = false;
    QString verifier;
    if (FCount == NotShownYet) {
        rekey = dmiDat->Unlock(FSeed, FDimmer, TRecordStore::ReadVerifier(*ini), catalogue.Lines.isEmpty()) == 1;
        verifier = dmiDat->NewVerifier();
    }
    rekey = rekey || dmiDat->GetSeed() != FSeed;

    TRecordStore store(*ini, *dmiDat, dmiDat->GetSeed(), dmiDat->GetDimmer());
    if (passwordSet)
        catalogue = store.ScanCatalogue(FPlaces->Lines(), true);
    const bool noEntries = catalogue.Lines.isEmpty();
    const bool sealed = ini->IsSealed() || (rekey && noEntries);
    if (!rekey && verifier.isEmpty())
        ini.reset(); // nothing more is written: the file's memory goes before the list's items come
    FPlaces->Fill(std::move(catalogue.Lines), std::move(catalogue.Fields));
    FSearch->Recount();
    if (rekey) {
        // The settings and every entry under the new password, in one write of the file.
        WriteNewPassword(*ini, *dmiDat, catalogue.Count, noEntries, FTimeout, verifier);
        ini->UpdateFile();
        if (catalogue.Count > 0) // a key beside a profile file without entries may be another one's
            dmiDat->RemoveOldMasterKey();
        btnClearClick();
    } else if (!verifier.isEmpty()) {
        // A file without a verifier for its key file gains one; one that cannot be written still opens.
        store.WriteVerifier(verifier);
        try {
            ini->UpdateFile();
        } catch (const EIniFileException &) {
        }
    }
    // The window saves under the new password once the file holds it; after a failed write it
    // goes on as the file says, and the next load tries again.
    FSeed = dmiDat->GetSeed();
    FDimmer = dmiDat->GetDimmer();
    Protection->Show(TProtectionIndicator::ProtectionOf(TdmiDat::IsPasswordSet(FSeed, FDimmer), sealed));
    return catalogue.Count;
}

void TfrmMain::PlacesClick()
{
    const QList<QListWidgetItem *> selected = Places->selectedItems();
    if (selected.isEmpty())
        return;
    // The digits after the 80 characters of the title, also when the title is blank.
    const int recNo = StrToInt(TTitleSearch::RecordDigits(selected.first()->text()).toString());
    if (!SettleEdit()) { // back to the line of the entry in the editor, once the list is done moving
        const int shown = FIsNew ? -1 : FRecNo;
        QMetaObject::invokeMethod(this, [this, shown] { FPlaces->Select(shown); }, Qt::QueuedConnection);
        return;
    }
    FPlaces->Select(recNo); // as it was picked, also when a Save has refilled the list
    FRecNo = recNo;
    ReadRecord(RecordSection(FRecNo));
    FIsNew = false;
    btnDelete->setEnabled(true);
    RestartIdleTimer(FTimeout);
}

// --- Commands ------------------------------------------------------------------------------

void TfrmMain::btnSaveClick()
{
    if (FFollower && !FFollower->ApproveSave())
        return;
    auto ini = std::make_unique<TIniFile>(FDataFile);
    if (FIsNew) { // under a listed title it replaces that entry, as the notice says
        const int listed = FPlaces->ListedNumber(Trim(eTitle->text()));
        FRecNo = listed >= 0 ? listed : NextRecordNumber(*ini);
    }
    WriteRecord(*ini, RecordSection(FRecNo));
    LoadCatalogue(std::move(ini));
    FPlaces->Select(FRecNo);
    // The saved entry's line is highlighted as if picked: Delete deletes it.
    btnDelete->setEnabled(!Places->selectedItems().isEmpty());
}

void TfrmMain::btnGoClick()
{
    const QString link = Trim(eLink->text());
    if (link.size() < 7)
        return;
    ShellOpen(link);
    activateWindow();
    raise();
}

void TfrmMain::CopyField(const QLineEdit *field, const QString &what)
{
    // Straight from the field to the clipboard: no other widget, which assistive technology would
    // see, holds the copy on the way.
    const QString copied = Trim(field->text());
    FSecretClipboard->Copy(copied);
    if (!copied.isEmpty() && std::exchange(FCopyKept, false)) // the new copy takes the old one's place
        lblStatus->Warn(QString());
    const QString message = QStringLiteral("%1 copied; cleared in %2 seconds").arg(what).arg(ClearedAfter);
    if (!copied.isEmpty()) // the message goes with the copy
        lblStatus->ShowUntil(message, FSecretClipboard->ClearTimer());
}

void TfrmMain::sbCopyNameClick()
{
    CopyField(eName, QStringLiteral("User name"));
}

void TfrmMain::sbCopyPassClick()
{
    CopyField(ePass, QStringLiteral("Password"));
}

void TfrmMain::CtrlI()
{
    SetStayOnTop(false);
    const auto backOnTop = qScopeGuard([this] { SetStayOnTop(FSettings->StayOnTop()); });
    const QString minutes = QString::number(FTimeout / 60000);
    const auto ask = [&minutes](bool &ok) {
        return InputBox(QStringLiteral("Enter New Timeout in Minutes"), QStringLiteral("1 - 100 minutes"), minutes)
            .trimmed()
            .toInt(&ok);
    };
    bool ok = false;
    int number = ask(ok);
    while (!ok || number < 1 || number > 100) {
        MessageDlg(QStringLiteral("Type a number of minutes from 1 to 100."), TMsgDlgType::Information, mbOK, 0);
        number = ask(ok);
    }
    FTimeout = number * 60000;
    RestartIdleTimer(FTimeout);
    WriteSetup(false);
    lblStatus->ShowBriefly(
        QStringLiteral("Hollyvane ends after %1 idle minute%2").arg(number).arg(number > 1 ? "s" : ""));
}

void TfrmMain::ToggleStayOnTop()
{
    FSettings->SetStayOnTop(!IsStayOnTop());
    SetStayOnTop(FSettings->StayOnTop());
    const QString limits = WindowSystemLimits();
    lblStatus->ShowBriefly(!limits.isEmpty() ? limits
                           : IsStayOnTop()   ? QStringLiteral("The window stays on top")
                                             : QStringLiteral("The window no longer stays on top"));
}

void TfrmMain::EditGeneratorOptions(bool fromDie)
{
    TfrmGeneratorOptions options(this, FSettings->Generator());
    if (options.exec() != QDialog::Accepted)
        return;
    FSettings->SetGenerator(options.Options());
    if (!fromDie)
        return;
    // Opened from the die, OK takes the password it previewed, as a click on the die takes a new one.
    ShowNewPassword(options.lblPreview->text());
}

void TfrmMain::ShowNewPassword(const QString &password)
{
    ePass->setText(password);
    actRevealPass->setChecked(true);
    lblStatus->ShowBriefly(QStringLiteral("New password generated, shown"));
}

bool TfrmMain::IsStayOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TfrmMain::SetStayOnTop(bool onTop)
{
    if (IsStayOnTop() == onTop)
        return;
    // Told to the window system on the window as it is: a window made anew would lose its
    // activation and its focused control.
    const Qt::WindowFlags flags = windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle())
        window->setFlags(flags);
}

// --- Idle timer and closing -------------------------------------------------------------------

void TfrmMain::RestartIdleTimer(int interval)
{
    // An interval of 0 or below leaves the timer stopped.
    Timer1->stop();
    if (interval > 0)
        Timer1->start(interval);
}

void TfrmMain::Timer1Timer()
{
    KeepDraft();
    ExitProcess(100);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!SettleEdit()) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmMain::FormClose()
{
    QCoreApplication::quit();
}
