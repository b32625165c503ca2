// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Exceptions.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

// A breach list could not be read, is no breach list, or changed while it was read.
class EBreachList : public Exception
{
public:
    using Exception::Exception;
};

// An open file descriptor, closed when it goes.
class TDescriptor
{
public:
    explicit TDescriptor(int fd = -1)
        : FFd(fd)
    {
    }
    ~TDescriptor();
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;

    int Fd() const { return FFd; }

private:
    int FFd;
};

// A list of breached passwords on the user's own disk, by SHA-1, as Have I Been Pwned hands
// them out: either one file of `SHA1HEX:COUNT` lines (the download "ordered by hash"), or a
// folder of range files, `ABCDE.txt` holding the `SUFFIX:COUNT` lines of the hashes that begin
// with ABCDE. Lines end in CRLF or LF; hexadecimal is read in either case.
//
// The list is checked before it is trusted: opened without blocking, it is a regular file or a
// folder; a file's first and last lines and some between are hashes with counts, and a folder
// holds range files. An ordered file is searched in place by interpolation (the hashes are spread
// evenly), kept from doing worse than twice a bisection: nothing is loaded and no index is made,
// so a look-up reads one or two pages, whatever the list's size. Every read is a pread, so a list
// that shrinks under a search is an error, never a signal. A file whose sample, or whose lines
// met by a look-up, are out of order is read from end to end instead.
class TBreachList
{
public:
    // Opens the file or the folder and checks it; EBreachList, saying what is wrong, when it
    // cannot be read or is no breach list.
    explicit TBreachList(const QString &path);
    ~TBreachList();
    TBreachList(const TBreachList &) = delete;
    TBreachList &operator=(const TBreachList &) = delete;

    const QString &Path() const { return FPath; }
    // False once the file is known not to be ordered by hash: it is then read from end to end.
    bool Ordered() const { return FOrdered; }
    // Why reading this list takes long, and how to make it quick.
    QString SlowReadingNote() const;

    // How often each password (its bytes, UTF-8) was seen in breaches; 0 when it is not listed.
    // The hashes are made and kept in guarded memory, and what the hashing and the reading left
    // behind is wiped. While a file is read from end to end, reading is told how far, in
    // thousandths, after each part; when it returns false the reading stops and the counts are
    // incomplete. EBreachList when the list turns out to be no breach list or changed since it
    // was opened.
    std::vector<qint64> TimesSeen(const std::vector<QByteArrayView> &passwords,
                                  const std::function<bool(int thousandths)> &reading = {});

    // The count on the line of list whose hash, before its colon, is key (upper-case
    // hexadecimal), searched as in an ordered list; 0 when no line has it; nullopt when the lines
    // met are out of order. EBreachList when a line met is no hash and count.
    static std::optional<qint64> Search(QByteArrayView list, QByteArrayView key);

private:
    void CheckFolder() const;
    void CheckFile();

    QString FPath;
    TDescriptor FHandle;
    bool FFolder = false;
    bool FOrdered = true;
    struct stat FOpened = {}; // the file as it was checked
};
