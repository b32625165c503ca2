// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretAccessibility.h"

#include "SecretEdit.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Stands between Qt's accessibility layer and the platform, so that the boxes it covers give out
// masked text. A factory makes the interfaces that answer queries, and an update handler shows
// each event to the watchers, drops false focus and progress ticks, and rewrites text changes
// before passing them on. Both draw on the map in Told, so a box's answers and its events come
// from the same masked copy. Both must be installed before a box's interface is first asked for,
// because Qt keeps the interface it gets.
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

    // Only the value is masked here; the name, the description and the other texts come from the
    // base class.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Masked(Edit()->text().size());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Set whatever the echo mode, so a box showing its text in clear still counts as a
        // password box.
        state.passwordEdit = true;
        state.editable = !Edit()->isReadOnly();
        state.readOnly = Edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result is a void pointer, so the cast to the second base class has to happen here:
        // that part of the object lies at another address than this.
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
    // QLineEdit takes a start and a length: offsets 2 and 5 become setSelection(2, 3). An end
    // before the start gives a negative length, which selects backwards.
    void setSelection(int, int start, int end) override { Edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    // Both ends are clamped to the text: with 8 characters, 2 to 20 gives 8 - 2 = 6 masks. An end
    // before the start gives a negative count, which Masked turns into an empty text.
    QString text(int start, int end) const override
    {
        const int count = characterCount();
        return Masked(std::clamp(end, 0, count) - std::clamp(start, 0, count));
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    // An empty rectangle here and -1 from offsetAtPoint: the places of a secret's characters are
    // not told.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // The cast holds because the constructor takes nothing but a TSecretEdit.
    TSecretEdit *Edit() const { return static_cast<TSecretEdit *>(widget()); }
};

// The boxes that assistive technology knows by a masked copy of their text.
std::map<QObject *, std::function<QString()>> &Told()
{
    // Keyed by address, so an entry must go when its box does: a later object at the same address
    // would otherwise be taken for that box.
    static std::map<QObject *, std::function<QString()>> told;
    return told;
}

// A multi-line text box as assistive technology sees it: its text as told, the caret, the
// selection and the places of the characters as they are.
class TAccessibleToldText : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TAccessibleToldText(QPlainTextEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Told();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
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
        const QTextCursor cursor = Edit()->textCursor();
        *start = *end = 0;
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        QTextCursor cursor = Edit()->textCursor();
        cursor.clearSelection();
        Edit()->setTextCursor(cursor);
    }
    // The anchor goes to start and the caret to end, so an end before the start selects backwards.
    // Equal offsets leave no selection, which is how setCursorPosition uses it.
    void setSelection(int, int start, int end) override
    {
        QTextCursor cursor = Edit()->textCursor();
        cursor.setPosition(Clamped(start));
        cursor.setPosition(Clamped(end), QTextCursor::KeepAnchor);
        Edit()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return Edit()->textCursor().position(); }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    QString text(int start, int end) const override
    {
        // The lower bound of 0 matters: mid takes a negative length as "all the rest", so 5 to 4
        // would otherwise return everything from offset 5 on.
        return Told().mid(Clamped(start), std::max(Clamped(end) - Clamped(start), 0));
    }
    int characterCount() const override { return int(Told().size()); }
    QRect characterRect(int offset) const override
    {
        // A cursor of its own, so that asking for a place does not move the user's caret.
        QTextCursor cursor(Edit()->document());
        cursor.setPosition(Clamped(offset));
        const QRect caret = Edit()->cursorRect(cursor);
        const QPoint corner = Edit()->viewport()->mapToGlobal(caret.topLeft());
        // The place is the real one, but the width is that of the told character, so a mask is
        // measured as a mask. At the end of the text there is no character and the width is 0.
        const QString character = Told().mid(Clamped(offset), 1);
        return {corner, QSize(Edit()->fontMetrics().horizontalAdvance(character), caret.height())};
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Gives the position nearest to the point, also when the point lies beside the text.
        return Edit()->cursorForPosition(Edit()->viewport()->mapFromGlobal(point)).position();
    }
    // Scrolls by moving the caret to start, which also drops any selection.
    void scrollToSubstring(int start, int) override
    {
        setCursorPosition(start);
        Edit()->ensureCursorVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    QPlainTextEdit *Edit() const { return static_cast<QPlainTextEdit *>(widget()); }
    QString Told() const
    {
        // The member hides the map's function of the same name, hence the leading colons. Without
        // an entry the box tells an empty text, never its own.
        const auto told = ::Told().find(widget());
        return told == ::Told().end() ? QString() : told->second();
    }
    // The document's count includes the closing paragraph separator: "abc" counts 4, so the caret
    // may stand at 0 to 3, and an empty box still allows 0.
    int Clamped(int offset) const { return std::clamp(offset, 0, Edit()->document()->characterCount() - 1); }
};

// Returning nullptr lets Qt go on to its other factories, so a multi-line box without an entry in
// Told gets its usual interface.
QAccessibleInterface *SecretEditInterface(const QString &, QObject *object)
{
    if (auto *edit = qobject_cast<TSecretEdit *>(object))
        return new TAccessibleSecretEdit(edit);
    if (auto *edit = qobject_cast<QPlainTextEdit *>(object); edit && Told().count(object))
        return new TAccessibleToldText(edit);
    return nullptr;
}

// The handler that was in place before MaskSecretUpdates; null when there was none.
QAccessible::UpdateHandler PreviousHandler = nullptr;

std::vector<std::function<void(QAccessibleEvent *)>> &Watchers()
{
    static std::vector<std::function<void(QAccessibleEvent *)>> watchers;
    return watchers;
}

// An installed handler takes the place of Qt's own notification, so without a previous handler the
// platform has to be notified here. Masked events live on the caller's stack, so no receiver may
// keep the pointer.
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

// A text change of a box known by a masked copy of its text goes on with the text from the copy.
void DeliverTold(QAccessibleEvent *event, QObject *object, const QString &told)
{
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        const int at = inserted->changePosition();
        // The offsets of the change index straight into told, since it matches the box character
        // for character: 3 characters inserted at 4 are told.mid(4, 3).
        QAccessibleTextInsertEvent masked(object, at, told.mid(at, inserted->textInserted().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        const int at = updated->changePosition();
        // What was removed is no longer in told, so masks of the same number stand in for it; only
        // the inserted part can come from the copy.
        QAccessibleTextUpdateEvent masked(object, at, Masked(updated->textRemoved().size()),
                                          told.mid(at, updated->textInserted().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent masked(object, removed->changePosition(), Masked(removed->textRemoved().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::ValueChanged: {
        QAccessibleValueChangeEvent masked(object, told);
        Deliver(&masked);
        return;
    }
    default:
        Deliver(event);
    }
}

// A list's line is told of as focused only while the list has the focus: Qt's lists tell of each
// new current line, which a pick or a refill sets while the keys go to another control, and a
// screen reader would follow it there.
bool IsFalseFocus(const QAccessibleEvent *event)
{
    const auto *view = qobject_cast<QAbstractItemView *>(event->object());
    // Qt reports a line's focus with the view as the event's object, so the view's own focus
    // decides. Other events of the view are not held back.
    return event->type() == QAccessible::Focus && view && !view->hasFocus();
}

// A progress bar's value is read on request, never told as it changes: Orca would speak the
// one-time code's seconds left every ten seconds, wherever the focus is.
bool IsProgressTicking(const QAccessibleEvent *event)
{
    return event->type() == QAccessible::ValueChanged && qobject_cast<QProgressBar *>(event->object());
}

// Every event goes on as it came, except a text change of a secret edit or of a box known by a
// masked copy, which goes on masked, and a false focus or a progress bar's tick, which go no further.
void MaskSecretUpdates(QAccessibleEvent *event)
{
    // Runs before the filters, so watchers also see events that go no further. A watcher must not
    // register another from here, as that may move the vector during the loop.
    for (const auto &watcher : Watchers())
        watcher(event);
    if (IsFalseFocus(event) || IsProgressTicking(event))
        return;
    // The interface may stand for an object other than the event's own, or for none. A null object
    // matches neither check below, and the event goes on unchanged.
    QAccessibleInterface *target = event->accessibleInterface();
    QObject *object = target ? target->object() : event->object();
    if (const auto told = Told().find(object); told != Told().end()) {
        DeliverTold(event, object, told->second());
        return;
    }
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
        // Position and lengths stay true: 2 characters replaced by 3 at offset 5 are told as "**"
        // giving way to "***" at 5.
        QAccessibleTextUpdateEvent masked(object, updated->changePosition(), Masked(updated->textRemoved().size()),
                                          Masked(updated->textInserted().size()));
        Deliver(&masked);
        return;
    }
    case QAccessible::ValueChanged: {
        const auto *changed = static_cast<QAccessibleValueChangeEvent *>(event);
        // The new value is the text itself, so only its length is kept.
        QAccessibleValueChangeEvent masked(object, Masked(changed->value().toString().size()));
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
    // Must happen once: a second installation would get MaskSecretUpdates back as the previous
    // handler, and Deliver would call it without end.
    static const bool installed = [] {
        QAccessible::installFactory(SecretEditInterface);
        PreviousHandler = QAccessible::installUpdateHandler(MaskSecretUpdates);
        return true;
    }();
    Q_UNUSED(installed);
}

void KeepTextFromAccessibility(QPlainTextEdit *edit, std::function<QString()> told)
{
    KeepSecretsFromAccessibility();
    Told()[edit] = std::move(told);
    // By then only the QObject part of the box is left, so the pointer serves as a key and is not
    // followed. Calling again for the same box replaces its copy, and erasing twice does no harm.
    QObject::connect(edit, &QObject::destroyed, [edit] { Told().erase(edit); });
}

void WatchAccessibilityUpdates(std::function<void(QAccessibleEvent *)> watcher)
{
    // Watchers are called from the update handler, so it has to be in place.
    KeepSecretsFromAccessibility();
    Watchers().push_back(std::move(watcher));
}
