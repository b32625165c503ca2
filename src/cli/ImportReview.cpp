// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportReview.h"

#include "SysUtils.h"

namespace {

// The one-line fields, with the names the messages give them.
struct TField
{
    QString TRecord::*Member;
    const char *Name;
};

constexpr TField OneLineFields[] = {
    {&TRecord::Title, "title"},
    {&TRecord::Link, "link"},
    {&TRecord::Name, "user name"},
    {&TRecord::Pass, "password"},
};

// "the password's leading blank was removed", "the password's 3 leading blanks were removed".
QString Blanks(const QString &field, qsizetype count, const char *end)
{
    if (count == 1)
        return QStringLiteral("the %1's %2 blank was removed").arg(field, QLatin1String(end));
    return QStringLiteral("the %1's %2 %3 blanks were removed").arg(field).arg(count).arg(QLatin1String(end));
}

// One line as the store keeps it: its tabs and line breaks spaces (OneLineText keeps the
// length), trimmed. Leading is the count of blanks cut before the kept part.
struct TKeptLine
{
    QString Kept;
    qsizetype Leading = 0;
    // Whether a tab or line break inside the kept part became a space.
    bool Spaced = false;
};

TKeptLine KeepLine(const QString &given)
{
    const QString spaced = OneLineText(given);
    TKeptLine line {Trim(spaced)};
    while (line.Leading < spaced.size() && spaced[line.Leading] <= u' ')
        ++line.Leading;
    line.Spaced = QStringView(given).sliced(line.Leading, line.Kept.size()) != line.Kept;
    return line;
}

// The changes the store makes to a one-line field.
void OneLineChanges(const QString &field, const QString &given, QStringList &changes)
{
    const TKeptLine line = KeepLine(given);
    const qsizetype trailing = given.size() - line.Leading - line.Kept.size();
    if (line.Leading > 0)
        changes.append(Blanks(field, line.Leading, "leading"));
    if (trailing > 0)
        changes.append(Blanks(field, trailing, "trailing"));
    if (line.Spaced)
        changes.append(QStringLiteral("the %1's tabs and line breaks became spaces").arg(field));
}

} // namespace

namespace ImportReview {

TRecord AsStored(const TRecord &entry)
{
    TRecord stored = entry;
    for (const TField &field : OneLineFields)
        stored.*field.Member = Trim(OneLineText(entry.*field.Member));
    QStringList lines;
    for (const QString &line : entry.Notes.split(u'\n'))
        if (const QString kept = Trim(OneLineText(line)); !kept.isEmpty())
            lines.append(kept);
    stored.Notes = lines.join(u'\n');
    return stored;
}

QStringList Changes(const TRecord &entry)
{
    QStringList changes;
    for (const TField &field : OneLineFields)
        OneLineChanges(QLatin1String(field.Name), entry.*field.Member, changes);
    bool blankLines = false;
    bool endBlanks = false;
    bool spaces = false;
    if (!entry.Notes.isEmpty()) {
        for (const QString &given : entry.Notes.split(u'\n')) {
            const TKeptLine line = KeepLine(given);
            blankLines |= line.Kept.isEmpty();
            endBlanks |= !line.Kept.isEmpty() && line.Kept.size() != given.size();
            spaces |= line.Spaced;
        }
    }
    if (blankLines)
        changes.append(QStringLiteral("the notes' blank lines were dropped"));
    if (endBlanks)
        changes.append(QStringLiteral("the blanks at the ends of the notes' lines were removed"));
    if (spaces)
        changes.append(QStringLiteral("the notes' tabs and line breaks became spaces"));
    return changes;
}

QString OverLimit(const TRecord &stored)
{
    for (const TField &field : OneLineFields)
        if ((stored.*field.Member).toUtf8().size() > LongestField)
            return QStringLiteral("its %1 is longer than the %2 bytes a field holds")
                .arg(QLatin1String(field.Name))
                .arg(LongestField);
    if (stored.Notes.size() > Profile::NotesLength)
        return QStringLiteral("its notes are longer than the %1 characters the window holds").arg(Profile::NotesLength);
    return {};
}

} // namespace ImportReview
