// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QDialog;

// How a dialog's border takes the mouse: a dialog keeps the size its contents ask for (growing
// with them), a sizeable one can be made larger.
enum TFormBorderStyle { bsDialog, bsSizeable };

// The frame every dialog and box of the program has: a title bar that asks for the close box alone
// (no minimise or maximise button, in the window type and the Motif hints that window managers
// read), at least as wide as its whole caption, and centred on the window it belongs to each time
// it is shown: its parent's window, or else the program's main window. A dialog asked to stay on
// top keeps that. A bsDialog frame has a fixed size, which is also what makes window managers that
// pass over the Motif hints (openbox, for one) leave out the maximise button.
void FrameAsDialog(QDialog *dialog, TFormBorderStyle border = bsDialog);

// The width a dialog needs for its caption beside the title bar's icon and close box.
int CaptionWidth(const QDialog *dialog);
