// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalNewPrompt.h"

#include "Terminal.h"
#include "TerminalText.h"

#include "PasswordStrength.h"
#include "iDat.h"

std::unique_ptr<TSecureBytes> TTerminalNewPrompt::AskNewPassword(bool windowsFormat)
{
    // Captures nothing, so it converts to the plain function pointer ReadNewSecret takes. An empty
    // string accepts the password.
    const auto valid = [](QByteArrayView password) {
        return TdmiDat::IsValidNewPassword(password) ? QString() : QStringLiteral("Password must be 8 to 64 characters");
    };
    std::unique_ptr<TSecureBytes> password = Terminal::ReadNewSecret(QStringLiteral("New password"), true, valid);
    if (!password) {
        // ReadNewSecret has already complained of passwords that differ or are refused; only the
        // end of the input is still unsaid.
        if (Terminal::InputEnded())
            Terminal::SayNoPassword();
        return nullptr;
    }
    const QByteArrayView typed = Terminal::View(*password);
    // Only a warning: the password is still returned.
    if (windowsFormat && TdmiDat::CharacterCount(typed) > TdmiDat::WindowsPasswordLength)
        Complain(QStringLiteral("Over 12 characters: the Windows program cannot open this vault."));
    // Input from a pipe gets no estimate.
    if (Terminal::InputIsTerminal()) {
        const TPasswordStrength strength = EstimateStrength(typed);
        Complain(QStringLiteral("%1: %2 to crack offline").arg(strength.Word(), strength.CrackTime));
    }
    return password;
}
