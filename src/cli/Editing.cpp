// SPDX-License-Identifier: GPL-3.0-or-later
// add, edit, rm and generate: the window's Save, Delete and password generator.
#include "Command.h"
#include "Terminal.h"
#include "Vault.h"

#include "IniFile.h"
#include "PasswordGenerator.h"
#include "Process.h"
#include "SysUtils.h"

using namespace CommandSupport;

namespace {

constexpr int ShortestLength = TGeneratorOptions::MinLength;
constexpr int LongestLength = TGeneratorOptions::MaxLength;
const int DefaultLength = TGeneratorOptions().Length;

void DeclareFields(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("link"), QStringLiteral("The link."), QStringLiteral("LINK")});
    p.addOption({QStringLiteral("user"), QStringLiteral("The user name."), QStringLiteral("USER")});
    p.addOption({QStringLiteral("notes"), QStringLiteral("The notes (%1 characters are kept).").arg(Profile::NotesLength),
                 QStringLiteral("NOTES")});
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
    options.Classes.back() = symbols;
    return GeneratePassword(options);
}

// A generated password (printed once) when --generate is set, else the one typed twice.
QString NewPassword(const QCommandLineParser &parser)
{
    if (parser.isSet(QStringLiteral("generate"))) {
        const QString length = parser.positionalArguments().value(1);
        bool ok = length.isEmpty();
        const int n = ok ? DefaultLength : length.toInt(&ok);
        if (!ok || n < ShortestLength || n > LongestLength)
            UsageError(QStringLiteral("the length is a number from %1 to %2").arg(ShortestLength).arg(LongestLength));
        const QString password = Generated(n, true);
        Print(password + u'\n');
        return password;
    }
    const std::unique_ptr<TSecureBytes> typed = Terminal::ReadNewSecret(QStringLiteral("Password of the entry"), false);
    if (!typed) {
        Complain(QStringLiteral("no password was given"));
        ExitProcess(2);
    }
    return ToWide(Terminal::View(*typed));
}

// The option's value given to the field, when the option is set.
void TakeField(const QCommandLineParser &parser, const char *option, QString &field)
{
    if (parser.isSet(QLatin1String(option)))
        field = parser.value(QLatin1String(option));
}

// Notes longer than the window holds are cut, with a warning.
void FitNotes(TRecord &record)
{
    if (record.Notes.size() <= Profile::NotesLength)
        return;
    record.Notes.truncate(Profile::NotesLength);
    Complain(QStringLiteral("the notes of \"%1\" were cut to %2 characters").arg(record.Title).arg(Profile::NotesLength));
}

int Add(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser, parser.isSet(QStringLiteral("generate")) ? 1 : 0);
    vault.LockForWriting();
    const auto ini = vault.Open(true);
    TRecordStore store = vault.Store(*ini);
    if (!vault.Find(*ini, store.ScanCatalogue(), title).isEmpty())
        UsageError(QStringLiteral("an entry titled \"%1\" exists already").arg(title));
    TRecord record;
    record.Title = title;
    TakeField(parser, "link", record.Link);
    TakeField(parser, "user", record.Name);
    TakeField(parser, "notes", record.Notes);
    FitNotes(record);
    record.Pass = NewPassword(parser);
    store.WriteRecord(RecordSection(store.NextRecordNumber()), record, true);
    ini->UpdateFile();
    return 0;
}

int Edit(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser, parser.isSet(QStringLiteral("generate")) ? 1 : 0);
    vault.LockForWriting();
    const auto ini = vault.Open();
    TFoundEntry entry = vault.FindOne(*ini, title);
    TRecordStore store = vault.Store(*ini);
    const QString renamed = parser.value(QStringLiteral("title"));
    if (!renamed.isEmpty() && renamed.compare(title, Qt::CaseInsensitive) != 0
        && !vault.Find(*ini, store.ScanCatalogue(), renamed).isEmpty())
        UsageError(QStringLiteral("an entry titled \"%1\" exists already").arg(renamed));
    TakeField(parser, "title", entry.Record.Title);
    TakeField(parser, "link", entry.Record.Link);
    TakeField(parser, "user", entry.Record.Name);
    TakeField(parser, "notes", entry.Record.Notes);
    FitNotes(entry.Record);
    if (parser.isSet(QStringLiteral("password")) || parser.isSet(QStringLiteral("generate")))
        entry.Record.Pass = NewPassword(parser);
    store.WriteRecord(RecordSection(entry.RecNo), entry.Record, false);
    ini->UpdateFile();
    return 0;
}

int Rm(const QCommandLineParser &parser, TVault &vault)
{
    const QString title = TitleArgument(parser);
    vault.LockForWriting();
    const auto ini = vault.Open();
    vault.Store(*ini).DeleteRecord(RecordSection(vault.FindOne(*ini, title).RecNo));
    ini->UpdateFile();
    return 0;
}

int Generate(const QCommandLineParser &parser, TVault &)
{
    const int length = NumberOption(parser, QStringLiteral("length"), ShortestLength, LongestLength, DefaultLength);
    Print(Generated(length, !parser.isSet(QStringLiteral("no-symbols"))) + u'\n');
    return 0;
}

} // namespace

QList<TCommand> EditingCommands()
{
    const QString titleHelp = QStringLiteral("The entry's title, in any case.");
    return {
        {QStringLiteral("add"), QStringLiteral("Adds an entry; its password is typed twice, or generated."),
         QStringLiteral("TITLE [LENGTH]"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("title"), QStringLiteral("The new entry's title."));
             DeclareFields(p);
         },
         Add},
        {QStringLiteral("edit"), QStringLiteral("Changes the fields given of an entry."), QStringLiteral("TITLE [LENGTH]"),
         [titleHelp](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("title"), titleHelp);
             p.addOption({QStringLiteral("title"), QStringLiteral("A new title."), QStringLiteral("TITLE")});
             DeclareFields(p);
             p.addOption({QStringLiteral("password"), QStringLiteral("A new password, typed twice.")});
         },
         Edit},
        {QStringLiteral("rm"), QStringLiteral("Deletes an entry."), QStringLiteral("TITLE"),
         [titleHelp](QCommandLineParser &p) { p.addPositionalArgument(QStringLiteral("title"), titleHelp); }, Rm},
        {QStringLiteral("generate"), QStringLiteral("Prints a new password from the window's generator."), QString(),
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
