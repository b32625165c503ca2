// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuButton.h"

#include "ShortcutMap.h"

#include "FocusRing.h"
#include "HandlerEdge.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>

namespace {

// Three bars, in the button's text colour, where the theme has no menu icon.
QIcon MenuIcon(const QPalette &palette)
{
    QPixmap bars(16, 16);
    bars.fill(Qt::transparent);
    QPainter painter(&bars);
    for (const int y : {3, 7, 11})
        painter.fillRect(2, y, 12, 2, palette.color(QPalette::ButtonText));
    return QIcon::fromTheme(QStringLiteral("open-menu"), QIcon(bars));
}

} // namespace

TMenuButton::TMenuButton(QWidget *window, TShortcutMap *commands)
    : QToolButton(window)
    , FWindow(window)
    , FMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("btnMenu"));
    // Right of the title field, clear of the form's controls.
    setGeometry(600, 15, 22, 23);
    setIcon(MenuIcon(palette()));
    setAccessibleName(QStringLiteral("Menu"));
    setToolTip(QStringLiteral("Menu (F10)"));
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    DrawFocusRing(this);
    setPopupMode(QToolButton::InstantPopup);
    FMenu->addActions(commands->Commands());
    setMenu(FMenu);
    connect(FMenu, &QMenu::aboutToShow, this, Guarded([commands] { commands->Refresh(); }));
    connect(FMenu, &QMenu::aboutToHide, this, [commands] { commands->EnableAll(); });

    auto *f10 = new QShortcut(Qt::Key_F10, window);
    connect(f10, &QShortcut::activated, this, &TMenuButton::Open);
    qApp->installEventFilter(this);
}

void TMenuButton::Open()
{
    if (!FMenu->isVisible())
        FMenu->popup(mapToGlobal(rect().bottomRight()) - QPoint(FMenu->sizeHint().width(), 0));
}

bool TMenuButton::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: // a key that a shortcut takes comes no further
    case QEvent::KeyRelease: {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != FWindow)
            break;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->key() == Qt::Key_Alt;
        if (event->type() == QEvent::KeyRelease) {
            if (alt && std::exchange(FAltAlone, false))
                Open();
            FAltCombined = FAltCombined && !alt;
        } else if (alt) {
            // A screen reader's bridge holds key presses back until the reader has seen them: the
            // press of Alt may come after Alt+T has gone to its field.
            FAltAlone = !FAltCombined && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
        } else {
            FAltAlone = false;
            FAltCombined = FAltCombined || key->modifiers().testFlag(Qt::AltModifier);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        FAltAlone = false;
        FAltCombined = false;
        break;
    default:
        break;
    }
    return false;
}
