// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;
class TSecureBytes;
struct TRecord;

// The entry deleted last in this run, kept for Ctrl+Z: its fields in guarded memory, wiped when
// another deletion replaces them, when they are brought back and when the program ends. Ctrl+Z
// anywhere in the window asks for it back, except in a text field that has typing of its own
// to undo.
class TDeleteUndo : public QObject
{
    Q_OBJECT

public:
    // restore runs at Ctrl+Z while an entry is kept.
    TDeleteUndo(QWidget *window, std::function<void()> restore);
    ~TDeleteUndo() override;

    void Keep(const TRecord &entry);
    bool IsKept() const { return FFields != nullptr; }
    // The kept entry's five fields; its key byte is 0.
    TRecord Entry() const;
    void Forget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    std::function<void()> FRestore;
    std::unique_ptr<TSecureBytes> FFields; // each field: its length in UTF-16 units, then the units
};
