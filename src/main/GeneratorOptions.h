// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordGenerator.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The password generator's options, opened by a right-click on the die or Ctrl+Shift+D:
// characters (a length of 12 to 64 and the four classes, at least one of them) or words (4 to 10
// from the word list, joined by a separator). A preview shows a password made with the options
// as they stand, anew at each change, and zxcvbn's estimate of it; when the options can make
// none, a line says why and OK is disabled.
class TfrmGeneratorOptions : public QDialog
{
public:
    TfrmGeneratorOptions(QWidget *parent, const TGeneratorOptions &options);

    TGeneratorOptions Options() const;

    QRadioButton *rbCharacters;
    QSpinBox *seLength;
    std::array<QCheckBox *, TGeneratorOptions::ClassCount> cbClasses;
    QRadioButton *rbWords;
    QSpinBox *seWords;
    QComboBox *cbSeparator;
    QLabel *lblPreview;
    QLabel *lblStrength;
    QLabel *lblReason;
    QDialogButtonBox *Buttons;

private:
    void Preview();
};
