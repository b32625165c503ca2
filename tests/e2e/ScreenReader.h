// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestBus.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class TDesktop;

// Orca, the screen reader, on a desktop: a session bus of the test's own with its accessibility
// bus, speech-dispatcher speaking through its dummy module to no sound device, and Orca's debug
// log, which holds every line it speaks. Programs started while it runs are on its buses, with
// Qt's accessibility on.
class TScreenReader
{
public:
    explicit TScreenReader(const TDesktop &desktop);
    ~TScreenReader();

    // Whether Orca came up and said so; what went wrong when not.
    bool IsRunning() const { return FError.isEmpty(); }
    const QString &Error() const { return FError; }

    // Every line Orca has spoken, in order.
    QStringList Spoken() const;
    // The count of lines spoken so far: a mark to wait from.
    qsizetype Mark() const { return Spoken().size(); }
    // Waits until a line spoken after the mark holds the text; the lines spoken after the mark
    // when it came, or all of them after the timeout.
    bool WaitToHear(qsizetype mark, const QString &text, int timeoutMs = 10000) const;
    QStringList SpokenSince(qsizetype mark) const { return Spoken().mid(mark); }

private:
    QTemporaryDir FFolder;
    TTestBus FBus;
    QProcess FAccessibilityBus;
    QProcess FSpeech;
    QProcess FOrca;
    QString FError;
};
