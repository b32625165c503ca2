// SPDX-License-Identifier: GPL-3.0-or-later
#include "AutoTypeMatch.h"
#include "AutoTypeSequence.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "iDat.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;
using namespace AutoTypeSequence;
using TSteps = QList<TStep>;

// Auto-type is checked from both ends: which sequence an entry's notes give and how it parses,
// then which entries a window title picks. The table tests take their rows from the _data slot of
// the same name, and the last test runs the matcher over an enciphered profile in a temporary
// folder. A failed parse is expected to give an error and no steps, a good one steps and an empty
// error. The two metatype declarations let test columns carry step lists and match results through
// QVariant, from which QFETCH takes them back by type.
Q_DECLARE_METATYPE(TSteps)
Q_DECLARE_METATYPE(AutoTypeMatch::TMatch)

namespace {

// A step is a kind, a text and a number of milliseconds. These helpers leave the parts a kind does
// not use empty or 0, since the expected steps are compared with the parsed ones as whole values.
TStep Text(const QString &text)
{
    return {TStepKind::Text, text, 0};
}
// The name is the one the parser gives out, not the one in the sequence: {ENTER} is expected as
// the key "Return".
TStep Key(const QString &name)
{
    return {TStepKind::Key, name, 0};
}
TStep Delay(int ms)
{
    return {TStepKind::Delay, {}, ms};
}
// The placeholder steps carry no text: parsing leaves the entry's own values out, so a parsed
// sequence holds no password.
const TStep UserName {TStepKind::UserName, {}, 0};
const TStep Password {TStepKind::Password, {}, 0};
const TStep Totp {TStepKind::Totp, {}, 0};

} // namespace

// The sequence an entry's notes choose, parsed into steps, and the entries a window's title picks.
class TestAutoType : public QObject
{
    Q_OBJECT

private slots:
    void SequenceOfTheNotes_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("sequence");
        QTest::newRow("no notes") << "" << Default;
        // The last line starts with the word but has no colon after it, so the default still
        // applies.
        QTest::newRow("notes without the line") << "pin 1234\nautotype is nice" << Default;
        // Blanks are dropped before the word, after the colon and at the end of the line; the
        // lines around it are not part of the sequence.
        QTest::newRow("a line of its own, blanks dropped") << "pin 1234\n  autotype:  {USERNAME}{ENTER} \nmore"
                                                           << "{USERNAME}{ENTER}";
        QTest::newRow("the word without regard to case, the first line wins")
            << "AutoType:{PASSWORD}\nautotype:{USERNAME}"
            << "{PASSWORD}";
        QTest::newRow("the word inside a line is not the line") << "see autotype:{TAB}" << Default;
    }
    void SequenceOfTheNotes()
    {
        QFETCH(QString, notes);
        QFETCH(QString, sequence);
        QCOMPARE(Of(notes), sequence);
    }

    void Parse_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<TSteps>("steps");
        QTest::addColumn<QString>("error");
        QTest::newRow("the default") << Default << TSteps {UserName, Key("Tab"), Password, Key("Return")} << "";
        // Neighbouring literal characters become one step: {SPACE} followed by ok gives the single
        // text " ok", while the blank between {PASSWORD} and {TOTP} stands alone as it has
        // placeholders on both sides.
        QTest::newRow("every placeholder, any case, text between")
            << "{username}x{Tab}{PASSWORD} {TOTP}{enter}{DELAY 250}{SPACE}ok"
            << TSteps {UserName, Text("x"),     Key("Tab"), Password,   Text(" "),
                       Totp,     Key("Return"), Delay(250), Text(" ok")}
            << "";
        QTest::newRow("plain text only, symbols and letters of any script")
            << QString::fromUtf8("p@ss wörd;é") << TSteps {Text(QString::fromUtf8("p@ss wörd;é"))} << "";
        // Read from the left, this is a, {{} for an opening brace, b, {}} for a closing brace, and
        // c. All five join into one text step.
        QTest::newRow("braces by their placeholders") << "a{{}b{}}c" << TSteps {Text("a{b}c")} << "";
        QTest::newRow("an empty sequence types nothing") << "" << TSteps {} << "";
        // The limit is inclusive: 10000 is accepted here and 10001 is refused below.
        QTest::newRow("the longest delay") << "{DELAY 10000}" << TSteps {Delay(10000)} << "";
        // The valid {USERNAME} before the fault is dropped too. A sequence is typed whole or not
        // at all, so no half of it can reach a window.
        QTest::newRow("unknown placeholder")
            << "{USERNAME}{URL}" << TSteps {} << "Unknown auto-type placeholder {URL}.";
        // A {} followed by something other than a closing brace is an empty placeholder; followed
        // by one, it is the escape for that brace.
        QTest::newRow("an empty placeholder") << "a{}b" << TSteps {} << "Unknown auto-type placeholder {}.";
        QTest::newRow("a brace left open")
            << "{USERNAME}{TAB" << TSteps {} << "The auto-type sequence has a { without its }.";
        QTest::newRow("a delay too long") << "{DELAY 10001}" << TSteps {} << "{DELAY n} waits 0 to 10000 milliseconds.";
        QTest::newRow("a delay below 0") << "{DELAY -1}" << TSteps {} << "{DELAY n} waits 0 to 10000 milliseconds.";
        QTest::newRow("a delay that is no number")
            << "{DELAY soon}" << TSteps {} << "{DELAY n} waits 0 to 10000 milliseconds.";
        // Without a number after it the word is not taken for a delay at all, so the message is
        // the one for unknown placeholders and not the one about the range.
        QTest::newRow("a delay without its number")
            << "{DELAY}" << TSteps {} << "Unknown auto-type placeholder {DELAY}.";
    }
    void Parse()
    {
        QFETCH(QString, sequence);
        QFETCH(TSteps, steps);
        QFETCH(QString, error);
        // The qualified name is needed: inside the class a plain Parse would find this test slot
        // instead.
        const TParsed parsed = AutoTypeSequence::Parse(sequence);
        // The error is compared before the steps, so an unexpected refusal shows its message and
        // not just a differing list.
        QCOMPARE(parsed.Error, error);
        QCOMPARE(parsed.Steps, steps);
    }

    void Match_data()
    {
        using AutoTypeMatch::TMatch;
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("window");
        QTest::addColumn<TMatch>("match");
        // The title may stand anywhere in the window's title. The link's host does not occur in
        // this window, so the title alone decides.
        QTest::newRow("the whole title, without regard to case")
            << "Example Bank"
            << "https://bank.example.com"
            << "Log in - EXAMPLE bank - Mozilla Firefox" << TMatch::WholeTitle;
        QTest::newRow("part of the title is not enough") << "Example Bank"
                                                         << ""
                                                         << "Example - Firefox" << TMatch::None;
        // The link's host is reduced to bank.example.com, and the slash after it in the window
        // ends the host there.
        QTest::newRow("the link's host without www.") << "My savings"
                                                      << "https://www.Bank.example.com/login"
                                                      << "bank.example.com/login - Chromium" << TMatch::Host;
        QTest::newRow("the host with www. in the window") << "My savings"
                                                          << "https://bank.example.com"
                                                          << "Sign in (www.BANK.example.com)" << TMatch::Host;
        // A dot after the host is accepted when no label follows it. With one, as in
        // bank.example.com.evil.test below, the window names another host.
        QTest::newRow("the host ending a sentence") << "My savings"
                                                    << "https://bank.example.com"
                                                    << "Welcome to bank.example.com." << TMatch::Host;
        QTest::newRow("a link without a scheme") << "My savings"
                                                 << "shop.example.org/cart"
                                                 << "Shop.Example.org" << TMatch::Host;
        QTest::newRow("the host with www. is not shortened in the window")
            << "My savings"
            << "https://bank.example.com"
            << "www.bank.example.co - Chromium" << TMatch::None;
        QTest::newRow("the host followed by more labels") << "My savings"
                                                          << "https://bank.example.com"
                                                          << "Sign in - bank.example.com.evil.test" << TMatch::None;
        // A hyphen can be part of a label, so evil-bank is a different name and not the host after
        // a separator.
        QTest::newRow("the host after more labels") << "My savings"
                                                    << "https://bank.example.com"
                                                    << "Sign in - evil-bank.example.com" << TMatch::None;
        QTest::newRow("the host inside a longer label") << "My savings"
                                                        << "https://bank.example.com"
                                                        << "Sign in - mybank.example.company" << TMatch::None;
        // The first occurrence fails because .evil follows it; the second stands between a slash
        // and the end. The search has to go on after a failed occurrence.
        QTest::newRow("the host twice, the second whole")
            << "My savings"
            << "https://bank.example.com"
            << "bank.example.com.evil.test/bank.example.com" << TMatch::Host;
        QTest::newRow("the link's path does not count") << "My savings"
                                                        << "https://example.com/news"
                                                        << "news - Firefox" << TMatch::None;
        // A trimmed title would be empty, and an empty text is contained in any window's title, so
        // blank titles must be ruled out before the search.
        QTest::newRow("a blank title and no link match nothing") << "   "
                                                                 << ""
                                                                 << "Any window" << TMatch::None;
    }
    void Match()
    {
        QFETCH(QString, title);
        QFETCH(QString, link);
        QFETCH(QString, window);
        QFETCH(AutoTypeMatch::TMatch, match);
        QCOMPARE(AutoTypeMatch::Match(title, link, window), match);
    }

    // The listed entries of an enciphered file, read without their passwords: deleted and unlisted
    // entries are not offered.
    void EntriesOfAProfileFile()
    {
        QTemporaryDir dir;
        // The key file has to be in place before DeriveKey, which works from the bytes it holds.
        WriteBytes(dir.filePath("hollyvane.dat"), CountingKey());
        TdmiDat dat(nullptr, dir.filePath("hollyvane.dat"));
        QVERIFY(dat.DeriveKey("password8"));
        // The sum of the password's characters, 939 here, goes to both the store and the settings
        // section, so the file agrees with the store that writes it.
        const int dimmer = TdmiDat::PasswordSum(QStringLiteral("password8"));
        TIniFile ini(dir.filePath("hollyvane.ini"));
        TRecordStore store(ini, dat, 9, dimmer);
        store.WriteSetup({9, dimmer, 300000}, true);
        const QList<std::pair<QString, QString>> entries {{"Mail account", "https://mail.example.net"},
                                                          {"Old mail", "https://mail.example.net"},
                                                          {"Bank", "https://www.bank.example.com"},
                                                          {"Mail archive", "mail.example.net"}};
        for (int i = 0; i < entries.size(); ++i) {
            TRecord record {entries[i].first, entries[i].second, "name", "secret", {}, 0};
            store.WriteRecord(RecordSection(i), record, true);
        }
        // Deleting the second entry leaves the numbers of the later ones as they are. Its link has
        // the same host as entry 0, so it would turn up in the first match if it were still
        // offered.
        store.DeleteRecord(RecordSection(1));
        const QStringList lines = store.ScanCatalogue().Lines;
        QCOMPARE(lines.size(), 3);
        // The results are entry numbers, not positions in the list: with three lines left, the
        // last one is still entry 3. That entry matches by a link without a scheme.
        QCOMPARE(AutoTypeMatch::EntriesFor(store, lines, "Inbox - mail.example.net"), (QList<int> {0, 3}));
        QCOMPARE(AutoTypeMatch::EntriesFor(store, lines, "bank.example.com: sign in"), (QList<int> {2}));
        QCOMPARE(AutoTypeMatch::EntriesFor(store, lines, "Terminal"), QList<int> {});
        QCOMPARE(AutoTypeMatch::EntriesFor(store, lines, "mail.example.net.evil.test"), QList<int> {});
    }
};

QTEST_GUILESS_MAIN(TestAutoType)
#include "TestAutoType.moc"
