// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class QPalette;

// Colours that stay legible whatever the palette, light or dark: text and its background at
// least 4.5 : 1 apart (WCAG AA), icons and focus frames at least 3 : 1.

constexpr double LegibleContrast = 4.5;
constexpr double GraphicContrast = 3.0;

// The contrast ratio of two colours, from 1 (the same) to 21 (black and white), as WCAG 2 defines it.
double ContrastRatio(const QColor &a, const QColor &b);
// The colour itself when text in it is legible on the background (contrast at least that far
// apart), else the colour blended toward black or white (whichever the background is further
// from) just enough to be.
QColor Legible(const QColor &colour, const QColor &background, double contrast = LegibleContrast);
// Whether the palette shows light text on a dark window.
bool IsDark(const QPalette &palette);
