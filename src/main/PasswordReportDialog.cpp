// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordReportDialog.h"

#include "Main.h"
#include "WindowSettings.h"

#include "BreachList.h"
#include "DialogFrame.h"
#include "HandlerEdge.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "iDat.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

namespace {

const QString BreachListKey = QStringLiteral("Report/BreachList");

QSettings WindowSettingsFile()
{
    return QSettings(TWindowSettings::FilePath(), QSettings::IniFormat);
}

QString Plural(int count, const QString &noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(noun, count == 1 ? QString() : QStringLiteral("s"));
}

QString Checking(int passwords)
{
    return QStringLiteral("Checking %1…").arg(Plural(passwords, QStringLiteral("password")));
}

// The main window's editor on the screen: the window's right part, from the box of the user
// name and password on.
QRect EditorArea(const TfrmMain &window)
{
    const QRect frame = window.frameGeometry();
    const int left = window.mapToGlobal(window.Box->geometry().topLeft()).x();
    return QRect(QPoint(left, frame.top()), frame.bottomRight());
}

// The report moved where it covers none of the editor and the screen has room for it whole: right
// of the window, else left of it, else against the screen's left edge (over the list). False,
// and the report where it was, when there is no such place.
bool PlaceBeside(QWidget &report, const TfrmMain &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        return false;
    const QRect room = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const auto margins = [](const QRect &outer, const QRect &inner) {
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    // Before its first showing the report is framed as the window is.
    const QSize size = report.size().grownBy(report.isVisible() ? margins(report.frameGeometry(), report.geometry())
                                                                : margins(frame, window.geometry()));
    const int top = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - size.height()));
    for (const int left : {frame.right() + 1, frame.left() - size.width(), room.left()}) {
        const QRect place(QPoint(left, top), size);
        if (room.contains(place) && !place.intersects(EditorArea(window))) {
            report.move(place.topLeft()); // a window's position is its frame's
            return true;
        }
    }
    return false;
}

// The entry of this record number picked in the main window as a click on its line picks it
// (the search emptied first when it hides the line), the focus in its password; the report
// steps aside from the editor, or is minimised where the screen has no room beside it.
void PickEntry(TfrmMain &window, int recNo)
{
    if (!window.eSearch->text().isEmpty())
        window.eSearch->clear();
    for (int row = 0; row < window.Places->count(); ++row) {
        QListWidgetItem *item = window.Places->item(row);
        if (item->text().mid(Profile::ListTitleWidth).trimmed().toInt() != recNo)
            continue;
        const bool picked = window.Places->currentItem() == item && item->isSelected();
        window.Places->setCurrentItem(item);
        if (picked)
            window.PlacesClick(); // the editor may hold something else since
        break;
    }
    QWidget &report = *window.findChild<TfrmReport *>();
    if (report.frameGeometry().intersects(EditorArea(window)) && !PlaceBeside(report, window))
        report.showMinimized();
    window.raise();
    window.activateWindow();
    if (!window.FIsNew && window.FRecNo == recNo)
        window.ePass->setFocus();
}

// The report over set, with the breach list at path when one is named: a list that cannot be
// searched is said, and the report made without it. Run in the background, told by promise.
TReportOutcome MakeReport(const TPasswordSet &set, const QString &path, QPromise<TReportOutcome> &promise)
{
    std::unique_ptr<TBreachList> breaches;
    int total = -1;
    const auto told = [&](const TReportProgress &progress) {
        if (progress.Total != total)
            promise.setProgressRange(0, total = progress.Total);
        promise.setProgressValueAndText(progress.Done, progress.ReadingList ? breaches->SlowReadingNote() : QString());
        return !promise.isCanceled();
    };
    TReportOutcome outcome;
    try {
        if (!path.isEmpty())
            breaches = std::make_unique<TBreachList>(path);
        outcome.Findings = FindPasswordFindings(set, breaches.get(), told);
        outcome.ListSearched = breaches != nullptr;
        if (breaches && !breaches->Ordered())
            outcome.SlowNote = breaches->SlowReadingNote();
    } catch (const EBreachList &e) {
        outcome.ListProblem = e.Message() + u'.';
        outcome.Findings = FindPasswordFindings(set, nullptr, told);
    }
    return outcome;
}

} // namespace

TfrmReport::TfrmReport(QWidget *parent, std::function<void(int recNo)> pick) : QDialog(parent), FPick(std::move(pick))
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Password Report"));
    FrameAsDialog(this, bsSizeable);
    resize(560, 380);
    auto *layout = new QVBoxLayout(this);

    auto *listRow = new QHBoxLayout;
    auto *listLabel = new QLabel(QStringLiteral("&Breach list:"), this);
    eBreachList = new QLineEdit(WindowSettingsFile().value(BreachListKey).toString(), this);
    eBreachList->setObjectName(QStringLiteral("eBreachList"));
    eBreachList->setPlaceholderText(QStringLiteral("A Have I Been Pwned file ordered by hash, or a folder of range files"));
    eBreachList->setClearButtonEnabled(true);
    listLabel->setBuddy(eBreachList);
    btnChooseList = new QPushButton(QStringLiteral("&Choose…"), this);
    btnChooseList->setObjectName(QStringLiteral("btnChooseList"));
    btnChooseList->setAutoDefault(false); // Enter belongs to the list of findings
    listRow->addWidget(listLabel);
    listRow->addWidget(eBreachList, 1);
    listRow->addWidget(btnChooseList);
    layout->addLayout(listRow);

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    layout->addWidget(Progress);
    Findings = new QTreeWidget(this);
    Findings->setObjectName(QStringLiteral("Findings"));
    Findings->setHeaderLabels({QStringLiteral("Entry"), QStringLiteral("What to change")});
    Findings->setRootIsDecorated(false);
    Findings->setAccessibleName(QStringLiteral("Entries whose passwords to change, worst first"));
    Findings->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(Findings, 1);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    layout->addWidget(lblSummary);

    connect(eBreachList, &QLineEdit::editingFinished, this, Guarded([this] {
        if (eBreachList->text().trimmed() != WindowSettingsFile().value(BreachListKey).toString())
            Restart();
    }));
    connect(btnChooseList, &QPushButton::clicked, this, Guarded(this, &TfrmReport::ChooseList));
    // Enter and a double-click, and not the platform's choice of activation, which may be one click.
    // Before Down makes an entry current, Enter takes the first.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        new QShortcut(keys, Findings, Guarded([this] {
            Activated(Findings->currentItem() ? Findings->currentItem() : Findings->topLevelItem(0));
        }), Qt::WidgetShortcut);
    connect(Findings, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { CatchAtEdge([&] { Activated(item); }); });
    connect(&FWatcher, &QFutureWatcherBase::progressRangeChanged, Progress, &QProgressBar::setRange);
    connect(&FWatcher, &QFutureWatcherBase::progressValueChanged, Progress, &QProgressBar::setValue);
    connect(&FWatcher, &QFutureWatcherBase::progressTextChanged, lblSummary,
            [this](const QString &note) { lblSummary->setText(Checking(FPasswords->Size()) + u' ' + note); });
    connect(&FWatcher, &QFutureWatcherBase::finished, this, Guarded([this] {
        if (!FWatcher.isCanceled() && FWatcher.future().resultCount() > 0)
            Show(FWatcher.result());
    }));
}

TfrmReport::~TfrmReport()
{
    // QDialog's destructor hides the dialog, which takes the focus from the path's box: its
    // editingFinished must not reach a report that is already gone.
    disconnect(eBreachList, nullptr, this, nullptr);
    Stop();
}

void TfrmReport::Run(TPasswordSet passwords)
{
    Stop();
    FPasswords = std::make_shared<const TPasswordSet>(std::move(passwords));
    Restart();
}

bool TfrmReport::IsRunning() const
{
    return FWatcher.isRunning();
}

void TfrmReport::Stop()
{
    FWatcher.cancel();
    FWatcher.waitForFinished();
}

// The findings made anew with the breach list named now, which the settings keep.
void TfrmReport::Restart()
{
    Stop();
    Findings->clear();
    const QString path = eBreachList->text().trimmed();
    WindowSettingsFile().setValue(BreachListKey, path);
    Progress->setRange(0, FPasswords->Size());
    Progress->setValue(0);
    Progress->show();
    lblSummary->setText(Checking(FPasswords->Size()));
    FWatcher.setFuture(QtConcurrent::run([set = FPasswords, path](QPromise<TReportOutcome> &promise) {
        promise.addResult(MakeReport(*set, path, promise));
    }));
}

void TfrmReport::ChooseList()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Breach List"), eBreachList->text(),
                                                      QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    eBreachList->setText(path);
    Restart();
}

void TfrmReport::Show(const TReportOutcome &outcome)
{
    Progress->hide();
    int weak = 0, reused = 0, breached = 0;
    for (const TPasswordFindings &entry : outcome.Findings) {
        const QStringList details = entry.Details();
        auto *item = new QTreeWidgetItem(Findings, {entry.Title, details.join(QStringLiteral("; "))});
        item->setData(0, Qt::UserRole, entry.RecNo);
        item->setToolTip(1, details.join(u'\n'));
        weak += entry.Weak();
        reused += entry.Reused();
        breached += entry.Breached();
    }
    const QString passwords = Plural(FPasswords->Size(), QStringLiteral("password"));
    const QString notLooked = QStringLiteral("breaches not looked up");
    const QString summary = outcome.Findings.isEmpty()
        ? QStringLiteral("Nothing to change in %1%2.")
              .arg(passwords, outcome.ListProblem.isEmpty() ? QString() : QStringLiteral(", ") + notLooked)
        : QStringLiteral("%1 of %2 to change: %3 weak, %4 reused, %5.")
              .arg(outcome.Findings.size())
              .arg(passwords)
              .arg(weak)
              .arg(reused)
              .arg(outcome.ListSearched ? QStringLiteral("%1 breached").arg(breached) : notLooked);
    QStringList lines {outcome.ListProblem, summary, outcome.SlowNote};
    lines.removeAll(QString());
    lblSummary->setText(lines.join(u' '));
    if (!outcome.Findings.isEmpty()) {
        // The list takes the focus with no entry current yet, the focus's arrival making none
        // current either: the first Down lands on the first entry, the worst.
        Findings->setCurrentIndex(QModelIndex());
        Findings->setFocus();
    }
}

void TfrmReport::Activated(QTreeWidgetItem *item)
{
    if (item)
        FPick(item->data(0, Qt::UserRole).toInt());
}

void ShowPasswordReport(TfrmMain &window)
{
    auto *report = window.findChild<TfrmReport *>();
    if (!report)
        report = new TfrmReport(&window, [&window](int recNo) { PickEntry(window, recNo); });
    {
        TIniFile ini(window.FDataFile);
        const TRecordStore store(ini, *dmiDat, window.FSeed, window.FDimmer);
        report->Run(TPasswordSet::Read(store, store.ScanCatalogue()));
    }
    if (!report->isVisible())
        PlaceBeside(*report, window);
    report->showNormal(); // also when a pick has minimised it
    report->raise();
    report->activateWindow();
}
