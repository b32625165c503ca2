// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileBytes.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

// How a text file's bytes lie on the disk. The profile file is parsed and built as 8-bit text
// (UTF-8, or the Windows code page of an older file); a byte-order mark before it, or the
// whole file in UTF-16 as the Windows profile services write a "Unicode" file, is the business
// of these two steps between the disk and the text alone.
enum class TFileEncoding : quint8 {
    Bytes,      // the text itself, no mark
    Utf8Bom,    // the text after the UTF-8 byte-order mark
    Utf16LeBom, // UTF-16 little-endian after its byte-order mark; the text is its UTF-8
};

// Turns the bytes read from the disk, which file holds, into the text that is parsed, in text:
// a UTF-8 byte-order mark is left out where the bytes lie; a file in UTF-16 LE with its mark
// becomes UTF-8 made in memory of file's kind (a sealed vault's stays in secret memory), which
// file then holds. Returns how the file was stored.
TFileEncoding DecodeFileBytes(TFileBytes &file, QByteArray &text);
// The same on bytes in ordinary memory, replaced by their text.
TFileEncoding DecodeFileBytes(QByteArray &bytes);

// The whole text as the bytes of a file stored as encoding, byte-order mark first, made in out's
// memory: the text of a sealed vault is sealed from secret memory.
void EncodeFileBytes(TFileEncoding encoding, QByteArrayView text, TFileBytes &out);

// Turns text back into the bytes of a file stored as encoding, piece after piece (a UTF-8
// sequence may be split between two pieces); the byte-order mark goes before the first.
class TFileEncoder
{
public:
    explicit TFileEncoder(TFileEncoding encoding);

    // The bytes of the next piece of text, valid until the next call.
    QByteArrayView Encode(QByteArrayView text);

private:
    TFileEncoding FEncoding;
    bool FStarted = false;
    QStringDecoder FUtf8;
    QStringEncoder FUtf16;
    QByteArray FBuffer;
};
