// SPDX-License-Identifier: GPL-3.0-or-later
// Store operations on generated profiles of 1,000 to 100,000 entries, next to two baselines:
// the floor (read the file and split it into lines; write the same bytes back) and the
// per-value way of the original platform (every value read or written opens the file anew).
// Wall-clock time throughout: writing a profile ends in an fsync.

#include "BenchFiles.h"
#include "FileBytes.h"
#include "IniFile.h"
#include "PasswordChange.h"
#include "PerValueProfile.h"
#include "ProfileGenerator.h"
#include "RecordStore.h"
#include "SecureMemory.h"
#include "iDat.h"

#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using TKind = TBenchFiles::TKind;

constexpr int Seed = TProfileGenerator::Seed;

TBenchFiles &Files()
{
    return TBenchFiles::Instance();
}

// One store operation's file object and store, under the generator's password.
struct TOperation
{
    TIniFile Ini{Files().WorkPath()};
    TRecordStore Store{Ini, Files().Dat(), Seed, TProfileGenerator::Dimmer()};
};

int Count(const benchmark::State &state)
{
    return int(state.range(0));
}

void Report(benchmark::State &state, qint64 fileBytes)
{
    state.SetBytesProcessed(qint64(state.iterations()) * fileBytes);
    state.counters["entries"] = double(state.range(0));
    state.counters["file_MB"] = double(fileBytes) / 1e6;
}

// Restores the working file outside the timed region.
qint64 RestorePaused(benchmark::State &state, TKind kind)
{
    state.PauseTiming();
    const qint64 bytes = Files().Restore(kind, Count(state));
    state.ResumeTiming();
    return bytes;
}

// searchFields: the window's scan, which also deciphers the link, user name and notes for its search.
void CatalogueLoad(benchmark::State &state, bool searchFields)
{
    const qint64 bytes = Files().Restore(TKind::Enciphered, Count(state));
    int lines = 0;
    for (auto _ : state) {
        TOperation op;
        const TCatalogue catalogue = op.Store.ScanCatalogue({}, searchFields);
        lines = int(catalogue.Lines.size());
        benchmark::DoNotOptimize(catalogue.Count);
    }
    if (lines != Count(state) - Count(state) / TProfileGenerator::DeletedEvery)
        state.SkipWithError("unexpected catalogue");
    Report(state, bytes);
}

void ReadRecord(benchmark::State &state)
{
    const qint64 bytes = Files().Restore(TKind::Enciphered, Count(state));
    const QString section = RecordSection(Count(state) / 2);
    for (auto _ : state) {
        TOperation op;
        const TRecord record = op.Store.ReadRecord(section);
        benchmark::DoNotOptimize(record.Title.size());
    }
    Report(state, bytes);
}

void SaveNew(benchmark::State &state, TKind kind)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = RestorePaused(state, kind);
        TOperation op;
        TRecord record = TProfileGenerator::Entry(Count(state));
        record.Key = 0;
        op.Store.WriteRecord(RecordSection(op.Store.NextRecordNumber()), record, true);
        op.Ini.UpdateFile();
    }
    Report(state, bytes);
}

void RewriteRecord(benchmark::State &state)
{
    const qint64 bytes = Files().Restore(TKind::Enciphered, Count(state));
    const QString section = RecordSection(Count(state) / 2);
    for (auto _ : state) {
        TOperation op;
        TRecord record = op.Store.ReadRecord(section);
        op.Store.WriteRecord(section, record, false);
        op.Ini.UpdateFile();
    }
    Report(state, bytes);
}

void NextRecordNumber(benchmark::State &state, TKind kind)
{
    const qint64 bytes = Files().Restore(kind, Count(state));
    int next = 0;
    for (auto _ : state) {
        TOperation op;
        next = op.Store.NextRecordNumber();
        benchmark::DoNotOptimize(next);
    }
    if (next != (kind == TKind::NoDeletions ? Count(state) : TProfileGenerator::DeletedEvery - 1))
        state.SkipWithError("unexpected record number");
    Report(state, bytes);
}

void RekeyAll(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = RestorePaused(state, TKind::Plain);
        TOperation op;
        op.Store.RekeyAll(Count(state));
        op.Ini.UpdateFile();
    }
    Report(state, bytes);
}

// Ctrl+G: every entry from the generator's password to another, with the settings, in one write.
void ChangePassword(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = RestorePaused(state, TKind::Enciphered);
        state.PauseTiming();
        TdmiDat dat(nullptr, Files().Dat().KeyFile());
        dat.DeriveKey(TProfileGenerator::Password);
        state.ResumeTiming();
        TIniFile ini(Files().WorkPath());
        if (ChangeMasterPassword(ini, dat, "changed-bench-passphrase") != TPasswordChange::Changed)
            state.SkipWithError("the password was not changed");
    }
    Report(state, bytes);
}

// Calls line(start, length) for every line of bytes, the line feed left out.
template<typename Line>
void ForEachLine(const QByteArray &bytes, Line line)
{
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    while (p < end) {
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf) {
            line(p, end - p);
            return;
        }
        line(p, lf - p);
        p = lf + 1;
    }
}

// How the floor reads the file: into memory from the heap, or into memory of its own advised
// for huge pages (as the profile file's reader does with a large file).
enum class TMemory { Heap, HugePages };

// The floor: the file's bytes and the slices of its lines, counted first so that the list of
// slices is made once.
QByteArray ReadAndSplit(TMemory memory, TFileBytes &own, std::vector<QByteArrayView> &lines)
{
    QFile file(Files().WorkPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw std::runtime_error("cannot read the working profile");
    if (memory == TMemory::HugePages && !own.Read(file))
        throw std::runtime_error("cannot read the working profile");
    const QByteArray bytes = memory == TMemory::HugePages ? own.Bytes() : file.readAll();
    size_t count = 0;
    ForEachLine(bytes, [&](const char *, qsizetype) { ++count; });
    lines.clear();
    lines.reserve(count);
    ForEachLine(bytes, [&](const char *start, qsizetype length) { lines.emplace_back(start, length); });
    return bytes;
}

void FloorReadSplit(benchmark::State &state, TKind kind, TMemory memory)
{
    const qint64 bytes = Files().Restore(kind, Count(state));
    for (auto _ : state) {
        TFileBytes own;
        std::vector<QByteArrayView> lines;
        benchmark::DoNotOptimize(ReadAndSplit(memory, own, lines).size());
        benchmark::DoNotOptimize(lines.data());
    }
    Report(state, bytes);
}

void FloorReadWrite(benchmark::State &state, TKind kind, TMemory memory)
{
    const qint64 bytes = Files().Restore(kind, Count(state));
    for (auto _ : state) {
        TFileBytes own;
        std::vector<QByteArrayView> lines;
        const QByteArray content = ReadAndSplit(memory, own, lines);
        benchmark::DoNotOptimize(lines.data());
        QSaveFile file(Files().WorkPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size()
            || !file.commit())
            throw std::runtime_error("cannot write the working profile");
    }
    Report(state, bytes);
}

// libsodium's own speed on the bytes of a profile, in memory already touched: the least that
// sealing the file (XChaCha20-Poly1305 with the 91-byte header as associated data) or opening
// it again can cost.
void SodiumCipher(benchmark::State &state, bool open)
{
    InitSodium();
    const QByteArray &plain = Files().Bytes(TKind::Enciphered, Count(state));
    const auto *text = reinterpret_cast<const unsigned char *>(plain.constData());
    const auto size = static_cast<unsigned long long>(plain.size());
    std::vector<unsigned char> key(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, 1);
    std::vector<unsigned char> nonce(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, 2);
    std::vector<unsigned char> header(91, 3);
    QByteArray sealedBytes(plain.size() + qsizetype(crypto_aead_xchacha20poly1305_ietf_ABYTES), Qt::Uninitialized);
    QByteArray openedBytes(plain.size(), 0); // touched, as the sealed bytes are by the first call
    auto *sealed = reinterpret_cast<unsigned char *>(sealedBytes.data());
    auto *opened = reinterpret_cast<unsigned char *>(openedBytes.data());
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, nullptr, text, size, header.data(), header.size(),
                                               nullptr, nonce.data(), key.data());
    for (auto _ : state) {
        int result = 0;
        if (open)
            result = crypto_aead_xchacha20poly1305_ietf_decrypt(opened, nullptr, nullptr, sealed,
                                                                quint64(sealedBytes.size()), header.data(), header.size(),
                                                                nonce.data(), key.data());
        else
            result = crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, nullptr, text, size, header.data(),
                                                                header.size(), nullptr, nonce.data(), key.data());
        if (result != 0)
            state.SkipWithError("libsodium refused the bytes");
    }
    Report(state, plain.size());
}

// The per-value way reads the whole file for every value, so a pass over 10,000 entries takes
// many minutes. Above 1,000 entries the pass runs over the first sample entries only and the
// time reported is scaled to the whole pass: every call costs about the same whatever the
// entry, as it reads (and writes) the whole file. HV_BENCH_SAMPLE=n samples n entries at every
// size, HV_BENCH_SAMPLE=0 runs every pass whole.
int PerValueSample(int count, int sample)
{
    bool set = false;
    const int forced = qEnvironmentVariableIntValue("HV_BENCH_SAMPLE", &set);
    if (set)
        return forced > 0 ? std::min(count, forced) : count;
    return count <= 1000 ? count : std::min(count, sample);
}

void ReportScaled(benchmark::State &state, qint64 bytes, int sampled)
{
    Report(state, bytes);
    state.counters["sampled_entries"] = sampled;
}

void PerValueScan(benchmark::State &state)
{
    const qint64 bytes = Files().Restore(TKind::Enciphered, Count(state));
    const int sampled = PerValueSample(Count(state), 250);
    const int limit = sampled == Count(state) ? -1 : sampled;
    TCatalogue catalogue;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        catalogue = TPerValueProfile(Files().WorkPath()).ScanCatalogue(Files().Dat(), Seed, limit);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() * Count(state) / sampled);
    }
    TIniFile ini(Files().WorkPath());
    const TCatalogue ours = TRecordStore(ini, Files().Dat(), Seed, TProfileGenerator::Dimmer()).ScanCatalogue();
    if (catalogue.Lines != ours.Lines.mid(0, catalogue.Lines.size()) || catalogue.Count != sampled)
        state.SkipWithError("the per-value scan differs from the store's");
    ReportScaled(state, bytes, sampled);
}

void PerValueRekey(benchmark::State &state)
{
    const int sampled = PerValueSample(Count(state), 50);
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = Files().Restore(TKind::Plain, Count(state));
        const auto start = std::chrono::steady_clock::now();
        TPerValueProfile(Files().WorkPath()).RekeyAll(Files().Dat(), Seed, sampled);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count() * Count(state) / sampled);
    }
    // The entries re-keyed read back as the generator wrote them.
    TIniFile ini(Files().WorkPath());
    TRecordStore store(ini, Files().Dat(), Seed, TProfileGenerator::Dimmer());
    for (int i = 0; i < sampled; ++i) {
        const TRecord expected = TProfileGenerator::Entry(i);
        const TRecord read = store.ReadRecord(RecordSection(i));
        if (i % TProfileGenerator::DeletedEvery != TProfileGenerator::DeletedEvery - 1
            && (read.Title != expected.Title || read.Pass != expected.Pass || read.Notes != expected.Notes
                || ini.ReadInteger(RecordSection(i), QStringLiteral("eA"), 0) == 0)) {
            state.SkipWithError("the per-value re-key differs from the store's");
            break;
        }
    }
    ReportScaled(state, bytes, sampled);
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void PerValueSizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();
}

} // namespace

BENCHMARK_CAPTURE(CatalogueLoad, Titles, false)->Apply(Sizes);
BENCHMARK_CAPTURE(CatalogueLoad, SearchFields, true)->Apply(Sizes);
BENCHMARK(ReadRecord)->Apply(Sizes);
BENCHMARK_CAPTURE(SaveNew, FirstFree, TKind::Enciphered)->Apply(Sizes);
BENCHMARK_CAPTURE(SaveNew, Append, TKind::NoDeletions)->Apply(Sizes);
BENCHMARK(RewriteRecord)->Apply(Sizes);
BENCHMARK_CAPTURE(NextRecordNumber, FirstFree, TKind::Enciphered)->Apply(Sizes);
BENCHMARK_CAPTURE(NextRecordNumber, Append, TKind::NoDeletions)->Apply(Sizes);
BENCHMARK(RekeyAll)->Apply(Sizes);
BENCHMARK(ChangePassword)->Apply(Sizes);
BENCHMARK_CAPTURE(FloorReadSplit, Enciphered, TKind::Enciphered, TMemory::Heap)->Apply(Sizes);
BENCHMARK_CAPTURE(FloorReadSplit, EncipheredHugePages, TKind::Enciphered, TMemory::HugePages)->Apply(Sizes);
BENCHMARK_CAPTURE(FloorReadWrite, Enciphered, TKind::Enciphered, TMemory::Heap)->Apply(Sizes);
BENCHMARK_CAPTURE(FloorReadWrite, EncipheredHugePages, TKind::Enciphered, TMemory::HugePages)->Apply(Sizes);
BENCHMARK_CAPTURE(FloorReadWrite, Plain, TKind::Plain, TMemory::Heap)->Apply(Sizes);
BENCHMARK_CAPTURE(SodiumCipher, Seal, false)->Apply(Sizes);
BENCHMARK_CAPTURE(SodiumCipher, Open, true)->Apply(Sizes);
BENCHMARK(PerValueScan)->Apply(PerValueSizes);
BENCHMARK(PerValueRekey)->Apply(PerValueSizes);
