// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowLayout.h"
#include "ui_Main.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <cmath>

TWindowLayout::TWindowLayout(QWidget *window)
    : QObject(window)
    , FWindow(window)
    , FBase(window->size())
{
    window->setMinimumSize(FBase);
    window->installEventFilter(this);
}

void TWindowLayout::FitInto(const QSize &room)
{
    FWindow->setMinimumSize(FBase.boundedTo(room).expandedTo(FBase - MaxShrink));
    if (FWindow->width() > room.width() || FWindow->height() > room.height())
        FWindow->resize(FWindow->size().boundedTo(room).expandedTo(FWindow->minimumSize()));
}

QSize TWindowLayout::ScreenRoom() const
{
    const QScreen *screen = FWindow->screen();
    if (!screen)
        return FBase;
    // The frame is known once the window manager has drawn one; before that, a title bar's height.
    const QSize frame = FWindow->frameGeometry().size() - FWindow->size();
    const int title = FWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, FWindow);
    return screen->availableGeometry().size() - (frame.height() > 0 ? frame : QSize(0, title));
}

void TWindowLayout::Follow(QWidget *control, TShares shares)
{
    FControls.push_back({control, control->geometry(), shares});
    Place(control, control->geometry(), shares);
}

bool TWindowLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow && event->type() == QEvent::Show) {
        FitToScreen();
        connect(FWindow->windowHandle(), &QWindow::screenChanged, this, &TWindowLayout::FitToScreen,
                Qt::UniqueConnection);
    }
    if (watched == FWindow && event->type() == QEvent::Resize) {
        for (const TControl &control : FControls)
            Place(control.Widget, control.Base, control.Shares);
    }
    return QObject::eventFilter(watched, event);
}

void TWindowLayout::Place(QWidget *control, const QRect &base, TShares shares) const
{
    const QSize extra = (FWindow->size() - FBase).expandedTo(QSize(0, 0) - MaxShrink); // below the form, on a small screen
    const auto share = [](int pixels, double part) { return int(std::lround(pixels * part)); };
    control->setGeometry(base.x() + share(extra.width(), shares.X), base.y() + share(extra.height(), shares.Y),
                         base.width() + share(extra.width(), shares.W),
                         base.height() + share(extra.height(), shares.H));
}

TWindowLayout *LayOutMainWindow(QWidget *window, Ui::TfrmMain &ui)
{
    auto *layout = new TWindowLayout(window);
    const auto follow = [layout](std::initializer_list<QWidget *> controls, TWindowLayout::TShares shares) {
        for (QWidget *control : controls)
            layout->Follow(control, shares);
    };
    // The list takes half the extra width and all the extra height; the editor moves right by
    // that half and widens by the other; the buttons move down under the growing notes.
    follow({ui.eSearch}, {0, 0, 0.5, 0});
    follow({ui.Places}, {0, 0, 0.5, 1});
    follow({ui.lblStatus}, {0, 1, 1, 0});
    follow({ui.Label1, ui.Label2}, {0.5, 0, 0, 0});
    follow({ui.eTitle, ui.eLink, ui.lblStat}, {0.5, 0, 0.5, 0});
    follow({ui.Box}, {0.5, 0, 0.5, 1});
    follow({ui.eName, ui.ePass}, {0, 0, 0.5, 0});
    follow({ui.sbCopyName, ui.sbCopyPass}, {0.5, 0, 0, 0});
    follow({ui.eNotes}, {0, 0, 0.5, 1});
    follow({ui.btnSave}, {0.5, 1, 0, 0});
    follow({ui.btnClear}, {0.75, 1, 0, 0});
    follow({ui.btnDelete}, {1, 1, 0, 0});
    follow({ui.btnGo}, {0.5, 1, 0.5, 0});
    return layout;
}
