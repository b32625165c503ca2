// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChangeMark.h"

#include "SysUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cctype>

namespace {

// HostName cuts names to this length and IsMachineName refuses longer ones, so what is written
// here can be parsed again.
constexpr qsizetype HostNameLength = 40;

// True for empty text too, so callers that need digits check the length themselves.
bool IsHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool IsMachineName(QByteArrayView text)
{
    return !text.isEmpty() && text.size() <= HostNameLength && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
    });
}

// Each byte gives two digits: 4 bytes make a machine id of 8, 8 bytes an entry id of 16.
QByteArray RandomHex(int bytes)
{
    QByteArray random;
    for (int i = 0; i < bytes; ++i)
        random.append(char(QRandomGenerator::system()->bounded(256)));
    return random.toHex();
}

} // namespace

std::optional<TChangeMark> TChangeMark::Parse(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split('/');
    if (parts.size() != 5)
        return std::nullopt;
    TChangeMark mark;
    mark.Id = parts[0];
    const bool recorded = mark.Id.size() == 16 || (mark.Id.size() >= 5 && mark.Id.startsWith('n'));
    // The leading n is no hexadecimal digit, so it is cut off before the check: n0007 is tested as
    // 0007.
    if (!recorded || !IsHex(QByteArrayView(mark.Id).sliced(mark.Id.startsWith('n') ? 1 : 0)))
        return std::nullopt;
    bool ok = false;
    mark.Time = parts[1].toLongLong(&ok);
    // An empty hash passes, since a deleted entry's mark has none.
    if (!ok || !IsMachineName(parts[2]) || !IsHex(parts[4]) || (parts[4].size() != 16 && !parts[4].isEmpty()))
        return std::nullopt;
    mark.Machine = parts[2];
    mark.Hash = parts[4];
    for (const QByteArray &change : parts[3].split('+')) {
        if (change.isEmpty())
            continue;
        const qsizetype dot = change.indexOf('.');
        const int count = change.mid(dot + 1).toInt(&ok);
        // A missing dot gives -1 and is refused first, so first(8) always has its eight
        // characters. A count too large for int clears ok.
        if (dot != 8 || !IsHex(change.first(8)) || !ok || count < 1)
            return std::nullopt;
        mark.Changes.insert(change.first(8), count);
    }
    return mark;
}

QByteArray TChangeMark::Text() const
{
    // QMap is walked in key order, so equal changes give equal text.
    QByteArrayList changes;
    for (auto it = Changes.begin(); it != Changes.end(); ++it)
        changes.append(it.key() + '.' + QByteArray::number(it.value()));
    return Id + '/' + QByteArray::number(Time) + '/' + Machine + '/' + changes.join('+') + '/' + Hash;
}

// A machine missing here counts as 0. With a:2 b:1 against a:1 the answer is true; with a:2
// against b:1 it is false both ways, so neither version contains the other.
bool TChangeMark::Counts(const TChangeMark &other) const
{
    for (auto it = other.Changes.begin(); it != other.Changes.end(); ++it)
        if (Changes.value(it.key()) < it.value())
            return false;
    return true;
}

// Takes the larger count per machine, not the sum, so joining twice changes nothing: a:2 b:1
// joined with a:1 c:3 gives a:2 b:1 c:3. The other fields stay as they are.
void TChangeMark::Join(const TChangeMark &other)
{
    for (auto it = other.Changes.begin(); it != other.Changes.end(); ++it)
        Changes[it.key()] = std::max(Changes.value(it.key()), it.value());
}

// Hash is left untouched and still belongs to the fields as they were before the change.
void TChangeMark::Add()
{
    ++Changes[ChangeMarks::ThisMachine()];
    Time = QDateTime::currentMSecsSinceEpoch();
    Machine = ChangeMarks::HostName();
}

namespace ChangeMarks {

QByteArray ThisMachine()
{
    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + QStringLiteral("/hollyvane/machine.conf"),
                       QSettings::IniFormat);
    QByteArray id = settings.value(QStringLiteral("Machine/Id")).toByteArray();
    // An id that is absent or malformed is replaced and stored, because Parse accepts only machine
    // ids of 8 digits.
    if (id.size() != 8 || !IsHex(id)) {
        id = RandomHex(4);
        settings.setValue(QStringLiteral("Machine/Id"), QString::fromLatin1(id));
    }
    return id;
}

QByteArray HostName()
{
    QByteArray name = QSysInfo::machineHostName().toLatin1().left(HostNameLength);
    // Testing one character at a time turns a slash into a dash, which would otherwise split the
    // mark.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !IsMachineName(QByteArrayView(&c, 1)); }, '-');
    return name.isEmpty() ? QByteArrayLiteral("unnamed") : name;
}

QByteArray NewId()
{
    return RandomHex(8);
}

QByteArray IdAt(int recNo)
{
    return 'n' + ToNarrow(IntToHex(recNo, 4));
}

bool IsShared(const QString &file)
{
    for (QDir folder = QFileInfo(file).absoluteDir();;) {
        if (folder.exists(QStringLiteral(".stfolder")) || folder.exists(QStringLiteral(".dropbox"))
            || !folder
                    .entryList({QStringLiteral(".sync_*.db"), QStringLiteral("._sync_*.db")},
                               QDir::Files | QDir::Hidden)
                    .isEmpty())
            return true;
        // cdUp fails at the root, which ends the climb.
        if (!folder.cdUp())
            return false;
    }
}

} // namespace ChangeMarks
