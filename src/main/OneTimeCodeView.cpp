// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneTimeCodeView.h"

#include "KeyChoiceDialog.h"
#include "Main.h"
#include "NotesEdit.h"
#include "QrCodeDialog.h"
#include "StatusLine.h"

#include "Dialogs.h"
#include "HandlerEdge.h"
#include "ScreenQrReader.h"
#include "SecretClipboard.h"
#include "SecureMemory.h"
#include "SecretEdit.h"
#include "SysUtils.h"

#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

namespace {

// Turns the one-time code key in the editor's notes into a live field above their text. Each
// change of the notes leads to Refresh, which parses the key into FKey and shows the code, the
// reason it cannot be used, or nothing; Tick then renews the code and the seconds left. The
// commands work from FKey or read the notes afresh, and a key taken from a QR code or the
// clipboard is written back into the notes, whose change signal brings it to the field.
const QString NoKey = QStringLiteral("This entry's notes hold no one-time code key");

// Erases the texts where they are kept before they go.
void Wipe(QStringList &texts)
{
    for (QString &text : texts)
        text.fill(u'\0');
    texts.clear();
}

} // namespace

TOneTimeCodeView::TOneTimeCodeView(TfrmMain *window, TSecretClipboard *clipboard)
    : QObject(window)
    , FWindow(window)
    , FClipboard(clipboard)
    , FPanel(new QWidget(window->eNotes))
    , FCode(new TSecretEdit(FPanel))
    , FLeft(new QProgressBar(FPanel))
{
    auto *label = new QLabel(QStringLiteral("One-time code"), FPanel);
    label->setBuddy(FCode);
    FCode->setObjectName(QStringLiteral("eCode"));
    FCode->setReadOnly(true);
    FCode->setAccessibleName(QStringLiteral("One-time code"));
    FCode->SetSecretClipboard(clipboard);
    FLeft->setObjectName(QStringLiteral("pbCodeLeft"));
    FLeft->setAccessibleName(QStringLiteral("Seconds left"));
    FLeft->setFormat(QStringLiteral("%v s"));
    FLeft->setMaximumHeight(14);
    auto *row = new QHBoxLayout(FPanel);
    row->setContentsMargins(4, 1, 4, 1);
    row->addWidget(label);
    row->addWidget(FCode, 1);
    row->addWidget(FLeft, 1);
    FPanel->setAutoFillBackground(true);
    FPanel->hide();
    // In the Tab order under the password, before the notes; passed over while it is hidden.
    QWidget::setTabOrder(FWindow->sbCopyPass, FCode);
    QWidget::setTabOrder(FCode, FWindow->eNotes);
    // The panel takes its place from the viewport's geometry, which changes with the window and
    // the scroll bar, so the viewport's resizes are watched, not the editor's.
    FWindow->eNotes->viewport()->installEventFilter(this);

    // Each Tick starts the timer anew for the time left to the next full second, so delays do not
    // add up as they could with a repeating timer.
    FTick.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, which would show in a count of seconds.
    FTick.setTimerType(Qt::PreciseTimer);
    connect(&FTick, &QTimer::timeout, this, Guarded(this, &TOneTimeCodeView::Tick));
    connect(FWindow->eNotes, &QPlainTextEdit::textChanged, this, Guarded(this, &TOneTimeCodeView::Refresh));
}

QWidget *TOneTimeCodeView::Field() const
{
    return FCode;
}

void TOneTimeCodeView::Refresh()
{
    QString error;
    QString notes = FWindow->eNotes->Text();
    const TTextWiper wiper(notes);
    FKey = OneTimeCode::KeyOf(notes, error);
    // KeyOf has three outcomes here: a valid key, a key line with an error, or neither, and only
    // the last hides the panel.
    const bool shown = FKey.IsValid() || !error.isEmpty();
    FWindow->eNotes->SetTopRoom(shown ? PanelHeight : 0);
    Place();
    FPanel->setVisible(shown);
    FLeft->setVisible(FKey.IsValid());
    FCode->setToolTip(error);
    if (FKey.IsValid()) {
        FLeft->setRange(0, FKey.Period());
        // Shows the code at once and starts the timer; a timer already running is restarted, so
        // one timeout at most is pending.
        Tick();
    } else {
        // Without this a pending Tick would ask for a code from a key that is no longer valid.
        FTick.stop();
        FCode->ReplaceText(error);
        // A reason longer than the field shows from its beginning.
        FCode->setCursorPosition(0);
    }
}

void TOneTimeCodeView::Tick()
{
    // One reading of the clock serves the code and the bar, so the two cannot fall on different
    // sides of a period's end.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    FCode->ReplaceText(OneTimeCode::Grouped(FKey.Code(now / 1000)));
    FLeft->setValue(FKey.SecondsLeft(now / 1000));
    // At 250 ms past the second the wait is 750 ms; exactly on the second it is 1000, so it is
    // never 0.
    FTick.start(int(1000 - now % 1000)); // at the start of the next second
}

void TOneTimeCodeView::CopyCode()
{
    if (!FKey.IsValid()) {
        SayNoCode();
        return;
    }
    // Computed at this moment and without the grouping, so a paste gives the bare digits.
    FClipboard->Copy(FKey.Code(QDateTime::currentSecsSinceEpoch()));
    FWindow->ShowStatus(QStringLiteral("One-time code copied"));
}

void TOneTimeCodeView::SayCode()
{
    if (!FKey.IsValid()) {
        SayNoCode();
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const int left = FKey.SecondsLeft(now);
    // A code 492039 becomes "4 9 2 0 3 9", which keeps a screen reader from reading it as one
    // number.
    FWindow->lblStatus->ShowBriefly(QStringLiteral("One-time code %1, %2 second%3 left")
                                        .arg(FKey.Code(now).split(QString(), Qt::SkipEmptyParts).join(u' '))
                                        .arg(left)
                                        .arg(left == 1 ? QString() : QStringLiteral("s")));
}

void TOneTimeCodeView::SayNoCode()
{
    QString error;
    QString notes = FWindow->eNotes->Text();
    const TTextWiper wiper(notes);
    // Only the error is wanted: Refresh does not keep it, so the notes are parsed again.
    OneTimeCode::KeyOf(notes, error);
    FWindow->ShowStatus(error.isEmpty() ? NoKey : error);
}

void TOneTimeCodeView::ReadQrFromScreen()
{
    QStringList texts = TScreenQrReader::ReadScreens();
    TakeKeyAmong(texts);
    Wipe(texts);
}

void TOneTimeCodeView::TakeKeyAmong(const QStringList &texts)
{
    const OneTimeCode::TQrKeys found = OneTimeCode::KeysAmong(texts);
    if (found.Keys.size() == 1) {
        AddKeyLine(found.Keys[0]);
    } else if (found.Keys.size() > 1) {
        QStringList names;
        for (const QString &key : std::as_const(found.Keys))
            names.append(OneTimeCode::KeyName(key));
        // The dialog gets names alone, in the order of the keys, so its answer serves as an index
        // into them; a negative one leaves the notes as they are.
        const int chosen = TKeyChoiceDialog::Ask(FWindow, names);
        if (chosen >= 0)
            AddKeyLine(found.Keys[chosen]);
    } else {
        MessageDlg(found.Reason, TMsgDlgType::Information, mbOK);
    }
}

void TOneTimeCodeView::PasteKey()
{
    const QString given = QGuiApplication::clipboard()->text();
    if (Trim(given).isEmpty())
        MessageDlg(QStringLiteral("The clipboard holds no text: copy a one-time code key (a Base32 secret or an "
                                  "otpauth:// URI) first."),
                   TMsgDlgType::Information, mbOK);
    else
        AddKeyLine(given);
}

void TOneTimeCodeView::AddKeyLine(const QString &given)
{
    QString error;
    const QString line = OneTimeCode::LineFromKey(given, FWindow->eTitle->text(), error);
    // Skipped when no line came out, so the first call's error is the one reported.
    const QString notes = line.isEmpty() ? QString() : OneTimeCode::WithKeyLine(FWindow->eNotes->Text(), line, error);
    if (!error.isEmpty()) {
        MessageDlg(error, TMsgDlgType::Error, mbOK);
        return;
    }
    FWindow->eNotes->SetNotes(notes); // Save is enabled, and the code shows at once
}

void TOneTimeCodeView::ShowQrCode()
{
    if (!FKey.IsValid()) {
        SayNoCode();
        return;
    }
    // The window's idle timer goes on while it is open: its end ends the program, the dialog with it.
    QString notes = FWindow->eNotes->Text();
    QString line = OneTimeCode::KeyLine(notes);
    const TTextWiper notesWiper(notes);
    const TTextWiper lineWiper(line);
    // exec returns once the dialog is closed, so the wipers erase the notes and the line only
    // after their use.
    TQrCodeDialog(FWindow, line).exec();
}

// Over the notes' room above their text, beside their scroll bar.
void TOneTimeCodeView::Place()
{
    const QRect text = FWindow->eNotes->viewport()->geometry();
    // In the editor's coordinates: the panel fills the top margin that SetTopRoom opened, and the
    // viewport begins below it.
    FPanel->setGeometry(text.x(), 0, text.width(), PanelHeight);
}

bool TOneTimeCodeView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        Place();
    // The event is passed on, so the viewport still handles its own resize.
    return QObject::eventFilter(watched, event);
}
