// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchFiles.h"

#include "ProfileGenerator.h"

#include <QFile>

#include <stdexcept>

// Generates each benchmark profile once per kind and entry count, keeps its bytes in memory, and
// puts them on one working file for a benchmark to read or change. Restore takes its content from
// Bytes, which runs the generator only when the hash has no match.
TBenchFiles &TBenchFiles::Instance()
{
    static TBenchFiles files;
    return files;
}

TBenchFiles::TBenchFiles()
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    FGenerator = std::make_unique<TProfileGenerator>(FDir.path());
}

// Defined here because unique_ptr needs the complete TProfileGenerator to delete it, and the
// header only forward-declares that type.
TBenchFiles::~TBenchFiles() = default;

const TdmiDat &TBenchFiles::Dat() const
{
    return FGenerator->Dat();
}

const QByteArray &TBenchFiles::Bytes(TKind kind, int count)
{
    const QString name = QStringLiteral("%1-%2.ini").arg(int(kind)).arg(count);
    auto it = FBytes.find(name);
    if (it == FBytes.end()) {
        const QString path = FDir.filePath(name);
        // NoDeletions is enciphered too; it differs from Enciphered only in having no deleted
        // entries.
        FGenerator->Write(path, count, kind != TKind::Plain, kind != TKind::NoDeletions);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read a generated profile");
        it = FBytes.insert(name, file.readAll());
        file.close();
        QFile::remove(path);
    }
    // The reference points into the hash, so a later call that inserts another profile may
    // invalidate it.
    return *it;
}

qint64 TBenchFiles::Restore(TKind kind, int count)
{
    const QByteArray &bytes = Bytes(kind, count);
    QFile file(WorkPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot restore the working profile");
    return bytes.size();
}
