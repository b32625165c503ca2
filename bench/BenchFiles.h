// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TProfileGenerator;
class TdmiDat;

// The generated profiles of one benchmark run, each made on first use in one temporary
// folder and kept in memory, and the working file that a benchmark reads and replaces.
class TBenchFiles
{
public:
    enum class TKind { Enciphered, Plain, NoDeletions };

    static TBenchFiles &Instance();

    const TdmiDat &Dat() const;
    // The bytes of the profile of that kind and size.
    const QByteArray &Bytes(TKind kind, int count);
    // Puts those bytes at WorkPath(); returns their size.
    qint64 Restore(TKind kind, int count);
    QString WorkPath() const { return FDir.filePath(QStringLiteral("hollyvane.ini")); }

private:
    TBenchFiles();
    ~TBenchFiles();

    QTemporaryDir FDir;
    std::unique_ptr<TProfileGenerator> FGenerator;
    QHash<QString, QByteArray> FBytes;
};
