// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportFormats.h"

#include "OneTimeCode.h"
#include "SysUtils.h"

#include <QUrl>

namespace {

// Where each field comes from: a column name of the format, empty for none.
struct TLayout
{
    const char *Name;
    // The program whose export it is, as a wrong file's message names it.
    const char *Program;
    const char *Group;
    const char *Title;
    const char *Link;
    const char *User;
    const char *Password;
    const char *Notes;
    // A column of "name: value" lines that follow the notes (Bitwarden's custom fields).
    const char *Fields;
    // A column that follows the notes as a line "<column>: value" (Firefox's httpRealm).
    const char *Named;
    // The one-time code key, which becomes the notes' otpauth line.
    const char *Totp;
    // The group column is a path that starts with the database's top group ("Root", or
    // "Passwords" as keepassxc-cli names it), which is left out.
    bool GroupHasTop = false;
};

// The column names as the programs write them (KeePassXC 2.7, Bitwarden's individual vault,
// Chrome's and Firefox's password exports).
constexpr TLayout Layouts[] = {
    {"keepassxc", "KeePassXC", "Group", "Title", "URL", "Username", "Password", "Notes", "", "", "TOTP", true},
    {"bitwarden", "Bitwarden", "folder", "name", "login_uri", "login_username", "login_password", "notes", "fields", "",
     "login_totp"},
    {"chrome", "Chrome", "", "name", "url", "username", "password", "note", "", "", ""},
    {"firefox", "Firefox", "", "", "url", "username", "password", "", "", "httpRealm", ""},
    {"csv", "this program", "", "Title", "Link", "User name", "Password", "Notes", "", "", ""},
};

const TLayout *FindLayout(const QString &format)
{
    for (const TLayout &layout : Layouts)
        if (format == QLatin1String(layout.Name))
            return &layout;
    return nullptr;
}

// The group below the database's top group, as the title shows it.
QString GroupPath(const TLayout &layout, const QString &group)
{
    return layout.GroupHasTop ? group.section(u'/', 1) : group;
}

// The group or folder, followed by "/", to go in front of the title.
QString GroupPrefix(const QString &group)
{
    return group.isEmpty() ? group : group + u'/';
}

// KeePassXC keeps deleted entries in this group below the top group until it is emptied.
bool InRecycleBin(const TLayout &layout, const QString &group)
{
    static const QString bin = QStringLiteral("Recycle Bin");
    return layout.GroupHasTop && (group == bin || group.startsWith(bin + u'/'));
}

// Whether the vault would keep the one-line text empty.
bool Blank(const QString &text)
{
    return Trim(OneLineText(text)).isEmpty();
}

// The line or lines appended to the notes, each on a line of its own.
void AppendLines(QString &notes, const QString &lines)
{
    if (Blank(lines))
        return;
    if (!notes.isEmpty() && !notes.endsWith(u'\n'))
        notes += u'\n';
    notes += lines;
}

// The one-time code key as the notes' otpauth line, the title its label when it has none; a key
// that cannot be kept (Steam's, one that gives no codes, one the notes have no room for) is left
// out with a warning.
void AddKeyLine(TRecord &entry, const QString &key, QStringList &warnings)
{
    if (Blank(key))
        return;
    QString error;
    const QString line = OneTimeCode::LineFromKey(key, entry.Title, error);
    const QString notes = line.isEmpty() ? QString() : OneTimeCode::WithKeyLine(entry.Notes, line, error);
    if (error.isEmpty())
        entry.Notes = notes;
    else
        warnings.append(QStringLiteral("%1: its one-time code key was not imported: %2").arg(entry.Title, error));
}

} // namespace

namespace ImportFormats {

QStringList Names()
{
    QStringList names;
    for (const TLayout &layout : Layouts)
        names.append(QLatin1String(layout.Name));
    return names;
}

QStringList ExportHeader()
{
    const TLayout &own = *FindLayout(QStringLiteral("csv"));
    return {QLatin1String(own.Title), QLatin1String(own.Link), QLatin1String(own.User), QLatin1String(own.Password),
            QLatin1String(own.Notes)};
}

TEntries Entries(const QString &format, const QList<QStringList> &records, QString &error)
{
    const TLayout *layout = FindLayout(format);
    if (!layout) {
        error = QStringLiteral("unknown format %1 (known: %2)").arg(format, Names().join(QStringLiteral(", ")));
        return {};
    }
    const QStringList header = records.isEmpty() ? QStringList() : records.first();
    // The column of a name, -1 for a field the format does not have; a missing column that the
    // format has is an error, except the notes, which older exports leave out.
    auto column = [&](const char *name, bool needed) {
        if (!*name)
            return qsizetype(-1);
        for (qsizetype k = 0; k < header.size(); ++k)
            if (header[k].trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return k;
        if (needed && error.isEmpty())
            error = QStringLiteral("it is not a CSV export of %1: it has no column \"%2\", which --format %3 reads")
                        .arg(QLatin1String(layout->Program), QLatin1String(name), format);
        return qsizetype(-1);
    };
    const qsizetype group = column(layout->Group, false);
    const qsizetype title = column(layout->Title, true);
    const qsizetype link = column(layout->Link, true);
    const qsizetype user = column(layout->User, true);
    const qsizetype password = column(layout->Password, true);
    const qsizetype notes = column(layout->Notes, false);
    const qsizetype fields = column(layout->Fields, false);
    const qsizetype named = column(layout->Named, false);
    const qsizetype totp = column(layout->Totp, false);
    if (!error.isEmpty())
        return {};
    TEntries found;
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &record = records[r];
        if (record.size() == 1 && record.first().isEmpty())
            continue; // a blank line
        auto value = [&record](qsizetype k) { return k >= 0 && k < record.size() ? record[k] : QString(); };
        const QString path = GroupPath(*layout, value(group));
        if (InRecycleBin(*layout, path)) {
            ++found.Recycled;
            continue;
        }
        TRecord entry;
        entry.Title = GroupPrefix(path) + value(title);
        entry.Link = value(link);
        entry.Name = value(user);
        entry.Pass = value(password);
        entry.Notes = value(notes);
        AppendLines(entry.Notes, value(fields));
        if (!value(named).isEmpty())
            AppendLines(entry.Notes, QLatin1String(layout->Named) + QStringLiteral(": ") + value(named));
        entry.Notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (Blank(value(title)))
            entry.Title = GroupPrefix(path) + QUrl(entry.Link).host(); // Firefox keeps no titles
        if (Blank(entry.Title))
            entry.Title = Blank(entry.Link) ? QStringLiteral("(untitled)") : entry.Link;
        AddKeyLine(entry, value(totp), found.Warnings);
        found.Entries.append(entry);
    }
    return found;
}

} // namespace ImportFormats
