// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DesktopKeys.h"

#include <QObject>
#include <QString>

#include <memory>

class TfrmMain;
class QListWidget;
class TPlacesList;
struct TRecord;

// Auto-type: an entry's sequence (see AutoTypeSequence) typed as key presses into another
// program's window. Ctrl+Shift+V types the entry in the editor into the window that was active
// before this one; the global key (Ctrl+Alt+A unless the settings say otherwise), pressed in any
// window, brings this window up with the entries whose title or link host the window's title
// holds, Enter on a pick typing there (at once, when the settings ask, for one entry whose whole
// title it holds). Nothing is typed into this program's own windows, into a window that is gone,
// no longer active or without the input focus, or while the vault is locked; the bottom line
// says why.
class TAutoType : public QObject
{
public:
    TAutoType(TfrmMain *window, const TPlacesList &places, std::unique_ptr<TDesktopKeys> desktop);
    ~TAutoType() override;

    // Ctrl+Shift+V: the entry in the editor into the window active before this one (or the one
    // the global key came from while its pick is open).
    void TypeIntoPreviousWindow();
    // Once the vault is open: the global key taken, as the settings say; a key another program
    // holds is reported on the bottom line.
    void Start();
    // The desktop to type into, in place of the session's.
    void UseDesktop(std::unique_ptr<TDesktopKeys> desktop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RememberActiveWindow();
    void GlobalKey();
    void StartPick(TDesktopKeys::TWindowId target, const QList<int> &entries);
    void EndPick();
    // Types the entry's sequence into the window; false, with the reason on the bottom line, when
    // nothing or not all of it was typed.
    bool Type(const TRecord &record, TDesktopKeys::TWindowId target);
    // Types the text a character at a time while the window stays active and keeps the input
    // focus; false when it did not.
    // typed is set once a character went to the window.
    bool TypeWhileActive(QStringView text, TDesktopKeys::TWindowId target, int delayMs, bool &typed);
    bool IsOwnWindow(TDesktopKeys::TWindowId window) const;
    // Why nothing may be typed now: the vault locked, another dialog open; empty when it may.
    QString Refusal() const;

    TfrmMain *FWindow;
    const TPlacesList &FPlaces;
    QListWidget *FList; // the window's list of titles
    std::unique_ptr<TDesktopKeys> FDesktop;
    TDesktopKeys::TWindowId FPrevious = 0;
    TDesktopKeys::TWindowId FPickTarget = 0;
};
