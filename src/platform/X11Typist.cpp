// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11Typist.h"

#include <QScopeGuard>
#include <QThread>
#include <QVarLengthArray>

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// A key pressed for a character lent a spare key code is held down this long: the window reads
// the press rightly only once it has fetched the changed map.
constexpr int RemappedKeyMs = 200;

// A key of the map: its code, the group it is read in, and the modifiers that reach its level.
struct TStroke
{
    KeyCode Code = 0;
    int Group = 0;
    unsigned Modifiers = 0;
};

using TKeyCodes = QVarLengthArray<KeyCode, 4>;

// Whether the two keysyms give the same character: a legacy keysym and its Unicode keysym do.
bool SameCharacter(KeySym a, KeySym b)
{
    if (a == b)
        return true;
    const uint32_t character = xkb_keysym_to_utf32(uint32_t(a));
    return character != 0 && character == xkb_keysym_to_utf32(uint32_t(b));
}

// The modifiers that choose the level in the key's type; false when only Caps Lock reaches it.
bool LevelModifiers(XkbKeyTypePtr type, int level, unsigned &modifiers)
{
    if (level == 0) {
        modifiers = 0;
        return true;
    }
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec &entry = type->map[i];
        if (entry.active && entry.level == level && (entry.mods.mask & LockMask) == 0) {
            modifiers = entry.mods.mask;
            return true;
        }
    }
    return false;
}

// The group of its own a key is read in while the keyboard is in the group: a key with fewer
// groups (Return, Tab) brings the group into its range as its group info says.
int KeyGroup(XkbDescPtr map, int code, int group)
{
    const int groups = XkbKeyNumGroups(map, code);
    if (group < groups)
        return group;
    const unsigned char info = XkbKeyGroupInfo(map, code);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange:
        return XkbOutOfRangeGroupNumber(info) < groups ? XkbOutOfRangeGroupNumber(info) : 0;
    default:
        return group % groups;
    }
}

// The first key that gives the keysym while the keyboard is in the group.
bool FindInGroup(XkbDescPtr map, int group, KeySym keysym, TStroke &stroke)
{
    for (int code = map->min_key_code; code <= map->max_key_code; ++code) {
        if (XkbKeyNumGroups(map, code) == 0)
            continue;
        const int keyGroup = KeyGroup(map, code, group);
        XkbKeyTypePtr type = XkbKeyKeyType(map, code, keyGroup);
        for (int level = 0; level < type->num_levels; ++level) {
            unsigned modifiers = 0;
            if (SameCharacter(XkbKeySymEntry(map, code, level, keyGroup), keysym)
                && LevelModifiers(type, level, modifiers)) {
                stroke = {KeyCode(code), group, modifiers};
                return true;
            }
        }
    }
    return false;
}

// A key for the keysym: in the active group when it has one, else in another group, which is
// then locked for the key press.
bool Find(XkbDescPtr map, int activeGroup, KeySym keysym, TStroke &stroke)
{
    if (FindInGroup(map, activeGroup, keysym, stroke))
        return true;
    for (int group = 0; group < XkbNumKbdGroups; ++group) {
        if (group != activeGroup && FindInGroup(map, group, keysym, stroke))
            return true;
    }
    return false;
}

// The highest key code without symbols, free to lend; 0 when every one has some.
KeyCode SpareKey(XkbDescPtr map)
{
    for (int code = map->max_key_code; code >= map->min_key_code; --code) {
        if (XkbKeyNumSyms(map, code) == 0)
            return KeyCode(code);
    }
    return 0;
}

// A key for each modifier of the mask, from the modifier map, never a lock key (pressing it
// would lock); false when a modifier has none.
bool ModifierKeys(Display *display, XkbDescPtr map, unsigned mask, TKeyCodes &keys)
{
    XModifierKeymap *modifierMap = XGetModifierMapping(display);
    if (!modifierMap)
        return false;
    const auto free = qScopeGuard([modifierMap] { XFreeModifiermap(modifierMap); });
    for (int modifier = 0; modifier < 8; ++modifier) {
        if ((mask & (1u << modifier)) == 0)
            continue;
        const KeyCode *first = modifierMap->modifiermap + modifier * modifierMap->max_keypermod;
        const KeyCode *found = std::find_if(first, first + modifierMap->max_keypermod, [map](KeyCode code) {
            if (code == 0 || XkbKeyNumSyms(map, code) == 0)
                return false;
            const KeySym keysym = XkbKeySymEntry(map, code, 0, 0);
            return keysym != XK_Caps_Lock && keysym != XK_Num_Lock && keysym != XK_Shift_Lock;
        });
        if (found == first + modifierMap->max_keypermod)
            return false;
        keys.append(*found);
    }
    return true;
}

void Remap(Display *display, KeyCode code, KeySym keysym)
{
    KeySym keysyms[] = {keysym, keysym};
    XChangeKeyboardMapping(display, code, 2, keysyms, 1);
}

} // namespace

TX11Typist::TX11Typist(Display *display)
    : FDisplay(display)
{
}

bool TX11Typist::HasFocus(quint64 window) const
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(FDisplay, &focus, &revertTo);
    // Up from the focus to the top: the window or a parent of the focus is the window.
    while (focus != None && focus != PointerRoot) {
        if (focus == window)
            return true;
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(FDisplay, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (focus == root)
            return false;
        focus = parent;
    }
    return false;
}

bool TX11Typist::TypeText(quint64 window, const char *utf8, int delayMs)
{
    for (const auto *at = reinterpret_cast<const unsigned char *>(utf8); *at != 0;) {
        // One character of UTF-8: its first byte says how many follow.
        const int follow = *at >= 0xf0 ? 3 : *at >= 0xe0 ? 2 : *at >= 0xc0 ? 1 : 0;
        char32_t character = follow == 0 ? *at : *at & (0x3f >> follow);
        ++at;
        for (int i = 0; i < follow && *at != 0; ++i, ++at)
            character = (character << 6) | (*at & 0x3f);
        const xkb_keysym_t keysym = xkb_utf32_to_keysym(character);
        if (keysym == XKB_KEY_NoSymbol || !Press(window, keysym, delayMs))
            return false;
    }
    return true;
}

bool TX11Typist::PressKey(quint64 window, const char *name, int delayMs)
{
    const KeySym keysym = XStringToKeysym(name);
    return keysym != NoSymbol && Press(window, keysym, delayMs);
}

bool TX11Typist::Press(quint64 window, unsigned long keysym, int delayMs)
{
    // Events come to this connection too (the map's changes): they are not read, only let go.
    while (XPending(FDisplay) > 0) {
        XEvent event;
        XNextEvent(FDisplay, &event);
    }
    XGrabServer(FDisplay);
    auto ungrab = qScopeGuard([this] {
        XUngrabServer(FDisplay);
        XSync(FDisplay, False);
    });
    if (!HasFocus(window))
        return false;
    XkbStateRec state;
    XkbDescPtr map = XkbGetMap(FDisplay, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!map)
        return false;
    const auto freeMap = qScopeGuard([map] { XkbFreeKeyboard(map, 0, True); });
    if (XkbGetState(FDisplay, XkbUseCoreKbd, &state) != Success)
        return false;
    TStroke stroke;
    KeyCode spare = 0;
    if (!Find(map, state.group, keysym, stroke)) {
        spare = SpareKey(map);
        if (spare == 0)
            return false;
        Remap(FDisplay, spare, keysym);
        stroke = {spare, state.group, 0}; // one group, read in any
    }
    TKeyCodes modifiers;
    if (!ModifierKeys(FDisplay, map, stroke.Modifiers, modifiers)) {
        if (spare != 0)
            Remap(FDisplay, spare, NoSymbol);
        return false;
    }
    const bool otherGroup = stroke.Group != state.group;
    if (otherGroup)
        XkbLockGroup(FDisplay, XkbUseCoreKbd, unsigned(stroke.Group));
    for (const KeyCode modifier : modifiers)
        XTestFakeKeyEvent(FDisplay, modifier, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, stroke.Code, True, CurrentTime);
    ungrab.dismiss();
    XUngrabServer(FDisplay);
    XSync(FDisplay, False);

    QThread::msleep(spare != 0 ? std::max(delayMs, RemappedKeyMs) : delayMs / 2);
    XTestFakeKeyEvent(FDisplay, stroke.Code, False, CurrentTime);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        XTestFakeKeyEvent(FDisplay, *modifier, False, CurrentTime);
    if (otherGroup)
        XkbLockGroup(FDisplay, XkbUseCoreKbd, unsigned(state.locked_group));
    if (spare != 0)
        Remap(FDisplay, spare, NoSymbol);
    XSync(FDisplay, False);
    QThread::msleep(delayMs - delayMs / 2);
    return true;
}
