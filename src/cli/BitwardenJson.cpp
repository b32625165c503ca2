// SPDX-License-Identifier: GPL-3.0-or-later
#include "BitwardenJson.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Bitwarden's item types: the CSV export holds the first two.
enum TItemType { Login = 1, SecureNote = 2, Card = 3, Identity = 4 };

// The folders' names by their ids.
QHash<QString, QString> FolderNames(const QJsonArray &folders)
{
    // A repeated id keeps the last name, and a folder without an id goes under the empty key.
    QHash<QString, QString> names;
    for (const QJsonValue &folder : folders)
        names.insert(folder[u"id"].toString(), folder[u"name"].toString());
    return names;
}

// A custom field's value as text: a check box's is true or false; a linked field has none.
QString FieldValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // toString gives an empty string for anything that is not a string, a number included.
    return value.toString();
}

// The lines that follow the notes: the URIs after the first, then the custom fields.
QString FieldLines(const QJsonArray &uris, const QJsonArray &fields)
{
    QStringList lines;
    // Starts at 1 because Records puts uris[0] in login_uri. k + 1 counts from one, so uris[1]
    // becomes "URI 2: ...".
    for (qsizetype k = 1; k < uris.size(); ++k)
        lines.append(QStringLiteral("URI %1: %2").arg(k + 1).arg(uris[k][u"uri"].toString()));
    // A null or absent value drops the field, while an empty string keeps it as a bare "name: ".
    // The arg with two strings fills both places in one pass, so a field name that contains "%2"
    // is left as it is.
    for (const QJsonValue &field : fields)
        if (!field[u"value"].isNull() && !field[u"value"].isUndefined())
            lines.append(QStringLiteral("%1: %2").arg(field[u"name"].toString(), FieldValue(field[u"value"])));
    return lines.join(u'\n');
}

// The wording for a skipped item. Login and SecureNote would fall to the default, so Records calls
// this only for other types.
QString KindName(int type)
{
    switch (type) {
    case Card:
        return QStringLiteral("a card");
    case Identity:
        return QStringLiteral("an identity");
    default:
        return QStringLiteral("an item of a kind this program does not know");
    }
}

} // namespace

namespace BitwardenJson {

bool IsJson(QStringView text)
{
    for (QChar c : text) {
        if (c == u'{' || c == u'[')
            return true;
        if (!c.isSpace() && c != QChar::ByteOrderMark)
            return false;
    }
    // Text that is empty or all blanks ends here and counts as not JSON.
    return false;
}

std::optional<QList<QStringList>> Records(const QString &text, QStringList &skipped, QString &error)
{
    QJsonParseError parsing;
    // The parser reads UTF-8, so the offset in the message counts bytes of that form, not
    // characters of text.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parsing);
    if (parsing.error != QJsonParseError::NoError) {
        error = QStringLiteral("it is not valid JSON (%1 at byte %2)").arg(parsing.errorString()).arg(parsing.offset);
        return std::nullopt;
    }
    // An array at the top gives an empty object here: it passes the encrypted check and is then
    // refused for having no items.
    const QJsonObject vault = document.object();
    if (vault[u"encrypted"].toBool()) {
        error = QStringLiteral("it is an encrypted Bitwarden export: export the vault again as \"JSON\", not "
                               "\"JSON (Encrypted)\"");
        return std::nullopt;
    }
    if (!vault[u"items"].isArray()) {
        error = QStringLiteral("it is JSON but not a Bitwarden export: it has no list of \"items\"");
        return std::nullopt;
    }
    const QHash<QString, QString> folders = FolderNames(vault[u"folders"].toArray());
    // The heading row. The records appended below must give their nine values in this same order.
    QList<QStringList> records = {
        {"folder", "type", "name", "notes", "fields", "login_uri", "login_username", "login_password", "login_totp"}};
    for (const QJsonValue &item : vault[u"items"].toArray()) {
        // A type that is missing or not a number becomes 0 and is skipped as an unknown kind.
        const int type = item[u"type"].toInt();
        const QString name = item[u"name"].toString();
        if (type != Login && type != SecureNote) {
            skipped.append(QStringLiteral("%1: not imported, %2 (logins and notes are)").arg(name, KindName(type)));
            continue;
        }
        // A note may have no login object. Lookups in an undefined value give undefined again,
        // which turns into empty strings and an empty array, so notes need no branch of their own.
        const QJsonValue login = item[u"login"];
        const QJsonArray uris = login[u"uris"].toArray();
        // An item whose folderId is unknown gets an empty folder name; a null folderId looks up
        // the empty key.
        records.append({folders.value(item[u"folderId"].toString()), type == Login ? "login" : "note", name,
                        item[u"notes"].toString(), FieldLines(uris, item[u"fields"].toArray()),
                        uris.isEmpty() ? QString() : uris.first()[u"uri"].toString(), login[u"username"].toString(),
                        login[u"password"].toString(), login[u"totp"].toString()});
    }
    return records;
}

} // namespace BitwardenJson
