// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QAccessibleEvent;
class QPlainTextEdit;
class QString;

// Keeps the text of every secret edit (TSecretEdit) away from assistive technology: such a box
// is a password box to a screen reader, shown or not, whose text is one mask character per
// character, and every text change it reports carries mask characters alone. Any program on the
// user's accessibility bus would otherwise read each password as it is typed or shown.
// A list (any item view) that lacks the focus tells of no line as focused, so that a screen reader
// follows the keys, not the list's current line; and a progress bar's value is read on request,
// never told as it changes.
// Installed once, before the first secret edit asks for its accessible interface; an update
// handler installed before it (a test's) gets the events as the platform would.
void KeepSecretsFromAccessibility();

// Assistive technology knows this text box by told(): its text with the secret among it masked,
// character for character, so that every offset stays where it is. What the box holds, and what
// each change of it inserts, reaches assistive technology from told() alone. Installed before
// the box's accessible interface is first asked for; for the box's life.
void KeepTextFromAccessibility(QPlainTextEdit *edit, std::function<QString()> told);

// Lets the watcher see every accessibility event, as it came, before it goes on. The watcher
// stays for the rest of the run.
void WatchAccessibilityUpdates(std::function<void(QAccessibleEvent *)> watcher);
