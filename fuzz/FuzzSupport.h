// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Small helpers shared by the fuzz targets.
namespace FuzzSupport {

// A folder made once per process and removed at its end; every run reuses it.
inline const QTemporaryDir &ScratchDir()
{
    static const QTemporaryDir dir;
    if (!dir.isValid())
        __builtin_trap();
    return dir;
}

inline QString ScratchPath(const QString &name)
{
    return ScratchDir().filePath(name);
}

// Ends the run as a crash when the condition does not hold.
inline void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

inline void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(file.write(bytes) == bytes.size());
}

inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    Require(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

inline QByteArray Bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzSupport
