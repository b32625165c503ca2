// SPDX-License-Identifier: GPL-3.0-or-later
// The import on an arbitrary CSV file: the reader, the mapping of the format that the first
// byte picks, and what the vault would keep of each entry. None of it may crash or hang; the
// records written back as CSV read as the same records; an entry as the vault keeps it is kept
// as it is, with no change to say, under a title that is not blank; and an export of the kept
// entries imports as the same entries.

#include "Csv.h"
#include "FuzzSupport.h"
#include "ImportFormats.h"
#include "ImportReview.h"

using namespace FuzzSupport;

namespace {

bool Same(const TRecord &a, const TRecord &b)
{
    return a.Title == b.Title && a.Link == b.Link && a.Name == b.Name && a.Pass == b.Pass && a.Notes == b.Notes;
}

QString AsCsv(const QList<QStringList> &records)
{
    QString text;
    for (const QStringList &record : records)
        text += Csv::Record(record);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QStringList formats = ImportFormats::Names();
    const QString format = formats[data[0] % formats.size()];
    const QString text = QString::fromUtf8(Bytes(data + 1, size - 1));

    QString error;
    const auto records = Csv::Parse(text, error);
    Require(records.has_value() == error.isEmpty());
    if (!records)
        return 0;
    QString again;
    Require(Csv::Parse(AsCsv(*records), again) == *records);

    const ImportFormats::TEntries found = ImportFormats::Entries(format, *records, error);
    if (!error.isEmpty())
        return 0;
    QList<QStringList> exported = {ImportFormats::ExportHeader()};
    QList<TRecord> kept;
    for (const TRecord &entry : found.Entries) {
        const TRecord stored = ImportReview::AsStored(entry);
        Require(!stored.Title.isEmpty());
        Require(Same(ImportReview::AsStored(stored), stored));
        Require(ImportReview::Changes(stored).isEmpty());
        Require(ImportReview::Changes(entry).isEmpty() == Same(entry, stored));
        ImportReview::OverLimit(stored);
        exported.append({stored.Title, stored.Link, stored.Name, stored.Pass, stored.Notes});
        kept.append(stored);
    }
    const auto read = Csv::Parse(AsCsv(exported), error);
    Require(read.has_value());
    const ImportFormats::TEntries back = ImportFormats::Entries(QStringLiteral("csv"), *read, error);
    Require(error.isEmpty() && back.Recycled == 0 && back.Entries.size() == kept.size());
    for (qsizetype k = 0; k < kept.size(); ++k)
        Require(Same(ImportReview::AsStored(back.Entries[k]), kept[k]));
    return 0;
}
