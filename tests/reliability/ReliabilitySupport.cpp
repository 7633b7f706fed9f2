/*
 * Builds and compares the databases of the reliability suites. SeedDatabase writes the base rows
 * through TAppDB::Write. Snapshot turns every row of every table into one text line, adds a line
 * for each unique index, and sorts the result, so two databases compare by plain list equality.
 * The anonymous helpers read the table and index catalogue for either engine. CopyDatabase
 * duplicates a database either as a file or on the server, table by table. HasMongolian checks the
 * Cyrillic range.
 */
#include "ReliabilitySupport.h"

#include "data/PasswordHash.h"

#include <QAtomicInt>
#include <QFile>
#include <QSqlField>
#include <QSqlRecord>

namespace lumir::test {

namespace {

// Fields and Values pair up by position, and RowInsertStatement turns them into one INSERT.
void Insert(TAppDB &Db, const QString &Table, const QStringList &Fields, const QVariantList &Values)
{
    Db.Write(RowInsertStatement(Table, Fields, Values));
}

void Title(TAppDB &Db, int Form, int Type, int Number, const QString &Text, const QString &Formula)
{
    Insert(Db, QStringLiteral("LUMIRTITLE"),
           {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
            QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")},
           {Form, Type, Number, Text, Formula});
}

// USERFULL repeats the name and REGIONSD takes OrgKey; the other region fields are fixed.
void User(TAppDB &Db, const QString &Key, const QString &Name, const QString &Password, int OrgKey, int Permission)
{
    Insert(Db, QStringLiteral("LUMIRUSER"),
           {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"), QStringLiteral("USERFULL"),
            QStringLiteral("PERMISSION"), QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
            QStringLiteral("REGIONSH"), QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")},
           {Key, Name, Password, Name, Permission, OrgKey, 61, 1, 3, OrgKey, 2});
}

QString ValueText(const QVariant &V)
{
    if (V.isNull())
        return QStringLiteral("<null>");
    if (V.metaType().id() == QMetaType::Double || V.metaType().id() == QMetaType::Float)
        return QString::number(V.toDouble(), 'g', 17);
    return V.toString();
}

// Returns the first column of each result row as text. A failing statement records a non-fatal
// test failure and returns an empty list, so the caller goes on.
QStringList Column(QSqlDatabase &Db, const QString &Statement)
{
    QStringList r;
    QSqlQuery q(Db);
    if (!q.exec(Statement)) {
        ADD_FAILURE() << Statement.toStdString() << ": " << q.lastError().text().toStdString();
        return r;
    }
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// On SQLite the pattern leaves out the internal sqlite_ tables; on MariaDB the listing is limited
// to the connection's current database.
QStringList Tables(QSqlDatabase &Db, Engine Kind)
{
    return Column(Db, Kind == Engine::SQLite
                          ? QStringLiteral("select name from sqlite_master where type = 'table' and name not like "
                                           "'sqlite%'")
                          : QStringLiteral("select table_name from information_schema.tables where table_schema = "
                                           "database()"));
}

// Each unique index becomes its upper-case column names joined by commas, in index order. On
// MariaDB the primary key also counts, since its non_unique is 0. The list is sorted, so the order
// in which indexes were made does not matter.
QStringList UniqueIndexes(QSqlDatabase &Db, Engine Kind, const QString &Table)
{
    QStringList r;
    if (Kind == Engine::MariaDB) {
        for (const QString &cols :
             Column(Db, QStringLiteral("select group_concat(column_name order by seq_in_index) from "
                                       "information_schema.statistics where table_schema = database() and "
                                       "table_name = '%1' and non_unique = 0 group by index_name")
                            .arg(Table)))
            r << cols.toUpper();
    } else {
        QSqlQuery list(Db);
        list.exec(QStringLiteral("pragma index_list('%1')").arg(Table));
        while (list.next()) {
            // Field 2 of index_list is the unique flag, and only unique indexes go on; field 2 of
            // index_info is the column name.
            if (list.value(2).toInt() != 1)
                continue;
            QStringList cols;
            QSqlQuery info(Db);
            info.exec(QStringLiteral("pragma index_info('%1')").arg(list.value(1).toString()));
            while (info.next())
                cols << info.value(2).toString().toUpper();
            r << cols.join(QLatin1Char(','));
        }
    }
    r.sort();
    return r;
}

} // namespace

void SeedDatabase(TAppDB &Db)
{
    // The fixed tables must exist before any of the inserts below.
    Db.CreateFixedTables();
    const QStringList report = {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                                QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")};
    Insert(Db, QStringLiteral("LUMIRREPORT"), report, {SmallForm, 2021, 1, QStringLiteral("Эмнэлгийн ор"), 4, 3});
    Insert(Db, QStringLiteral("LUMIRREPORT"), report, {WideForm, 2021, 1, QStringLiteral("Эмийн сан"), 3, 2});
    // Column 3 is the sum of columns 1 and 2; row 4 the sum of rows 1 to 3.
    Title(Db, SmallForm, 1, 1, QStringLiteral("Эрэгтэй"), QString());
    Title(Db, SmallForm, 1, 2, QStringLiteral("Эмэгтэй"), QString());
    Title(Db, SmallForm, 1, 3, QStringLiteral("Бүгд"), QStringLiteral("1+2"));
    for (int r = 1; r <= 3; ++r)
        Title(Db, SmallForm, 2, r, QStringLiteral("Тасаг %1").arg(r), QString());
    Title(Db, SmallForm, 2, 4, QStringLiteral("Дүн"), QStringLiteral("1+2+3"));
    Title(Db, WideForm, 1, 1, QStringLiteral("Тоо"), QString());
    Title(Db, WideForm, 1, 2, QStringLiteral("Дүн"), QString());
    // unit-a keeps its plain password while unit-b and the editor get hashes, so both forms of
    // password are seeded. The editor has permission 9 and organisation key 0.
    User(Db, QStringLiteral("6101030011"), UnitA, UnitPassword, 11, 1);
    User(Db, QStringLiteral("6101030012"), UnitB, HashPassword(UnitPassword), 12, 1);
    User(Db, QStringLiteral("6100000001"), Editor, HashPassword(EditorPassword), 0, 9);
}

ReportInfo FormInfo(int Key, int Rows, int Columns)
{
    ReportInfo r;
    r.SetKey(Key);
    r.SetRow(Rows);
    r.SetColumn(Columns);
    return r;
}

QStringList Snapshot(QSqlDatabase &Db, Engine Kind)
{
    QStringList lines;
    for (const QString &table : Tables(Db, Kind)) {
        const QString name = table.toUpper();
        QSqlQuery q(Db);
        // An unreadable table records a failure and is skipped, so the rest of the snapshot is
        // still taken.
        if (!q.exec(QStringLiteral("select * from ") + table)) {
            ADD_FAILURE() << "cannot read " << table.toStdString() << ": " << q.lastError().text().toStdString();
            continue;
        }
        const QSqlRecord rec = q.record();
        int rows = 0;
        while (q.next()) {
            ++rows;
            QString line = name;
            for (int i = 0; i < rec.count(); ++i) {
                const QString field = rec.fieldName(i).toUpper();
                QString value = ValueText(q.value(i));
                // These stamp fields differ on every run, so only whether they are set is kept. A
                // plain USERPASS stays as written, so a row rewritten from plain text to a hash
                // shows up as a change.
                if (field == QLatin1String("LASTLOGIN") || field == QLatin1String("CREATED") ||
                    field == QLatin1String("AUDITTIME") || field == QLatin1String("CONFIRMED"))
                    value = q.value(i).isNull() ? QStringLiteral("<unset>") : QStringLiteral("<set>");
                else if (field == QLatin1String("USERPASS") && IsPasswordHash(value))
                    value = QStringLiteral("<hash>");
                line += QLatin1Char('|') + field + QLatin1Char('=') + value;
            }
            lines << line;
        }
        // An empty table whose name starts with RF gives no lines at all, neither rows nor
        // indexes. Other empty tables still list their indexes.
        if (rows == 0 && name.startsWith(QLatin1String("RF")))
            continue;
        for (const QString &index : UniqueIndexes(Db, Kind, table))
            lines << QStringLiteral("unique index %1(%2)").arg(name, index);
    }
    // Sorting makes the result independent of the order of tables and rows.
    lines.sort();
    return lines;
}

bool CopyDatabase(const NolRecsBaseServer &Source, ScratchDatabase &Target)
{
    if (!Target.Ready())
        return false;
    // For a file database, rcdServerName is the path. QFile::copy does not overwrite, so it fails
    // if the target file already exists.
    if (Target.Profile().rcdServerType == NolEnumBaseServer::VelBaseServerFile)
        return QFile::copy(Source.rcdServerName, Target.Profile().rcdServerName);
    // Both databases live on the test server: the copy runs there, table by table.
    const QString connection = QStringLiteral("copy-source");
    bool ok = false;
    {
        QSqlDatabase db = DirectConnection(Source, Engine::MariaDB, connection);
        ok = db.open();
        QSqlQuery q(db);
        const QString target = Target.Profile().rcdDataWare;
        // Once one step fails, the short-circuit skips the exec calls for all the tables after it.
        // CREATE TABLE LIKE copies the structure with its indexes, and INSERT SELECT then copies
        // the rows.
        for (const QString &table : Tables(db, Engine::MariaDB))
            ok = ok &&
                 q.exec(QStringLiteral("create table %1.%2 like %3.%2").arg(target, table, Source.rcdDataWare)) &&
                 q.exec(QStringLiteral("insert into %1.%2 select * from %3.%2").arg(target, table, Source.rcdDataWare));
        if (!ok)
            ADD_FAILURE() << "database copy: " << q.lastError().text().toStdString();
        q.finish();
        db.close();
    }
    // Called after the block ends, so that no QSqlDatabase handle on the connection is still alive
    // when it is removed.
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool HasMongolian(const QString &Text)
{
    // The range U+0400 to U+04FF is the Cyrillic block, which also holds the Mongolian letters Ө
    // and Ү.
    for (QChar c : Text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

} // namespace lumir::test
