// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorIcons.h"

#include "FocusRing.h"
#include "Legibility.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {

// Navy, or as near to it as stands out from the fields of a dark palette.
QColor IconColour()
{
    return Legible(QColor(0, 0, 128), QGuiApplication::palette().color(QPalette::Base));
}

QPixmap Canvas()
{
    QPixmap pixmap(16, 16);
    // A new pixmap's pixels are undefined until filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon DieIcon()
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor navy = IconColour();
    painter.setPen(QPen(navy, 1.5));
    // The pen reaches 0.75 to either side of the line, so the outline spans 0.75 to 15.25 and
    // stays inside the 16 pixels.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(navy);
    for (const QPointF pip : {QPointF(5, 5), QPointF(11, 5), QPointF(8, 8), QPointF(5, 11), QPointF(11, 11)})
        painter.drawEllipse(pip, 1.3, 1.3);
    return QIcon(pixmap);
}

QIcon CopyIcon()
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    painter.setPen(QPen(IconColour(), 1));
    // Filled, so that the front sheet hides the part of the back one that it covers.
    painter.setBrush(QGuiApplication::palette().color(QPalette::Base));
    painter.drawRect(QRectF(1.5, 1.5, 8, 10)); // the sheet copied from
    painter.drawRect(QRectF(5.5, 4.5, 8, 10)); // the copy, in front
    return QIcon::fromTheme(QStringLiteral("edit-copy"), QIcon(pixmap));
}

QIcon EyeIcon(bool struck)
{
    QPixmap pixmap = Canvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor navy = IconColour();
    painter.setPen(QPen(navy, 1.5));
    QPainterPath eye;
    // A quadratic curve goes only halfway to its control point: with ends at y 8 and controls at 0
    // and 16, the lids reach y 4 and 12. The brush is set after this path is drawn, so only the
    // pupil is filled.
    eye.moveTo(1, 8);
    eye.quadTo(8, 0, 15, 8);
    eye.quadTo(8, 16, 1, 8);
    painter.drawPath(eye);
    painter.setBrush(navy);
    painter.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    if (struck)
        painter.drawLine(QPointF(2, 14), QPointF(14, 2));
    return QIcon(pixmap);
}

// The field itself is among the action's objects too, but only the button has the field as its
// parent. Gives nullptr when the action has not been added to this field.
QWidget *FieldButton(QLineEdit *field, QAction *action)
{
    for (QObject *object : action->associatedObjects()) {
        if (object->parent() == field && object->isWidgetType())
            return static_cast<QWidget *>(object);
    }
    return nullptr;
}

// Each action must already be added to field, since its button is used at once. Every step links a
// button behind the previous widget: two actions give field, first button, second button, next,
// and with after given the chain starts there instead.
void TakeFocusInTurn(QLineEdit *field, std::initializer_list<QAction *> actions, QWidget *next, QWidget *after)
{
    QWidget *previous = after ? after : field;
    for (QAction *action : actions) {
        QWidget *button = FieldButton(field, action);
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleName(action->text());
        DrawFocusRing(button);
        QWidget::setTabOrder(previous, button);
        previous = button;
    }
    // Without actions this links the starting widget straight to next.
    QWidget::setTabOrder(previous, next);
}
