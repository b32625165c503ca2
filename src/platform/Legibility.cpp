// SPDX-License-Identifier: GPL-3.0-or-later
#include "Legibility.h"

#include <QPalette>

#include <cmath>

namespace {

// Works out WCAG contrast between colours and finds a legible variant of one. Channel undoes the
// sRGB curve, Luminance weighs the linear channels, and ContrastRatio, Legible and IsDark all
// compare those luminances.
double Channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor &colour)
{
    return 0.2126 * Channel(colour.redF()) + 0.7152 * Channel(colour.greenF()) + 0.0722 * Channel(colour.blueF());
}

QColor Blend(const QColor &from, const QColor &to, double share)
{
    const auto mix = [share](int a, int b) { return int(std::lround(a + (b - a) * share)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Legible(const QColor &colour, const QColor &background, double contrast)
{
    if (ContrastRatio(colour, background) >= contrast)
        return colour;
    // Black and white contrast about equally near luminance 0.18: 0.23 / 0.05 = 4.6 against 1.05 /
    // 0.23 = 4.57. The chosen end therefore reaches the default 4.5 on any background.
    const QColor far = Luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 1; step <= 20; ++step) {
        const QColor blended = Blend(colour, far, step / 20.0);
        if (ContrastRatio(blended, background) >= contrast)
            return blended;
    }
    // Step 20 has already tried this colour, so it is returned here although it misses the
    // contrast asked for.
    return far;
}

bool IsDark(const QPalette &palette)
{
    return Luminance(palette.color(QPalette::Window)) < Luminance(palette.color(QPalette::WindowText));
}
