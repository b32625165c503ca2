// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

// How the vault is kept on disk.
enum class TProtection {
    Sealed,        // a sealed profile file (Argon2id and XChaCha20-Poly1305)
    WindowsFormat, // the Windows program's enciphered fields
    NotEnciphered, // no master password: the entries are plain
};

// The vault's protection in the window's bottom line: an icon and a word, a tooltip of a sentence
// or two, and the same for screen readers (accessible name and description). Hidden until the
// first Show, once the vault is open.
class TProtectionIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit TProtectionIndicator(QWidget *parent);

    static TProtection ProtectionOf(bool passwordSet, bool sealed);
    void Show(TProtection protection);
    TProtection Shown() const { return FShown; }

    QLabel *lblIcon;
    QLabel *lblWord;

private:
    TProtection FShown = TProtection::NotEnciphered;
};
