// SPDX-License-Identifier: GPL-3.0-or-later
// The module hollyvane-cli-clip: clip's use of Qt Gui (see ClipModule.h). What it uses of the
// platform layer besides the clipboard (the exit routines, the handlers' edge) is the program's
// own, which exports it.
#include "ClipModule.h"

#include "SecretClipboard.h"

#include <QGuiApplication>

extern "C" {

Q_DECL_EXPORT QCoreApplication *HvClipMakeApplication(int &argc, char **argv)
{
    return new QGuiApplication(argc, argv);
}

Q_DECL_EXPORT QObject *HvClipCopy(const QString &text, int ms)
{
    auto *clipboard = new TSecretClipboard;
    clipboard->ClearTimer()->setInterval(ms);
    QObject::connect(clipboard->ClearTimer(), &QTimer::timeout, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    clipboard->Copy(text);
    return clipboard;
}
}

static_assert(std::is_same_v<decltype(HvClipMakeApplication), ClipModule::TMakeApplication>);
static_assert(std::is_same_v<decltype(HvClipCopy), ClipModule::TCopy>);
