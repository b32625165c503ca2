// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileEncoding.h"

#include <utility>

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF", 3);
constexpr QByteArrayView Utf16LeMark("\xFF\xFE", 2);

// A mark inside the text stays a character: only the one before it is the file's.
constexpr auto KeepMarks = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

TFileEncoding DecodeFileBytes(QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Mark)) {
        bytes.remove(0, Utf8Mark.size());
        return TFileEncoding::Utf8Bom;
    }
    if (bytes.startsWith(Utf16LeMark)) {
        QStringDecoder utf16(QStringConverter::Utf16LE, KeepMarks);
        const QString text = utf16.decode(QByteArrayView(bytes).sliced(Utf16LeMark.size()));
        bytes = text.toUtf8();
        return TFileEncoding::Utf16LeBom;
    }
    return TFileEncoding::Bytes;
}

TFileEncoder::TFileEncoder(TFileEncoding encoding)
    : FEncoding(encoding), FUtf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom),
      FUtf16(QStringConverter::Utf16LE)
{
}

QByteArrayView TFileEncoder::Encode(QByteArrayView text)
{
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
        const QString wide = FUtf8.decode(text);
        FBuffer.append(QByteArray(FUtf16.encode(wide)));
        return FBuffer;
    }
    return text;
}
