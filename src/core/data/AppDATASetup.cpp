// The data module's set-up of a database: the fixed tables with their columns and indexes, made where missing, and
// the doubled login names that keep an index from being made.

#include "AppDATA.h"

#include "foundation/NolCore.h"
#include "schema/Schema.h"

#include <QSqlQuery>

namespace lumir {

bool TAppDB::EventIndexFind(const QString &Table, const QString &Index)
{
    if (!ServerActive())
        return false;
    auto q = m_session.Send(IndexFindStatement(m_session.Engine(), Table, Index), {}, true, true);
    return q->next();
}

bool TAppDB::EventColumnFind(const QString &Table, const QString &Column)
{
    if (!ServerActive())
        return false;
    auto q = m_session.Send(ColumnFindStatement(m_session.Engine(), Table, Column), {}, true, true);
    return q->next();
}

QStringList TAppDB::CreateFixedTables(QStringList *Added)
{
    const OperationScope operation(m_session, "CreateFixedTables");
    m_session.CreateDatabase(m_core.AppServer().ServerInfo());
    if (!ServerActive())
        return {};
    QStringList created = m_session.TakeCreatedTables();
    QStringList added;
    // The tables come in their declared order, the audit table last: once it exists, every column and index
    // declared before it does too, which is what the writers check before they change anything.
    for (const TableDef &t : FixedTables()) {
        if (TableFind(t.Name)) {
            for (const ColumnDef &c : t.Columns) {
                if (EventColumnFind(t.Name, c.Name))
                    continue;
                m_session.Send(AddColumnStatement(t, c, m_session.Dialect()), {}, false, true);
                added << t.Name + QLatin1Char('.') + c.Name;
            }
            for (int i = 0; i < t.Indexes.size(); ++i) {
                if (EventIndexFind(t.Name, IndexName(t, i)))
                    continue;
                m_session.Send(IndexStatement(t, i), {}, false, true);
                added << IndexName(t, i);
            }
            for (int i = 0; i < t.UniqueIndexes.size(); ++i) {
                if (EventIndexFind(t.Name, UniqueIndexName(t, i)))
                    continue;
                try {
                    m_session.Send(UniqueIndexStatement(t, i), {}, false, true);
                    added << UniqueIndexName(t, i);
                } catch (const DataError &e) {
                    // Rows that break the index (doubled login names) stay; set-up reports them.
                    if (e.ErrorKind() != DataError::Kind::DuplicateKey)
                        throw;
                }
            }
            continue;
        }
        for (const QString &s : CreateTableStatements(t, m_session.Dialect()))
            m_session.Send(s, {}, false, true);
        m_knownTables.insert(t.Name);
        created << t.Name;
    }
    if (Added)
        *Added = added;
    return created;
}

QStringList TAppDB::CreateTables(const QList<TableDef> &Tables)
{
    const OperationScope operation(m_session, "CreateTables");
    RequireServer();
    QStringList created;
    for (const TableDef &t : Tables) {
        if (TableFind(t.Name))
            continue;
        for (const QString &s : CreateTableStatements(t, m_session.Dialect()))
            m_session.Send(s, {}, false, true);
        m_knownTables.insert(t.Name);
        created << t.Name;
    }
    return created;
}

QStringList TAppDB::UserNameDuplicates()
{
    if (!TableFind(QStringLiteral("LUMIRUSER")))
        return {};
    // Names are compared as login compares them (lower-cased text, the same on every engine), so "ERDMIN"
    // beside "erdmin" is reported: the engine's index may let both in, and login would find neither.
    QMap<QString, int> count;
    if (EventSqlRun(QStringLiteral("select USERNAME from LUMIRUSER"), true))
        for (m_queryView.First(); !m_queryView.Eof(); m_queryView.Next())
            ++count[TextLower(m_queryView.AsString(QStringLiteral("USERNAME")))];
    QStringList names;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > 1)
            names << it.key();
    return names;
}

} // namespace lumir
