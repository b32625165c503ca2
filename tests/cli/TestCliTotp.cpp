// SPDX-License-Identifier: GPL-3.0-or-later
// One-time codes on the command line, the real executable on a vault in a temporary folder:
// totp, clip --field totp, show's line, and the keys that the imports bring along.
#include "CliRun.h"
#include "TestSupport.h"

#include "OneTimeCode.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

// The codes of the key now and a moment later: a run that crosses the end of a period gives the second.
QStringList CodesAround(const QString &uri)
{
    QString error;
    const TOneTimeKey key = TOneTimeKey::Parse(uri, error);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {key.Code(now), key.Code(now + 10)};
}

} // namespace

class TestCliTotp : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    const QString FBankKey = QStringLiteral("otpauth://totp/Bank:jane?secret=%1&digits=8&algorithm=SHA256").arg(Seed);

    QString IniPath() const { return FDir->filePath("hollyvane.ini"); }
    static QString Fixture(const QString &name) { return QStringLiteral(HV_FIXTURES "/") + name; }
    TRun Cli(const QStringList &arguments) const { return RunCli(IniPath(), arguments, {}); }

    // A vault without a master password, its entries plain in the file, and this CSV imported.
    void MakeVault(const QString &csvFile, const QString &format)
    {
        TestSupport::WriteBytes(IniPath(), "[_Setup_]\r\nSeed=0\r\nDimmer=0\r\nTimer=300000\r\n");
        TestSupport::WriteBytes(FDir->filePath("hollyvane.dat"), TestSupport::CountingKey());
        const TRun run = Cli({"import", csvFile, "--format", format});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        const QString csv = FDir->filePath("entries.csv");
        TestSupport::WriteBytes(csv, QStringLiteral("Title,Link,User name,Password,Notes\n"
                                                    "Bank login,,jane,b4nk,\"PIN 1234\n%1\"\n"
                                                    "No key here,,jim,n0ne,plain notes\n"
                                                    "Counter key,,joe,c0unt,otpauth://hotp/x?secret=%2&counter=3\n")
                                         .arg(FBankKey, Seed)
                                         .toUtf8());
        MakeVault(csv, "csv");
    }

    // totp prints the code alone; an entry without a usable key is an error that says why.
    void Totp()
    {
        TRun run = Cli({"totp", "bank login"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY2(QRegularExpression("^\\d{8}\n$").match(run.Out).hasMatch(), qPrintable(run.Out));
        QVERIFY2(CodesAround(FBankKey).contains(run.Out.trimmed()), qPrintable(run.Out));

        run = Cli({"totp", "No key here"});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Out, QString());
        QVERIFY2(run.Err.contains("\"No key here\" has no one-time code key"), qPrintable(run.Err));
        run = Cli({"totp", "Counter key"});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("\"Counter key\": ") && run.Err.contains("HOTP"), qPrintable(run.Err));
    }

    // show adds the code, grouped, and its seconds left, for an entry with a key only. The key's
    // secret is printed as the password is: with --show-secret alone, the line masked otherwise.
    void Show()
    {
        const QString shown = Cli({"show", "Bank login"}).Out;
        const QRegularExpressionMatch line =
            QRegularExpression("\nPassword: \\*{8}\nOne-time code: (\\d{4}) (\\d{4}) \\((\\d+) s\\)\nNotes: PIN 1234\n")
                .match(shown);
        QVERIFY2(line.hasMatch(), qPrintable(shown));
        QVERIFY(CodesAround(FBankKey).contains(line.captured(1) + line.captured(2)));
        QVERIFY(line.captured(3).toInt() >= 1 && line.captured(3).toInt() <= 30);
        QVERIFY(!Cli({"show", "No key here"}).Out.contains("One-time code"));
        QVERIFY(Cli({"show", "Counter key"})
                    .Out.contains("One-time code: none (The one-time code key is for counter-based (HOTP)"));

        const QString masked = QString(FBankKey).replace(Seed, OneTimeCode::SecretMask);
        QVERIFY2(shown.endsWith("       " + masked + "\n") && !shown.contains(Seed), qPrintable(shown));
        QCOMPARE(Cli({"show", "Bank login", "--field", "notes"}).Out, "PIN 1234\n" + masked + "\n");
        QCOMPARE(Cli({"show", "Counter key", "--field", "notes"}).Out,
                 "otpauth://hotp/x?secret=" + OneTimeCode::SecretMask + "&counter=3\n");
        QCOMPARE(Cli({"show", "Bank login", "--field", "notes", "--show-secret"}).Out, "PIN 1234\n" + FBankKey + "\n");
        QVERIFY(Cli({"show", "Bank login", "--show-secret"}).Out.endsWith("       " + FBankKey + "\n"));
    }

    // show --field totp prints the code alone, as totp does; without a usable key it says why.
    void ShowFieldTotp()
    {
        TRun run = Cli({"show", "Bank login", "--field", "totp"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY2(CodesAround(FBankKey).contains(run.Out.chopped(1)), qPrintable(run.Out));
        QVERIFY(run.Out.endsWith(u'\n'));
        run = Cli({"show", "No key here", "--field", "totp"});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Out, QString());
        QVERIFY2(run.Err.contains("\"No key here\" has no one-time code key"), qPrintable(run.Err));
    }

    // clip --field totp copies the code (the offscreen platform's clipboard is the process's own:
    // the copy shows in the message); an entry without a key copies nothing.
    void Clip()
    {
        TRun run = Cli({"clip", "Bank login", "--field", "totp", "--seconds", "1"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY2(run.Err.contains("the one-time code of \"Bank login\" is on the clipboard for 1 second"), qPrintable(run.Err));
        run = Cli({"clip", "No key here", "--field", "totp"});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("has no one-time code key"), qPrintable(run.Err));
    }

    // KeePassXC's TOTP column and Bitwarden's login_totp become the notes' line, the title its
    // label when it has none; Steam's keys are left out with a warning, their entries imported.
    void Import_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QStringList>("warnings");
        // Every form of Steam's key is left out: KeePassXC's own, its otpauth URI and steam://.
        QTest::newRow("KeePassXC")
            << "keepassxc-totp.csv"
            << "keepassxc"
            << QStringList{"Mail account", "Banking/My bank", "Steam games", "Steam store", "Steam link"}
            << QStringList{"PIN 1234\notpauth://totp/Mail:jane?secret=" + Seed + "&period=30&digits=6&issuer=Mail",
                            "otpauth://totp/Banking%2FMy%20bank?secret=" + Seed + "&period=60&digits=8", "", "", ""}
            << QStringList{"Steam games: its one-time code key was not imported: Steam's codes",
                            "Steam store: its one-time code key was not imported: Steam's codes",
                            "Steam link: its one-time code key was not imported: Steam's codes"};
        QTest::newRow("Bitwarden") << "bitwarden-totp.csv"
                                   << "bitwarden" << QStringList{"Forum site", "Shopping/Shoes", "Steam"}
                                   << QStringList{"otpauth://totp/Forum%20site?secret=GEZDGNBVGY3TQOJQ&issuer=Forum",
                                                   "Size 42\notpauth://totp/Shopping%2FShoes?secret=GEZDGNBVGY3TQOJQ",
                                                   ""}
                                   << QStringList{"Steam: its one-time code key was not imported: Steam's codes"};
    }
    void Import()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, warnings);
        TestSupport::WriteBytes(IniPath(), "[_Setup_]\r\nSeed=0\r\nDimmer=0\r\nTimer=300000\r\n");
        const TRun run = Cli({"import", Fixture(file), "--format", format});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, QStringLiteral("Imported %1 entries\n").arg(titles.size()));
        for (const QString &warning : warnings)
            QVERIFY2(run.Err.contains(warning), qPrintable(run.Err));
        QCOMPARE(run.Err.count("one-time code key"), warnings.size());
        const QByteArray bytes = TestSupport::ReadBytes(IniPath());
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(Cli({"show", titles[i], "--field", "notes", "--show-secret"}).Out, notes[i] + u'\n');
            const QString uri = OneTimeCode::KeyLine(notes[i]);
            QVERIFY(uri.isEmpty() || bytes.contains(uri.toUtf8())); // as it stands, for the Windows program
            QCOMPARE(Cli({"totp", titles[i]}).Code, uri.isEmpty() ? 1 : 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestCliTotp)
#include "TestCliTotp.moc"
