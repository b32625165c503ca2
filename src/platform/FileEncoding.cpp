// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileEncoding.h"

#include <algorithm>
#include <utility>

namespace {

// The size is given because the mark is raw bytes, matched at the start of a file and written back
// unchanged.
constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView Utf16LeMark("\xFF\xFE", 2);

// A mark inside the text stays a character: only the one before it is the file's.
constexpr auto KeepMarks = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

// Looks for the UTF-8 mark, then the UTF-16 one; with neither, the bytes are the text. After a
// UTF-8 mark, text only points into file's memory, so file must outlive it. A file holding just
// the mark gives an empty text and still returns Utf8Bom.
TFileEncoding DecodeFileBytes(TFileBytes &file, QByteArray &text)
{
    const QByteArray &bytes = file.Bytes();
    text = bytes;
    if (bytes.startsWith(Utf8Mark)) {
        text = QByteArray::fromRawData(bytes.constData() + Utf8Mark.size(), bytes.size() - Utf8Mark.size());
        return TFileEncoding::Utf8Bom;
    }
    if (!bytes.startsWith(Utf16LeMark))
        return TFileEncoding::Bytes;
    // The characters, then their UTF-8, each made where it stays in memory of the file's kind.
    const QByteArrayView units = QByteArrayView(bytes).sliced(Utf16LeMark.size());
    QStringDecoder utf16(QStringConverter::Utf16LE, KeepMarks);
    TFileBytes wide(file.Kind());
    // requiredSpace counts QChars, an upper bound for the input, and each takes two bytes.
    auto *const chars = reinterpret_cast<QChar *>(wide.Allocate(utf16.requiredSpace(units.size()) * 2));
    const QStringView decoded(chars, utf16.appendToBuffer(chars, units));
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    TFileBytes narrow(file.Kind());
    char *const start = narrow.Allocate(utf8.requiredSpace(decoded.size()));
    // appendToBuffer returns the end of what it wrote, so the unused rest of the estimate is cut
    // off. FF FE 41 00 ends as the single byte 41.
    narrow.Truncate(utf8.appendToBuffer(start, decoded) - start);
    // Only now may the old bytes go: units pointed into them until the decoding was done.
    file = std::move(narrow);
    text = file.Bytes();
    return TFileEncoding::Utf16LeBom;
}

TFileEncoding DecodeFileBytes(QByteArray &bytes)
{
    TFileBytes file;
    std::copy(bytes.begin(), bytes.end(), file.Allocate(bytes.size()));
    QByteArray text;
    const TFileEncoding encoding = DecodeFileBytes(file, text);
    // A deep copy, since text may point into the local file, which is gone on return.
    bytes = QByteArray(text.constData(), text.size());
    return encoding;
}

void EncodeFileBytes(TFileEncoding encoding, QByteArrayView text, TFileBytes &out)
{
    if (encoding != TFileEncoding::Utf16LeBom) {
        const QByteArrayView mark = encoding == TFileEncoding::Utf8Bom ? Utf8Mark : QByteArrayView();
        char *const start = out.Allocate(mark.size() + text.size());
        // The inner copy returns the place after the mark, where the text goes; for Bytes the mark
        // is empty and the text starts at once.
        std::copy(text.begin(), text.end(), std::copy(mark.begin(), mark.end(), start));
        return;
    }
    QStringDecoder utf8(QStringConverter::Utf8, KeepMarks);
    TFileBytes wide(out.Kind());
    auto *const chars = reinterpret_cast<QChar *>(wide.Allocate(utf8.requiredSpace(text.size()) * 2));
    const QStringView decoded(chars, utf8.appendToBuffer(chars, text));
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    char *const start = out.Allocate(Utf16LeMark.size() + utf16.requiredSpace(decoded.size()));
    std::copy(Utf16LeMark.begin(), Utf16LeMark.end(), start);
    // The encoder writes no mark of its own by default, so its output starts after the two bytes
    // copied above, and the length counts both.
    out.Truncate(utf16.appendToBuffer(start + Utf16LeMark.size(), decoded) - start);
}

TFileEncoder::TFileEncoder(TFileEncoding encoding)
    : FEncoding(encoding), FUtf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom),
      FUtf16(QStringConverter::Utf16LE)
{
}

// For Bytes, and for later pieces of Utf8Bom, the result is the caller's own view, not a copy.
QByteArrayView TFileEncoder::Encode(QByteArrayView text)
{
    // Even an empty first piece counts as the first, so an empty text still gets its mark.
    const bool first = !std::exchange(FStarted, true);
    switch (FEncoding) {
    case TFileEncoding::Bytes:
        return text;
    case TFileEncoding::Utf8Bom:
        if (!first)
            return text;
        FBuffer = Utf8Mark.toByteArray();
        FBuffer.append(text);
        return FBuffer;
    case TFileEncoding::Utf16LeBom:
        // The decoder keeps a sequence split between two pieces until its end arrives.
        FBuffer = first ? Utf16LeMark.toByteArray() : QByteArray();
        // With C3 in one piece and A9 in the next, the first call adds nothing and the second adds
        // E9 00.
        const QString wide = FUtf8.decode(text);
        FBuffer.append(QByteArray(FUtf16.encode(wide)));
        return FBuffer;
    }
    return text;
}
