// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// Bytes kept in memory that is locked against swapping, fenced by inaccessible pages and
// wiped when freed (libsodium's guarded allocation). Every buffer still alive is also wiped
// when the process ends through its exit codes, where no destructor runs.
class TSecureBytes
{
public:
    explicit TSecureBytes(std::size_t size);
    ~TSecureBytes();
    TSecureBytes(const TSecureBytes &) = delete;
    TSecureBytes &operator=(const TSecureBytes &) = delete;

    std::uint8_t *data() { return FData; }
    const std::uint8_t *data() const { return FData; }
    std::size_t size() const { return FSize; }
    std::uint8_t &operator[](std::size_t i) { return FData[i]; }
    std::uint8_t operator[](std::size_t i) const { return FData[i]; }

    // Sets every byte to 0.
    void Wipe();

private:
    std::uint8_t *FData;
    std::size_t FSize;
};

// A text of changing size in guarded memory (TSecureBytes), for secrets made one after another
// in the same room: it grows when a text needs more, never shrinks, and wipes what it held when
// it is cleared, grows and goes. Made empty, it takes no memory until it first holds a text.
class TSecretBuffer
{
public:
    TSecretBuffer() = default;
    ~TSecretBuffer();
    TSecretBuffer(const TSecretBuffer &) = delete;
    TSecretBuffer &operator=(const TSecretBuffer &) = delete;

    char *Data() { return FRoom ? reinterpret_cast<char *>(FRoom->data()) : nullptr; }
    const char *Data() const { return FRoom ? reinterpret_cast<const char *>(FRoom->data()) : nullptr; }
    qsizetype Size() const { return FSize; }
    QByteArrayView View() const { return {Data(), FSize}; }

    // Size bytes, the first of which keep what they held; the room for more grows as needed.
    char *Resize(qsizetype size);
    void Assign(QByteArrayView bytes);
    void Append(QByteArrayView bytes);
    // Wipes the text; Size() is then 0.
    void Clear();

private:
    std::unique_ptr<TSecureBytes> FRoom;
    qsizetype FSize = 0;
};

// Overwrites the characters of a text made from a secret where it alone keeps them, then
// empties it: freed, its buffer holds no copy of the secret. A buffer shared with another text
// is left to that text.
void WipeText(QString &text);

// Wipes the text (WipeText) when it goes out of scope.
class TTextWiper
{
public:
    explicit TTextWiper(QString &text) : FText(text) {}
    ~TTextWiper() { WipeText(FText); }
    TTextWiper(const TTextWiper &) = delete;
    TTextWiper &operator=(const TTextWiper &) = delete;

private:
    QString &FText;
};

// Memory of its own for a secret too large for the guarded allocation (a sealed vault's opened
// bytes): a mapping apart from the heap, locked against swapping as far as the process's limit
// allows, left out of core dumps, and wiped before it is unmapped and at the exit codes.
// nullptr when no memory can be mapped.
void *MapSecret(std::size_t size);
void UnmapSecret(void *data, std::size_t size);

// Makes libsodium ready for use; any number of calls. Throws std::runtime_error when the
// library cannot start (no source of random bytes).
void InitSodium();
