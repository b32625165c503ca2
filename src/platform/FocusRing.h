// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// A clear frame around a small control while it has the keyboard focus, drawn over it in the
// palette's highlight colour (darkened or lightened to stand out 3 : 1 from the control's
// background): the styles draw none (or a faint bevel) on icon-only tool buttons,
// such as the buttons inside a line edit.
void DrawFocusRing(QWidget *control);
