// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordGenerator.h"

class QSettings;

// The password generator's options as the window keeps them among one user's settings, in
// $XDG_CONFIG_HOME/hollyvane/hollyvane.conf (~/.config when the variable is not set), never
// in the vault; hollyvane-cli generate reads them there too.
namespace GeneratorSettings {

QString FilePath();
TGeneratorOptions Read(const QSettings &settings);
void Write(QSettings &settings, const TGeneratorOptions &options);

} // namespace GeneratorSettings
