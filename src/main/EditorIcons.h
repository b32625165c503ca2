// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The small pictures of the editor's field buttons.

// A die: the action that puts a new password into the password field.
QIcon DieIcon();
// The desktop theme's copy icon, or a drawn one where the theme has none.
QIcon CopyIcon();
// An eye, to show a password; struck through while it is shown, to say that a click hides it again.
QIcon EyeIcon(bool struck);
