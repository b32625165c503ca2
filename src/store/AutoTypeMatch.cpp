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

bool Matches(const QString &title, const QString &link, const QString &windowTitle)
{
    const QString wholeTitle = title.trimmed();
    if (!wholeTitle.isEmpty() && windowTitle.contains(wholeTitle, Qt::CaseInsensitive))
        return true;
    const QString host = HostOf(link);
    return !host.isEmpty() && windowTitle.contains(host, Qt::CaseInsensitive);
}

QList<int> EntriesFor(const TRecordStore &store, const QStringList &lines, const QString &windowTitle)
{
    QList<int> found;
    for (const QString &line : lines) {
        const int recNo = TTitleSearch::RecordDigits(line).toInt();
        const TRecord record = store.ReadRecord(RecordSection(recNo), false);
        if (Matches(record.Title, record.Link, windowTitle))
            found.append(recNo);
    }
    return found;
}

} // namespace AutoTypeMatch
