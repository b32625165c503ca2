// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordGenerator.h"

#include "SecureMemory.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace {

constexpr int PasswordLength = 20;

// The four classes, each without the characters that pass for one another.
constexpr std::array<QStringView, 4> Classes{
    u"ABCDEFGHJKLMNPQRSTUVWXYZ",
    u"abcdefghijkmnpqrstuvwxyz",
    u"23456789",
    u"!#$%&*+-=?@^_~",
};

bool HasEveryClass(const QString &password)
{
    return std::all_of(Classes.begin(), Classes.end(), [&](QStringView characters) {
        return std::any_of(password.begin(), password.end(), [&](QChar c) { return characters.contains(c); });
    });
}

} // namespace

QString GeneratePassword()
{
    InitSodium();
    QString alphabet;
    for (QStringView characters : Classes)
        alphabet += characters;
    // Drawn again until every class is in it (about one draw in ten): each password of the
    // alphabet that has all four classes is as likely as any other.
    QString password;
    do {
        password.clear();
        for (int i = 0; i < PasswordLength; ++i)
            password += alphabet[qsizetype(randombytes_uniform(std::uint32_t(alphabet.size())))];
    } while (!HasEveryClass(password));
    return password;
}
