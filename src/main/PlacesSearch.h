// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

class QLineEdit;
class QListWidget;
class TPlacesList;

// The search field above the list. Typing filters the list at once and the bottom line counts
// what it shows; Enter and Down pick the first entry shown (as a click on it would) and move to
// the list; Escape empties the search and the whole list comes back.
class TPlacesSearch : public QObject
{
public:
    TPlacesSearch(QLineEdit *field, QListWidget *list, TPlacesList &places,
                  std::function<void(const QString &)> status);

    // Ctrl+F: the focus into the search, its text selected.
    void Focus();
    // After the list was refilled under a search: the count on the bottom line told anew.
    void Recount();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Filter();

    QLineEdit *FField;
    QListWidget *FList;
    TPlacesList &FPlaces;
    std::function<void(const QString &)> FStatus;
};
