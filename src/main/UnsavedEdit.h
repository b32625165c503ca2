// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

enum class TUnsavedAnswer { Save, Discard, Cancel };

// The question before an edit that Save would store goes (another entry picked, the window
// closed): "Save the changes to <title>?" in a box captioned "Confirm", with Save, Discard and
// Cancel. Cancel is the default, and Escape and the box's close button answer it.
TUnsavedAnswer AskToSaveChanges(const QString &title);

// After the unlock that follows an idle end which kept an edit: "An edit of <title> was not
// saved when Hollyvane ended. Restore it?" with Yes (the default) and No. True for Yes.
bool AskToRestoreDraft(const QString &title);
