// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisabledMnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

TDisabledMnemonics::TDisabledMnemonics(QWidget *window) : QObject(window), FWindow(window)
{
    qApp->installEventFilter(this);
}

bool TDisabledMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Alt alone, apart from the keypad bit; Alt+Shift or Ctrl+Alt with a letter passes through.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != FWindow)
        return false;
    const QKeySequence pressed(Qt::AltModifier | Qt::Key(key->key()));
    // A button labelled "&Delete" has the mnemonic Alt+D. Only a match on a disabled button
    // swallows the key; an enabled one gets false here, and Qt clicks it as usual.
    for (const QAbstractButton *button : FWindow->findChildren<QAbstractButton *>())
        if (!button->isEnabled() && QKeySequence::mnemonic(button->text()) == pressed)
            return true;
    return false;
}
