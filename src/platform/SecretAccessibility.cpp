// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretAccessibility.h"

#include "SecretEdit.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QProgressBar>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <vector>

namespace {

QString Masked(qsizetype count)
{
    return QString(std::max<qsizetype>(count, 0), u'*');
}

// A secret edit as assistive technology sees it: a password box with masked text, which it can
// move the caret and the selection in, but never read.
class TAccessibleSecretEdit : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TAccessibleSecretEdit(TSecretEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Masked(Edit()->text().size());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.passwordEdit = true;
        state.editable = !Edit()->isReadOnly();
        state.readOnly = Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { Edit()->deselect(); }
    void setSelection(int, int start, int end) override { Edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const int count = characterCount();
        return Masked(std::clamp(end, 0, count) - std::clamp(start, 0, count));
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    TSecretEdit *Edit() const { return static_cast<TSecretEdit *>(widget()); }
};

QAccessibleInterface *SecretEditInterface(const QString &, QObject *object)
{
    auto *edit = qobject_cast<TSecretEdit *>(object);
    return edit ? new TAccessibleSecretEdit(edit) : nullptr;
}

QAccessible::UpdateHandler PreviousHandler = nullptr;

std::vector<std::function<void(QAccessibleEvent *)>> &Watchers()
{
    static std::vector<std::function<void(QAccessibleEvent *)>> watchers;
    return watchers;
}

void Deliver(QAccessibleEvent *event)
{
    if (PreviousHandler) {
        PreviousHandler(event);
        return;
    }
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *platform = integration->accessibility())
            platform->notifyAccessibilityUpdate(event);
    }
}

// A list's line is told of as focused only while the list has the focus: Qt's lists tell of each
// new current line, which a pick or a refill sets while the keys go to another control, and a
// screen reader would follow it there.
bool IsFalseFocus(const QAccessibleEvent *event)
{
    const auto *view = qobject_cast<QAbstractItemView *>(event->object());
    return event->type() == QAccessible::Focus && view && !view->hasFocus();
}

// A progress bar's value is read on request, never told as it changes: Orca would speak the
// one-time code's seconds left every ten seconds, wherever the focus is.
bool IsProgressTicking(const QAccessibleEvent *event)
{
    return event->type() == QAccessible::ValueChanged && qobject_cast<QProgressBar *>(event->object());
}

// Every event goes on as it came, except a text change of a secret edit, which goes on masked,
// and a false focus or a progress bar's tick, which go no further.
void MaskSecretUpdates(QAccessibleEvent *event)
{
    for (const auto &watcher : Watchers())
        watcher(event);
    if (IsFalseFocus(event) || IsProgressTicking(event))
        return;
    QAccessibleInterface *target = event->accessibleInterface();
    QObject *object = target ? target->object() : event->object();
    if (!qobject_cast<TSecretEdit *>(object)) {
        Deliver(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent masked(object, inserted->changePosition(), Masked(inserted->textInserted().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent masked(object, removed->changePosition(), Masked(removed->textRemoved().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent masked(object, updated->changePosition(), Masked(updated->textRemoved().size()),
                                          Masked(updated->textInserted().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent masked(object, Masked(qobject_cast<TSecretEdit *>(object)->text().size()));
        Deliver(&masked);
        return;
    }
    default:
        Deliver(event);
    }
}

} // namespace

void KeepSecretsFromAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(SecretEditInterface);
        PreviousHandler = QAccessible::installUpdateHandler(MaskSecretUpdates);
        return true;
    }();
    Q_UNUSED(installed);
}

void WatchAccessibilityUpdates(std::function<void(QAccessibleEvent *)> watcher)
{
    KeepSecretsFromAccessibility();
    Watchers().push_back(std::move(watcher));
}
