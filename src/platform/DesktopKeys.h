// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

// The other windows of the desktop as auto-type needs them: which one is active, its title,
// bringing it forward, key presses into it while it has the focus, and one key taken for the
// whole desktop. The X11 session's is built on XTest (see TX11Typist), libxdo (bringing a window
// forward, letting go of modifiers) and Qt's own connection to the X server; a test puts its own
// in its place.
class TDesktopKeys : public QObject
{
    Q_OBJECT

public:
    using TWindowId = quint64;

    // The X11 session's desktop; nullptr when the program does not run on X11 (Wayland without
    // XWayland), where no key can be typed into another program's window.
    static std::unique_ptr<TDesktopKeys> ForThisSession();

    // The window the window manager holds active; 0 when none is.
    virtual TWindowId ActiveWindow() const = 0;
    virtual QString WindowTitle(TWindowId window) const = 0;
    // Whether the window still exists and is on the screen.
    virtual bool IsShown(TWindowId window) const = 0;
    // Asks the window manager to activate the window and waits until it is active (a moment at
    // most); false when it is not.
    virtual bool Activate(TWindowId window) = 0;
    // Waits a moment for the keys the user still holds down (the keys of the command) to be let
    // go, then lets go of the modifiers still down, so that they do not change what is typed.
    virtual void ReleaseKeys() = 0;
    // Types the text (UTF-8, ending in a 0 byte) or presses the key (its name in the keyboard
    // map: "Tab", "Return") into the window, delayMs between two keys, each key as the keyboard
    // layout and group in use at that moment produce its character. A key goes only while the
    // window, or one inside it, has the input focus; false at the first that did not go.
    virtual bool TypeText(TWindowId window, const char *utf8, int delayMs) = 0;
    virtual bool PressKey(TWindowId window, const QString &name, int delayMs) = 0;
    // Takes the key (with every state of Num Lock and Caps Lock) for the whole desktop:
    // GlobalKeyPressed comes whichever window is active. False, and nothing taken, when another
    // program holds it or the key cannot be taken. A key taken before is let go first.
    virtual bool GrabKey(const QKeySequence &key) = 0;
    virtual void ReleaseKey() = 0;

signals:
    void GlobalKeyPressed();
    // Another window became active, or none is.
    void ActiveWindowChanged();
};
