// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window program's boxes: MessageDlg, InputBox and the error box shown on the screen, each
// above the window it belongs to. Set once, before the first box.
void UseMessageBoxes();
