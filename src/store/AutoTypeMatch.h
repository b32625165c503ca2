// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TRecordStore;

// Which entries belong to a window, by the window's title, without regard to case: an entry
// belongs when its whole title appears in the window's title, or when its link's host name
// (without "www.") stands there whole: a run of the title's host name characters (letters,
// digits, "-" and ".") that is the host, or "www." and the host, and no more, so that
// "bank.example.com.evil.test" is not "bank.example.com".
namespace AutoTypeMatch {

enum class TMatch { None, Host, WholeTitle };

// The link's host name, lower case and without a leading "www."; empty when the link has none.
QString HostOf(const QString &link);
// How the entry belongs to the window: by its whole title (whatever the host), or by its host alone.
TMatch Match(const QString &title, const QString &link, const QString &windowTitle);
// The record numbers of the listed entries (catalogue lines, in file order) that belong to the
// window, in that order. The passwords are not read.
QList<int> EntriesFor(const TRecordStore &store, const QStringList &lines, const QString &windowTitle);

} // namespace AutoTypeMatch
