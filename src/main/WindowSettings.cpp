// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowSettings.h"

#include "GeneratorSettings.h"

#include <QEvent>
#include <QWidget>

namespace {

// These names are the keys in the user's settings file: changing one orphans the value already
// stored under it, which then reads as its default.
const QString Geometry = QStringLiteral("Window/Geometry");
const QString OnTop = QStringLiteral("Window/StayOnTop");
const QString AutoTypeOn = QStringLiteral("AutoType/Enabled");
const QString AutoTypeKey = QStringLiteral("AutoType/GlobalKey");
const QString AutoTypeDelay = QStringLiteral("AutoType/KeyDelay");
const QString AutoTypeAtOnce = QStringLiteral("AutoType/TypeAtOnce");

} // namespace

TWindowSettings::TWindowSettings(QWidget *window)
    : QObject(window)
    , FWindow(window)
    , FSettings(FilePath(), QSettings::IniFormat)
{
    // Each move or resize starts the second anew, so dragging the window writes the file once,
    // after the last event, not at every step.
    FSaveLater.setSingleShot(true);
    FSaveLater.setInterval(1000);
    connect(&FSaveLater, &QTimer::timeout, this, &TWindowSettings::SaveGeometry);
    window->installEventFilter(this);
}

QString TWindowSettings::FilePath()
{
    return GeneratorSettings::FilePath();
}

bool TWindowSettings::RestoreGeometry()
{
    // With nothing stored the byte array is empty, which Qt refuses with false.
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
    return GeneratorSettings::Read(FSettings);
}

void TWindowSettings::SetGenerator(const TGeneratorOptions &options)
{
    GeneratorSettings::Write(FSettings, options);
}

TAutoTypeSettings TWindowSettings::AutoType() const
{
    // Starts from the defaults, each replaced only by a stored value that passes its check.
    TAutoTypeSettings settings;
    settings.Enabled = FSettings.value(AutoTypeOn, settings.Enabled).toBool();
    if (FSettings.contains(AutoTypeKey)) {
        const QString text = FSettings.value(AutoTypeKey).toString();
        const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
        // Blank text is a choice of its own, no global key. Anything else must be a single
        // combination: "Ctrl+K, Ctrl+C" counts 2, so Ctrl+Alt+A stays.
        if (text.trimmed().isEmpty() || (key.count() == 1 && key[0].key() != Qt::Key_unknown))
            settings.GlobalKey = key;
    }
    bool ok = false;
    // A missing or non-numeric value leaves ok false. An excessive one is dropped, not clamped:
    // 1500 gives the default 10, not 1000.
    const int delay = FSettings.value(AutoTypeDelay).toInt(&ok);
    if (ok && delay >= 0 && delay <= TAutoTypeSettings::LongestKeyDelay)
        settings.KeyDelay = delay;
    settings.TypeAtOnce = FSettings.value(AutoTypeAtOnce, settings.TypeAtOnce).toBool();
    return settings;
}

void TWindowSettings::SetAutoType(const TAutoTypeSettings &settings)
{
    FSettings.setValue(AutoTypeOn, settings.Enabled);
    // Portable text does not depend on the desktop's language; AutoType() reads the same format
    // back.
    FSettings.setValue(AutoTypeKey, settings.GlobalKey.toString(QKeySequence::PortableText));
    FSettings.setValue(AutoTypeDelay, settings.KeyDelay);
    FSettings.setValue(AutoTypeAtOnce, settings.TypeAtOnce);
    FSettings.sync();
}

bool TWindowSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FWindow) {
        // A close saves at once, without the timer. Moves and resizes count only while the window
        // is visible, so placing it before it is shown saves nothing.
        if (event->type() == QEvent::Close)
            SaveGeometry();
        else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && FWindow->isVisible())
            FSaveLater.start();
    }
    return QObject::eventFilter(watched, event);
}

void TWindowSettings::SaveGeometry()
{
    // This save covers any that was still pending.
    FSaveLater.stop();
    FSettings.setValue(Geometry, FWindow->saveGeometry());
    FSettings.sync();
}
