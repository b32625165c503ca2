// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeneratorSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

// Reads and writes the password generator's options through a QSettings that the caller opens.
// Read starts from the defaults of TGeneratorOptions, lays the stored values over them and passes
// the result through Checked, so a damaged value still ends as a usable option. Write stores the
// options as they are given.
const QString Length = QStringLiteral("Generator/Length");
const QString Passphrase = QStringLiteral("Generator/Passphrase");
const QString Words = QStringLiteral("Generator/Words");
const QString Separator = QStringLiteral("Generator/Separator");
// In the order of TGeneratorOptions::Classes: Read and Write pair key and class by index alone.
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
    // Text that is no number gives 0, which Checked raises to MinLength.
    options.Length = settings.value(Length, options.Length).toInt();
    for (size_t i = 0; i < ClassKeys.size(); ++i)
        options.Classes[i] = settings.value(ClassKeys[i], true).toBool();
    options.Passphrase = settings.value(Passphrase, false).toBool();
    options.Words = settings.value(Words, options.Words).toInt();
    const QString separator = settings.value(Separator, QString(options.Separator)).toString();
    // QChar() is not among the separators, so an empty or longer text makes Checked put the
    // default back.
    options.Separator = separator.size() == 1 ? separator[0] : QChar();
    return options.Checked();
}

void Write(QSettings &settings, const TGeneratorOptions &options)
{
    settings.setValue(Length, options.Length);
    for (size_t i = 0; i < ClassKeys.size(); ++i)
        settings.setValue(ClassKeys[i], options.Classes[i]);
    settings.setValue(Passphrase, options.Passphrase);
    settings.setValue(Words, options.Words);
    settings.setValue(Separator, QString(options.Separator));
    settings.sync();
}

} // namespace GeneratorSettings
