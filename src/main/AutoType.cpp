// SPDX-License-Identifier: GPL-3.0-or-later
#include "AutoType.h"

#include "Main.h"
#include "NotesEdit.h"
#include "Pass.h"
#include "PlacesList.h"
#include "WindowSettings.h"

#include "AutoTypeMatch.h"
#include "AutoTypeSequence.h"
#include "HandlerEdge.h"
#include "IniFile.h"
#include "OneTimeCode.h"
#include "RecordStore.h"
#include "SecureMemory.h"
#include "SysUtils.h"
#include "TitleSearch.h"
#include "iDat.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>

#include <algorithm>

using namespace AutoTypeSequence;

namespace {

// Turns an entry's sequence into key presses sent to another program's window. Window changes keep
// FPrevious at the last foreign window, and GlobalKey sets FPickTarget through StartPick, which
// takes precedence over FPrevious until EndPick clears it. The editor's shortcut, Enter in the
// list and the global key all end in Type, which makes its checks before the first key and then
// has the active window checked again while typing. A desktop has to be set before Start can take
// the global key.
const QString WindowChanged = QStringLiteral("The window changed; nothing was typed.");
const QString TypingStopped = QStringLiteral("The window changed; typing stopped.");
const QString NeedsX11 = QStringLiteral("Auto-type needs an X11 session or an XWayland window");

QString Quoted(const QString &title)
{
    // The result is at most 40 characters between the quotes: a title of 40 stays whole, one of 41
    // becomes its first 39 and an ellipsis.
    return QStringLiteral("\u201c%1\u201d").arg(title.size() > 40 ? title.left(39) + QChar(0x2026) : title);
}

// Reads the record number back out of the row's text; toInt gives 0 when the digits are no number.
int RecordNumberOf(const QListWidgetItem *item)
{
    return TTitleSearch::RecordDigits(item->text()).toInt();
}

} // namespace

TAutoType::TAutoType(TfrmMain *window, const TPlacesList &places, std::unique_ptr<TDesktopKeys> desktop)
    : QObject(window)
    , FWindow(window)
    , FPlaces(places)
    , FList(window->Places)
{
    UseDesktop(std::move(desktop));
    FList->installEventFilter(this);
}

TAutoType::~TAutoType() = default;

// Replacing the old desktop destroys it and its connections with it, so signals never arrive
// twice. FPrevious is dropped because a window number of one desktop means nothing in another. A
// null desktop is allowed: Start then does nothing and Type reports NeedsX11.
void TAutoType::UseDesktop(std::unique_ptr<TDesktopKeys> desktop)
{
    FDesktop = std::move(desktop);
    FPrevious = 0;
    if (!FDesktop)
        return;
    connect(FDesktop.get(), &TDesktopKeys::ActiveWindowChanged, this, Guarded(this, &TAutoType::RememberActiveWindow));
    connect(FDesktop.get(), &TDesktopKeys::GlobalKeyPressed, this, Guarded(this, &TAutoType::GlobalKey));
    // The window active right now is read at once instead of waiting for the next change.
    RememberActiveWindow();
}

void TAutoType::Start()
{
    const TAutoTypeSettings settings = FWindow->Settings().AutoType();
    if (!FDesktop || !settings.Enabled || settings.GlobalKey.isEmpty())
        return;
    if (!FDesktop->GrabKey(settings.GlobalKey))
        FWindow->ShowStatus(QStringLiteral("%1 is held by another program; the global auto-type key is off")
                                .arg(settings.GlobalKey.toString(QKeySequence::NativeText)));
}

void TAutoType::RememberActiveWindow()
{
    const TDesktopKeys::TWindowId active = FDesktop->ActiveWindow();
    // FPrevious outlives a switch to this program: with window 7 active and then one of our own,
    // it stays 7, and that is where the editor's entry goes.
    if (active == 0 || IsOwnWindow(active))
        return;
    FPrevious = active;
    if (active != FPickTarget)
        EndPick(); // the user went on elsewhere
}

bool TAutoType::IsOwnWindow(TDesktopKeys::TWindowId window) const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    // internalWinId is 0 for a widget without a native window, where winId would create one. A
    // window of 0 could therefore match such a widget, so callers rule out 0 first.
    return std::any_of(windows.begin(), windows.end(),
                       [window](const QWidget *w) { return w->internalWinId() == WId(window); });
}

QString TAutoType::Refusal() const
{
    // The password dialog is modal too, so it is tested before the general case, which would
    // report it as just another dialog.
    if (FWindow->FCount == TfrmMain::NotShownYet || qobject_cast<TfrmPass *>(QApplication::activeModalWidget()))
        return QStringLiteral("The vault is locked; nothing was typed.");
    if (QApplication::activeModalWidget())
        return QStringLiteral("A dialog is open; nothing was typed.");
    return {};
}

void TAutoType::TypeIntoPreviousWindow()
{
    if (!FWindow->Settings().AutoType().Enabled) {
        FWindow->ShowStatus(QStringLiteral("Auto-type is off in the settings"));
        return;
    }
    if (FWindow->FIsNew && FWindow->eTitle->text().trimmed().isEmpty()) {
        FWindow->ShowStatus(QStringLiteral("Pick the entry to type first"));
        return;
    }
    // Taken from the editor's fields, so changes not yet saved are typed as they stand.
    TRecord record {FWindow->eTitle->text(), FWindow->eLink->text(),  FWindow->eName->text(),
                    FWindow->ePass->text(),  FWindow->eNotes->Text(), FWindow->FRecKey};
    // Declared after record, so it is destroyed first, while Notes still exists.
    const TTextWiper notesWiper(record.Notes); // the one-time code key's secret
    const TDesktopKeys::TWindowId target = FPickTarget ? FPickTarget : FPrevious;
    // A failed attempt keeps the pick open, so Enter can be pressed again for the same window.
    if (Type(record, target))
        EndPick();
}

void TAutoType::GlobalKey()
{
    const TAutoTypeSettings settings = FWindow->Settings().AutoType();
    if (!settings.Enabled)
        return;
    // Read before this program's window comes up, while the user's window is still the active one.
    const TDesktopKeys::TWindowId target = FDesktop->ActiveWindow();
    if (target == 0 || IsOwnWindow(target))
        return;
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        FWindow->ShowStatus(refusal);
        return;
    }
    TIniFile ini(FWindow->FDataFile);
    const TRecordStore store(ini, *dmiDat, FWindow->FSeed, FWindow->FDimmer);
    // A window's title is its program's to choose (a web page's title): what it names is offered
    // for Enter. Only when the settings ask, one entry whose whole title is in it is typed at once.
    const QString windowTitle = FDesktop->WindowTitle(target);
    const QList<int> entries = AutoTypeMatch::EntriesFor(store, FPlaces.Lines(), windowTitle);
    // entries holds only record numbers, so the single hit is read and matched again to learn how
    // it matched. A hit of another kind, by its link for instance, falls through to the pick.
    if (settings.TypeAtOnce && entries.size() == 1) {
        const TRecord record = store.ReadRecord(RecordSection(entries.first()));
        if (AutoTypeMatch::Match(record.Title, record.Link, windowTitle) == AutoTypeMatch::TMatch::WholeTitle) {
            Type(record, target);
            return;
        }
    }
    StartPick(target, entries);
}

// The entries for the window: this window comes up with them listed, the first picked (none: the
// search empty, ready for typing); Enter on a pick in the list types it into that window.
void TAutoType::StartPick(TDesktopKeys::TWindowId target, const QList<int> &entries)
{
    FPickTarget = target;
    FWindow->eSearch->clear();
    int first = -1;
    for (int row = 0; row < FList->count(); ++row) {
        // With records 4, 9 and 2 in the rows and entries 9 and 2, row 0 is hidden and first
        // becomes 1. With no entries every row shows and first stays -1.
        const bool shown = entries.isEmpty() || entries.contains(RecordNumberOf(FList->item(row)));
        FList->setRowHidden(row, !shown);
        if (shown && first < 0 && !entries.isEmpty())
            first = row;
    }
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    FDesktop->Activate(FWindow->winId());
    const QString title = Quoted(FDesktop->WindowTitle(target));
    if (entries.isEmpty()) {
        FWindow->eSearch->setFocus(Qt::OtherFocusReason);
        FWindow->ShowStatus(QStringLiteral("No entry for %1: pick one and press Enter to type it there").arg(title));
    } else {
        FList->setFocus(Qt::OtherFocusReason);
        FList->setCurrentRow(first); // a pick, as a click on it
        FWindow->ShowStatus(entries.size() == 1
                                ? QStringLiteral("The entry for %1: press Enter to type it there").arg(title)
                                : QStringLiteral("%1 entries for %2: press Enter on one to type it there")
                                      .arg(QString::number(entries.size()), title));
    }
}

void TAutoType::EndPick()
{
    // Runs on each switch to another foreign window, so without a pick it must leave the list
    // alone: rows hidden for another reason would show again.
    if (std::exchange(FPickTarget, 0) == 0)
        return;
    for (int row = 0; row < FList->count(); ++row)
        FList->setRowHidden(row, false);
}

bool TAutoType::eventFilter(QObject *watched, QEvent *event)
{
    // The list's events come also while the window goes, its own members gone: none is touched then.
    if (event->type() != QEvent::KeyPress || FPickTarget == 0 || watched != FList)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // With nothing selected, Enter types nothing but is still taken from the list.
    if (!FList->selectedItems().isEmpty())
        CatchAtEdge([this] { TypeIntoPreviousWindow(); });
    return true;
}

// Whatever can refuse the entry is checked before Activate, so a refusal leaves the focus where it
// was. From there on a failure can come midway, and typed decides which message tells of it.
bool TAutoType::Type(const TRecord &record, TDesktopKeys::TWindowId target)
{
    if (!FDesktop) {
        FWindow->ShowStatus(NeedsX11);
        return false;
    }
    if (const QString refusal = Refusal(); !refusal.isEmpty()) {
        FWindow->ShowStatus(refusal);
        return false;
    }
    const TParsed sequence = Parse(Of(record.Notes));
    if (!sequence.Error.isEmpty()) {
        FWindow->ShowStatus(sequence.Error);
        return false;
    }
    QString code;
    // The code is made only when a step needs it, so entries without a key still work, and before
    // any key goes out, so a missing code cannot leave a form half filled.
    if (std::any_of(sequence.Steps.begin(), sequence.Steps.end(),
                    [](const TStep &step) { return step.Kind == TStepKind::Totp; })) {
        QString error;
        code = OneTimeCode::KeyCode(record, QDateTime::currentSecsSinceEpoch(), error);
        if (code.isEmpty()) {
            FWindow->ShowStatus(OneTimeCode::KeyLine(record.Notes).isEmpty()
                                    ? QStringLiteral("This entry has no one-time code; nothing was typed.")
                                    : error);
            return false;
        }
    }
    if (target == 0 || IsOwnWindow(target)) {
        FWindow->ShowStatus(QStringLiteral("No window to type into: go to it, then back here; nothing was typed."));
        return false;
    }
    // Kept from before the typing, since the keys may change the window's title, as when they
    // submit a login page.
    const QString title = Quoted(FDesktop->WindowTitle(target));
    if (!FDesktop->Activate(target)) {
        FWindow->ShowStatus(WindowChanged);
        return false;
    }
    // The modifiers of the shortcut may still be held down, and would turn the typed letters into
    // shortcuts.
    FDesktop->ReleaseKeys();
    const int delay = FWindow->Settings().AutoType().KeyDelay;
    bool typed = false; // whether any key went to the window yet
    for (const TStep &step : sequence.Steps) {
        bool done = true;
        switch (step.Kind) {
        case TStepKind::Text:
            done = TypeWhileActive(step.Text, target, delay, typed);
            break;
        case TStepKind::UserName:
            done = TypeWhileActive(record.Name, target, delay, typed);
            break;
        case TStepKind::Password:
            done = TypeWhileActive(record.Pass, target, delay, typed);
            break;
        case TStepKind::Totp:
            done = TypeWhileActive(code, target, delay, typed);
            break;
        case TStepKind::Key:
            // Text steps check the active window inside TypeWhileActive; a single key has to do it
            // here, and is not sent when the check fails.
            done = FDesktop->ActiveWindow() == target && FDesktop->PressKey(target, step.Text, delay);
            typed = typed || done;
            break;
        case TStepKind::Delay:
            // Blocks this thread, so no window change is handled meanwhile; a text or key step
            // that follows asks for the active window itself.
            QThread::msleep(step.Delay);
            break;
        }
        if (!done) {
            FWindow->ShowStatus(typed ? TypingStopped : WindowChanged);
            return false;
        }
    }
    FWindow->ShowStatus(QStringLiteral("Typed into %1").arg(title));
    return true;
}

bool TAutoType::TypeWhileActive(QStringView text, TDesktopKeys::TWindowId target, int delayMs, bool &typed)
{
    // One character at a time, from guarded memory that is wiped after: the active window is
    // checked before each, the input focus with each, and no copy of a password is left in
    // ordinary memory.
    TSecretBuffer room;
    const QByteArrayView narrow = ToNarrow(text, room);
    const qsizetype size = narrow.size();
    TSecretBuffer character;
    for (qsizetype at = 0; at < size;) {
        qsizetype end = at + 1;
        // UTF-8 continuation bytes have 10 as their top bits. For "é", bytes c3 a9, a9 & c0 is 80,
        // so end moves past both and they go out as one character.
        while (end < size && (static_cast<unsigned char>(room.Data()[end]) & 0xc0) == 0x80)
            ++end; // the continuation bytes of a character
        character.Assign(QByteArrayView(room.Data() + at, end - at));
        // TypeText gets a bare pointer without a length, so the character needs its closing zero
        // byte.
        character.Append(QByteArrayView("\0", 1));
        if (FDesktop->ActiveWindow() != target || !FDesktop->TypeText(target, character.Data(), delayMs))
            return false;
        typed = true;
        at = end;
    }
    // Empty text also ends here, with no window check and typed unchanged, so an empty user name
    // does not stop the sequence.
    return true;
}
