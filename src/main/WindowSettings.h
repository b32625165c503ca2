// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordGenerator.h"

#include <QObject>
#include <QSettings>
#include <QTimer>

class QWidget;

// One user's settings of the window: its size and position, whether it stays above the other
// windows, and the password generator's options. They live in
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SaveGeometry();

    QWidget *FWindow;
    QSettings FSettings;
    QTimer FSaveLater;
};
