// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowLook.h"

#include "Legibility.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

// Gives windows their font, icon, place, front position and colours. Tahoma is taken from Wine's
// files only when Qt knows no such family. The functions work through Qt's application object,
// which must exist first, and keep no state of their own.
void LoadFormFonts()
{
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    // Wine's bold face draws as thin as its regular one; without it, bold is drawn emboldened.
    const QString regular = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(regular))
        QFontDatabase::addApplicationFont(regular);
}

QIcon HollyvaneIcon()
{
    return QIcon(QStringLiteral(":/hollyvane/hollyvane-256.png"));
}

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame may not be known before the window is shown, so the larger of both sizes counts.
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void BringForward(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    // A modal dialog blocks the window's input, so the dialog is what comes to the front.
    QWidget *front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : window;
    front->raise();
    front->activateWindow();
}

void SetBaseColour(QWidget *widget, const QColor &colour)
{
    // Setting an equal palette again would be needless work.
    if (widget->palette().color(QPalette::Base) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    // Each text role is matched to the background it is drawn on: WindowText to Window, Text to
    // Base.
    palette.setColor(QPalette::WindowText, Legible(colour, palette.color(QPalette::Window)));
    palette.setColor(QPalette::Text, Legible(colour, palette.color(QPalette::Base)));
    widget->setPalette(palette);
}

QString WindowSystemLimits()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return {};
    return QStringLiteral("This Wayland desktop does not let the window stay on top");
}
