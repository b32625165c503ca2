#include "iDat.h"

#include "PasswordPrompt.h"

#include "Clock.h"
#include "Dialogs.h"
#include "Process.h"
#include "SysUtils.h"

#include <QFile>
#include <QSaveFile>

TdmiDat *dmiDat = nullptr;

TdmiDat::TdmiDat(TPasswordPrompt *prompt, const QString &keyFile)
    : FKeyFile(keyFile.isEmpty() ? ChangeFileExt(ExeName(), QStringLiteral(".dat")) : keyFile), FPrompt(prompt)
{
}

int TdmiDat::RandomWord()
{
    SleepMs(2);
    const quint32 counter = PerformanceCounter();
    const quint32 ticks = TickCount();
    return static_cast<int>((counter * ticks) & 0xFFFFu);
}

bool TdmiDat::CreateMasterKey()
{
    for (std::uint8_t &b : FScratch)
        b = static_cast<std::uint8_t>(RandomWord() & 0xFF);
    // A new key file is readable and writable by its owner only, and replaces the old one whole.
    QSaveFile file(FKeyFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto size = qint64(FScratch.size());
    const bool written = file.write(reinterpret_cast<const char *>(FScratch.data()), size) == size
                         && SyncFileToDisk(file.handle()) && file.commit();
    if (written)
        SyncFolderOf(FKeyFile);
    return written;
}

void TdmiDat::LoadMasterKey()
{
    if (!FileExists(FKeyFile) && !CreateMasterKey()) {
        MessageDlg(QStringLiteral("Unable to Create Master Key"), TMsgDlgType::Information, mbOK, 0);
        ExitProcess(9);
    }
    QFile file(FKeyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageDlg(QStringLiteral("Unable to Read Master Key"), TMsgDlgType::Information, mbOK, 0);
        ExitProcess(9);
    }
    // A short file overwrites the start of the scratch buffer only; bytes after 256 are ignored.
    file.read(reinterpret_cast<char *>(FScratch.data()), qint64(FScratch.size()));
    FMasterKey = FScratch;
}

bool TdmiDat::DeriveKey(const QByteArray &password)
{
    LoadMasterKey();
    const QByteArray p = Trim(password);
    const qsizetype n = p.size();
    if (n < 8)
        return false;
    int s = 1;
    for (const char c : p)
        s ^= static_cast<std::uint8_t>(c);
    int j = s;
    for (int k = 0; k < 256; ++k) {
        j = (j + 1) & 0xFF;
        FDerivedKey[j] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(p[k % n]) ^ k ^ FMasterKey[j]);
    }
    return true;
}

QByteArray TdmiDat::EncodeField(const QByteArray &text, int keyIndex) const
{
    const QByteArray t = Trim(text);
    // Key indexes are taken modulo 256: a hand-edited key byte or seed never reads outside the key.
    int j = keyIndex & 0xFF;
    if (t.isEmpty() || j == 0)
        return t;
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out(t.size() * 2, Qt::Uninitialized);
    char *o = out.data();
    for (const char c : t) {
        const std::uint8_t x = static_cast<std::uint8_t>(c) ^ FDerivedKey[j];
        *o++ = digits[x >> 4];
        *o++ = digits[x & 0xF];
        j = (j + 1) & 0xFF;
    }
    return out;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One pair read the way "%x" reads a hexadecimal number: leading blanks and a sign are
// allowed, the digits stop at the first character that is not one. A pair without a digit
// reads as 0.
std::uint8_t ScanHexPair(const char *pair, qsizetype length)
{
    qsizetype i = 0;
    while (i < length && (pair[i] == ' ' || (pair[i] >= '\t' && pair[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (pair[i] == '+' || pair[i] == '-'))
        negative = pair[i++] == '-';
    unsigned value = 0;
    for (; i < length && HexValue(pair[i]) >= 0; ++i)
        value = value * 16 + unsigned(HexValue(pair[i]));
    return static_cast<std::uint8_t>(negative ? 0u - value : value);
}

} // namespace

QByteArray TdmiDat::DecodeField(const QByteArray &text, int keyIndex) const
{
    const QByteArray t = Trim(text);
    int j = keyIndex & 0xFF;
    if (t.isEmpty() || j == 0)
        return t;
    // Every whole pair is returned, however long the text; a single last digit is dropped.
    QByteArray out(t.size() / 2, Qt::Uninitialized);
    const char *pair = t.constData();
    for (qsizetype i = 0; i < out.size(); ++i, pair += 2) {
        const int high = HexValue(pair[0]);
        const int low = HexValue(pair[1]);
        // Two digits, as this program writes them; anything else is read the slow way.
        const std::uint8_t byte = high >= 0 && low >= 0 ? std::uint8_t(high << 4 | low) : ScanHexPair(pair, 2);
        out[i] = static_cast<char>(byte ^ FDerivedKey[j]);
        j = (j + 1) & 0xFF;
    }
    return out;
}

int TdmiDat::PasswordSum(const QString &password)
{
    int sum = 0;
    for (const QChar c : password)
        sum += c.unicode() & 0xFF;
    return sum;
}

int TdmiDat::Unlock(int seed, int dimmer)
{
    if (FPassword != NoPassword)
        return 0;
    FSeed = seed;
    FDimmer = dimmer;
    const bool passwordSet = IsPasswordSet(seed, dimmer);
    if (passwordSet) {
        FPrompt->SetCaption(QStringLiteral("Enter Password"));
        FPrompt->SetHeight(72);
        FPrompt->SetPasswordChar(u'#');
    } else if (!FSealedFile.isEmpty()) {
        MessageDlg(SealedResultMessage(TSealedResult::Damaged, FSealedFile), TMsgDlgType::Error, mbOK, 0);
        ExitProcess(SealedResultExitCode(TSealedResult::Damaged));
    } else {
        if (MessageDlg(QStringLiteral("No Password Detected\n\nDo you want to set one now?"), TMsgDlgType::Warning,
                       mbYes | mbNo, 0)
            != mrYes)
            return 0;
        FPrompt->SetCaption(QStringLiteral("Enter New Password"));
        FPrompt->SetHeight(127);
        do
            FSeed = RandomWord() & 0xFF;
        while (FSeed == 0);
    }
    // A sealed vault's password was typed when its file was opened.
    if (FSealedFile.isEmpty() && FPrompt->ShowModal() != mrOk)
        ExitProcess(2);
    FPassword = FPrompt->GetPassword();
    if (!passwordSet) {
        FDimmer = PasswordSum(ToWide(FPassword));
        QFile::remove(FKeyFile);
    }
    if (PasswordSum(ToWide(FPassword)) != FDimmer) {
        MessageDlg(QStringLiteral("Bad Password"), TMsgDlgType::Error, mbOK, 0);
        ExitProcess(5);
    }
    if (!DeriveKey(FPassword)) {
        MessageDlg(QStringLiteral("Authentication Error"), TMsgDlgType::Error, mbOK, 0);
        ExitProcess(6);
    }
    return passwordSet ? 0 : 1;
}
