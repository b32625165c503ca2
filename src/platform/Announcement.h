// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// Tells screen readers a short text wherever the focus is, as they hear other programs' notices:
// to assistive technology a notification, named by the text, that shows for each one told. The
// status bar's own name changes, say, are read by Orca only while the status bar has the focus.
// It is never seen, and takes no key or click.
class TAnnouncement : public QWidget
{
    Q_OBJECT

public:
    // Kept inside owner, whose window the texts come from.
    explicit TAnnouncement(QWidget *owner);

    // Told at once, even when it is the text told last.
    void Tell(const QString &text);
    const QString &Told() const { return FTold; }

private:
    QString FTold;
};
