// SPDX-License-Identifier: GPL-3.0-or-later
#include "Display.h"
#include "PlatformChoice.h"

#include <QTest>

// Checks how the environment decides the Qt platform and whether a display is available. Each row
// sets or omits three variables in a private QProcessEnvironment, so the real session has no
// influence. The expected platform is "xcb;wayland" when WAYLAND_DISPLAY has text and
// QT_QPA_PLATFORM has none, otherwise empty.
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
        QTest::addColumn<bool>("hasDisplay");
        const QString unset; // a null text stands for a variable that is not set
        const QByteArray x11First("xcb;wayland");
        QTest::newRow("Wayland session with XWayland") << unset << "wayland-0" << ":0" << x11First << true;
        QTest::newRow("an empty QT_QPA_PLATFORM counts as unset") << "" << "wayland-0" << ":0" << x11First << true;
        QTest::newRow("the user's own wayland") << "wayland" << "wayland-0" << ":0" << QByteArray() << true;
        QTest::newRow("the user's own offscreen") << "offscreen" << "wayland-0" << ":0" << QByteArray() << true;
        // A platform named by the user counts as a display even where neither display variable is
        // set.
        QTest::newRow("offscreen without a display") << "offscreen" << unset << unset << QByteArray() << true;
        QTest::newRow("Wayland without XWayland") << unset << "wayland-0" << unset << x11First << true;
        QTest::newRow("an empty DISPLAY") << unset << "wayland-0" << "" << x11First << true;
        QTest::newRow("X11 session") << unset << unset << ":0" << QByteArray() << true;
        QTest::newRow("no display at all") << unset << unset << unset << QByteArray() << false;
        QTest::newRow("empty variables only") << "" << "" << "" << QByteArray() << false;
    }
    void ChoosePlatform()
    {
        QFETCH(QString, qpa);
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QByteArray, chosen);
        QFETCH(bool, hasDisplay);
        QProcessEnvironment environment;
        environment.insert("HOME", "/home/jane");
        const std::pair<const char *, QString> variables[] = {
            {"QT_QPA_PLATFORM", qpa}, {"WAYLAND_DISPLAY", wayland}, {"DISPLAY", display}};
        for (const auto &[name, value] : variables) {
            // Null leaves the variable out, while "" inserts it with an empty value; testing
            // isEmpty() here would merge the two cases the rows keep apart.
            if (!value.isNull())
                environment.insert(name, value);
        }
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::ChoosePlatform(environment), chosen);
        QCOMPARE(::HasDisplay(environment), hasDisplay);
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "TestPlatformChoice.moc"
