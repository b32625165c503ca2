// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordGenerator.h"

#include <QKeySequence>
#include <QObject>
#include <QSettings>
#include <QTimer>

class QWidget;

// Auto-type's settings: on or off, the key taken for the whole desktop (none: no global key), the
// milliseconds between two typed keys, and whether the global key types one entry whose whole
// title the window's title holds at once, without waiting for Enter.
struct TAutoTypeSettings
{
    bool Enabled = true;
    QKeySequence GlobalKey {Qt::CTRL | Qt::ALT | Qt::Key_A};
    int KeyDelay = 10;
    bool TypeAtOnce = false;

    static constexpr int LongestKeyDelay = 1000;
};

// One user's settings of the window: its size and position, whether it stays above the other
// windows, the password generator's options and auto-type's. They live in
// $XDG_CONFIG_HOME/hollyvane/hollyvane.conf (~/.config when the variable is not set), never in
// the vault. The size and position are kept when the window closes and a moment after it was
// moved or resized.
class TWindowSettings : public QObject
{
public:
    explicit TWindowSettings(QWidget *window);

    static QString FilePath();

    // Puts the window where it was last; false when nothing is kept yet.
    bool RestoreGeometry();
    bool StayOnTop() const;
    void SetStayOnTop(bool onTop);
    TGeneratorOptions Generator() const;
    void SetGenerator(const TGeneratorOptions &options);
    // A key that does not read as one (or a delay out of 0 to 1000) reads as its default.
    TAutoTypeSettings AutoType() const;
    void SetAutoType(const TAutoTypeSettings &settings);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SaveGeometry();

    QWidget *FWindow;
    QSettings FSettings;
    QTimer FSaveLater;
};
