// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyChoiceDialog.h"

#include "DialogFrame.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TKeyChoiceDialog::TKeyChoiceDialog(QWidget *parent, const QStringList &names)
    : QDialog(parent)
    , FKeys(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Which one-time code key?"));
    auto *prompt = new QLabel(QStringLiteral("The screen shows %1 QR codes with one-time code keys. Which one is "
                                             "this entry's?")
                                  .arg(names.size()),
                              this);
    prompt->setWordWrap(true);
    prompt->setBuddy(FKeys);
    FKeys->setObjectName(QStringLiteral("lstKeys"));
    FKeys->setAccessibleName(QStringLiteral("One-time code keys found"));
    // Added in the caller's order and not sorted, so a row in the list is the index in names that
    // Ask returns.
    FKeys->addItems(names);
    // With a current row from the start, OK pressed at once takes the first key, index 0; without
    // one currentRow would be -1, which Ask's caller reads as cancelled.
    FKeys->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FKeys, &QListWidget::itemActivated, this, &QDialog::accept);
    auto *column = new QVBoxLayout(this);
    column->addWidget(prompt);
    column->addWidget(FKeys);
    column->addWidget(buttons);
    FrameAsDialog(this);
}

int TKeyChoiceDialog::Ask(QWidget *parent, const QStringList &names)
{
    TKeyChoiceDialog dialog(parent, names);
    // exec blocks until the dialog is closed, and the row is read while the dialog and its list
    // still exist. An accepted dialog with an empty names also gives -1.
    return dialog.exec() == QDialog::Accepted ? dialog.FKeys->currentRow() : -1;
}
