// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"

#include "DataFolder.h"
#include "Exceptions.h"
#include "SealedVault.h"
#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace {

bool IsBlank(QByteArrayView text)
{
    return TrimView(text).isEmpty();
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Section names match as their QByteArray::toLower would: ASCII letters without regard to case.
bool SameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    if (a == b) // nearly always, when they match at all
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// A section or key name as narrow text. Names are short and nearly always ASCII: those are
// converted into the buffer on the stack, the rest as ToNarrow does. The result may point
// into buffer.
QByteArray NarrowName(const QString &name, QVarLengthArray<char, 64> &buffer)
{
    buffer.resize(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return ToNarrow(name);
        buffer[i] = char(c);
    }
    return QByteArray::fromRawData(buffer.constData(), buffer.size());
}

// Writes text to a device in the file's encoding through a buffer of at most ChunkSize bytes,
// so that writing a large file needs no second copy of it in memory; a large piece that keeps
// its bytes goes to the device as it is. Writes nothing more after a failed or short write.
class TChunkWriter
{
public:
    TChunkWriter(QIODevice &device, qsizetype sizeHint, TFileEncoding encoding)
        : FDevice(device), FEncoder(encoding),
          FBuffer(std::clamp<qsizetype>(sizeHint, 1, ChunkSize), Qt::Uninitialized),
          FKeepsBytes(encoding == TFileEncoding::Bytes)
    {
    }

    void Put(const char *data, qsizetype size)
    {
        if (FKeepsBytes && size >= DirectFrom) {
            Flush();
            Write(data, size);
            return;
        }
        while (size > 0) {
            if (FUsed == FBuffer.size())
                Flush();
            const qsizetype n = std::min(size, FBuffer.size() - FUsed);
            std::memcpy(FBuffer.data() + FUsed, data, size_t(n));
            FUsed += n;
            data += n;
            size -= n;
        }
    }

    // True when every byte was written.
    bool Finish()
    {
        Flush();
        return FOk;
    }

private:
    // Also when the buffer is empty: the first piece brings the byte-order mark.
    void Flush()
    {
        const QByteArrayView bytes = FEncoder.Encode(QByteArrayView(FBuffer.constData(), FUsed));
        Write(bytes.data(), bytes.size());
        FUsed = 0;
    }

    void Write(const char *data, qsizetype size)
    {
        if (FOk && size > 0)
            FOk = FDevice.write(data, size) == size;
    }

    static constexpr qsizetype ChunkSize = 1 << 20;
    static constexpr qsizetype DirectFrom = 64 << 10;
    QIODevice &FDevice;
    TFileEncoder FEncoder;
    QByteArray FBuffer;
    qsizetype FUsed = 0;
    bool FKeepsBytes;
    bool FOk = true;
};

// A write killed between its temporary file and the rename leaves a complete copy beside the
// file, named after it with a dot and six letters or digits, private to its owner. Once the
// file is sealed such copies would keep its legacy bytes in the clear: they go.
void RemoveStaleCopies(const QString &fileName)
{
    const QFileInfo file(fileName);
    const QRegularExpression copyName(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(file.fileName()) + "\\.[A-Za-z0-9]{6}"));
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfoList candidates
        = file.absoluteDir().entryInfoList({file.fileName() + ".??????"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &copy : candidates) {
        if (!copy.isSymLink() && copyName.match(copy.fileName()).hasMatch() && copy.ownerId() == geteuid()
            && !(copy.permissions() & others))
            QFile::remove(copy.absoluteFilePath());
    }
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName)
{
    // A missing file reads as empty; anything else that is not a readable regular file (a
    // folder, a pipe that would block) is a read error.
    const QFileInfo info(fileName);
    if (info.exists()) {
        QFile file(fileName);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly) || !IsInPreparedFolder(file.handle(), fileName)
            || !FFileBytes.Read(file))
            throw EIniFileException(QStringLiteral("Unable to read %1").arg(fileName));
        FContent = FFileBytes.Bytes();
    }
    FSealed = IsSealedProfile(FContent);
    FSealedOnDisk = FSealed;
    if (FSealed) {
        // What a sealed file holds stays out of the heap, and what is written into it too.
        FArena.SetSecret(true);
        TFileBytes legacy(TFileBytes::Secret);
        SealedVault::Open(fileName, FContent, legacy);
        FFileBytes = std::move(legacy); // the sealed bytes are done with
        FContent = FFileBytes.Bytes();
    }
    FEncoding = DecodeFileBytes(FFileBytes, FContent);
}

TIniFile::TSectionName::TSectionName(QByteArrayView name) : Name(name), Hash(14695981039346656037ULL)
{
    for (const char c : name) // FNV-1a of the name in lower case
        Hash = (Hash ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ULL;
}

bool TIniFile::TSectionName::operator==(const TSectionName &other) const
{
    return Hash == other.Hash && SameName(Name, other.Name);
}

size_t qHash(const TIniFile::TSectionName &key, size_t seed)
{
    return qHash(key.Hash, seed);
}

inline TIniFile::TLine TIniFile::LineAt(QByteArrayView bytes, qsizetype start)
{
    const char *data = bytes.data();
    const auto *lf = static_cast<const char *>(std::memchr(data + start, '\n', size_t(bytes.size() - start)));
    if (!lf)
        return {start, bytes.size(), bytes.size()};
    const qsizetype at = lf - data;
    const bool crlf = at > start && data[at - 1] == '\r';
    return {start, crlf ? at - 1 : at, at + 1};
}

// A header is a line that starts with '[' after its blanks; its name is what follows up to the
// first ']' (or the line end), trimmed.
std::optional<TIniFile::THeader> TIniFile::NextHeader(QByteArrayView content, qsizetype from)
{
    const char *data = content.data();
    while (from < content.size()) {
        const auto *bracket = static_cast<const char *>(std::memchr(data + from, '[', size_t(content.size() - from)));
        if (!bracket)
            break;
        const qsizetype at = bracket - data;
        qsizetype lineBegin = at;
        while (lineBegin > 0 && data[lineBegin - 1] != '\n' && static_cast<unsigned char>(data[lineBegin - 1]) <= 32)
            --lineBegin;
        if (lineBegin == 0 || data[lineBegin - 1] == '\n') {
            const TLine line = LineAt(content, lineBegin);
            QByteArrayView name = content.sliced(at + 1, line.TextEnd - at - 1);
            const qsizetype close = name.indexOf(']');
            if (close >= 0)
                name = name.first(close);
            return THeader{lineBegin, line.End, TrimView(name)};
        }
        from = at + 1;
    }
    return std::nullopt;
}

// The first line after the section's header whose name before its first '=' is ident, as
// Qt::CaseInsensitive compares.
std::optional<TIniFile::TLine> TIniFile::FindKey(QByteArrayView section, QByteArrayView ident)
{
    for (qsizetype start = LineAt(section, 0).End; start < section.size();) {
        const TLine line = LineAt(section, start);
        start = line.End;
        const QByteArrayView text = section.sliced(line.Begin, line.TextEnd - line.Begin);
        if (text.isEmpty())
            continue;
        const auto *eq = static_cast<const char *>(std::memchr(text.data(), '=', size_t(text.size())));
        if (!eq)
            continue;
        // Names of another length never match; the comparison itself is the costly part.
        const QByteArrayView name = TrimView(text.first(eq - text.data()));
        if (name.size() == ident.size() && (name == ident || name.compare(ident, Qt::CaseInsensitive) == 0))
            return line;
    }
    return std::nullopt;
}

std::optional<TIniFile::TFound> TIniFile::SearchSection(QByteArrayView name) const
{
    qsizetype from = 0;
    while (const std::optional<THeader> header = NextHeader(FContent, from)) {
        from = header->LineEnd;
        if (SameName(header->Name, name)) {
            const std::optional<THeader> next = NextHeader(FContent, from);
            return TFound{header->Name, header->LineBegin, next ? next->LineBegin : FContent.size()};
        }
    }
    return std::nullopt;
}

void TIniFile::BuildTable() const
{
    if (!FSections.empty())
        return;
    // A section of the program's own files takes a few hundred bytes: room for one in every 512
    // spares the growing of both (the memory they would leave behind is fresh pages each time).
    FSections.reserve(size_t(FContent.size() / 512));
    FSectionIndex.reserve(FContent.size() / 512);
    FSections.push_back({0});
    qsizetype from = 0;
    while (const std::optional<THeader> header = NextHeader(FContent, from)) {
        from = header->LineEnd;
        // A new name reads as section 0, which is never a section with a header.
        qsizetype &index = FSectionIndex[TSectionName(header->Name)];
        const bool first = index == 0; // the first of two equal names wins
        if (first)
            index = qsizetype(FSections.size());
        FSections.push_back({header->LineBegin, -1, first});
    }
    FFound.clear();
}

// A look-up needs one section, so until the table is built it searches the content's bytes for
// the first header of the name and remembers what it found. Once FewSearches searches were
// done (the catalogue scan, the free-number search) the next one builds the table and its
// index in one pass instead; so does every write.
std::optional<QByteArrayView> TIniFile::FindSection(QByteArrayView name) const
{
    if (FSections.empty()) {
        const QByteArrayView content(FContent);
        for (const TFound &found : FFound) {
            if (SameName(found.Name, name))
                return content.sliced(found.Begin, found.End - found.Begin);
        }
        if (FSearches < FewSearches) {
            ++FSearches;
            const std::optional<TFound> found = SearchSection(name);
            if (!found)
                return std::nullopt;
            FFound.append(*found);
            return content.sliced(found->Begin, found->End - found->Begin);
        }
        BuildTable();
    }
    const qsizetype index = SectionIndex(name);
    if (index < 0)
        return std::nullopt;
    return SectionBytes(index);
}

// The index of the first section of the name, or -1. Sections are mostly looked up in file
// order, and one several times in a row: the one found last and the one after it are tried
// before the index.
qsizetype TIniFile::SectionIndex(QByteArrayView name) const
{
    for (const qsizetype index : {FLastFound, FLastFound + 1}) {
        if (IsSectionNamed(index, name))
            return index;
    }
    const qsizetype index = FSectionIndex.value(TSectionName(name), -1);
    if (index >= 0)
        FLastFound = index;
    return index;
}

// Whether the section at index is the first one of the name.
bool TIniFile::IsSectionNamed(qsizetype index, QByteArrayView name) const
{
    if (index >= qsizetype(FSections.size()) || !FSections[index].FirstOfName)
        return false;
    const std::optional<THeader> header = NextHeader(SectionBytes(index), 0);
    if (!header || !SameName(header->Name, name))
        return false;
    FLastFound = index;
    return true;
}

qsizetype TIniFile::SectionEnd(qsizetype index) const
{
    return index + 1 < qsizetype(FSections.size()) ? FSections[index + 1].Begin : FContent.size();
}

QByteArrayView TIniFile::SectionBytes(qsizetype index) const
{
    const TSection &section = FSections[index];
    if (section.Written >= 0)
        return FWrittenTexts[section.Written].View();
    return QByteArrayView(FContent).sliced(section.Begin, SectionEnd(index) - section.Begin);
}

TArenaText &TIniFile::WrittenText(qsizetype index)
{
    if (FSections[index].Written < 0) {
        FWrittenTexts.push_back(FArena.Copy(SectionBytes(index)));
        FSections[index].Written = int(FWrittenTexts.size()) - 1;
    }
    return FWrittenTexts[FSections[index].Written];
}

std::optional<QByteArrayView> TIniFile::ReadBytes(QByteArrayView section, QByteArrayView ident) const
{
    const std::optional<QByteArrayView> bytes = FindSection(section);
    if (!bytes)
        return std::nullopt;
    const std::optional<TLine> line = FindKey(*bytes, ident);
    if (!line)
        return std::nullopt;
    const QByteArrayView text = bytes->sliced(line->Begin, line->TextEnd - line->Begin);
    return TrimView(text.sliced(text.indexOf('=') + 1));
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    QVarLengthArray<char, 64> sectionBuffer;
    QVarLengthArray<char, 64> identBuffer;
    const std::optional<QByteArrayView> value
        = ReadBytes(NarrowName(section, sectionBuffer), NarrowName(ident, identBuffer));
    return value ? ToWide(*value) : defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return TryStrToInt(ReadString(section, ident, QString())).value_or(defaultValue);
}

qsizetype TIniFile::AddSection(QByteArrayView name)
{
    // A last line without a line end gets one before the new header.
    const qsizetype last = qsizetype(FSections.size()) - 1;
    const QByteArrayView lastBytes = SectionBytes(last);
    if (!lastBytes.isEmpty() && !lastBytes.endsWith('\n')) {
        TArenaText &text = WrittenText(last);
        FArena.Replace(text, text.Size, text.Size, "\r\n");
    }
    const QByteArray &ownName = FAddedNames.emplace_back(name.toByteArray());
    const qsizetype index = qsizetype(FSections.size());
    FSectionIndex.insert(TSectionName(ownName), index);
    FSections.push_back({FContent.size()});
    FWrittenTexts.push_back(FArena.Copy('[' + ownName + "]\r\n"));
    FSections.back().Written = int(FWrittenTexts.size()) - 1;
    return index;
}

void TIniFile::WriteBytes(QByteArrayView section, QByteArrayView ident, QByteArrayView value)
{
    BuildTable();
    qsizetype index = SectionIndex(section);
    if (index < 0)
        index = AddSection(section);
    TArenaText &edited = WrittenText(index);
    const QByteArrayView text = edited.View();

    // The bytes from first to last are replaced by the key's line, which ends in CRLF.
    QVarLengthArray<char, 256> line;
    qsizetype first = 0;
    qsizetype last = 0;
    if (const std::optional<TLine> old = FindKey(text, ident)) {
        const QByteArrayView oldText = text.sliced(old->Begin, old->TextEnd - old->Begin);
        const QByteArrayView key = TrimView(oldText.first(oldText.indexOf('='))); // keeps its spelling
        line.append(key.data(), key.size());
        first = old->Begin;
        last = old->End;
        // A value written with a trailing line feed brings its own empty line; it replaces
        // the empty line that a previous such value left behind, so rewrites do not pile up.
        if (value.endsWith('\n') && last < text.size()) {
            const TLine next = LineAt(text, last);
            if (IsBlank(text.sliced(next.Begin, next.TextEnd - next.Begin)))
                last = next.End;
        }
    } else {
        // A new key goes after the last line that is not blank (the header at least).
        for (qsizetype start = 0; start < text.size();) {
            const TLine each = LineAt(text, start);
            if (!IsBlank(text.sliced(each.Begin, each.TextEnd - each.Begin)))
                first = each.End;
            start = each.End;
        }
        last = first;
        if (text.at(first - 1) != '\n')
            line.append("\r\n", 2);
        line.append(ident.data(), ident.size());
    }
    line.append('=');
    line.append(value.data(), value.size());
    line.append("\r\n", 2);
    FArena.Replace(edited, first, last, QByteArrayView(line.constData(), line.size()));
    FModified = true;
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    QVarLengthArray<char, 64> sectionBuffer;
    QVarLengthArray<char, 64> identBuffer;
    WriteBytes(NarrowName(section, sectionBuffer), NarrowName(ident, identBuffer), ToNarrow(value));
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    QVarLengthArray<char, 64> sectionBuffer;
    QVarLengthArray<char, 64> identBuffer;
    DeleteBytes(NarrowName(section, sectionBuffer), NarrowName(ident, identBuffer));
}

void TIniFile::DeleteBytes(QByteArrayView section, QByteArrayView ident)
{
    BuildTable();
    const qsizetype index = SectionIndex(section);
    if (index < 0)
        return;
    const std::optional<TLine> line = FindKey(SectionBytes(index), ident);
    if (!line)
        return;
    FArena.Replace(WrittenText(index), line->Begin, line->End, {});
    FModified = true;
}

void TIniFile::EraseSection(const QString &section)
{
    QVarLengthArray<char, 64> buffer;
    const QByteArrayView name = NarrowName(section, buffer);
    BuildTable();
    const qsizetype index = SectionIndex(name);
    if (index < 0)
        return;
    TArenaText &text = WrittenText(index);
    FArena.Replace(text, 0, text.Size, {});
    FSections[index].FirstOfName = false;
    FSectionIndex.remove(TSectionName(name));
    for (qsizetype later = index + 1; later < qsizetype(FSections.size()); ++later) {
        const std::optional<THeader> header = NextHeader(SectionBytes(later), 0);
        if (header && SameName(header->Name, name)) {
            FSections[later].FirstOfName = true;
            FSectionIndex.insert(TSectionName(FAddedNames.emplace_back(header->Name.toByteArray())), later);
            break;
        }
    }
    FModified = true;
}

QList<QByteArray> TIniFile::SectionNames() const
{
    BuildTable();
    std::vector<std::pair<qsizetype, QByteArrayView>> sections;
    sections.reserve(size_t(FSectionIndex.size()));
    for (auto it = FSectionIndex.cbegin(); it != FSectionIndex.cend(); ++it)
        sections.emplace_back(it.value(), it.key().Name);
    std::sort(sections.begin(), sections.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QByteArray> names;
    names.reserve(qsizetype(sections.size()));
    for (const auto &section : sections)
        names.append(section.second.toByteArray());
    return names;
}

void TIniFile::SetSealed(bool sealed)
{
    FModified = FModified || sealed != FSealed;
    FSealed = sealed;
    FArena.SetSecret(sealed);
}

template<typename TPut>
void TIniFile::PutContent(TPut &&put) const
{
    // Between the written sections the content goes as it is, each run of untouched sections in one piece.
    qsizetype from = 0;
    for (qsizetype index = 0; index < qsizetype(FSections.size()); ++index) {
        const TSection &section = FSections[index];
        if (section.Written < 0)
            continue;
        const TArenaText &text = FWrittenTexts[section.Written];
        put(FContent.constData() + from, section.Begin - from);
        put(text.Data, text.Size);
        from = SectionEnd(index);
    }
    put(FContent.constData() + from, FContent.size() - from);
}

void TIniFile::UpdateFile()
{
    if (!FModified)
        return;
    qsizetype size = FContent.size();
    for (qsizetype index = 0; index < qsizetype(FSections.size()); ++index) {
        const TSection &section = FSections[index];
        if (section.Written >= 0)
            size += FWrittenTexts[section.Written].Size - (SectionEnd(index) - section.Begin);
    }
    // A sealed file is sealed whole, before anything is written: the text in its encoding, sealed.
    TFileBytes sealed;
    if (FSealed) {
        TFileBytes legacy(TFileBytes::Secret);
        char *end = legacy.Allocate(size);
        PutContent([&end](const char *data, qsizetype n) { end = std::copy_n(data, n, end); });
        legacy.Truncate(end - legacy.Bytes().constData());
        if (FEncoding != TFileEncoding::Bytes) {
            TFileBytes encoded(TFileBytes::Secret);
            EncodeFileBytes(FEncoding, legacy.Bytes(), encoded);
            legacy = std::move(encoded);
        }
        SealedVault::Seal(FFileName, legacy.Bytes(), sealed);
    }
    QSaveFile file(FFileName);
    // Unbuffered, so a short write shows at the write itself. The entries are secrets: private
    // also when the file arrived readable by others.
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
              && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (ok) {
        TChunkWriter writer(file, FSealed ? sealed.Bytes().size() : size, FSealed ? TFileEncoding::Bytes : FEncoding);
        if (FSealed)
            writer.Put(sealed.Bytes().constData(), sealed.Bytes().size());
        else
            PutContent([&writer](const char *data, qsizetype n) { writer.Put(data, n); });
        // QSaveFile's commit does not report a failed flush to the disk: check it first.
        ok = writer.Finish() && SyncFileToDisk(file.handle()) && IsPreparedFolderInPlace(FFileName) && file.commit();
    }
    if (!ok)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    SyncFolderOf(FFileName);
    FModified = false;
    if (FSealed && !std::exchange(FSealedOnDisk, true))
        RemoveStaleCopies(FFileName);
    FSealedOnDisk = FSealed;
}
