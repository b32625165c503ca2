// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// What auto-type types for an entry: a sequence of placeholders and plain text. An entry's notes
// may hold a line "autotype: …" with a sequence of its own; without one it is
// {USERNAME}{TAB}{PASSWORD}{ENTER}. Placeholders are written without regard to case:
// {USERNAME} {PASSWORD} {TOTP} {TAB} {ENTER} {SPACE} {DELAY n} (n milliseconds, 0 to 10000),
// and {{} and {}} for the braces themselves. Everything else is typed as it is written.
namespace AutoTypeSequence {

enum class TStepKind { Text, UserName, Password, Totp, Key, Delay };

struct TStep
{
    TStepKind Kind = TStepKind::Text;
    QString Text; // Text: what is typed; Key: the key's name as the keyboard map knows it ("Tab")
    int Delay = 0; // Delay: milliseconds

    bool operator==(const TStep &) const = default;
};

struct TParsed
{
    QList<TStep> Steps;
    QString Error; // empty when the sequence is sound; then nothing is typed
};

inline const QString Default = QStringLiteral("{USERNAME}{TAB}{PASSWORD}{ENTER}");
constexpr int LongestDelay = 10000;

// The sequence of the notes' first "autotype:" line (the word without regard to case, blanks
// around the sequence dropped); the default when the notes have none.
QString Of(const QString &notes);
TParsed Parse(const QString &sequence);

} // namespace AutoTypeSequence
