// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusLine.h"

#include "Announcement.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>

#include <utility>

namespace {

// Answers assistive technology from the label's current text at the moment it asks, so even a text
// changed quietly is read correctly.
class TAccessibleStatusLine : public QAccessibleWidget
{
public:
    explicit TAccessibleStatusLine(TStatusLine *line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

    QString text(QAccessible::Text t) const override
    {
        const QString shown = static_cast<TStatusLine *>(widget())->text();
        if (t == QAccessible::Name)
            return shown.isEmpty() ? QStringLiteral("Status") : shown;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *StatusLineInterface(const QString &key, QObject *object)
{
    // Null for other class names leaves those objects to Qt's other factories; the name match is
    // what makes the cast valid.
    return key == QLatin1String("TStatusLine") ? new TAccessibleStatusLine(static_cast<TStatusLine *>(object))
                                                 : nullptr;
}

} // namespace

TStatusLine::TStatusLine(QWidget *parent)
    : QLabel(parent)
    , FExpiry(new QTimer(this))
    , FAnnouncement(new TAnnouncement(this))
{
    // The factory list belongs to the whole process, so the first line constructed installs it for
    // later ones too.
    static const bool installed = [] {
        QAccessible::installFactory(StatusLineInterface);
        return true;
    }();
    Q_UNUSED(installed);
    // A label with a name of its own leaves telling of its texts to its owner (Display).
    setAccessibleName(QStringLiteral("Status"));
    FExpiry->setSingleShot(true);
    FExpiry->setInterval(BriefMs);
    connect(FExpiry, &QTimer::timeout, this, [this] { EndMessage(); });
}

void TStatusLine::Show(const QString &text)
{
    // Set before EndMessage, whose Display chooses among the stored texts.
    FLasting = text;
    EndMessage(TTelling::Aloud);
}

void TStatusLine::ShowBriefly(const QString &text)
{
    ShowMessage(text);
    // Started after ShowMessage, which stops this timer on its way through EndMessage.
    FExpiry->start();
    // From the next key or click on: the one that ran the command may still be on its way.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The message may have ended before this queued call runs, and two brief messages may
            // queue two calls: the filter goes in only while one is timed, and once.
            if (FExpiry->isActive() && !std::exchange(FListening, true))
                QCoreApplication::instance()->installEventFilter(this);
        },
        Qt::QueuedConnection);
}

void TStatusLine::ShowUntil(const QString &text, QTimer *until)
{
    ShowMessage(text);
    // Kept in FUntil so that EndMessage can cut it; otherwise an earlier message's timer would
    // clear a later one.
    FUntil = connect(
        until, &QTimer::timeout, this, [this] { EndMessage(); }, Qt::SingleShotConnection);
}

void TStatusLine::Warn(const QString &text, bool quiet)
{
    FWarning = text;
    Display(quiet ? TTelling::Quiet : text.isEmpty() ? TTelling::ByName : TTelling::Aloud);
}

// Ending the old message first brings the lasting text back for a moment, so the same message
// shown twice running differs from it and is told again.
void TStatusLine::ShowMessage(const QString &text)
{
    EndMessage(TTelling::Quiet); // the message told next stands for the change
    FMessage = text;
    Display(TTelling::Aloud);
}

// Undoes each way a message can end, whichever was in use, and does no harm when none is shown.
// FWarning and FLasting stay.
void TStatusLine::EndMessage(TTelling telling)
{
    FExpiry->stop();
    disconnect(FUntil);
    if (std::exchange(FListening, false))
        QCoreApplication::instance()->removeEventFilter(this);
    FMessage.clear();
    Display(telling);
}

void TStatusLine::Display(TTelling telling)
{
    // With "2 of 3 entries" lasting and "Password copied" as message, a warning hides both; if the
    // message ends meanwhile, the shown text is unchanged and nothing is told.
    const QString shown = !FWarning.isEmpty() ? FWarning : !FMessage.isEmpty() ? FMessage : FLasting;
    if (shown == text())
        return;
    setText(shown);
    if (telling == TTelling::Quiet)
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    if (telling == TTelling::Aloud && !shown.isEmpty())
        FAnnouncement->Tell(shown);
}

// Installed on the application, so it sees other windows' events too and passes over them. It
// returns false throughout: the key or click still does its work.
bool TStatusLine::eventFilter(QObject *watched, QEvent *event)
{
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window())
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        EndMessage();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A modifier alone does not count: in Ctrl+C, the C ends the message.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
            EndMessage();
    }
    return false;
}
