// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QAccessibleEvent;
class QObject;

// Keeps the text of every secret edit (TSecretEdit) away from assistive technology: such a box
// is a password box to a screen reader, shown or not, whose text is one mask character per
// character, and every text change it reports carries mask characters alone. Any program on the
// user's accessibility bus would otherwise read each password as it is typed or shown.
// Installed once, before the first secret edit asks for its accessible interface; an update
// handler installed before it (a test's) gets the events as the platform would.
void KeepSecretsFromAccessibility();

// The text changes of this text box reach assistive technology masked, as a secret edit's do,
// while hiding() says so (a box that shows a secret among other text). For the object's life.
void KeepTextChangesFromAccessibility(QObject *object, std::function<bool()> hiding);

// Lets the watcher see every accessibility event, as it came, before it goes on. The watcher
// stays for the rest of the run.
void WatchAccessibilityUpdates(std::function<void(QAccessibleEvent *)> watcher);
