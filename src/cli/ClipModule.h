// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

class QCoreApplication;
class QObject;

// What clip needs of Qt Gui, in a module of its own (hollyvane-cli-clip) that only clip loads:
// linking Qt Gui, and the X11, OpenGL and font libraries it brings, into hollyvane-cli itself
// cost every other command about a third of its start. The module's functions, by name:
namespace ClipModule {
// The application object on the display: a QGuiApplication.
using TMakeApplication = QCoreApplication *(int &argc, char **argv);
inline constexpr char MakeApplicationName[] = "HvClipMakeApplication";
// A protected clipboard (TSecretClipboard) holding text until ms have passed or the program
// ends; its timeout quits the event loop.
using TCopy = QObject *(const QString &text, int ms);
inline constexpr char CopyName[] = "HvClipCopy";

// Loads the module from the program's folder (or where the package installs it) and makes the
// application; an Exception when the module cannot be loaded.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char **argv);
// Copies through the loaded module; the clipboard is cleared when the result goes.
std::unique_ptr<QObject> Copy(const QString &text, int ms);
} // namespace ClipModule
