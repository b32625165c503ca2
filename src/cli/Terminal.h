// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureMemory.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

// Secrets come from the terminal, typed without echo, or, when standard input is not a
// terminal, one line each from it (for scripts and tests). Never from an argument or the
// environment, where other users' ps or /proc would see them. A secret is read straight into
// guarded memory and trimmed as the password dialog trims it.
namespace Terminal {

bool InputIsTerminal();
// Whether a read found the end of the input (Ctrl+D on a terminal) before a line.
bool InputEnded();
// The next secret; nullptr at the end of the input. On a terminal the prompt goes to standard
// error first.
std::unique_ptr<TSecureBytes> ReadSecret(const QString &prompt);
// A new secret, typed twice: on a terminal asked again until both agree and check (when given)
// has nothing against it. From a pipe it is one line, or two that must agree when twiceFromPipe
// is set; there a disagreement or a complaint of check is said and gives nullptr, as the end of
// the input does.
std::unique_ptr<TSecureBytes> ReadNewSecret(const QString &prompt, bool twiceFromPipe,
                                            QString (*check)(QByteArrayView secret) = nullptr);
QByteArrayView View(const TSecureBytes &secret);

} // namespace Terminal

// Writes a line to standard error: "hollyvane-cli: " and the message, its paragraphs joined
// into one line.
void Complain(const QString &message);
