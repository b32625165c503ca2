// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordGenerator.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QDialogButtonBox;
class QSpinBox;

// The password generator's options, opened by a right-click on the die or Ctrl+Shift+D: the
// length (12 to 64) and the four classes, at least one of them.
class TfrmGeneratorOptions : public QDialog
{
public:
    TfrmGeneratorOptions(QWidget *parent, const TGeneratorOptions &options);

    TGeneratorOptions Options() const;

    QSpinBox *seLength;
    std::array<QCheckBox *, TGeneratorOptions::ClassCount> cbClasses;
    QDialogButtonBox *Buttons;
};
