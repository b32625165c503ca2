// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TRecordStore;

// Which entries belong to a window, by the window's title: an entry belongs when its whole title,
// or its link's host name without "www.", appears in the window's title, without regard to case.
namespace AutoTypeMatch {

// The link's host name, lower case and without a leading "www."; empty when the link has none.
QString HostOf(const QString &link);
bool Matches(const QString &title, const QString &link, const QString &windowTitle);
// The record numbers of the listed entries (catalogue lines, in file order) that belong to the
// window, in that order. The passwords are not read.
QList<int> EntriesFor(const TRecordStore &store, const QStringList &lines, const QString &windowTitle);

} // namespace AutoTypeMatch
