// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QStringList>

#include <algorithm>

// What hv_crashdrill writes, for the drill and the test that checks its files.
namespace CrashDrill {

// Exit codes of the drill; a killed drill has none.
enum TExit { ExitUsage = 2, ExitStoreError = 3, ExitNoKey = 4 };

// The password that change changes to, and back from.
inline const QString ChangedPassword = QStringLiteral("the drill's changed passphrase");

// The entry that save-delete saves, then deletes again.
inline TRecord AddedEntry()
{
    return {QStringLiteral("Drill entry"), QStringLiteral("https://drill.example"), QStringLiteral("drill"),
            QStringLiteral("drill-pass"),  QStringLiteral("line a\nline b"),        0};
}

// The notes as rewrite writes them back: their lines in the other order.
inline QString OtherOrder(const QString &notes)
{
    QStringList lines = notes.split(u'\n');
    std::reverse(lines.begin(), lines.end());
    return lines.join(u'\n');
}

} // namespace CrashDrill
