// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeneratorSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

const QString Length = QStringLiteral("Generator/Length");
const std::array<QString, TGeneratorOptions::ClassCount> ClassKeys {
    QStringLiteral("Generator/Upper"), QStringLiteral("Generator/Lower"), QStringLiteral("Generator/Digits"),
    QStringLiteral("Generator/Symbols")};

} // namespace

namespace GeneratorSettings {

QString FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/hollyvane/hollyvane.conf");
}

TGeneratorOptions Read(const QSettings &settings)
{
    TGeneratorOptions options;
    options.Length = settings.value(Length, options.Length).toInt();
    for (size_t i = 0; i < ClassKeys.size(); ++i)
        options.Classes[i] = settings.value(ClassKeys[i], true).toBool();
    return options.Checked();
}

void Write(QSettings &settings, const TGeneratorOptions &options)
{
    settings.setValue(Length, options.Length);
    for (size_t i = 0; i < ClassKeys.size(); ++i)
        settings.setValue(ClassKeys[i], options.Classes[i]);
    settings.sync();
}

} // namespace GeneratorSettings
