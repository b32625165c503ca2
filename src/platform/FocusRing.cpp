// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusRing.h"

#include "Legibility.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

// A child laid over the control and owned by it. It watches the control's events to follow its
// focus and size, and handles none of them itself.
class TFocusRing : public QWidget
{
public:
    explicit TFocusRing(QWidget *control) : QWidget(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setVisible(control->hasFocus());
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Asks for the state instead of the event's direction, so both focus events share one
            // path.
            setVisible(static_cast<QWidget *>(watched)->hasFocus());
            break;
        case QEvent::Resize:
        case QEvent::Show:
            setGeometry(static_cast<QWidget *>(watched)->rect());
            raise();
            break;
        default:
            break;
        }
        // False lets the control handle the event as usual.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The highlight, made to stand out from what the control is drawn on: a field's base for a
        // button inside a field, else the window.
        const QWidget *control = parentWidget();
        const bool inField = control->parentWidget() && control->parentWidget()->inherits("QLineEdit");
        const QPalette &palette = control->palette();
        const QColor background = palette.color(inField ? QPalette::Base : QPalette::Window);
        painter.setPen(QPen(Legible(palette.color(QPalette::Highlight), background, GraphicContrast), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-wide pen is centred on the line, so one unit of inset keeps it inside: at width 20
        // the sides run at 1 and 19 and cover 0 to 2 and 18 to 20.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

void DrawFocusRing(QWidget *control)
{
    auto *ring = new TFocusRing(control);
    // A control already laid out may send no Resize or Show soon, so the first size is set here.
    ring->setGeometry(control->rect());
}
