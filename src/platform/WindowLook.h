// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>

class QWidget;

// The look shared by the program's windows.

// Makes Tahoma available where the system lacks it (Wine's compatible face, when installed).
void LoadFormFonts();
QIcon HollyvaneIcon();
void CentreOnScreen(QWidget *window);
// Restores the window when it is minimised and brings it to the front, activated; while a
// modal dialog is open, the dialog comes in front of it.
void BringForward(QWidget *window);
// Background of an edit box; nothing happens when it already has the colour.
void SetBaseColour(QWidget *widget, const QColor &colour);
// The text in this colour, or as near to it as keeps it legible on the widget's background (and,
// for an edit box, on its base): set the background first.
void SetTextColour(QWidget *widget, const QColor &colour);
// What the window system does not allow the window, in the words of the bottom line; empty when it
// allows all. A Wayland compositor keeps a window from staying above the others.
QString WindowSystemLimits();
