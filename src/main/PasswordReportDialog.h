// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordReport.h"

#include <QDialog>
#include <QFutureWatcher>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmMain;

// A report as the window shows it: the findings, and what became of the breach list.
struct TReportOutcome
{
    QList<TPasswordFindings> Findings;
    bool ListSearched = false;
    QString ListProblem; // why the breach list named was not searched
    QString SlowNote; // why the search took long: the list was read from end to end
};

// "Password Report" (Ctrl+R): the entries whose passwords to change, worst first, each with its
// reasons (weak, reused, breached). The findings are made in the background from a copy of the
// passwords in guarded memory, with a progress bar; the window goes on meanwhile. The breach list
// is opened and checked in the background too, so a list on a slow or hung disk cannot stop the
// window. Enter or a double-click on an entry picks it in the main window, the focus in its
// password. The report opens beside the main window where the screen has room, never over the
// editor; a pick that finds it over the editor moves it aside, or minimises it when there is no
// room. The breach list (a file or a folder of range files) is chosen once and kept in the
// window's settings.
class TfrmReport : public QDialog
{
public:
    // pick shows the entry of a record number in the main window.
    TfrmReport(QWidget *parent, std::function<void(int recNo)> pick);
    ~TfrmReport() override;

    // Makes the report anew over these passwords.
    void Run(TPasswordSet passwords);
    bool IsRunning() const;

    QLineEdit *eBreachList;
    QPushButton *btnChooseList;
    QProgressBar *Progress;
    QTreeWidget *Findings;
    QLabel *lblSummary;

private:
    void Stop();
    void Restart();
    void ChooseList();
    void Show(const TReportOutcome &outcome);
    void Activated(QTreeWidgetItem *item);

    std::function<void(int)> FPick;
    std::shared_ptr<const TPasswordSet> FPasswords;
    QFutureWatcher<TReportOutcome> FWatcher;
};

// Ctrl+R: the window's report, made anew over the vault's passwords as the file holds them.
void ShowPasswordReport(TfrmMain &window);
