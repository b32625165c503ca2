// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;
namespace Ui {
class TfrmMain;
}

// The main window's controls where the form puts them at its smallest size, and how each
// follows a larger window: a control moves and grows by shares of the extra width and height.
// The list and the notes take the height; list and editor share the width.
class TWindowLayout : public QObject
{
public:
    // Shares of the extra width (dx, dw) and height (dy, dh) a control moves and grows by.
    struct TShares
    {
        double X = 0, Y = 0, W = 0, H = 0;
    };

    // The window's size now is its smallest, where the screen has room for it; it stays resizable
    // above it.
    explicit TWindowLayout(QWidget *window);

    // Fits the window into this room (its client area's largest size): where the room is smaller
    // than the form, the list, the box and the notes give up height, and the list and the editor
    // width, down to a floor, so that the bottom line stays in view.
    void FitInto(const QSize &room);
    // The room the window's screen has for its client area.
    QSize ScreenRoom() const;

    // A control follows the window by these shares from where it is now.
    void Follow(QWidget *control, TShares shares);
    // Where the window is lower than the form, this control of the window gives up to pixels of
    // its height first (after the controls named before it): what lies below its bottom edge moves
    // up with that edge, what reaches down to it shrinks, and the shares take only the rest of
    // the shortfall.
    void GiveHeightFirst(QWidget *control, int pixels);
    // The most the window may shrink below the form.
    void SetMaxShrink(const QSize &most) { FMaxShrink = most; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FitToScreen() { FitInto(ScreenRoom()); }

    struct TControl
    {
        QWidget *Widget;
        QRect Base;
        TShares Shares;
    };
    void Place(QWidget *control, const QRect &base, TShares shares) const;

    // Once the window manager has framed the window: the frame moved into the screen's room.
    void KeepOnScreen();
    static constexpr int PlacingMs = 500;

    QWidget *FWindow;
    QSize FBase;
    QSize FMaxShrink {200, 56};
    std::vector<TControl> FControls;
    struct TGiver
    {
        QWidget *Widget;
        int Pixels;
        int Edge; // its bottom edge in the form
    };
    std::vector<TGiver> FGivers;
    bool FPlaced = false; // kept on the screen since the last showing
};

// The main window from its form: resizable from the form's size up, the list and the notes
// taking the extra height, list and editor sharing the extra width. On a screen lower than the
// form, Go To Site gives its height first (down to a button's), then the list, the box and the
// notes, which keep three lines under the one-time code's field.
// Returns the layout, for the controls the form does not hold.
TWindowLayout *LayOutMainWindow(QWidget *window, Ui::TfrmMain &ui);
