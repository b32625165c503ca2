// SPDX-License-Identifier: GPL-3.0-or-later
// ls, show, totp and info: commands that only read the vault.
#include "Command.h"
#include "Terminal.h"
#include "Vault.h"

#include "IniFile.h"
#include "OneTimeCode.h"
#include "SysUtils.h"
#include "TitleRule.h"
#include "TitleSearch.h"
#include "iDat.h"

#include <QDateTime>
#include <QFileInfo>

using namespace CommandSupport;

namespace {

// The order is relied on: FieldValue lists its values in the same one, and Show takes password,
// notes and totp by the indexes 3, 4 and 5.
const QStringList FieldNames{QStringLiteral("title"),    QStringLiteral("link"),  QStringLiteral("user"),
                             QStringLiteral("password"), QStringLiteral("notes"), QStringLiteral("totp")};

// The titles whole (the list's lines cut them at 80 characters), with --numbers after their
// record numbers, which reach an entry whatever its title.
int Ls(const QCommandLineParser &parser, TVault &vault)
{
    const QString words = parser.positionalArguments().join(u' ');
    const bool numbers = parser.isSet(QStringLiteral("numbers"));
    // Collected here and printed after the block, so that what Open returned is let go before the
    // output starts.
    QString out;
    {
        const auto ini = vault.Open();
        const QStringList lines = TTitleSearch().Find(vault.Store(*ini).ScanCatalogue().Lines, words);
        // Only a search that finds nothing fails. Without words an empty vault prints nothing and
        // returns 0.
        if (lines.isEmpty() && !TTitleSearch::Words(words).isEmpty()) {
            Complain(QStringLiteral("No entry matches."));
            return 1;
        }
        for (const QString &line : lines) {
            if (numbers)
                out += QStringLiteral("#%1\t").arg(TTitleSearch::RecordDigits(line));
            out += TitleRule::Shown(vault.WholeTitle(*ini, line)) + u'\n';
        }
    }
    Print(out);
    return 0;
}

// The current code of the entry's key; empty, with the reason said, when it has none.
QString CodeNow(const TRecord &record)
{
    QString error;
    const QString code = OneTimeCode::KeyCode(record, QDateTime::currentSecsSinceEpoch(), error);
    if (code.isEmpty())
        Complain(error);
    return code;
}

// The notes as printed: the key line's secret masked unless it is asked for.
QString FieldValue(const TRecord &record, const QString &field, bool showSecret)
{
    // One value for each name in FieldNames but the last: totp, index 5, would read past the end,
    // so Show answers it before it calls here. The field must be one of the names, since indexOf
    // gives -1 for others.
    const QString values[] = {record.Title, record.Link, record.Name, record.Pass,
                              showSecret ? record.Notes : OneTimeCode::Masked(record.Notes)};
    return values[FieldNames.indexOf(field)];
}

// Prints one field bare, for --field, or the whole entry with labels. The password and the key's
// secret are each hidden unless their own option is set; --field password counts as asking for the
// password, while --field notes still masks the secret without --show-secret.
int Show(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser);
    const QString field = parser.value(QStringLiteral("field"));
    // A misspelt field is caught before the vault is opened.
    if (!field.isEmpty() && !FieldNames.contains(field))
        UsageError(QStringLiteral("--field takes one of %1").arg(FieldNames.join(QStringLiteral(", "))));
    // The password is deciphered only to be printed.
    const bool showPassword = parser.isSet(QStringLiteral("show-password")) || field == FieldNames[3];
    const bool showSecret = parser.isSet(QStringLiteral("show-secret"));
    const auto ini = vault.Open();
    const TRecord record = vault.FindOne(*ini, title, showPassword).Record;
    // The code is worked out from the key, not stored as a field, so it goes its own way; an entry
    // without a code returns 1 with the reason on standard error and nothing on standard output.
    if (field == FieldNames[5]) {
        const QString code = CodeNow(record);
        if (code.isEmpty())
            return 1;
        Print(code + u'\n');
        return 0;
    }
    if (!field.isEmpty()) {
        Print(FieldValue(record, field, showSecret) + u'\n');
        return 0;
    }
    QString notes = FieldValue(record, FieldNames[4], showSecret);
    // Seven spaces, the width of "Notes: ", set the further lines under the first.
    notes.replace(u'\n', QStringLiteral("\n       "));
    QString error;
    // Read from the record's own notes, as those in notes may have the secret masked.
    const TOneTimeKey key = OneTimeCode::KeyOf(record.Notes, error);
    // Three cases: a valid key gives its code, a key that cannot be used gives the reason, and
    // notes that yield neither key nor error give no line at all. Unlike --field totp, a missing
    // code does not fail the command here.
    const QString code = key.IsValid()       ? QStringLiteral("One-time code: %1\n").arg(key.CodeNowShown())
                         : !error.isEmpty() ? QStringLiteral("One-time code: none (%1)\n").arg(error)
                                            : QString();
    // %5 stands right before "Notes:" because code brings its own line break or is empty. The
    // texts go in through one arg call, which replaces them all at once: a password holding "%1"
    // is printed as it is, where chained calls would fill it in.
    Print(QStringLiteral("Title: %1\nLink: %2\nUser name: %3\nPassword: %4\n%5Notes: %6\n")
              .arg(record.Title, record.Link, record.Name,
                   showPassword || record.Pass.isEmpty() ? record.Pass : QStringLiteral("********"), code, notes));
    return 0;
}

// The current code of the entry's key alone, for scripts.
int Totp(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser);
    // Outlives the block below, so the code is worked out after what Open returned is let go.
    TRecord record;
    {
        const auto ini = vault.Open();
        record = vault.FindOne(*ini, title, false).Record;
    }
    // CodeNow has already said why there is none.
    const QString code = CodeNow(record);
    if (code.isEmpty())
        return 1;
    Print(code + u'\n');
    return 0;
}

QString Format(const TVault &vault, const TIniFile &ini)
{
    // Asked first: whether there is a password only tells apart the files that are not sealed.
    if (ini.IsSealed())
        return QStringLiteral("sealed");
    return vault.HasPassword() ? QStringLiteral("Windows format") : QStringLiteral("not enciphered");
}

int Info(const QCommandLineParser &, TVault &vault)
{
    const auto ini = vault.Open();
    const int count = int(vault.Store(*ini).ScanCatalogue().Lines.size());
    // Timeout is in milliseconds, and the division drops what is left over: 300000 gives "5
    // minutes", 90000 gives "1 minute".
    const int minutes = vault.Setup().Timeout / 60000;
    const QString idle = minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
    Print(QStringLiteral("Profile file: %1\nKey file: %2\nFormat: %3\nEntries: %4\nIdle time: %5\n")
              .arg(vault.ProfilePath(), vault.KeyPath(), Format(vault, *ini))
              .arg(count)
              .arg(vault.Setup().Timeout > 0 ? idle : QStringLiteral("none")));
    return 0;
}

} // namespace

// Each command is its name, its help, its arguments as the usage shows them, a function that
// declares them to the parser, and the one that runs it. The option names declared here must match
// those that Ls and Show ask the parser for.
QList<TCommand> ReadingCommands()
{
    return {
        {QStringLiteral("ls"),
         QStringLiteral("Lists the titles in the window's order; WORDS find the titles that hold every "
                        "word, without regard to case or accents."),
         QStringLiteral("[WORDS...]"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("words"), QStringLiteral("Words that every title listed holds."),
                                     QStringLiteral("[WORDS...]"));
             p.addOption({QStringLiteral("numbers"),
                          QStringLiteral("Each title after its entry's #number, which the commands taking a TITLE "
                                         "take too.")});
         },
         Ls},
        {QStringLiteral("show"),
         QStringLiteral("Shows an entry, the password and the secret of the one-time code key hidden."),
         QStringLiteral("TITLE"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("title"), TitleHelp);
             // The value name, FIELD, makes this option take a value; the two after it are plain
             // switches.
             p.addOption({QStringLiteral("field"),
                          QStringLiteral("Only this field: title, link, user, password, notes or totp (the current "
                                         "one-time code)."),
                          QStringLiteral("FIELD")});
             p.addOption({QStringLiteral("show-password"), QStringLiteral("Shows the password too.")});
             p.addOption({QStringLiteral("show-secret"),
                          QStringLiteral("Shows the secret of the notes' one-time code key too.")});
         },
         Show},
        {QStringLiteral("totp"),
         QStringLiteral("Prints the entry's current one-time code, from the otpauth:// line of its notes."),
         QStringLiteral("TITLE"), [](QCommandLineParser &p) { p.addPositionalArgument(QStringLiteral("title"), TitleHelp); },
         Totp},
        {QStringLiteral("info"),
         QStringLiteral("Shows the files, their format, the number of entries and the idle time."), QString(),
         [](QCommandLineParser &) {}, Info},
    };
}
