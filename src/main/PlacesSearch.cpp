// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlacesSearch.h"

#include "HandlerEdge.h"
#include "PlacesList.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

// Joins a text field to the list it filters. Each change of the text runs Filter, which has the
// list searched and hands the count to the status callback, while an event filter on the field
// turns a few keys into a pick or a reset. The field is this object's parent and deletes it; the
// places are held by reference and must outlive it.
TPlacesSearch::TPlacesSearch(QLineEdit *field, QListWidget *list, TPlacesList &places,
                             std::function<void(const QString &)> status)
    : QObject(field)
    , FField(field)
    , FList(list)
    , FPlaces(places)
    , FStatus(std::move(status))
{
    connect(field, &QLineEdit::textChanged, this, Guarded(this, &TPlacesSearch::Filter));
    field->installEventFilter(this);
}

void TPlacesSearch::Focus()
{
    FField->setFocus(Qt::ShortcutFocusReason);
    FField->selectAll();
}

void TPlacesSearch::Recount()
{
    // A blank search has no count to tell, and Filter would send an empty text to the bottom line.
    if (!FField->text().trimmed().isEmpty())
        Filter();
}

void TPlacesSearch::Filter()
{
    const int shown = FPlaces.Search(FField->text());
    if (FField->text().trimmed().isEmpty())
        FStatus(QString());
    else if (shown == 0)
        FStatus(QStringLiteral("No entry matches"));
    else
        FStatus(QStringLiteral("%1 of %2 entries").arg(shown).arg(FPlaces.Lines().size()));
}

bool TPlacesSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FField || event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (FList->count() > 0) {
            FList->setFocus(Qt::OtherFocusReason);
            // A pick like a click, which the window's own handlers take also when the line is the
            // highlighted one already (as after Clear).
            FList->setCurrentRow(0);
            emit FList->itemClicked(FList->item(0));
        }
        // Taken with an empty list too, so these keys never reach the field.
        return true;
    case Qt::Key_Escape:
        // Clearing a text emits textChanged, so Filter runs and brings the whole list back.
        FField->clear();
        return true;
    default:
        return false;
    }
}
