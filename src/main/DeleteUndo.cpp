// SPDX-License-Identifier: GPL-3.0-or-later
// Delete and its undo: the kept entry, Ctrl+Z, and the window's two commands.
#include "DeleteUndo.h"

#include "Main.h"
#include "PlacesList.h"
#include "VaultFollower.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "SecureMemory.h"
#include "TitleRule.h"
#include "iDat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <array>
#include <cstring>

namespace {

// Keep and Entry both walk this list, so its order is the layout of the kept buffer. A field
// missing here would be lost in a delete followed by Ctrl+Z.
std::array<QString TRecord::*, 5> Fields()
{
    return {&TRecord::Title, &TRecord::Link, &TRecord::Name, &TRecord::Pass, &TRecord::Notes};
}

// Whether Ctrl+Z belongs to the widget: a text field with typing to undo.
bool HasOwnUndo(const QObject *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->isUndoAvailable();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        return text->document()->isUndoAvailable();
    return false;
}

} // namespace

TDeleteUndo::TDeleteUndo(QWidget *window, std::function<void()> restore)
    : QObject(window), FWindow(window), FRestore(std::move(restore))
{
    // Key presses go to the focused control, not to the window around it, so the filter sits on
    // the application and eventFilter narrows them down to this window.
    QApplication::instance()->installEventFilter(this);
}

TDeleteUndo::~TDeleteUndo() = default;

void TDeleteUndo::Keep(const TRecord &entry)
{
    std::size_t size = 0;
    // The size is summed first so that the buffer is allocated once. With an 8-byte qsizetype, a
    // title of 8 UTF-16 units takes 8 + 16 = 24 bytes; an empty field still takes its 8.
    for (const auto field : Fields())
        size += sizeof(qsizetype) + std::size_t((entry.*field).size()) * sizeof(char16_t);
    FFields = std::make_unique<TSecureBytes>(size);
    std::uint8_t *at = FFields->data();
    for (const auto field : Fields()) {
        const qsizetype length = (entry.*field).size();
        // Copied bytewise because a length need not be aligned: after a field of 3 units the next
        // one starts 8 + 6 = 14 bytes further on.
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
        std::memcpy(at, (entry.*field).utf16(), std::size_t(length) * sizeof(char16_t));
        at += std::size_t(length) * sizeof(char16_t);
    }
}

// Call only while IsKept() is true, as FFields is dereferenced unchecked. Each QString copies its
// units, so the result outlives Forget.
TRecord TDeleteUndo::Entry() const
{
    TRecord entry;
    const std::uint8_t *at = FFields->data();
    for (const auto field : Fields()) {
        qsizetype length = 0;
        std::memcpy(&length, at, sizeof length);
        at += sizeof length;
        entry.*field = QString(reinterpret_cast<const QChar *>(at), length);
        at += std::size_t(length) * sizeof(char16_t);
    }
    return entry;
}

void TDeleteUndo::Forget()
{
    FFields.reset(); // wiped as it is freed
}

bool TDeleteUndo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !IsKept() || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != FWindow)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Exactly Ctrl, apart from the keypad bit: Ctrl+Shift+Z goes on to the focused control.
    if (key->key() != Qt::Key_Z || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier
        || HasOwnUndo(watched))
        return false;
    FRestore();
    return true;
}

// --- The window's commands ---------------------------------------------------------------------

// The entry is deleted at once; its fields are kept for Ctrl+Z.
void TfrmMain::btnDeleteClick()
{
    if (FFollower && !FFollower->MayWrite())
        return;
    auto ini = std::make_unique<TIniFile>(FDataFile);
    const TRecord deleted = TRecordStore(*ini, *dmiDat, FSeed, FDimmer).ReadRecord(RecordSection(FRecNo));
    btnClearClick();
    DeleteRecord(*ini, RecordSection(FRecNo));
    LoadCatalogue(std::move(ini));
    btnClearClick();
    // Reached only if nothing above has thrown, so a delete that fails with an exception leaves
    // the entry kept before it in place.
    FDeleteUndo->Keep(deleted);
    // In the title check's red, which the Clear above left.
    lblStat->setText(QStringLiteral("Deleted %1. Ctrl+Z brings it back.").arg(TitleRule::Shown(deleted.Title)));
}

void TfrmMain::CtrlZ()
{
    // SettleEdit comes last: the edit in progress is touched only when there is an entry to bring
    // back and the file may be written.
    if (!FDeleteUndo->IsKept() || (FFollower && !FFollower->MayWrite()) || !SettleEdit())
        return;
    btnClearClick();
    ShowRecord(FDeleteUndo->Entry());
    // Stored as a new entry; the kept copy goes once the file holds it.
    FIsNew = true;
    auto ini = std::make_unique<TIniFile>(FDataFile);
    // The number is chosen anew from the file as it is now, so the entry may come back under
    // another number than it had.
    FRecNo = NextRecordNumber(*ini);
    WriteRecord(*ini, RecordSection(FRecNo));
    LoadCatalogue(std::move(ini));
    FDeleteUndo->Forget();
    FPlaces->Select(FRecNo);
    btnDelete->setEnabled(true);
}
