#include "IniFile.h"

#include "Exceptions.h"
#include "SealedVault.h"
#include "SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

bool IsBlank(const QByteArray &text)
{
    return TrimView(text).isEmpty();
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
// so that writing a large file needs no second copy of it in memory. Writes nothing more after
// a failed or short write.
class TChunkWriter
{
public:
    TChunkWriter(QIODevice &device, qsizetype sizeHint, TFileEncoding encoding)
        : FDevice(device), FEncoder(encoding), FBuffer(std::clamp<qsizetype>(sizeHint, 1, ChunkSize), Qt::Uninitialized)
    {
    }

    void Put(const char *data, qsizetype size)
    {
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
        if (FOk && !bytes.isEmpty())
            FOk = FDevice.write(bytes.data(), bytes.size()) == bytes.size();
        FUsed = 0;
    }

    static constexpr qsizetype ChunkSize = 1 << 20;
    QIODevice &FDevice;
    TFileEncoder FEncoder;
    QByteArray FBuffer;
    qsizetype FUsed = 0;
    bool FOk = true;
};

} // namespace

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName)
{
    // A missing file reads as empty; anything else that is not a readable regular file (a
    // folder, a pipe that would block) is a read error.
    const QFileInfo info(fileName);
    if (info.exists()) {
        QFile file(fileName);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly) || !FFileBytes.Read(file))
            throw EIniFileException(QStringLiteral("Unable to read %1").arg(fileName));
        FContent = FFileBytes.Bytes();
    }
    FSealed = IsSealedProfile(FContent);
    if (FSealed) {
        TFileBytes legacy;
        SealedVault::Open(fileName, FContent, legacy);
        FFileBytes = std::move(legacy); // the sealed bytes are done with
        FContent = FFileBytes.Bytes();
    }
    FEncoding = DecodeFileBytes(FContent);

    // Each section's lines are gathered first and then moved into a vector of their exact
    // number, so a large file costs one allocation per section.
    FSections.push_back({{}, false});
    std::vector<TLine> pending;
    const auto closeSection = [&] {
        FSections.back().Lines.assign(std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
        pending.clear();
    };
    qsizetype start = 0;
    while (start < FContent.size()) {
        TLine line = NextLine(FContent, start);
        bool isHeader = false;
        QByteArray name = SectionName(line.Text, &isHeader);
        if (isHeader) {
            // One look-up: a new name reads as section 0, which is never a section with a header.
            qsizetype &index = FSectionIndex[std::move(name).toLower()];
            if (index == 0) // the first of two equal names wins
                index = qsizetype(FSections.size());
            closeSection();
            FSections.push_back({{}, true});
        }
        pending.push_back(std::move(line));
    }
    closeSection();
}

TIniFile::TLine TIniFile::NextLine(const QByteArray &content, qsizetype &start)
{
    const char *data = content.constData();
    const qsizetype size = content.size();
    const auto *lf = static_cast<const char *>(std::memchr(data + start, '\n', size_t(size - start)));
    if (!lf) {
        TLine line{QByteArray::fromRawData(data + start, size - start), TEol::None};
        start = size;
        return line;
    }
    const qsizetype at = lf - data;
    const bool crlf = at > start && data[at - 1] == '\r';
    const qsizetype end = crlf ? at - 1 : at;
    TLine line{QByteArray::fromRawData(data + start, end - start), crlf ? TEol::CrLf : TEol::Lf};
    start = at + 1;
    return line;
}

std::vector<TIniFile::TLine> TIniFile::SplitLines(const QByteArray &content)
{
    std::vector<TLine> lines;
    qsizetype start = 0;
    while (start < content.size())
        lines.push_back(NextLine(content, start));
    return lines;
}

QByteArray TIniFile::SectionName(const QByteArray &headerText, bool *isHeader)
{
    const QByteArrayView text = TrimView(headerText);
    const bool header = text.startsWith('[');
    if (isHeader)
        *isHeader = header;
    if (!header)
        return {};
    QByteArrayView name = text.sliced(1);
    const qsizetype close = name.indexOf(']');
    if (close >= 0)
        name = name.first(close);
    return TrimView(name).toByteArray();
}

qsizetype TIniFile::FindSection(const QByteArray &name) const
{
    // Lower case as QByteArray::toLower does (ASCII letters only), on the stack: every read
    // and write looks a section up.
    QVarLengthArray<char, 64> lower(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lower[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return FSectionIndex.value(QByteArray::fromRawData(lower.constData(), lower.size()), -1);
}

TIniFile::TKeyPlace TIniFile::FindKey(const QByteArray &section, const QByteArray &ident) const
{
    const qsizetype s = FindSection(section);
    if (s < 0)
        return {};
    const std::vector<TLine> &lines = FSections[s].Lines;
    for (qsizetype i = 1; i < qsizetype(lines.size()); ++i) {
        const QByteArrayView text(lines[i].Text);
        if (text.isEmpty())
            continue;
        const auto *eq = static_cast<const char *>(std::memchr(text.data(), '=', size_t(text.size())));
        if (!eq)
            continue;
        // Names of another length never match; the comparison itself is the costly part.
        const QByteArrayView name = TrimView(text.first(eq - text.data()));
        if (name.size() == ident.size() && name.compare(ident, Qt::CaseInsensitive) == 0)
            return {s, i};
    }
    return {s, -1};
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    QVarLengthArray<char, 64> sectionBuffer;
    QVarLengthArray<char, 64> identBuffer;
    const TKeyPlace place = FindKey(NarrowName(section, sectionBuffer), NarrowName(ident, identBuffer));
    if (place.Line < 0)
        return defaultValue;
    const QByteArrayView text(FSections[place.Section].Lines[place.Line].Text);
    return ToWide(TrimView(text.sliced(text.indexOf('=') + 1)));
}

int TIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    return TryStrToInt(ReadString(section, ident, QString())).value_or(defaultValue);
}

void TIniFile::AddSection(const QByteArray &name)
{
    TSection &last = FSections.back();
    if (!last.Lines.empty() && last.Lines.back().Eol == TEol::None)
        last.Lines.back().Eol = TEol::CrLf;
    // The key owns its bytes: name may point into a caller's buffer, which toLower keeps as
    // it is when no letter changes.
    QByteArray key = name.toLower();
    key.detach();
    FSectionIndex.insert(key, qsizetype(FSections.size()));
    FSections.push_back({{{'[' + name + ']', TEol::CrLf}}, true});
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    QVarLengthArray<char, 64> sectionBuffer;
    QVarLengthArray<char, 64> identBuffer;
    const QByteArray sectionName = NarrowName(section, sectionBuffer);
    const QByteArray identName = NarrowName(ident, identBuffer);
    const QByteArray rawValue = ToNarrow(value);
    TKeyPlace place = FindKey(sectionName, identName);
    if (place.Section < 0) {
        AddSection(sectionName);
        place.Section = qsizetype(FSections.size()) - 1;
    }
    std::vector<TLine> &lines = FSections[place.Section].Lines;

    QByteArrayView key = identName;
    qsizetype first = 0;
    qsizetype count = 0; // lines replaced
    if (place.Line >= 0) {
        const QByteArray &old = lines[place.Line].Text;
        key = TrimView(QByteArrayView(old).first(old.indexOf('=')));
        first = place.Line;
        count = 1;
        // A value written with a trailing line feed brings its own empty line; it replaces
        // the empty line that a previous such value left behind, so rewrites do not pile up.
        if (rawValue.endsWith('\n') && first + 1 < qsizetype(lines.size()) && IsBlank(lines[first + 1].Text))
            count = 2;
    } else {
        first = qsizetype(lines.size());
        while (first > 1 && IsBlank(lines[first - 1].Text))
            --first;
        if (lines[first - 1].Eol == TEol::None)
            lines[first - 1].Eol = TEol::CrLf;
    }
    QByteArray text;
    text.reserve(key.size() + 1 + rawValue.size() + 2);
    text.append(key).append('=').append(rawValue);
    // Without a line feed in it the written line is one line ending in CRLF (a carriage return
    // before that stays in the text), as SplitLines would read it: it replaces the old line.
    if (!text.contains('\n')) {
        if (count == 1)
            lines[first] = {std::move(text), TEol::CrLf};
        else
            lines.insert(lines.begin() + first, {std::move(text), TEol::CrLf});
        FModified = true;
        return;
    }
    // Otherwise the written bytes are split into lines the way the file will read them back.
    const QByteArray bytes = text + "\r\n";
    std::vector<TLine> written = SplitLines(bytes);
    for (TLine &line : written)
        line.Text.detach(); // own the bytes: they point into bytes
    lines.erase(lines.begin() + first, lines.begin() + first + count);
    lines.insert(lines.begin() + first, std::make_move_iterator(written.begin()), std::make_move_iterator(written.end()));
    FModified = true;
}

void TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    QVarLengthArray<char, 64> sectionBuffer;
    QVarLengthArray<char, 64> identBuffer;
    const TKeyPlace place = FindKey(NarrowName(section, sectionBuffer), NarrowName(ident, identBuffer));
    if (place.Line < 0)
        return;
    std::vector<TLine> &lines = FSections[place.Section].Lines;
    lines.erase(lines.begin() + place.Line);
    FModified = true;
}

void TIniFile::SetSealed(bool sealed)
{
    FModified = FModified || sealed != FSealed;
    FSealed = sealed;
}

template<typename TPut>
void TIniFile::PutContent(TPut &&put) const
{
    for (const TSection &section : FSections) {
        for (const TLine &line : section.Lines) {
            put(line.Text.constData(), line.Text.size());
            if (line.Eol == TEol::CrLf)
                put("\r\n", 2);
            else if (line.Eol == TEol::Lf)
                put("\n", 1);
        }
    }
}

void TIniFile::UpdateFile()
{
    if (!FModified)
        return;
    qsizetype size = 0;
    for (const TSection &section : FSections)
        for (const TLine &line : section.Lines)
            size += line.Text.size() + 2;
    // A sealed file is sealed whole, before anything is written: the text in its encoding, sealed.
    TFileBytes sealed;
    if (FSealed) {
        TFileBytes legacy;
        char *end = legacy.Allocate(size);
        PutContent([&end](const char *data, qsizetype n) { end = std::copy_n(data, n, end); });
        legacy.Truncate(end - legacy.Bytes().constData());
        TFileEncoder encoder(FEncoding);
        SealedVault::Seal(FFileName, encoder.Encode(legacy.Bytes()), sealed);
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
        ok = writer.Finish() && SyncFileToDisk(file.handle()) && file.commit();
    }
    if (!ok)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
    SyncFolderOf(FFileName);
    FModified = false;
}

std::optional<QByteArrayView> TIniFile::ReadBytes(QByteArrayView section, QByteArrayView ident) const
{
    const TKeyPlace place = FindKey(QByteArray::fromRawData(section.data(), section.size()),
                                    QByteArray::fromRawData(ident.data(), ident.size()));
    if (place.Line < 0)
        return std::nullopt;
    const QByteArrayView text(FSections[place.Section].Lines[place.Line].Text);
    return TrimView(text.sliced(text.indexOf('=') + 1));
}

void TIniFile::WriteBytes(QByteArrayView section, QByteArrayView ident, QByteArrayView value)
{
    const QByteArray sectionName = QByteArray::fromRawData(section.data(), section.size());
    const QByteArray identName = QByteArray::fromRawData(ident.data(), ident.size());
    TKeyPlace place = FindKey(sectionName, identName);
    if (place.Section < 0) {
        AddSection(sectionName);
        place.Section = qsizetype(FSections.size()) - 1;
    }
    std::vector<TLine> &lines = FSections[place.Section].Lines;

    QByteArrayView key = identName;
    qsizetype first = 0;
    qsizetype count = 0; // lines replaced
    if (place.Line >= 0) {
        const QByteArray &old = lines[place.Line].Text;
        key = TrimView(QByteArrayView(old).first(old.indexOf('=')));
        first = place.Line;
        count = 1;
        if (value.endsWith('\n') && first + 1 < qsizetype(lines.size()) && IsBlank(lines[first + 1].Text))
            count = 2;
    } else {
        first = qsizetype(lines.size());
        while (first > 1 && IsBlank(lines[first - 1].Text))
            --first;
        if (lines[first - 1].Eol == TEol::None)
            lines[first - 1].Eol = TEol::CrLf;
    }
    QByteArray text;
    text.reserve(key.size() + 1 + value.size() + 2);
    text.append(key).append('=').append(value);
    if (!text.contains('\n')) {
        if (count == 1)
            lines[first] = {std::move(text), TEol::CrLf};
        else
            lines.insert(lines.begin() + first, {std::move(text), TEol::CrLf});
        FModified = true;
        return;
    }
    const QByteArray bytes = text + "\r\n";
    std::vector<TLine> written = SplitLines(bytes);
    for (TLine &line : written)
        line.Text.detach();
    lines.erase(lines.begin() + first, lines.begin() + first + count);
    lines.insert(lines.begin() + first, std::make_move_iterator(written.begin()), std::make_move_iterator(written.end()));
    FModified = true;
}
