#pragma once

#include <QColor>
#include <QIcon>

class QWidget;

// The look shared by the program's windows.

// Makes Tahoma available where the system lacks it (Wine's compatible face, when installed).
void LoadFormFonts();
QIcon HollyvaneIcon();
void CentreOnScreen(QWidget *window);
// Background of an edit box; nothing happens when it already has the colour.
void SetBaseColour(QWidget *widget, const QColor &colour);
void SetTextColour(QWidget *widget, const QColor &colour);
