// SPDX-License-Identifier: GPL-3.0-or-later
// import and export: CSV files of other password managers in, every entry out.
#include "Command.h"
#include "Csv.h"
#include "ImportFormats.h"
#include "Terminal.h"
#include "Vault.h"

#include "IniFile.h"
#include "SysUtils.h"
#include "TitleSearch.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <unistd.h>

using namespace CommandSupport;

namespace {

// The title as the list compares it: its first 80 characters, trimmed, without regard to case.
QString ListKey(const QString &title)
{
    return Trim(ListTitle(Trim(title))).toCaseFolded();
}

// A title that is taken (or that the file reserves) gets " (imported)", then a number.
QString FreeTitle(const QString &title, const QSet<QString> &taken)
{
    const QString base = Trim(title);
    if (!taken.contains(ListKey(base)) && !IsReservedTitle(base))
        return base;
    QString candidate = base + QStringLiteral(" (imported)");
    for (int n = 2; taken.contains(ListKey(candidate)); ++n)
        candidate = base + QStringLiteral(" (imported %1)").arg(n);
    return candidate;
}

int Import(const QCommandLineParser &parser, TVault &vault)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1)
        UsageError(QStringLiteral("import needs one FILE"));
    const QString format = parser.value(QStringLiteral("format"));
    if (!parser.isSet(QStringLiteral("format")))
        UsageError(QStringLiteral("--format is required: keepassxc, bitwarden, chrome, firefox or csv"));
    if (!ImportFormats::Names().contains(format))
        UsageError(QStringLiteral("--format takes one of %1").arg(ImportFormats::Names().join(QStringLiteral(", "))));
    QFile file(arguments.first());
    if (!file.open(QIODevice::ReadOnly))
        UsageError(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    QString error;
    const auto records = Csv::Parse(QString::fromUtf8(file.readAll()), error);
    QList<TRecord> entries;
    if (records)
        entries = ImportFormats::Entries(format, *records, error);
    if (!error.isEmpty())
        UsageError(QStringLiteral("%1 cannot be imported: %2; nothing was written").arg(file.fileName(), error));

    vault.LockForWriting();
    const auto ini = vault.Open(true);
    TRecordStore store = vault.Store(*ini);
    QSet<QString> taken;
    for (const QString &line : store.ScanCatalogue().Lines)
        taken.insert(ListKey(line.left(Profile::ListTitleWidth)));
    // Every entry in one store operation: one reading of the file, one write.
    int cut = 0;
    int recNo = -1;
    for (TRecord &entry : entries) {
        entry.Title = FreeTitle(entry.Title, taken);
        taken.insert(ListKey(entry.Title));
        if (entry.Notes.size() > Profile::NotesLength) {
            entry.Notes.truncate(Profile::NotesLength);
            Complain(QStringLiteral("the notes of \"%1\" were cut to %2 characters").arg(entry.Title).arg(Profile::NotesLength));
            ++cut;
        }
        recNo = store.NextRecordNumber(recNo + 1);
        store.WriteRecord(RecordSection(recNo), entry, true);
    }
    ini->UpdateFile();
    Print(QStringLiteral("Imported %1 %2, %3 %4 cut\n")
              .arg(entries.size())
              .arg(entries.size() == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
              .arg(cut)
              .arg(cut == 1 ? QStringLiteral("note") : QStringLiteral("notes")));
    return 0;
}

int Export(const QCommandLineParser &parser, TVault &vault)
{
    if (parser.value(QStringLiteral("format")) != QLatin1String("csv"))
        UsageError(QStringLiteral("--format csv is the one export format"));
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty() && isatty(STDOUT_FILENO))
        UsageError(QStringLiteral("every password would show on the terminal: give --output FILE, or pipe the output"));
    if (!output.isEmpty())
        RequireWritable(output);
    const auto ini = vault.Open();
    const TRecordStore store = vault.Store(*ini);
    const QStringList lines = store.ScanCatalogue().Lines;
    QString text = Csv::Record(ImportFormats::ExportHeader());
    for (const qsizetype k : TTitleSearch().SortOrder(lines)) {
        const TRecord r = store.ReadRecord(RecordSection(StrToInt(Trim(lines[k].mid(Profile::ListTitleWidth)))));
        text += Csv::Record({r.Title, r.Link, r.Name, r.Pass, r.Notes});
    }
    const QByteArray bytes = text.toUtf8();
    Complain(QStringLiteral("warning: %1 holds every password in plain text; delete it once it has served")
                 .arg(output.isEmpty() ? QStringLiteral("the output") : output));
    if (output.isEmpty()) {
        Print(text);
        return 0;
    }
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        UsageError(QStringLiteral("Unable to write to %1").arg(output));
    return 0;
}

} // namespace

QList<TCommand> TransferCommands()
{
    return {
        {QStringLiteral("import"),
         QStringLiteral("Adds the entries of a CSV file that KeePassXC, Bitwarden, Chrome, Firefox or this program "
                        "exported."),
         QStringLiteral("FILE"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The CSV file."));
             p.addOption({QStringLiteral("format"),
                          QStringLiteral("The program that wrote it: %1.").arg(ImportFormats::Names().join(QStringLiteral(", "))),
                          QStringLiteral("FORMAT")});
         },
         Import},
        {QStringLiteral("export"), QStringLiteral("Writes every entry to a CSV file, passwords in plain text."),
         QString(),
         [](QCommandLineParser &p) {
             p.addOption({QStringLiteral("format"), QStringLiteral("csv (the one format)."), QStringLiteral("FORMAT"),
                          QStringLiteral("csv")});
             p.addOption({QStringLiteral("output"),
                          QStringLiteral("The file, made readable by its owner only; without it standard output, "
                                         "when that is not a terminal."),
                          QStringLiteral("FILE")});
         },
         Export},
    };
}
