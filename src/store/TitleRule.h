// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a title must be before an entry is saved under it, the same in the window and in
// hollyvane-cli: at least 8 characters once trimmed. An entry that was stored with a shorter
// title (an import, an older file) keeps it: saved again with its title unchanged, it passes.
// A blank title never does; such an entry (a hand-edited file) is shown as "(no title)".
namespace TitleRule {

constexpr int ShortestTitle = 8;
inline const QString TooShort = QStringLiteral("Must Be 8 Chars Minimum to Save");
inline const QString NoTitle = QStringLiteral("(no title)");

// Whether the title is blank as the store writes it: nothing but blanks and control characters.
bool IsBlank(const QString &title);
// Whether an entry may be saved under title; stored is the title the entry has in the file
// (empty for a new entry).
bool MaySave(const QString &title, const QString &stored);
// The title as it is shown: trimmed, or "(no title)" for a blank one.
QString Shown(const QString &title);

} // namespace TitleRule
