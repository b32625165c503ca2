// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QListWidget;

// Asks which of several one-time code keys found on the screen is the entry's: a list of their
// issuers and accounts, the first chosen; Enter or a double-click takes the one chosen.
class TKeyChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    TKeyChoiceDialog(QWidget *parent, const QStringList &names);

    // The index of the key taken; -1 when the dialog is cancelled.
    static int Ask(QWidget *parent, const QStringList &names);

private:
    QListWidget *FKeys;
};
