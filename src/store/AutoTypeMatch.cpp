// SPDX-License-Identifier: GPL-3.0-or-later
#include "AutoTypeMatch.h"

#include "RecordStore.h"
#include "TitleSearch.h"

#include <QUrl>

namespace AutoTypeMatch {

QString HostOf(const QString &link)
{
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty())
        return {};
    QString host = QUrl::fromUserInput(trimmed).host().toLower();
    if (host.startsWith(QStringLiteral("www.")))
        host.remove(0, 4);
    return host;
}

namespace {

bool IsHostCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'.';
}

// Whether the title holds the host as a run of host name characters of its own (a dot that ends
// a sentence left out), "www." before it allowed.
bool HoldsHost(const QString &windowTitle, const QString &host)
{
    qsizetype at = 0;
    while (at < windowTitle.size()) {
        if (!IsHostCharacter(windowTitle[at])) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < windowTitle.size() && IsHostCharacter(windowTitle[end]))
            ++end;
        QStringView run = QStringView(windowTitle).mid(at, end - at);
        // In "Sign in to example.com." the last run loses its dot and equals the host.
        while (run.endsWith(u'.'))
            run.chop(1);
        const bool www = run.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
        if (run.compare(host, Qt::CaseInsensitive) == 0 || (www && run.mid(4).compare(host, Qt::CaseInsensitive) == 0))
            return true;
        at = end;
    }
    return false;
}

} // namespace

TMatch Match(const QString &title, const QString &link, const QString &windowTitle)
{
    const QString wholeTitle = title.trimmed();
    // An empty title is contained in every window title, so it must not be tried.
    if (!wholeTitle.isEmpty() && windowTitle.contains(wholeTitle, Qt::CaseInsensitive))
        return TMatch::WholeTitle;
    const QString host = HostOf(link);
    // The check for an empty host matters: a run of dots alone is chopped to nothing and would
    // equal it.
    return !host.isEmpty() && HoldsHost(windowTitle, host) ? TMatch::Host : TMatch::None;
}

QList<int> EntriesFor(const TRecordStore &store, const QStringList &lines, const QString &windowTitle)
{
    QList<int> found;
    for (const QString &line : lines) {
        const int recNo = TTitleSearch::RecordDigits(line).toInt();
        const TRecord record = store.ReadRecord(RecordSection(recNo), false);
        // Either kind of match is enough here.
        if (Match(record.Title, record.Link, windowTitle) != TMatch::None)
            found.append(recNo);
    }
    return found;
}

} // namespace AutoTypeMatch
