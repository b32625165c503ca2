// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileBytes.h"
#include "FileEncoding.h"
#include "TextArena.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <optional>
#include <vector>

// A profile file in the Windows INI format, read once when the object is made and written
// back once, atomically, by UpdateFile. Lines that are not touched keep their bytes; a
// written line ends in CRLF; section and key names match without regard to case, the first
// of two equal names winning. A value ending in a line feed is written raw and reads back
// without it. A file that starts with a byte-order mark, UTF-8 or UTF-16 LE, reads as the
// text after it and is written back with the same mark in the same encoding. A sealed profile
// file is opened with the vault key when read and sealed again (with a new nonce) when written.
class TIniFile
{
public:
    // Reads the file; a missing file reads as empty. Raises EIniFileException when an
    // existing file cannot be read.
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }

    // Whether the file is kept sealed; a change is written by the next UpdateFile.
    bool IsSealed() const { return FSealed; }
    void SetSealed(bool sealed);

    // The value's bytes as the file holds them (UTF-8 or the Windows code page), trimmed; nullopt
    // when the section or key is missing. Valid until the next write to this object.
    std::optional<QByteArrayView> ReadBytes(QByteArrayView section, QByteArrayView ident) const;
    // Writes value's bytes as they are (the caller converts text with ToNarrow).
    void WriteBytes(QByteArrayView section, QByteArrayView ident, QByteArrayView value);

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Removes the key's line; nothing happens when there is no such key.
    void DeleteKey(const QString &section, const QString &ident);
    // Removes the section, its header and every line up to the next header; nothing happens when
    // there is no such section. A later section of the same name is the one read from then on.
    void EraseSection(const QString &section);
    // The names of the sections in file order, of two with one name the first only.
    QList<QByteArray> SectionNames() const;

    // Replaces the file with the current content when anything was written: a temporary
    // file in the same folder, flushed, renamed over the old one, readable and writable by its
    // owner only. The write that seals the file also removes the copies that killed writes left
    // beside it (its name, a dot and six letters or digits, private to the user). Raises EIniFileException
    // "Unable to write to <path>" on failure and leaves the old file whole.
    void UpdateFile();

private:
    // A section is the bytes from its header line to the next header; the lines before the first
    // header form section 0, which has no header and is never looked up. A section not written
    // to is a range of the content, up to where the next one begins; its first write gives it
    // its own copy of its bytes, edited in place.
    struct TSection
    {
        qsizetype Begin;
        int Written = -1;      // its own bytes in FWrittenTexts, once written
        // The first section whose header reads as its name (an added section's name may read
        // otherwise, e.g. one with a ']' in it, so it is found by the index alone).
        bool FirstOfName = false;
    };
    // A line in a section's bytes: its text ends at TextEnd, its line end (if any) at End.
    struct TLine
    {
        qsizetype Begin;
        qsizetype TextEnd;
        qsizetype End;
    };
    struct THeader
    {
        qsizetype LineBegin;
        qsizetype LineEnd;
        QByteArrayView Name;
    };
    // A section name in the index, which matches another without regard to ASCII case. Its
    // hash is kept beside it: the index then compares the bytes of a name (somewhere in the
    // content) only when the hashes match.
    struct TSectionName
    {
        explicit TSectionName(QByteArrayView name);
        bool operator==(const TSectionName &other) const;
        QByteArrayView Name;
        size_t Hash;
    };
    friend size_t qHash(const TSectionName &key, size_t seed);
    struct TFound
    {
        QByteArrayView Name;
        qsizetype Begin;
        qsizetype End;
    };
    static constexpr qsizetype FewSearches = 4;

    static TLine LineAt(QByteArrayView bytes, qsizetype start);
    static std::optional<THeader> NextHeader(QByteArrayView content, qsizetype from);
    static std::optional<TLine> FindKey(QByteArrayView section, QByteArrayView ident);
    std::optional<TFound> SearchSection(QByteArrayView name) const;
    void BuildTable() const;
    std::optional<QByteArrayView> FindSection(QByteArrayView name) const;
    qsizetype SectionIndex(QByteArrayView name) const;
    bool IsSectionNamed(qsizetype index, QByteArrayView name) const;
    qsizetype SectionEnd(qsizetype index) const;
    QByteArrayView SectionBytes(qsizetype index) const;
    TArenaText &WrittenText(qsizetype index);
    qsizetype AddSection(QByteArrayView name);
    void DeleteBytes(QByteArrayView section, QByteArrayView ident);
    // Hands the file's content, piece by piece, to put(data, size).
    template<typename TPut>
    void PutContent(TPut &&put) const;

    QString FFileName;
    TFileBytes FFileBytes; // before everything that may point into it
    QByteArray FContent;
    TFileEncoding FEncoding = TFileEncoding::Bytes;
    // Built by the first look-up that needs it (see FindSection); empty until then.
    mutable std::vector<TSection> FSections;
    mutable QHash<TSectionName, qsizetype> FSectionIndex;
    mutable QVarLengthArray<TFound, FewSearches> FFound;
    mutable qsizetype FSearches = 0;
    mutable qsizetype FLastFound = 0; // the section that the index found last
    TTextArena FArena;
    std::vector<TArenaText> FWrittenTexts;
    // The names of sections added by writes, which the index points into (moving a QByteArray
    // keeps its bytes where they are).
    std::vector<QByteArray> FAddedNames;
    bool FModified = false;
    bool FSealed = false;
    bool FSealedOnDisk = false; // as the file on the disk is, until a write seals or unseals it
};
