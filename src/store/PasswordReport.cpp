// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordReport.h"

#include "BreachList.h"
#include "PasswordStrength.h"
#include "RecordStore.h"
#include "SecureMemory.h"

#include <QStringEncoder>

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <cstring>
#include <numeric>
#include <tuple>

namespace {

// Packs the passwords of listed records into one guarded buffer and works out which are breached,
// reused or weak. FindPasswordFindings looks the set up in the breach list first, then groups
// equal passwords by keyed hash, then lets several threads rate the strength of each. An index
// into the set ties these together: it selects the password, its hash, its twins, its breach count
// and its result slot. The threads share a counter, a stop flag and a lock around progress; the
// results are filtered and sorted after all threads have joined.
constexpr std::size_t HashSize = crypto_generichash_BYTES;
// Fewer passwords than this are not worth a thread of their own.
constexpr int PasswordsPerThread = 64;
// The steps of a breach list read from end to end: thousandths.
constexpr int ListReadingSteps = 1000;

// Each password's keyed hash, in guarded memory under a key of this run's own.
class TKeyedHashes
{
public:
    // An empty set still gets room for one hash, so the buffer is never asked for with zero size.
    explicit TKeyedHashes(const TPasswordSet &set) : FHashes(std::size_t(std::max(set.Size(), 1)) * HashSize)
    {
        InitSodium();
        // The key lives only in this constructor, so the hashes can be compared with each other
        // but not with those of another run.
        TSecureBytes key(crypto_generichash_KEYBYTES);
        randombytes_buf(key.data(), key.size());
        for (int i = 0; i < set.Size(); ++i) {
            const QByteArrayView password = set.Password(i);
            crypto_generichash(Hash(i), HashSize, reinterpret_cast<const unsigned char *>(password.data()),
                               std::size_t(password.size()), key.data(), key.size());
        }
    }

    // For each password, the indexes of the others equal to it, in the set's order.
    std::vector<std::vector<int>> Twins(int count) const
    {
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        // Sorting indexes brings equal hashes side by side, and stability keeps each run in the
        // set's order. For passwords A, B, A the run is 0, 2, giving twins[0] = {2}, twins[2] =
        // {0} and twins[1] empty.
        std::stable_sort(order.begin(), order.end(),
                         [this](int a, int b) { return std::memcmp(Hash(a), Hash(b), HashSize) < 0; });
        std::vector<std::vector<int>> twins(static_cast<std::size_t>(count));
        for (std::size_t first = 0, last = 0; first < order.size(); first = last) {
            // At the start of a run last equals first, so the hash is compared with itself and
            // last moves on by at least one; the outer loop therefore ends.
            while (last < order.size() && std::memcmp(Hash(order[first]), Hash(order[last]), HashSize) == 0)
                ++last;
            for (std::size_t i = first; i < last && last - first > 1; ++i) {
                for (std::size_t j = first; j < last; ++j) {
                    if (j != i)
                        twins[std::size_t(order[i])].push_back(order[j]);
                }
            }
        }
        return twins;
    }

private:
    std::uint8_t *Hash(int i) { return FHashes.data() + std::size_t(i) * HashSize; }
    const std::uint8_t *Hash(int i) const { return FHashes.data() + std::size_t(i) * HashSize; }

    // Hash i starts at byte i * HashSize.
    TSecureBytes FHashes;
};

QString Times(qint64 count)
{
    return count == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(count);
}

} // namespace

// --- The set of passwords ---------------------------------------------------------------------

TPasswordSet::TPasswordSet() = default;
// The destructor and moves are defined here because the header only declares TSecureBytes, and
// unique_ptr needs the full type to delete it.
TPasswordSet::~TPasswordSet() = default;
TPasswordSet::TPasswordSet(TPasswordSet &&) noexcept = default;
TPasswordSet &TPasswordSet::operator=(TPasswordSet &&) noexcept = default;

TPasswordSet TPasswordSet::Read(const TRecordStore &store, const TCatalogue &catalogue)
{
    TPasswordSet set;
    for (const QString &line : catalogue.Lines) {
        const int recNo = line.mid(Profile::ListTitleWidth).trimmed().toInt();
        TRecord record = store.ReadRecord(RecordSection(recNo));
        set.Add(recNo, record.Title, record.Pass);
        // This must follow Add, which reads the password through a view of this same text.
        record.Pass.fill(QChar(0));
    }
    return set;
}

void TPasswordSet::Add(int recNo, const QString &title, QStringView password)
{
    if (password.isEmpty())
        return;
    QStringEncoder encoder(QStringEncoder::Utf8);
    // requiredSpace is an upper bound for the UTF-8 length, and appendToBuffer does not check for
    // room itself; the extra byte is for the closing zero.
    const std::size_t room = std::size_t(encoder.requiredSpace(password.size())) + 1;
    if (!FPack || FUsed + room > FPack->size()) {
        // Doubling keeps copies rare. With 4090 of 4096 bytes used and room 10, 4100 does not fit,
        // so the new pack has 8192 bytes.
        auto pack = std::make_unique<TSecureBytes>(std::max({std::size_t(4096), FUsed + room,
                                                             FPack ? FPack->size() * 2 : std::size_t(0)}));
        // Entries hold offsets rather than pointers, so they stay right after the move, while
        // views handed out earlier do not.
        if (FPack)
            std::memcpy(pack->data(), FPack->data(), FUsed);
        FPack = std::move(pack); // the old pack is wiped as it goes
    }
    char *start = reinterpret_cast<char *>(FPack->data() + FUsed);
    const std::size_t length = std::size_t(encoder.appendToBuffer(start, password) - start);
    start[length] = 0; // zxcvbn reads it in place
    // The offset is FUsed before it advances past the password and its zero byte.
    FEntries.push_back({recNo, title, FUsed, length});
    FUsed += length + 1;
}

QByteArrayView TPasswordSet::Password(int i) const
{
    // The index is not checked; it must be from 0 to Size() - 1.
    const TEntry &entry = FEntries[std::size_t(i)];
    return QByteArrayView(reinterpret_cast<const char *>(FPack->data() + entry.Offset), qsizetype(entry.Length));
}

// --- The findings -----------------------------------------------------------------------------

QStringList TPasswordFindings::Details() const
{
    QStringList details;
    if (Breached())
        details << QStringLiteral("breached: seen %1").arg(Times(TimesSeen));
    if (Reused())
        details << QStringLiteral("reused: also in %1").arg(AlsoIn.join(QStringLiteral(", ")));
    if (Weak())
        details << QStringLiteral("weak: %1, %2 to crack offline").arg(Reason, CrackTime);
    return details;
}

bool TPasswordFindings::WorseThan(const TPasswordFindings &other) const
{
    const auto rank = [](const TPasswordFindings &f) {
        // Tuples compare from left to right, so a password breached once outranks an unbreached
        // one reused ten times. The score is negated so that a lower score ranks as worse.
        return std::tuple(f.Breached(), f.TimesSeen, f.Reused(), f.AlsoIn.size(), f.Weak(), -f.Score);
    };
    return rank(*this) > rank(other);
}

QList<TPasswordFindings> FindPasswordFindings(const TPasswordSet &set, TBreachList *breaches,
                                              const std::function<bool(const TReportProgress &)> &progress)
{
    std::atomic<bool> stopped = false;
    // Stays 0 unless the list reports reading steps, so 200 passwords make a total of 200 steps
    // without them and 1200 with them.
    int listSteps = 0;
    // Starts as zeros, which count as not breached when no list is given.
    std::vector<qint64> timesSeen(std::size_t(set.Size()));
    if (breaches) {
        std::vector<QByteArrayView> passwords;
        passwords.reserve(std::size_t(set.Size()));
        for (int i = 0; i < set.Size(); ++i)
            passwords.push_back(set.Password(i));
        timesSeen = breaches->TimesSeen(passwords, [&](int thousandths) {
            listSteps = ListReadingSteps;
            stopped = progress && !progress({thousandths, listSteps + set.Size(), true});
            return !stopped;
        });
        if (stopped)
            return {};
    }
    const TKeyedHashes hashes(set);
    const std::vector<std::vector<int>> twins = hashes.Twins(set.Size());
    // zxcvbn costs most: the passwords are shared out among the cores.
    std::vector<TPasswordFindings> entries(std::size_t(set.Size()));
    // Each next++ hands out an index once, so no two threads write the same entry and the entries
    // need no lock.
    std::atomic<int> next = 0;
    std::mutex progressLock;
    int done = 0;
    std::exception_ptr failure;
    const auto examine = [&] {
        try {
            for (int i = next++; i < set.Size() && !stopped; i = next++) {
                TPasswordFindings &entry = entries[std::size_t(i)];
                entry.RecNo = set.RecNo(i);
                entry.Title = set.Title(i);
                // Passes only a pointer, relying on the zero byte that Add puts after each
                // password.
                const TPasswordStrength strength
                    = EstimateStrengthInPlace(set.Password(i).data(), TPasswordFindings::WeakBelow);
                entry.Score = strength.Score;
                entry.Reason = strength.Reason;
                entry.CrackTime = strength.CrackTime;
                for (const int twin : twins[std::size_t(i)])
                    entry.AlsoIn << set.Title(twin);
                entry.TimesSeen = timesSeen[std::size_t(i)];
                if (progress) {
                    const std::lock_guard lock(progressLock);
                    // Counting under the lock makes Done rise by one from call to call.
                    if (!progress({listSteps + ++done, listSteps + set.Size(), false}))
                        stopped = true;
                }
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept for
            // the caller and the others are told to stop. If progress threw, its lock was already
            // released on the way here.
            const std::lock_guard lock(progressLock);
            failure = std::current_exception();
            stopped = true;
        }
    };
    // The calling thread works too, hence the minus one: 200 passwords on 8 cores give min(8, 4) -
    // 1 = 3 helpers. An unknown core count of 0 gives -1, and the loop starts none.
    const int helpers = std::min(int(std::thread::hardware_concurrency()), set.Size() / PasswordsPerThread + 1) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back(examine);
    examine();
    for (std::thread &thread : threads)
        thread.join();
    // Read without the lock, since all helpers have joined. It comes before the check of stopped,
    // which a failure also sets; otherwise an error would look like a cancelled run.
    if (failure)
        std::rethrow_exception(failure);
    if (stopped)
        return {};
    QList<TPasswordFindings> findings;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(findings),
                 [](const TPasswordFindings &entry) { return entry.Any(); });
    // The entries are still in the set's order here, and a stable sort keeps that order for ties.
    std::stable_sort(findings.begin(), findings.end(),
                     [](const TPasswordFindings &a, const TPasswordFindings &b) { return a.WorseThan(b); });
    return findings;
}
