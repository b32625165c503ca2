// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutBox.h"

#include "Main.h"

#include "DialogFrame.h"
#include "SysUtils.h"
#include "WindowLook.h"

#include <QFileInfo>
#include <QMessageBox>

// Builds a message box from the version and the vault's folder, and shows it modally over the
// window. exec returns once the box is closed, so the box can live on the stack.
void ShowAbout(TfrmMain &window)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Hollyvane"),
                    QStringLiteral("Hollyvane %1\nA small password keeper.\n\n"
                                   "Licence: GNU General Public License, version 3 or later (GPL-3.0-or-later); "
                                   "it comes with no warranty.\n\nIts files are in %2")
                        .arg(QStringLiteral(HV_VERSION), HomeShortened(QFileInfo(window.FDataFile).absolutePath())),
                    QMessageBox::Ok, &window);
    box.setObjectName(QStringLiteral("frmAbout"));
    box.setIconPixmap(HollyvaneIcon().pixmap(64, 64));
    // Lets the text, such as the folder's path, be selected with the mouse and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    FrameAsDialog(&box);
    box.exec();
}
