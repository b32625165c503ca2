#pragma once

#include "FileBytes.h"
#include "FileEncoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>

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

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Removes the key's line; nothing happens when there is no such key.
    void DeleteKey(const QString &section, const QString &ident);

    // The value's bytes as the file holds them (UTF-8 or the Windows code page), trimmed; nullopt
    // when the section or key is missing. Valid until the next write to this object.
    std::optional<QByteArrayView> ReadBytes(QByteArrayView section, QByteArrayView ident) const;
    // Writes value's bytes as they are (the caller converts text with ToNarrow).
    void WriteBytes(QByteArrayView section, QByteArrayView ident, QByteArrayView value);

    // Replaces the file with the current content when anything was written: a temporary
    // file in the same folder, flushed, renamed over the old one, readable and writable by its
    // owner only. Raises EIniFileException
    // "Unable to write to <path>" on failure and leaves the old file whole.
    void UpdateFile();

private:
    enum class TEol : quint8 { None, Lf, CrLf };
    struct TLine
    {
        QByteArray Text;
        TEol Eol;
    };
    // Lines of one section, its header first; the lines before the first header form a
    // section without a header.
    struct TSection
    {
        std::vector<TLine> Lines;
        bool HasHeader;
    };
    struct TKeyPlace
    {
        qsizetype Section = -1;
        qsizetype Line = -1;
    };

    // The line that starts at start, without its line end; start moves past the line end.
    // The line's text points into content.
    static TLine NextLine(const QByteArray &content, qsizetype &start);
    static std::vector<TLine> SplitLines(const QByteArray &content);
    static QByteArray SectionName(const QByteArray &headerText, bool *isHeader);
    qsizetype FindSection(const QByteArray &name) const;
    TKeyPlace FindKey(const QByteArray &section, const QByteArray &ident) const;
    void AddSection(const QByteArray &name);
    // Hands the file's content, piece by piece, to put(data, size).
    template<typename TPut>
    void PutContent(TPut &&put) const;

    QString FFileName;
    TFileBytes FFileBytes; // before everything that may point into it
    QByteArray FContent;
    TFileEncoding FEncoding = TFileEncoding::Bytes;
    std::vector<TSection> FSections;
    QHash<QByteArray, qsizetype> FSectionIndex;
    bool FModified = false;
    bool FSealed = false;
};
