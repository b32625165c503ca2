// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolder.h"

#include <QTest>

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void ChooseDataFolder_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("chosen");
        const QString unset;
        QTest::newRow("a folder that can be written") << true << "/home/jane/data" << "/opt/hollyvane";
        QTest::newRow("system-wide, XDG_DATA_HOME") << false << "/home/jane/data/" << "/home/jane/data/hollyvane";
        QTest::newRow("system-wide, no XDG_DATA_HOME") << false << unset << "/home/jane/.local/share/hollyvane";
        QTest::newRow("an empty XDG_DATA_HOME") << false << "" << "/home/jane/.local/share/hollyvane";
        QTest::newRow("a relative XDG_DATA_HOME") << false << "data" << "/home/jane/.local/share/hollyvane";
    }
    void ChooseDataFolder()
    {
        QFETCH(bool, writable);
        QFETCH(QString, dataHome);
        QFETCH(QString, chosen);
        QProcessEnvironment environment;
        environment.insert("HOME", "/home/jane");
        if (!dataHome.isNull())
            environment.insert("XDG_DATA_HOME", dataHome);
        QCOMPARE(::ChooseDataFolder("/opt/hollyvane", writable, environment), chosen);
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "TestDataFolder.moc"
