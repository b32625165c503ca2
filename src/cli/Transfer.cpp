// SPDX-License-Identifier: GPL-3.0-or-later
// import and export: CSV files of other password managers (and Bitwarden's JSON) in, every entry out.
#include "BitwardenJson.h"
#include "Command.h"
#include "Csv.h"
#include "ImportFormats.h"
#include "ImportReview.h"
#include "PrivateFile.h"
#include "Terminal.h"
#include "Vault.h"

#include "IniFile.h"
#include "SysUtils.h"
#include "TitleSearch.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <sodium.h>
#include <unistd.h>

using namespace CommandSupport;

namespace {

// The encodings an imported file may be in: UTF-8, unless --encoding names another.
const QStringList Encodings = {QStringLiteral("utf-8"), QStringLiteral("latin1"), QStringLiteral("cp1252")};

// No password manager's export comes near this; a bigger file is no export to read whole.
constexpr qint64 LargestInput = 64 * 1024 * 1024;

// The title as titles are compared for a free one: trimmed, without regard to case.
QString TitleKey(const QString &title)
{
    return Trim(title).toCaseFolded();
}

// A title that is taken (or that the file reserves) gets " (imported)", then a number; the next
// number to try is kept for each title, so that many entries of one title take one step each.
class TFreeTitles
{
public:
    void Take(const QString &title) { FTaken.insert(TitleKey(title)); }

    QString Free(const QString &title)
    {
        const QString key = TitleKey(title);
        if (!FTaken.contains(key) && !IsReservedTitle(title))
            return title;
        int &next = FNext[key];
        if (next == 0) {
            next = 2;
            if (const QString candidate = title + QStringLiteral(" (imported)"); !FTaken.contains(TitleKey(candidate)))
                return candidate;
        }
        for (;; ++next)
            if (const QString candidate = title + QStringLiteral(" (imported %1)").arg(next);
                !FTaken.contains(TitleKey(candidate))) {
                ++next;
                return candidate;
            }
    }

private:
    QSet<QString> FTaken;
    QHash<QString, int> FNext;
};

// Overwrites the text's characters where nothing else shares them (data() copies nothing then).
void Wipe(QString &text)
{
    if (text.isDetached())
        sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
}

// The entries already in the vault, each as a keyed hash of its fields: the passwords are not
// kept, and the hashes say nothing outside this run. A title that an earlier import renamed
// counts by the title it had ("Mail (imported 2)" is "Mail"), so a second import of a file adds
// nothing.
class TPresentEntries
{
public:
    TPresentEntries() { randombytes_buf(FKey, sizeof FKey); }

    void Add(const TRecord &stored) { FHashes.insert(Hash(stored)); }
    bool Contains(const TRecord &stored) const { return FHashes.contains(Hash(stored)); }

private:
    QByteArray Hash(const TRecord &stored) const
    {
        static const QRegularExpression renamed(QStringLiteral(" \\(imported( [0-9]+)?\\)$"));
        crypto_generichash_state state;
        crypto_generichash_init(&state, FKey, sizeof FKey, crypto_generichash_BYTES);
        for (const QString &field :
             {QString(stored.Title).remove(renamed), stored.Link, stored.Name, stored.Pass, stored.Notes}) {
            QByteArray bytes = field.toUtf8();
            const qint64 size = bytes.size(); // the sizes keep the fields apart
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(&size), sizeof size);
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                      std::size_t(bytes.size()));
            sodium_memzero(bytes.data(), std::size_t(bytes.size()));
        }
        QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()));
        return hash;
    }

    unsigned char FKey[crypto_generichash_KEYBYTES];
    QSet<QByteArray> FHashes;
};

// The file's text: UTF-8 (a byte order mark allowed), or the encoding named; a file too big or
// not in its encoding is a usage error.
QString ReadText(const QString &path, const QString &encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        UsageError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // A pipe has no size to look at first: what is read is held to the limit too.
    const QByteArray bytes = file.size() > LargestInput ? QByteArray() : file.read(LargestInput + 1);
    if (file.size() > LargestInput || bytes.size() > LargestInput)
        UsageError(QStringLiteral("%1 is larger than 64 MiB, more than any export of passwords; nothing was written")
                       .arg(path));
    if (encoding == QLatin1String("latin1"))
        return QString::fromLatin1(bytes);
    if (encoding == QLatin1String("cp1252"))
        return FromWindows1252(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        UsageError(QStringLiteral("%1 is not UTF-8 text: give its encoding with --encoding latin1 or --encoding cp1252 "
                                  "(Windows); nothing was written")
                       .arg(path));
    return text;
}

// "3 entries", "1 entry".
QString Entries(qsizetype count)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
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
    const QString encoding = parser.value(QStringLiteral("encoding"));
    if (!Encodings.contains(encoding))
        UsageError(QStringLiteral("--encoding takes one of %1").arg(Encodings.join(QStringLiteral(", "))));
    const QString path = arguments.first();
    const QString text = ReadText(path, encoding);
    QString error;
    QStringList leftOut; // what of a JSON export its CSV export would not hold
    std::optional<QList<QStringList>> records;
    if (!BitwardenJson::IsJson(text))
        records = Csv::Parse(text, error);
    else if (format == QLatin1String("bitwarden"))
        records = BitwardenJson::Records(text, leftOut, error);
    else
        error = QStringLiteral("it is JSON, not the CSV file that --format %1 reads (of JSON exports, --format "
                               "bitwarden reads Bitwarden's)")
                    .arg(format);
    ImportFormats::TEntries found;
    if (records)
        found = ImportFormats::Entries(format, *records, error);
    if (!error.isEmpty())
        UsageError(QStringLiteral("%1 cannot be imported: %2; nothing was written").arg(path, error));

    for (const QString &warning : leftOut + found.Warnings)
        Complain(warning);

    vault.LockForWriting();
    const auto ini = vault.Open(true);
    TRecordStore store = vault.Store(*ini);
    TFreeTitles titles;
    TPresentEntries present;
    for (const QString &line : store.ScanCatalogue().Lines) {
        TRecord entry = store.ReadRecord(RecordSection(StrToInt(Trim(line.mid(Profile::ListTitleWidth)))));
        titles.Take(entry.Title);
        present.Add(entry);
        for (QString *field : {&entry.Link, &entry.Name, &entry.Pass, &entry.Notes})
            Wipe(*field); // only their hash is kept
    }
    // Every entry in one store operation: one reading of the file, one write.
    int imported = 0;
    int already = 0;
    int skipped = 0;
    int recNo = -1;
    for (const TRecord &given : std::as_const(found.Entries)) {
        TRecord entry = ImportReview::AsStored(given);
        if (const QString over = ImportReview::OverLimit(entry); !over.isEmpty()) {
            Complain(QStringLiteral("%1: not imported, %2").arg(entry.Title.left(Profile::ListTitleWidth), over));
            ++skipped;
            continue;
        }
        if (present.Contains(entry)) {
            ++already;
            continue;
        }
        present.Add(entry);
        entry.Title = titles.Free(entry.Title);
        titles.Take(entry.Title);
        for (const QString &change : ImportReview::Changes(given))
            Complain(QStringLiteral("%1: %2").arg(entry.Title, change));
        recNo = store.NextRecordNumber(recNo + 1);
        store.WriteRecord(RecordSection(recNo), entry, true);
        ++imported;
    }
    ini->UpdateFile(); // when anything changed
    QString summary = QStringLiteral("Imported ") + Entries(imported);
    if (already > 0)
        summary += QStringLiteral(", %1 already present").arg(already);
    if (skipped > 0)
        summary += QStringLiteral(", %1 over the limits").arg(Entries(skipped));
    if (found.Recycled > 0)
        summary += QStringLiteral(", %1 in the Recycle Bin left out").arg(Entries(found.Recycled));
    Print(summary + u'\n');
    return 0;
}

int Export(const QCommandLineParser &parser, TVault &vault)
{
    if (parser.value(QStringLiteral("format")) != QLatin1String("csv"))
        UsageError(QStringLiteral("--format csv is the one export format"));
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty() && isatty(STDOUT_FILENO))
        UsageError(QStringLiteral("every password would show on the terminal: give --output FILE, or pipe the output"));
    // Said before the password is asked; the write looks again.
    if (!output.isEmpty()) {
        RequireWritable(output);
        if (const QString refused = PrivateFile::Refusal(output); !refused.isEmpty())
            UsageError(refused);
    }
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
    if (const QString refused = PrivateFile::Write(output, bytes); !refused.isEmpty())
        UsageError(refused);
    return 0;
}

} // namespace

QList<TCommand> TransferCommands()
{
    return {
        {QStringLiteral("import"),
         QStringLiteral("Adds the entries of a CSV file that KeePassXC, Bitwarden, Chrome, Firefox or this program "
                        "exported, or of Bitwarden's JSON export."),
         QStringLiteral("FILE"),
         [](QCommandLineParser &p) {
             p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The CSV (or Bitwarden's JSON) file."));
             p.addOption({QStringLiteral("format"),
                          QStringLiteral("The program that wrote it: %1.").arg(ImportFormats::Names().join(QStringLiteral(", "))),
                          QStringLiteral("FORMAT")});
             p.addOption({QStringLiteral("encoding"),
                          QStringLiteral("The file's encoding when it is not UTF-8: latin1 or cp1252 (Windows)."),
                          QStringLiteral("ENCODING"), QStringLiteral("utf-8")});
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
