// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// Tells screen readers a short text wherever the focus is, as they hear other programs' notices:
// to assistive technology a notification, named by the text, that shows for each one told. The
// status bar's own name changes, say, are read by Orca only while the status bar has the focus.
// It shows once the window's other accessibility events have paused: Orca drops the notices that
// come amid a flood of events (a pick or a deletion changes every field). It is never seen, and
// takes no key or click.
class TAnnouncement : public QWidget
{
    Q_OBJECT

public:
    // The pause awaited, and the longest wait for it.
    static constexpr int PauseMs = 200;
    static constexpr int LongestWaitMs = 1500;

    // Kept inside owner, whose window the texts come from.
    explicit TAnnouncement(QWidget *owner);
    ~TAnnouncement() override;

    // Told even when it is the text told last.
    void Tell(const QString &text);
    const QString &Told() const { return FTold; }

private:
    void Wait();

    QString FTold;
    QTimer FPause;
    QElapsedTimer FWaiting;
};
