// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSettings.h"

#include <QEvent>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString Geometry = QStringLiteral("Window/Geometry");
const QString OnTop = QStringLiteral("Window/StayOnTop");
const QString Length = QStringLiteral("Generator/Length");
const std::array<QString, TGeneratorOptions::ClassCount> ClassKeys {
    QStringLiteral("Generator/Upper"), QStringLiteral("Generator/Lower"), QStringLiteral("Generator/Digits"),
    QStringLiteral("Generator/Symbols")};

} // namespace

TWindowSettings::TWindowSettings(QWidget *window)
    : QObject(window)
    , FWindow(window)
    , FSettings(FilePath(), QSettings::IniFormat)
{
    FSaveLater.setSingleShot(true);
    FSaveLater.setInterval(1000);
    connect(&FSaveLater, &QTimer::timeout, this, &TWindowSettings::SaveGeometry);
    window->installEventFilter(this);
}

QString TWindowSettings::FilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/hollyvane/hollyvane.conf");
}

bool TWindowSettings::RestoreGeometry()
{
    return FWindow->restoreGeometry(FSettings.value(Geometry).toByteArray());
}

bool TWindowSettings::StayOnTop() const
{
    return FSettings.value(OnTop, true).toBool();
}

void TWindowSettings::SetStayOnTop(bool onTop)
{
    FSettings.setValue(OnTop, onTop);
    FSettings.sync();
}

TGeneratorOptions TWindowSettings::Generator() const
{
    TGeneratorOptions options;
    options.Length = FSettings.value(Length, options.Length).toInt();
    for (size_t i = 0; i < ClassKeys.size(); ++i)
        options.Classes[i] = FSettings.value(ClassKeys[i], true).toBool();
    return options.Checked();
}

void TWindowSettings::SetGenerator(const TGeneratorOptions &options)
{
    FSettings.setValue(Length, options.Length);
    for (size_t i = 0; i < ClassKeys.size(); ++i)
        FSettings.setValue(ClassKeys[i], options.Classes[i]);
    FSettings.sync();
}

bool TWindowSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow) {
        if (event->type() == QEvent::Close)
            SaveGeometry();
        else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && FWindow->isVisible())
            FSaveLater.start();
    }
    return QObject::eventFilter(watched, event);
}

void TWindowSettings::SaveGeometry()
{
    FSaveLater.stop();
    FSettings.setValue(Geometry, FWindow->saveGeometry());
    FSettings.sync();
}
