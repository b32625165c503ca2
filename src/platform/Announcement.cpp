// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcement.h"

#include "SecretAccessibility.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <vector>

namespace {

// What assistive technology sees of the widget: the notification role, with the told text as its
// name.
class TAccessibleAnnouncement : public QAccessibleWidget
{
public:
    explicit TAccessibleAnnouncement(TAnnouncement *announcement)
        : QAccessibleWidget(announcement, QAccessible::Notification)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<TAnnouncement *>(widget())->Told();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks each installed factory by class name; null leaves the object to the others.
QAccessibleInterface *AnnouncementInterface(const QString &key, QObject *object)
{
    return key == QLatin1String("TAnnouncement") ? new TAccessibleAnnouncement(static_cast<TAnnouncement *>(object))
                                                 : nullptr;
}

// The announcements whose pause is still running.
std::vector<TAnnouncement *> &Waiting()
{
    static std::vector<TAnnouncement *> waiting;
    return waiting;
}

} // namespace

TAnnouncement::TAnnouncement(QWidget *owner)
    : QWidget(owner)
{
    // A static's initialiser runs once, so the factory and the watcher are installed with the
    // first announcement and serve all later ones.
    static const bool installed = [] {
        QAccessible::installFactory(AnnouncementInterface);
        // Every event but an announcement's own puts off the announcements that wait.
        WatchAccessibilityUpdates([](QAccessibleEvent *event) {
            // Otherwise hiding or showing one announcement would put off those that wait.
            if (qobject_cast<TAnnouncement *>(event->object()))
                return;
            for (TAnnouncement *announcement : Waiting())
                announcement->Wait();
        });
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A pixel in the owner's corner, with nothing drawn in it.
    setGeometry(0, 0, 1, 1);
    hide();
    FPause.setSingleShot(true);
    connect(&FPause, &QTimer::timeout, this, [this] {
        std::erase(Waiting(), this);
        show(); // what screen readers act on
    });
}

TAnnouncement::~TAnnouncement()
{
    // The watcher calls through these pointers, so a destroyed announcement must not stay listed.
    std::erase(Waiting(), this);
}

void TAnnouncement::Tell(const QString &text)
{
    hide(); // to show anew
    // A text told before the last one has shown replaces it.
    FTold = text;
    FWaiting.start();
    if (std::find(Waiting().begin(), Waiting().end(), this) == Waiting().end())
        Waiting().push_back(this);
    FPause.start(PauseMs);
}

void TAnnouncement::Wait()
{
    // Past 1300 ms the running pause is left to end. An event at 1250 ms still restarts it, to
    // show at 1450; one at 1350 does not, which keeps the wait within about 1500.
    if (FWaiting.elapsed() < LongestWaitMs - PauseMs)
        FPause.start(PauseMs);
}
