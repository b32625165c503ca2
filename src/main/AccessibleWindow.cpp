// SPDX-License-Identifier: GPL-3.0-or-later
#include "AccessibleWindow.h"

#include "EditorIcons.h"
#include "Main.h"

#include "Announcement.h"
#include "SecretAccessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// The property of a message label that names the field it is about.
constexpr const char *DescribedField = "hvDescribedField";

QAccessibleInterface *WindowInterface(const QString &key, QObject *object)
{
    if (key == QLatin1String("TfrmMain"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// A label tells of each new text of its own; the field it is about takes that text as its
// description, which a screen reader speaks while the field has the focus. Elsewhere the text is
// told as a notice ("Deleted Mail. Ctrl+Z brings it back." after Delete in the list).
void DescribeFieldByItsMessage(QAccessibleEvent *event)
{
    if (event->type() != QAccessible::NameChanged)
        return;
    const auto *message = qobject_cast<QLabel *>(event->object());
    if (!message)
        return;
    auto *field = qobject_cast<QWidget *>(message->property(DescribedField).value<QObject *>());
    if (!field)
        return;
    field->setAccessibleDescription(message->text());
    auto *announcement = message->findChild<TAnnouncement *>();
    if (announcement && field->isActiveWindow() && !field->hasFocus() && !message->text().isEmpty())
        announcement->Tell(message->text());
}

} // namespace

void MakeWindowAccessible(TfrmMain *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(WindowInterface);
        WatchAccessibilityUpdates(DescribeFieldByItsMessage);
        return true;
    }();
    Q_UNUSED(installed);
    window->lblStat->setProperty(DescribedField, QVariant::fromValue<QObject *>(window->eTitle));
    new TAnnouncement(window->lblStat);
    if (auto *clear = window->eSearch->findChild<QAction *>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("Clear the search"));
        if (QWidget *button = FieldButton(window->eSearch, clear))
            button->setAccessibleName(clear->text());
    }
}
