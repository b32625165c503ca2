// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Exceptions.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

// A breach list could not be read.
class EBreachList : public Exception
{
public:
    using Exception::Exception;
};

// A list of breached passwords on the user's own disk, by SHA-1, as Have I Been Pwned hands
// them out: either one file of `SHA1HEX:COUNT` lines ordered by hash (the download "ordered by
// hash"), or a folder of range files, `ABCDE.txt` holding the `SUFFIX:COUNT` lines of the hashes
// that begin with ABCDE. Lines end in CRLF or LF; hexadecimal is read in either case. A file is
// searched in place over a read-only mapping, by interpolation (the hashes are spread evenly)
// kept from doing worse than twice a bisection: nothing is loaded and no index is made, so a
// look-up reads one or two pages whatever the list's size.
class TBreachList
{
public:
    // Opens the file or the folder; EBreachList when it cannot be read.
    explicit TBreachList(const QString &path);

    const QString &Path() const { return FPath; }
    // How often the password (its bytes, UTF-8) was seen in breaches; 0 when it is not listed.
    qint64 TimesSeen(QByteArrayView password) const;

    // The count on the line of the list whose hash, before its colon, is key (upper-case
    // hexadecimal); 0 when no line has it. The lines are ordered by hash.
    static qint64 Search(QByteArrayView list, QByteArrayView key);

private:
    QString FPath;
    bool FFolder = false;
    QFile FFile;
    QByteArrayView FMapped;
};
