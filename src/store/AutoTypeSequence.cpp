// SPDX-License-Identifier: GPL-3.0-or-later
#include "AutoTypeSequence.h"

#include <QStringList>

namespace AutoTypeSequence {

namespace {

// Turns an entry's notes into the steps auto-type carries out. Of picks the sequence out of the
// notes, and Parse cuts it at the braces, letting Placeholder translate each name and AddText
// collect the plain text. The result is either the full list of steps or an error with no steps.
const QString Tag = QStringLiteral("autotype:");

// The step of one placeholder's name (the text between the braces); an error text when it has none.
QString Placeholder(const QString &name, TStep &step)
{
    // Only the comparison uses the upper-case form; the error quotes the name as written.
    const QString word = name.trimmed().toUpper();
    static const QList<std::pair<QString, TStep>> fixed {
        {QStringLiteral("USERNAME"), {TStepKind::UserName, {}, 0}},
        {QStringLiteral("PASSWORD"), {TStepKind::Password, {}, 0}},
        {QStringLiteral("TOTP"), {TStepKind::Totp, {}, 0}},
        {QStringLiteral("TAB"), {TStepKind::Key, QStringLiteral("Tab"), 0}},
        {QStringLiteral("ENTER"), {TStepKind::Key, QStringLiteral("Return"), 0}},
        {QStringLiteral("SPACE"), {TStepKind::Text, QStringLiteral(" "), 0}},
    };
    for (const auto &[known, fixedStep] : fixed) {
        if (word == known) {
            step = fixedStep;
            return {};
        }
    }
    // "delay  250" gives the parts DELAY and 250, hence a wait of 250 ms; {DELAY} alone is
    // reported as unknown.
    const QStringList parts = word.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 2 || parts.first() != QStringLiteral("DELAY"))
        return QStringLiteral("Unknown auto-type placeholder {%1}.").arg(name);
    bool ok = false;
    const int ms = parts.last().toInt(&ok);
    if (!ok || ms < 0 || ms > LongestDelay)
        return QStringLiteral("{DELAY n} waits 0 to %1 milliseconds.").arg(LongestDelay);
    step = {TStepKind::Delay, {}, ms};
    return {};
}

void AddText(QList<TStep> &steps, const QString &text)
{
    // Neighbouring text is joined: "a{SPACE}b" becomes the single step "a b".
    if (!steps.isEmpty() && steps.last().Kind == TStepKind::Text)
        steps.last().Text += text;
    else
        steps.append({TStepKind::Text, text, 0});
}

} // namespace

QString Of(const QString &notes)
{
    for (const QString &line : notes.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // The first tagged line wins even when nothing follows the tag; the sequence is then
        // empty, not the default.
        if (trimmed.startsWith(Tag, Qt::CaseInsensitive))
            return trimmed.mid(Tag.size()).trimmed();
    }
    return Default;
}

TParsed Parse(const QString &sequence)
{
    TParsed parsed;
    qsizetype at = 0;
    while (at < sequence.size()) {
        const qsizetype open = sequence.indexOf(u'{', at);
        if (open < 0) {
            AddText(parsed.Steps, sequence.mid(at));
            break;
        }
        if (open > at)
            AddText(parsed.Steps, sequence.mid(at, open - at));
        // "{}}" is a closing brace; any other placeholder ends at the first "}".
        const qsizetype close
            = sequence.indexOf(u'}', sequence.mid(open, 3) == QStringLiteral("{}}") ? open + 2 : open);
        if (close < 0)
            return {{}, QStringLiteral("The auto-type sequence has a { without its }.")};
        // For "{}}" the search starts past the first "}", so the name is "}"; for "{{}" it is "{".
        const QString name = sequence.mid(open + 1, close - open - 1);
        at = close + 1;
        if (name == QStringLiteral("{") || name == QStringLiteral("}")) {
            AddText(parsed.Steps, name);
            continue;
        }
        TStep step;
        // Steps gathered so far are dropped, so a faulty sequence is never half typed.
        if (const QString error = Placeholder(name, step); !error.isEmpty())
            return {{}, error};
        // {SPACE} arrives as text and goes through AddText to be joined with its neighbours.
        if (step.Kind == TStepKind::Text)
            AddText(parsed.Steps, step.Text);
        else
            parsed.Steps.append(step);
    }
    return parsed;
}

} // namespace AutoTypeSequence
