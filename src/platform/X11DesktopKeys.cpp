// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopKeys.h"
#include "X11Typist.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
extern "C" {
#include <xdo.h>
}

namespace {

// Watches and steers the X11 desktop over two connections to one server: Qt's, for reading
// properties, grabbing the global key and receiving events, and libxdo's, for activating windows
// and typing through FTypist. Changes on the root window and presses of the grabbed key arrive in
// nativeEventFilter, which queues the matching TDesktopKeys call. Activate waits until the window
// is active and has the focus, and ReleaseKeys until the user's keys are up, so that what TypeText
// and PressKey send is not mixed with held keys. Without libxdo's connection, activating and
// typing fail while reading and grabbing still work.
constexpr int ActivationMs = 2000;
constexpr int KeysUpMs = 1000;

// The lock keys' states that a grab has to cover: none, Caps Lock, Num Lock (Mod2), both.
constexpr uint16_t LockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The keysym of a Qt key: letters as lower case, digits and Latin-1 signs as they are, F1 to F35.
xcb_keysym_t KeysymOf(int key)
{
    // Latin-1 keysyms equal their character codes, so Key_A becomes 'a' (0x61). Shift is left to
    // the modifier mask and never changes the keysym.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(key - Qt::Key_A + 'a');
    if (key > Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return xcb_keysym_t(QChar(key).toLower().unicode());
    // The function keys' keysyms run in sequence: F3 gives 0xffbe + 2 = 0xffc0.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1)); // XK_F1 onwards
    // 0 means a key this mapping does not cover, Space among them; GrabKey then refuses it.
    return 0;
}

// Alt is taken as Mod1 and Meta as Mod4, the usual X11 assignment; other Qt modifiers, such as the
// keypad's, are dropped.
uint16_t ModifiersOf(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

class TX11DesktopKeys : public TDesktopKeys, public QAbstractNativeEventFilter
{
public:
    // The initialisers run in the order the fields are declared: FConnection must come before the
    // atoms, as Atom() sends its requests through it.
    TX11DesktopKeys(xcb_connection_t *connection, Display *display)
        : FConnection(connection)
        , FRoot(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , FActiveWindowAtom(Atom("_NET_ACTIVE_WINDOW"))
        , FNameAtom(Atom("_NET_WM_NAME"))
        , FUtf8Atom(Atom("UTF8_STRING"))
        , FXdo(xdo_new(DisplayString(display)))
    {
        // FTypist is filled exactly when FXdo is not null, so a check of either covers both.
        if (FXdo)
            FTypist.emplace(FXdo->xdpy);
        // The root window's property changes tell when another window becomes active.
        auto *attributes
            = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, FRoot), nullptr);
        if (attributes) {
            // Setting the event mask replaces the one this connection had on the root window, so
            // Qt's own choice is read first and kept; without it Qt would lose its root events.
            const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, FRoot, XCB_CW_EVENT_MASK, &mask);
            std::free(attributes);
        }
        xcb_flush(connection);
        qApp->installNativeEventFilter(this);
    }

    ~TX11DesktopKeys() override
    {
        // The ungrab goes through Qt's connection, which outlives this object, so the grab would
        // otherwise stay in force.
        ReleaseKey();
        if (FXdo)
            xdo_free(FXdo);
    }

    TWindowId ActiveWindow() const override
    {
        // 0 stands for no active window: the property is absent, of another type or not exactly
        // one window id long.
        const QByteArray value = Property(FRoot, FActiveWindowAtom, XCB_ATOM_WINDOW);
        return value.size() == sizeof(xcb_window_t) ? *reinterpret_cast<const xcb_window_t *>(value.constData()) : 0;
    }

    QString WindowTitle(TWindowId window) const override
    {
        // The UTF-8 name comes first; the older WM_NAME, read as Latin-1, serves windows that set
        // only that.
        const QByteArray name = Property(xcb_window_t(window), FNameAtom, FUtf8Atom);
        return !name.isEmpty() ? QString::fromUtf8(name)
                               : QString::fromLatin1(Property(xcb_window_t(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

    bool IsShown(TWindowId window) const override
    {
        if (window == 0)
            return false;
        auto *attributes = xcb_get_window_attributes_reply(
            FConnection, xcb_get_window_attributes(FConnection, xcb_window_t(window)), nullptr);
        // Viewable means the window and all its parents are mapped. A window that no longer exists
        // gives no reply and counts as not shown.
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return shown;
    }

    bool Activate(TWindowId window) override
    {
        if (!FXdo || !IsShown(window))
            return false;
        // A window already active gets no request, but still has to pass the focus check below.
        if (ActiveWindow() != window) {
            xdo_activate_window(FXdo, Window(window));
            XFlush(FXdo->xdpy); // the request is sent now, not with libxdo's next one
        }
        // Active for the window manager, and the key events' receiver for the X server.
        const QDeadlineTimer deadline(ActivationMs);
        // Both are polled every 10 ms, since the window manager may name the window active before
        // the focus reaches it. The deadline is looked at only after a failed check, so a window
        // that is ready on the last look still succeeds.
        while (ActiveWindow() != window || !FTypist->HasFocus(window)) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    void ReleaseKeys() override
    {
        if (!FXdo)
            return;
        // Also the key of a grab: until it is let go, the grab sends every key to this program.
        const QDeadlineTimer deadline(KeysUpMs);
        // A key held longer than KeysUpMs does not block for ever: the wait ends and the modifiers
        // still down are let go below.
        while (AnyKeyDown() && !deadline.hasExpired())
            QThread::msleep(10);
        charcodemap_t *keys = nullptr;
        int count = 0;
        xdo_get_active_modifiers(FXdo, &keys, &count);
        if (count > 0)
            xdo_clear_active_modifiers(FXdo, CURRENTWINDOW, keys, count);
        // libxdo allocates the array and leaves it to the caller; it stays null when nothing was
        // allocated, which free accepts.
        std::free(keys);
    }

    bool TypeText(TWindowId window, const char *utf8, int delayMs) override
    {
        return FTypist && FTypist->TypeText(window, utf8, delayMs);
    }

    bool PressKey(TWindowId window, const QString &name, int delayMs) override
    {
        return FTypist && FTypist->PressKey(window, name.toLatin1().constData(), delayMs);
    }

    bool GrabKey(const QKeySequence &key) override
    {
        // One key is held at a time. The old grab goes before any check, so a false result always
        // leaves no key grabbed.
        ReleaseKey();
        if (key.isEmpty())
            return false;
        // Only the first combination of a sequence counts; a grab cannot wait for a second one.
        const QKeyCombination combination = key[0];
        const xcb_keysym_t keysym = KeysymOf(combination.key());
        if (keysym == 0)
            return false;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(FConnection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        // XCB_NO_SYMBOL is 0, which is no valid key code (they start at 8), so it can stand for a
        // keysym the keyboard lacks.
        const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        if (code == XCB_NO_SYMBOL)
            return false;
        const uint16_t modifiers = ModifiersOf(combination.keyboardModifiers());
        bool taken = true;
        // A grab matches the modifiers exactly, so each lock state needs its own. Ctrl+Alt is 0x4
        // | 0x8 = 0xc, grabbed as 0xc, 0xe, 0x1c and 0x1e.
        for (const uint16_t locks : LockStates) {
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(FConnection, 1, FRoot, modifiers | locks, code,
                                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // The check waits for the server's answer; an error here typically means another
            // program holds the combination.
            if (xcb_generic_error_t *error = xcb_request_check(FConnection, cookie)) {
                std::free(error);
                taken = false;
            }
        }
        // Stored before the result is judged, because ReleaseKey works from these fields.
        FKeyCode = code;
        FModifiers = modifiers;
        if (!taken)
            ReleaseKey(); // a grab in part would take the key from its holder in some lock states
        return taken;
    }

    void ReleaseKey() override
    {
        // Makes a second call, or one without a grab, harmless.
        if (FKeyCode == 0)
            return;
        for (const uint16_t locks : LockStates)
            xcb_ungrab_key(FConnection, FKeyCode, FRoot, FModifiers | locks);
        // xcb only buffers requests; without the flush the key could stay grabbed until something
        // else is sent.
        xcb_flush(FConnection);
        FKeyCode = 0;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit only marks events sent by another client and is masked off to get the type.
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            const auto *key = static_cast<const xcb_key_press_event_t *>(message);
            // The lock bits are taken out of the state, as the grab covers them all; what remains
            // must be the grabbed modifiers alone.
            if (FKeyCode == 0 || key->event != FRoot || key->detail != FKeyCode
                || (key->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)) != FModifiers)
                return false;
            // Queued, so the receiver runs from the event loop and not inside Qt's event dispatch.
            // The release is swallowed as well, but reports nothing.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                QMetaObject::invokeMethod(this, &TDesktopKeys::GlobalKeyPressed, Qt::QueuedConnection);
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
            if (change->window == FRoot && change->atom == FActiveWindowAtom)
                QMetaObject::invokeMethod(this, &TDesktopKeys::ActiveWindowChanged, Qt::QueuedConnection);
            // Qt still gets the event, since it may follow root properties itself.
            return false;
        }
        default:
            return false;
        }
    }

private:
    bool AnyKeyDown() const
    {
        // The reply holds one bit for each key code, so a byte that is not 0 means a key is down,
        // modifiers included. No reply counts as none down, which ends the wait in ReleaseKeys.
        auto *reply = xcb_query_keymap_reply(FConnection, xcb_query_keymap(FConnection), nullptr);
        const bool down = reply
            && std::any_of(std::begin(reply->keys), std::end(reply->keys), [](uint8_t bits) { return bits != 0; });
        std::free(reply);
        return down;
    }

    xcb_atom_t Atom(const char *name) const
    {
        auto *reply = xcb_intern_atom_reply(FConnection, xcb_intern_atom(FConnection, 0, uint16_t(strlen(name)), name),
                                            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    QByteArray Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        // The length is counted in units of four bytes, so at most 4096 bytes are read. A missing
        // window, a missing property or another type all give an empty value.
        auto *reply = xcb_get_property_reply(
            FConnection, xcb_get_property(FConnection, 0, window, property, type, 0, 1024), nullptr);
        QByteArray value;
        if (reply && reply->type == type)
            value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    // Qt's connection, used but never closed here.
    xcb_connection_t *FConnection;
    xcb_window_t FRoot;
    xcb_atom_t FActiveWindowAtom;
    xcb_atom_t FNameAtom;
    xcb_atom_t FUtf8Atom;
    // Owned, and null when libxdo could not open the display.
    xdo_t *FXdo;
    std::optional<TX11Typist> FTypist; // on libxdo's connection
    // 0 while no key is grabbed; FModifiers has a meaning only when this is set.
    xcb_keycode_t FKeyCode = 0;
    uint16_t FModifiers = 0;
};

} // namespace

std::unique_ptr<TDesktopKeys> TDesktopKeys::ForThisSession()
{
    // The interface is null when Qt does not run on X11, as in a native Wayland session; the
    // caller then gets no object.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !x11->display())
        return nullptr;
    return std::make_unique<TX11DesktopKeys>(x11->connection(), x11->display());
}
