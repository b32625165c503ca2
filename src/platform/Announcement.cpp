// SPDX-License-Identifier: GPL-3.0-or-later
#include "Announcement.h"

#include <QAccessibleWidget>

namespace {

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

QAccessibleInterface *AnnouncementInterface(const QString &key, QObject *object)
{
    return key == QLatin1String("TAnnouncement") ? new TAccessibleAnnouncement(static_cast<TAnnouncement *>(object))
                                                 : nullptr;
}

} // namespace

TAnnouncement::TAnnouncement(QWidget *owner)
    : QWidget(owner)
{
    static const bool installed = [] {
        QAccessible::installFactory(AnnouncementInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A pixel in the owner's corner, with nothing drawn in it.
    setGeometry(0, 0, 1, 1);
    hide();
}

void TAnnouncement::Tell(const QString &text)
{
    // Showing is what screen readers act on: hidden first, it shows anew.
    hide();
    FTold = text;
    show();
}
