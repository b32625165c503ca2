#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler is shown in the error
// box, and the loop goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
