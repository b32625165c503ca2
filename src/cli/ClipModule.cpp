// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClipModule.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// Loads a library at run time and calls two functions in it by name, giving their raw pointers to
// the caller as unique_ptr. The function-local static QLibrary is shared state: MakeApplication
// sets its file and loads it, and Copy resolves from the same object, so MakeApplication has to
// run first.
QLibrary &Module()
{
    static QLibrary module;
    return module;
}

template<typename TFunction>
TFunction *Resolve(const char *name)
{
    auto *function = reinterpret_cast<TFunction *>(Module().resolve(name));
    if (!function)
        throw Exception(QStringLiteral("The clipboard module of hollyvane-cli lacks %1").arg(QLatin1String(name)));
    return function;
}

} // namespace

std::unique_ptr<QCoreApplication> ClipModule::MakeApplication(int &argc, char **argv)
{
    // Beside the program (the build, an install for one user), else where the package puts it.
    const QString beside = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
    for (const QString &folder : {beside, QStringLiteral(HV_CLIP_MODULE_DIR)}) {
        // A failed load leaves the object free to take the next folder's file name; errorString
        // below therefore tells of the last folder tried.
        Module().setFileName(QDir(folder).filePath(QStringLiteral("hollyvane-cli-clip")));
        if (Module().load())
            return std::unique_ptr<QCoreApplication>(Resolve<TMakeApplication>(MakeApplicationName)(argc, argv));
    }
    throw Exception(QStringLiteral("The clipboard module of hollyvane-cli cannot be loaded: %1").arg(Module().errorString()));
}

std::unique_ptr<QObject> ClipModule::Copy(const QString &text, int ms)
{
    return std::unique_ptr<QObject>(Resolve<TCopy>(CopyName)(text, ms));
}
