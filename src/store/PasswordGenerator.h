// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>

// What the generator draws from: a length and the classes (upper- and lower-case letters,
// digits, the symbols !#$%&*+-=?@^_~), none of them with the look-alikes 0 O o 1 l I.
struct TGeneratorOptions
{
    static constexpr int MinLength = 12;
    static constexpr int MaxLength = 64;
    static constexpr int ClassCount = 4;
    static const std::array<QString, ClassCount> ClassNames;

    int Length = 20;
    std::array<bool, ClassCount> Classes {true, true, true, true};

    // Options kept in a file may be anything: a length within bounds and at least one class.
    TGeneratorOptions Checked() const;
};

// A new password for the password field: the options' length, at least one character of each
// class chosen, drawn from the system's cryptographic random source.
QString GeneratePassword(const TGeneratorOptions &options = {});
