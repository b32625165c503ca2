// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The application object. Handlers catch their own errors at their edge (HandlerEdge.h); an
// exception that still escapes one is shown in the same error box, and the loop goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
