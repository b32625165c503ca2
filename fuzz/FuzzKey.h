// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FuzzSupport.h"
#include "iDat.h"

// One data module per process with a key derived from a fixed key file (byte i being i) and
// a fixed password.
namespace FuzzSupport {

inline const QByteArray FuzzPassword = QByteArrayLiteral("password1");

inline const TdmiDat &FuzzDat()
{
    static const TdmiDat *dat = [] {
        QByteArray key(256, '\0');
        for (int i = 0; i < 256; ++i)
            key[i] = char(i);
        const QString keyFile = ScratchPath(QStringLiteral("hollyvane.dat"));
        WriteBytes(keyFile, key);
        auto *made = new TdmiDat(nullptr, keyFile);
        Require(made->DeriveKey(FuzzPassword));
        return made;
    }();
    return *dat;
}

} // namespace FuzzSupport
