// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowLayout.h"
#include "ui_Main.h"

#include "OneTimeCodeView.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>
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
    FWindow->setMinimumSize(FBase.boundedTo(room).expandedTo(FBase - FMaxShrink));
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

void TWindowLayout::GiveHeightFirst(QWidget *control, int pixels)
{
    FGivers.push_back({control, pixels, control->geometry().bottom() + 1});
}

bool TWindowLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FWindow)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        FitToScreen();
        connect(FWindow->windowHandle(), &QWindow::screenChanged, this, &TWindowLayout::FitToScreen,
                Qt::UniqueConnection);
        FPlaced = false;
        // Also once the window manager has placed it, whether or not that moved it.
        QTimer::singleShot(PlacingMs, this, [this] {
            if (FWindow->isVisible())
                KeepOnScreen();
        });
        break;
    case QEvent::Resize:
        for (const TControl &control : FControls)
            Place(control.Widget, control.Base, control.Shares);
        [[fallthrough]];
    case QEvent::Move:
        if (!FPlaced && FWindow->isVisible() && FWindow->frameGeometry() != FWindow->geometry())
            KeepOnScreen();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TWindowLayout::KeepOnScreen()
{
    FPlaced = true;
    const QScreen *screen = FWindow->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = FWindow->frameGeometry();
    // The top left corner first: the title bar stays in reach when the frame is larger than the room.
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != frame.topLeft())
        FWindow->move(x, y); // a window's position is its frame's
}

void TWindowLayout::Place(QWidget *control, const QRect &base, TShares shares) const
{
    const QSize extra
        = (FWindow->size() - FBase).expandedTo(QSize(0, 0) - FMaxShrink); // below the form, on a small screen
    int shortfall = std::max(-extra.height(), 0);
    QRect placed = base;
    for (const TGiver &giver : FGivers) {
        const int given = std::min(shortfall, giver.Pixels);
        shortfall -= given;
        if (control->parentWidget() != FWindow)
            continue;
        if (control == giver.Widget || (base.top() < giver.Edge && base.bottom() + 1 >= giver.Edge))
            placed.setHeight(placed.height() - given);
        else if (base.top() >= giver.Edge)
            placed.translate(0, -given);
    }
    const int rest = extra.height() < 0 ? -shortfall : extra.height(); // what the givers left to the shares
    const auto share = [](int pixels, double part) { return int(std::lround(pixels * part)); };
    control->setGeometry(placed.x() + share(extra.width(), shares.X), placed.y() + share(rest, shares.Y),
                         placed.width() + share(extra.width(), shares.W), placed.height() + share(rest, shares.H));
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
    // Go To Site down to the height of its 32-pixel icon and a margin, then the row of Save, Clear
    // and Delete to a line's.
    const int goSpare = ui.btnGo->height() - 40;
    const int rowSpare = ui.btnSave->height() - 32;
    layout->GiveHeightFirst(ui.btnGo, goSpare);
    layout->GiveHeightFirst(ui.btnSave, rowSpare);
    // The notes' floor: three lines under the one-time code's field.
    const int notesFloor = 3 * ui.eNotes->fontMetrics().lineSpacing()
        + 2 * int(std::ceil(ui.eNotes->document()->documentMargin())) + 2 * ui.eNotes->frameWidth()
        + TOneTimeCodeView::PanelHeight;
    layout->SetMaxShrink(QSize(200, goSpare + rowSpare + std::max(ui.eNotes->height() - notesFloor, 0)));
    return layout;
}
