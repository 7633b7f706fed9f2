/*
 * Names the users and units that audit rows refer to by key. It collects the keys the rows
 * mention, reads the whole user table once, and keeps only the wanted users. A person is named by
 * full name, else login, else key; a unit by USERADDR, else by the person's name. Keys are
 * compared in the form PackUpper gives them.
 */
#include "AuditNames.h"

#include "AppDATA.h"
#include "foundation/NolCore.h"
#include "sql/Dataset.h"

#include <QSet>

namespace lumir {

AuditNames ReadAuditNames(TAppDB &Db, const std::vector<AuditEntry> &Rows)
{
    AuditNames names;
    // An empty key is never looked up, so rows without a user or a unit add nothing; the set also
    // drops keys that repeat across rows.
    QSet<QString> wanted;
    for (const AuditEntry &e : Rows) {
        if (!e.User.isEmpty())
            wanted.insert(PackUpper(e.User));
        if (!e.Unit.isEmpty())
            wanted.insert(PackUpper(e.Unit));
    }
    // The whole table in one read: the keys of a long trail would make a statement too long to send.
    if (wanted.isEmpty() ||
        !Db.EventSqlRun(QStringLiteral("select USERKEY, USERNAME, USERFULL, USERADDR from LUMIRUSER"), true))
        return names;
    Dataset &d = Db.QueryView();
    for (d.First(); !d.Eof(); d.Next()) {
        const QString key = PackUpper(d.AsString(QStringLiteral("USERKEY")));
        if (!wanted.contains(key))
            continue;
        const QString full = d.AsString(QStringLiteral("USERFULL")).trimmed();
        const QString login = d.AsString(QStringLiteral("USERNAME")).trimmed();
        const QString unit = d.AsString(QStringLiteral("USERADDR")).trimmed();
        // Example: a row with empty USERFULL and USERNAME "orkhon" is shown as "orkhon"; with both
        // empty, as its key.
        const QString person = !full.isEmpty() ? full : !login.isEmpty() ? login : key;
        names.People.insert(key, person);
        names.Units.insert(key, !unit.isEmpty() ? unit : person);
    }
    return names;
}

} // namespace lumir
