// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordStrength.h"

#include "SecureMemory.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double OfflineGuessesPerSecond = 1e4;

// zxcvbn's display of a time: the largest unit that fits, rounded.
QString DisplayTime(double seconds)
{
    constexpr double Minute = 60, Hour = Minute * 60, Day = Hour * 24, Month = Day * 31, Year = Month * 12,
                     Century = Year * 100;
    struct TUnit
    {
        double Seconds;
        const char *Name;
    };
    static const TUnit units[]
        = {{Year, "year"}, {Month, "month"}, {Day, "day"}, {Hour, "hour"}, {Minute, "minute"}, {1, "second"}};
    if (seconds < 1)
        return QStringLiteral("less than a second");
    if (seconds >= Century)
        return QStringLiteral("centuries");
    for (const TUnit &unit : units) {
        if (seconds < unit.Seconds)
            continue;
        const auto count = static_cast<long long>(std::round(seconds / unit.Seconds));
        return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1StringView(unit.Name)).arg(count == 1 ? "" : "s");
    }
    return {};
}

// zxcvbn's score: each step a hundred or a thousand times more guesses (and a margin of 5).
int Score(double guesses)
{
    static const double steps[] = {1e3 + 5, 1e6 + 5, 1e8 + 5, 1e10 + 5};
    return int(std::count_if(std::begin(steps), std::end(steps), [&](double step) { return guesses >= step; }));
}

// The kind of the longest part that zxcvbn found a pattern in (a part typed again and again is
// one too).
QString Reason(const ZxcMatch_t *matches)
{
    const ZxcMatch_t *longest = nullptr;
    for (const ZxcMatch_t *match = matches; match; match = match->Next) {
        if (match->Type != BRUTE_MATCH && (!longest || match->Length > longest->Length))
            longest = match;
    }
    if (longest && (longest->Type & MULTIPLE_MATCH))
        return QStringLiteral("repeated characters");
    switch (longest ? longest->Type : BRUTE_MATCH) {
    case DICTIONARY_MATCH:
    case USER_MATCH:
        return QStringLiteral("a common word or password");
    case DICT_LEET_MATCH:
    case USER_LEET_MATCH:
        return QStringLiteral("a common word with symbols for letters");
    case REPEATS_MATCH:
        return QStringLiteral("repeated characters");
    case SEQUENCE_MATCH:
        return QStringLiteral("a sequence such as abc or 6543");
    case SPATIAL_MATCH:
        return QStringLiteral("a keyboard pattern");
    case DATE_MATCH:
    case YEAR_MATCH:
        return QStringLiteral("a date or a year");
    default:
        return QStringLiteral("too short");
    }
}

} // namespace

QString TPasswordStrength::Word() const
{
    static const char *const words[] = {"Very weak", "Weak", "Fair", "Strong", "Very strong"};
    return QString::fromLatin1(words[std::clamp(Score, 0, 4)]);
}

TPasswordStrength EstimateStrength(QByteArrayView password)
{
    // zxcvbn reads a string ended by a zero byte: a copy in guarded memory, wiped when done.
    TSecureBytes text(std::size_t(password.size()) + 1);
    std::copy(password.begin(), password.end(), text.data());
    text[std::size_t(password.size())] = 0;
    return EstimateStrengthInPlace(reinterpret_cast<const char *>(text.data()));
}

TPasswordStrength EstimateStrengthInPlace(const char *zeroEnded, int describeBelow)
{
    ZxcMatch_t *matches = nullptr;
    const double bits = ZxcvbnMatch(zeroEnded, nullptr, &matches);
    TPasswordStrength strength;
    strength.Guesses = std::exp2(bits);
    strength.Score = Score(strength.Guesses);
    if (strength.Score < describeBelow) {
        strength.Reason = Reason(matches);
        strength.CrackTime = DisplayTime(strength.Guesses / OfflineGuessesPerSecond);
    }
    ZxcvbnFreeInfo(matches);
    return strength;
}
