// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

// The Alt+letter of a disabled button does nothing. Qt passes such a key on to the focused
// field, which would type the letter (Alt+D with Delete disabled adds a "d" to the title and
// enables Save); here it ends before it reaches any field of the window.
class TDisabledMnemonics : public QObject
{
    Q_OBJECT

public:
    // Watches the key presses of every control in window; owned by it.
    explicit TDisabledMnemonics(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
};
