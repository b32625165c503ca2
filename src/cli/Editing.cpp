// SPDX-License-Identifier: GPL-3.0-or-later
// add, edit, rm and generate: the window's Save, Delete and password generator.
#include "Command.h"
#include "Terminal.h"
#include "TerminalText.h"
#include "Vault.h"

#include "GeneratorSettings.h"
#include "IniFile.h"
#include "PasswordGenerator.h"
#include "Process.h"
#include "SysUtils.h"
#include "TitleRule.h"

#include <QSettings>

#include <algorithm>

using namespace CommandSupport;

namespace {

// Adds, changes and deletes vault entries, and generates passwords. The three that write follow
// one path: check the arguments, lock the vault, open it, look up the title, change the record
// through the store, then call UpdateFile. Usage errors end the process at once, so they have to
// come before the write. A generated password goes to standard output through Print, while the
// reports of what was done go through Complain, which keeps them out of a pipe. Generate leaves
// the vault alone.
constexpr int ShortestLength = TGeneratorOptions::MinLength;
constexpr int LongestLength = TGeneratorOptions::MaxLength;
// Taken from a default-constructed options object, so the help texts and the fallback length
// follow its default.
const int DefaultLength = TGeneratorOptions().Length;

void DeclareFields(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("link"), QStringLiteral("The link (other users see it in the process list)."),
                 QStringLiteral("LINK")});
    p.addOption({QStringLiteral("user"), QStringLiteral("The user name (other users see it in the process list)."),
                 QStringLiteral("USER")});
    p.addOption({QStringLiteral("notes"),
                 QStringLiteral("With -: the notes, read after the passwords, at a prompt or from standard input "
                                "to its end (%1 characters are kept).")
                     .arg(Profile::NotesLength),
                 QStringLiteral("-")});
    // A flag without a value of its own: the length is the second positional argument, which
    // TitleArgument lets through when this flag is set.
    p.addOption({QStringLiteral("generate"),
                 QStringLiteral("A generated password, printed once; LENGTH after the title sets its length (%1 to %2, "
                                "default %3).")
                     .arg(ShortestLength)
                     .arg(LongestLength)
                     .arg(DefaultLength)});
}

// A password from the window's generator: every class, or all but the symbols.
QString Generated(int length, bool symbols)
{
    TGeneratorOptions options;
    options.Length = length;
    // The symbols are the last class; the others keep their defaults.
    options.Classes.back() = symbols;
    return GeneratePassword(options);
}

// A generated password (printed once) when --generate is set, else the one typed twice.
QString NewPassword(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("generate"))) {
        const QString length = parser.positionalArguments().value(1);
        // With no LENGTH, ok starts true and the default is used. Otherwise toInt decides: 24 is
        // taken if in range, "abc" clears ok and ends in the usage error.
        bool ok = length.isEmpty();
        const int n = ok ? DefaultLength : length.toInt(&ok);
        if (!ok || n < ShortestLength || n > LongestLength)
            UsageError(QStringLiteral("the length is a number from %1 to %2").arg(ShortestLength).arg(LongestLength));
        const QString password = Generated(n, true);
        Print(password + u'\n');
        return password;
    }
    const std::unique_ptr<TSecureBytes> typed = Terminal::ReadNewSecret(QStringLiteral("Password of the entry"), false);
    // Null means that no password was obtained. The run ends here with code 2, before either
    // caller has written its record.
    if (!typed) {
        Terminal::SayNoPassword();
        ExitProcess(2);
    }
    return ToWide(Terminal::View(*typed));
}

// The option's value given to the field, when the option is set.
void TakeField(const QCommandLineParser &parser, const char *option, QString &field)
{
    // An option given with an empty value empties the field; one not given leaves the field as it
    // was, which edit relies on to keep stored values.
    if (parser.isSet(QLatin1String(option)))
        field = parser.value(QLatin1String(option));
}

// --notes takes "-" alone: notes given as an argument would be in the process list.
void CheckNotesOption(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("notes")) && parser.value(QStringLiteral("notes")) != QLatin1String("-"))
        UsageError(QStringLiteral("--notes takes - : the notes are read after the passwords (at a prompt, or from "
                                  "standard input), never from the command line, where other users see them"));
}

// The notes when --notes is given, read after the passwords; longer notes than the window
// holds are cut, with a warning.
void TakeNotes(const QCommandLineParser &parser, TRecord &record)
{
    if (!parser.isSet(QStringLiteral("notes")))
        return;
    record.Notes = Terminal::ReadNotes();
    if (record.Notes.size() <= Profile::NotesLength)
        return;
    record.Notes.truncate(Profile::NotesLength);
    // The message names the entry, so callers set record.Title before they take the notes.
    Complain(QStringLiteral("the notes of \"%1\" were cut to %2 characters").arg(record.Title).arg(Profile::NotesLength));
}

int Add(const QCommandLineParser &parser, TVault &vault)
{
    // A second argument is allowed with --generate alone. "add Web mail" without quotes thus fails
    // instead of taking "mail" for a length.
    const QString title = TitleArgument(parser, parser.isSet(QStringLiteral("generate")) ? 1 : 0);
    if (!TitleRule::MaySave(title, QString()))
        UsageError(TitleRule::TooShort);
    CheckNotesOption(parser);
    // Locked before opening, so that the duplicate check and the next record number are worked out
    // on the data that is then written.
    vault.LockForWriting();
    const auto ini = vault.Open(true);
    TRecordStore store = vault.Store(*ini);
    if (!vault.Find(*ini, store.ScanCatalogue(), title).isEmpty())
        UsageError(QStringLiteral("an entry titled \"%1\" exists already").arg(title));
    TRecord record;
    record.Title = title;
    TakeField(parser, "link", record.Link);
    TakeField(parser, "user", record.Name);
    record.Pass = NewPassword(parser);
    // Read last because notes from standard input run to its end, which would leave nothing for a
    // password.
    TakeNotes(parser, record);
    // The last argument is true for a record under a new number; Edit passes false as it writes
    // over the number it found.
    store.WriteRecord(RecordSection(store.NextRecordNumber()), record, true);
    ini->UpdateFile();
    const QString link = Trim(record.Link);
    Complain(link.isEmpty() ? QStringLiteral("Added %1.").arg(Trim(record.Title))
                            : QStringLiteral("Added %1 at %2.").arg(Trim(record.Title), link));
    return 0;
}

int Edit(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser, parser.isSet(QStringLiteral("generate")) ? 1 : 0);
    const QStringList options {QStringLiteral("title"), QStringLiteral("link"),     QStringLiteral("user"),
                               QStringLiteral("notes"), QStringLiteral("password"), QStringLiteral("generate")};
    // LENGTH is not counted as a change; without any of these options the run ends before the
    // vault is locked.
    if (std::none_of(options.begin(), options.end(), [&](const QString &o) { return parser.isSet(o); }))
        UsageError(
            QStringLiteral("nothing to change: give --title, --link, --user, --notes, --password or --generate"));
    const QString renamed = parser.value(QStringLiteral("title"));
    // Blankness can be judged without the vault. MaySave also takes the stored title, so that
    // check waits until the entry is found.
    if (parser.isSet(QStringLiteral("title")) && TitleRule::IsBlank(renamed))
        UsageError(QStringLiteral("a title cannot be blank"));
    CheckNotesOption(parser);
    vault.LockForWriting();
    const auto ini = vault.Open();
    // The record is changed field by field in this copy and written back whole, so fields without
    // an option keep their values.
    TFoundEntry entry = vault.FindOne(*ini, title);
    TRecordStore store = vault.Store(*ini);
    QStringList changed;
    if (parser.isSet(QStringLiteral("title"))) {
        if (!TitleRule::MaySave(renamed, entry.Record.Title))
            UsageError(TitleRule::TooShort);
        // A title that differs only in case or outer blanks skips the search, which would find the
        // entry itself: "web mail box" may become "Web Mail Box".
        if (Trim(renamed).compare(Trim(entry.Record.Title), Qt::CaseInsensitive) != 0
            && !vault.Find(*ini, store.ScanCatalogue(), renamed).isEmpty())
            UsageError(QStringLiteral("an entry titled \"%1\" exists already").arg(renamed));
        entry.Record.Title = renamed;
        changed.append(QStringLiteral("title"));
    }
    TakeField(parser, "link", entry.Record.Link);
    TakeField(parser, "user", entry.Record.Name);
    if (parser.isSet(QStringLiteral("link")))
        changed.append(QStringLiteral("link"));
    if (parser.isSet(QStringLiteral("user")))
        changed.append(QStringLiteral("user name"));
    // When both options are given, NewPassword tests --generate first, so nothing is asked.
    if (parser.isSet(QStringLiteral("password")) || parser.isSet(QStringLiteral("generate"))) {
        entry.Record.Pass = NewPassword(parser);
        changed.append(QStringLiteral("password"));
    }
    if (parser.isSet(QStringLiteral("notes"))) {
        TakeNotes(parser, entry.Record);
        changed.append(QStringLiteral("notes"));
    }
    store.WriteRecord(RecordSection(entry.RecNo), entry.Record, false);
    ini->UpdateFile();
    Complain(QStringLiteral("Changed %1: %2.")
                 .arg(TitleRule::Shown(entry.Record.Title), changed.join(QStringLiteral(", "))));
    return 0;
}

int Rm(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser);
    vault.LockForWriting();
    const auto ini = vault.Open();
    const TFoundEntry entry = vault.FindOne(*ini, title);
    // The entry was fetched as a value of its own, so its title is still there for the message
    // after the deletion.
    vault.Store(*ini).DeleteRecord(RecordSection(entry.RecNo));
    ini->UpdateFile();
    Complain(QStringLiteral("Deleted %1.").arg(TitleRule::Shown(entry.Record.Title)));
    return 0;
}

// The options last set in the window's generator, unless options are given: then every class
// but the symbols that --no-symbols leaves out, at --length.
int Generate(const QCommandLineParser &parser, TVault &)
{
    TGeneratorOptions options;
    // Either option sets the saved settings aside altogether: --no-symbols alone gives the default
    // length, not the one last set in the window.
    if (parser.isSet(QStringLiteral("length")) || parser.isSet(QStringLiteral("no-symbols"))) {
        options.Length = NumberOption(parser, QStringLiteral("length"), ShortestLength, LongestLength, DefaultLength);
        options.Classes.back() = !parser.isSet(QStringLiteral("no-symbols"));
    } else {
        options = GeneratorSettings::Read(QSettings(GeneratorSettings::FilePath(), QSettings::IniFormat));
    }
    Print(GeneratePassword(options) + u'\n');
    return 0;
}

} // namespace

QList<TCommand> EditingCommands()
{
    return {
        {QStringLiteral("add"), QStringLiteral("Adds an entry; its password is typed twice, or generated."),
         QStringLiteral("TITLE [LENGTH]"),
         [](QCommandLineParser &p) {
             // Declared for the help text; the parser does not enforce it, and TitleArgument does
             // the checking.
             p.addPositionalArgument(QStringLiteral("title"),
                                     QStringLiteral("The new entry's title, at least 8 characters."));
             DeclareFields(p);
         },
         Add},
        {QStringLiteral("edit"), QStringLiteral("Changes the fields given of an entry."),
         QStringLiteral("TITLE [LENGTH]"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("title"), TitleHelp);
             // Shares its name with the positional argument without a clash, since isSet and value
             // look at options only.
             p.addOption({QStringLiteral("title"), QStringLiteral("A new title, at least 8 characters."),
                          QStringLiteral("TITLE")});
             DeclareFields(p);
             // Takes no value, so the password itself stays off the command line.
             p.addOption({QStringLiteral("password"), QStringLiteral("A new password, typed twice.")});
         },
         Edit},
        {QStringLiteral("rm"), QStringLiteral("Deletes an entry."), QStringLiteral("TITLE"),
         [](QCommandLineParser &p) { p.addPositionalArgument(QStringLiteral("title"), TitleHelp); }, Rm},
        {QStringLiteral("generate"),
         QStringLiteral("Prints a new password from the window's generator, with the options last set there "
                        "unless options are given."),
         QString(),
         [](QCommandLineParser &p) {
             p.addOption({QStringLiteral("length"),
                          QStringLiteral("Its length, %1 to %2 (default %3).")
                              .arg(ShortestLength)
                              .arg(LongestLength)
                              .arg(DefaultLength),
                          QStringLiteral("N")});
             p.addOption({QStringLiteral("no-symbols"), QStringLiteral("Letters and digits only.")});
         },
         Generate},
    };
}
