// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

// How hard a password is to guess, as zxcvbn estimates it (libzxcvbn): its number of guesses,
// zxcvbn's score 0..4 (steps at 10^3, 10^6, 10^8 and 10^10 guesses), and zxcvbn's offline
// crack time (a slow hash, 10,000 guesses a second) in words, as "3 years" or "centuries", and
// what makes it easiest to guess: the kind of zxcvbn's longest match, as "a keyboard pattern"
// ("too short" when zxcvbn found nothing but the characters' count).
struct TPasswordStrength
{
    double Guesses = 1;
    int Score = 0;
    QString CrackTime;
    QString Reason;

    // The score as one or two words: "Very weak" to "Very strong".
    QString Word() const;
};

TPasswordStrength EstimateStrength(QByteArrayView password);
// The same for a password already followed by a zero byte in guarded memory: no copy is made.
// The words (crack time and reason) are made only for a score below describeBelow.
TPasswordStrength EstimateStrengthInPlace(const char *zeroEnded, int describeBelow = 5);
