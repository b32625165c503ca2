// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformChoice.h"

#include <QTest>

class TestPlatformChoice : public QObject
{
    Q_OBJECT

private slots:
    void ChoosePlatform_data()
    {
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QByteArray>("chosen");
        const QString unset; // a null text stands for a variable that is not set
        QTest::newRow("Wayland session with XWayland") << unset << "wayland-0" << ":0" << QByteArray("xcb");
        QTest::newRow("an empty QT_QPA_PLATFORM counts as unset") << "" << "wayland-0" << ":0" << QByteArray("xcb");
        QTest::newRow("the user's own wayland") << "wayland" << "wayland-0" << ":0" << QByteArray();
        QTest::newRow("the user's own offscreen") << "offscreen" << "wayland-0" << ":0" << QByteArray();
        QTest::newRow("Wayland without XWayland") << unset << "wayland-0" << unset << QByteArray();
        QTest::newRow("an empty DISPLAY") << unset << "wayland-0" << "" << QByteArray();
        QTest::newRow("X11 session") << unset << unset << ":0" << QByteArray();
        QTest::newRow("no display at all") << unset << unset << unset << QByteArray();
    }
    void ChoosePlatform()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QByteArray, chosen);
        QProcessEnvironment environment;
        environment.insert("HOME", "/home/jane");
        const std::pair<const char *, QString> variables[] = {
            {"QT_QPA_PLATFORM", qpa}, {"WAYLAND_DISPLAY", wayland}, {"DISPLAY", display}};
        for (const auto &[name, value] : variables) {
            if (!value.isNull())
                environment.insert(name, value);
        }
        QCOMPARE(::ChoosePlatform(environment), chosen);
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "TestPlatformChoice.moc"
