#include "Schema.h"

#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

namespace lumir {

ColumnDef columns::Int(const char *Name, bool NotNull)
{
    return {QString::fromLatin1(Name), ColumnType::Int, 0, NotNull};
}
ColumnDef columns::Text(const char *Name, int Width, bool NotNull)
{
    return {QString::fromLatin1(Name), ColumnType::Text, Width, NotNull};
}
ColumnDef columns::Real(const char *Name)
{
    return {QString::fromLatin1(Name), ColumnType::Double, 0, false};
}
ColumnDef columns::Stamp(const char *Name)
{
    return {QString::fromLatin1(Name), ColumnType::DateTime, 0, false};
}

namespace {

using namespace columns;

QStringList Names(std::initializer_list<const char *> List)
{
    QStringList r;
    for (const char *n : List)
        r << QString::fromLatin1(n);
    return r;
}

QList<TableDef> Declare()
{
    // User keys are 10 to 11 characters; the guest key has twelve, and a wider column keeps rows written
    // under it from failing.
    return {
        {QStringLiteral("LUMIRUSER"),
         {Text("USERKEY", 20, true), Text("USERNAME", 100), Text("USERPASS", 255), Text("USERFULL", 150),
          Text("USERADDR", 150), Int("PERMISSION"), Text("USEROWNER", 20), Int("ORGKEY"), Int("REGIONSA"),
          Int("REGIONSS"), Int("REGIONSH"), Int("REGIONSD"), Int("REGIONSL"), Stamp("LASTLOGIN"), Int("USERDISABLED"),
          Int("MUSTCHANGE")},
         Names({"USERKEY"}),
         {},
         {Names({"USEROWNER"})},
         {Names({"USERNAME"})}},
        {QStringLiteral("LUMIRSTATUS"),
         {Int("STATUSKEY", true), Text("USERKEY", 20), Int("ORGKEY"), Int("REPORTKEY"), Int("REPORTYEAR"),
          Text("REPORTNAME", 250), Int("REPORTCOL"), Int("REPORTROW"), Int("REPORTVALID"), Int("CONFIRM"),
          Text("ERRORMSG", 250), Stamp("CREATED"), Text("CONFIRMBY", 20), Stamp("CONFIRMED"),
          // 1: confirmed, then failed its form's formulas when an administrator changed them (ReportApproval).
          // Added after the audit table was declared, so its readers look for it themselves.
          Int("FORMCHANGED"),
          // The report's version: one more with every store of its values (a save, an import, a send); NULL
          // reads 0. A send from a unit's copy leaves the copy's id and its own version of the report, so that
          // the same send arriving twice is known; a save or an import clears them.
          Int("VERSION"), Text("COPYID", 64), Int("COPYVERSION")},
         Names({"STATUSKEY"}),
         {Names({"USERKEY", "REPORTKEY", "REPORTYEAR"})},
         {Names({"REPORTKEY", "REPORTYEAR"})},
         {}},
        {QStringLiteral("LUMIRREPORT"),
         {Int("REPORTKEY", true), Int("REPORTYEAR", true), Int("REPORTGROUP"), Text("REPORTNAME", 250),
          Int("REPORTROW"), Int("REPORTCOL")},
         Names({"REPORTKEY", "REPORTYEAR"}),
         {},
         {},
         {}},
        {QStringLiteral("LUMIRTITLE"),
         {Int("REPORTKEY", true), Int("TITLETYPE", true), Int("TITLENUM", true), Text("TITLESTR", 150),
          Text("TITLEFRML", 4000)},
         Names({"REPORTKEY", "TITLETYPE", "TITLENUM"}),
         {},
         {},
         {}},
        {QStringLiteral("LUMIRREGION"),
         {Int("REGKEY", true), Int("REGIONSA"), Int("REGIONSS"), Int("REGIONNODE"), Text("REGIONNAME", 150)},
         Names({"REGKEY"}),
         {},
         {Names({"REGIONSA", "REGIONSS"})},
         {}},
        {QStringLiteral("LUMIRAREA"),
         {Int("AREAKEY", true), Int("AREAGROUP"), Text("AREANAME", 150), Int("AREANUM")},
         Names({"AREAKEY"}),
         {},
         {},
         {}},
        {QStringLiteral("LUMIRORG"),
         {Int("ORGKEY", true), Int("REGIONSA"), Int("REGIONLVL"), Text("ORGNAME", 150)},
         Names({"ORGKEY"}),
         {},
         {},
         {}},
        // Failed logins per name, shared by every client: LOGINKEY is the SHA-256 of the lower-cased name's
        // UTF-8 (hex), so that names the server's collation holds equal are still told apart.
        {QStringLiteral("LUMIRLOGIN"),
         {Text("LOGINKEY", 64, true), Int("FAILURES"), Stamp("LASTFAIL")},
         Names({"LOGINKEY"}),
         {},
         {},
         {}},
        // Who changed what, by the server's clock; written in the unit of work of the change it records.
        // Rows are only ever added, so there is no key to update them by.
        {QStringLiteral("LUMIRAUDIT"),
         {Stamp("AUDITTIME"), Text("USERKEY", 20), Text("AUDITACTION", 10), Int("REPORTKEY"), Int("REPORTYEAR"),
          Text("UNITKEY", 20), Text("AUDITDETAIL", 250)},
         {},
         {},
         {Names({"REPORTKEY", "REPORTYEAR"}), Names({"UNITKEY"})},
         {}},
        // A send from a unit's copy that found the server's report changed since the copy took it: nothing was
        // stored, both versions are kept here until a person chooses (CHOICE 0 open, 1 the unit's values sent
        // again and stored, 2 the unit took the server's). At most one open row per unit, form and year.
        {QStringLiteral("LUMIRCONFLICT"),
         {Int("CONFLICTKEY", true), Text("UNITKEY", 20), Int("REPORTKEY"), Int("REPORTYEAR"), Int("BASEVERSION"),
          Int("SERVERVERSION"), Stamp("CREATED"), Text("SENTBY", 20), Text("ORIGIN", 10), Int("CHOICE"),
          Stamp("CHOSEN"), Text("CHOSENBY", 20)},
         Names({"CONFLICTKEY"}),
         {},
         {Names({"UNITKEY", "REPORTKEY", "REPORTYEAR"})},
         {}},
        // The cells where a conflict's two versions differ; NULL is an empty cell.
        {QStringLiteral("LUMIRCONFLICTCELL"),
         {Int("CONFLICTKEY", true), Int("ROWNUM", true), Int("COLNUM", true), Real("SERVERVALUE"), Real("UNITVALUE")},
         Names({"CONFLICTKEY", "ROWNUM", "COLNUM"}),
         {},
         {},
         {}},
        // The copies units pulled: each copy's id, its unit and the public half of the key its packs are signed
        // with (base64 of 32 bytes). Declared last: once it is there, so is everything the copies need.
        {QStringLiteral("LUMIRCOPYKEY"),
         {Text("COPYID", 64, true), Text("USERKEY", 20), Text("PUBKEY", 64), Stamp("CREATED"), Stamp("PULLED")},
         Names({"COPYID"}),
         {},
         {},
         {}},
    };
}

QString TypeText(const ColumnDef &C, SqlEngine Engine)
{
    switch (C.Type) {
    case ColumnType::Int: return QStringLiteral("INT");
    case ColumnType::SmallInt: return QStringLiteral("SMALLINT");
    case ColumnType::Text:
        return (Engine == SqlEngine::MariaDB ? QStringLiteral("VARCHAR(") : QStringLiteral("NVARCHAR(")) +
               QString::number(C.Width) + QLatin1Char(')');
    case ColumnType::DateTime:
        switch (Engine) {
        case SqlEngine::SqlServer: return QStringLiteral("DATETIME2");
        case SqlEngine::MariaDB: return QStringLiteral("DATETIME(6)");
        case SqlEngine::SQLite: return QStringLiteral("DATETIME");
        }
        break;
    case ColumnType::Double:
        switch (Engine) {
        case SqlEngine::SqlServer: return QStringLiteral("FLOAT");
        case SqlEngine::MariaDB: return QStringLiteral("DOUBLE");
        case SqlEngine::SQLite: return QStringLiteral("REAL");
        }
        break;
    }
    return {};
}

} // namespace

const QList<TableDef> &FixedTables()
{
    static const QList<TableDef> tables = Declare();
    return tables;
}

const TableDef *FindFixedTable(const QString &Name)
{
    const QString upper = TextUpper(TextTrim(Name));
    for (const TableDef &t : FixedTables())
        if (t.Name == upper)
            return &t;
    return nullptr;
}

QStringList CreateTableStatements(const TableDef &Table, const EngineDialect &Dialect)
{
    QStringList parts;
    for (const ColumnDef &c : Table.Columns)
        parts << c.Name + QLatin1Char(' ') + TypeText(c, Dialect.Engine) +
                     (c.NotNull ? QStringLiteral(" NOT NULL") : QString());
    const QString comma = QStringLiteral(", ");
    if (!Table.PrimaryKey.isEmpty())
        parts << QStringLiteral("constraint PK_") + Table.Name + QStringLiteral(" primary key (") +
                     Table.PrimaryKey.join(comma) + QLatin1Char(')');
    for (int u = 0; u < Table.Unique.size(); ++u)
        parts << QStringLiteral("constraint UQ_%1_%2 unique (").arg(Table.Name).arg(u + 1) +
                     Table.Unique[u].join(comma) + QLatin1Char(')');
    QString create =
        QStringLiteral("create table ") + Table.Name + QStringLiteral(" (") + parts.join(comma) + QLatin1Char(')');
    if (Dialect.Engine == SqlEngine::MariaDB) {
        create += QStringLiteral(" DEFAULT CHARSET=utf8mb4");
        if (!Dialect.TableCollation.isEmpty())
            create += QStringLiteral(" COLLATE=") + Dialect.TableCollation;
    }
    QStringList out{create};
    for (int i = 0; i < Table.Indexes.size(); ++i)
        out << IndexStatement(Table, i);
    for (int i = 0; i < Table.UniqueIndexes.size(); ++i)
        out << UniqueIndexStatement(Table, i);
    return out;
}

QString UniqueIndexName(const TableDef &Table, int Index)
{
    return QStringLiteral("UX_%1_%2").arg(Table.Name).arg(Index + 1);
}

QString UniqueIndexStatement(const TableDef &Table, int Index)
{
    return QStringLiteral("create unique index ") + UniqueIndexName(Table, Index) + QStringLiteral(" on ") +
           Table.Name + QStringLiteral(" (") + Table.UniqueIndexes[Index].join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString ColumnFindStatement(SqlEngine Engine, const QString &Table, const QString &Column)
{
    RequireSqlIdentifier(Table);
    RequireSqlIdentifier(Column);
    switch (Engine) {
    case SqlEngine::SQLite:
        return QStringLiteral("select name from pragma_table_info('") + Table +
               QStringLiteral("') where upper(name) = '") + Column + QStringLiteral("'");
    case SqlEngine::MariaDB:
        return QStringLiteral("select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA = database() "
                              "and TABLE_NAME = '") +
               Table + QStringLiteral("' and COLUMN_NAME = '") + Column + QStringLiteral("'");
    case SqlEngine::SqlServer:
        return QStringLiteral("select name from sys.columns where object_id = OBJECT_ID(N'") + Table +
               QStringLiteral("') and name = N'") + Column + QStringLiteral("'");
    }
    return {};
}

QString AddColumnStatement(const TableDef &Table, const ColumnDef &Column, const EngineDialect &Dialect)
{
    // Rows already there have nothing for the new column, so it is added without NOT NULL (SQLite would
    // refuse it without a default anyway).
    return QStringLiteral("alter table ") + Table.Name +
           (Dialect.Engine == SqlEngine::SqlServer ? QStringLiteral(" add ") : QStringLiteral(" add column ")) +
           Column.Name + QLatin1Char(' ') + TypeText(Column, Dialect.Engine);
}

QString IndexName(const TableDef &Table, int Index)
{
    return QStringLiteral("IX_%1_%2").arg(Table.Name).arg(Index + 1);
}

QString IndexStatement(const TableDef &Table, int Index)
{
    return QStringLiteral("create index ") + IndexName(Table, Index) + QStringLiteral(" on ") + Table.Name +
           QStringLiteral(" (") + Table.Indexes[Index].join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString IndexFindStatement(SqlEngine Engine, const QString &Table, const QString &Index)
{
    RequireSqlIdentifier(Table);
    RequireSqlIdentifier(Index);
    switch (Engine) {
    case SqlEngine::SQLite:
        return QStringLiteral("select name from sqlite_master where type = 'index' and name = '") + Index +
               QStringLiteral("'");
    case SqlEngine::MariaDB:
        return QStringLiteral("select INDEX_NAME from INFORMATION_SCHEMA.STATISTICS where TABLE_SCHEMA = database() "
                              "and TABLE_NAME = '") +
               Table + QStringLiteral("' and INDEX_NAME = '") + Index + QStringLiteral("'");
    case SqlEngine::SqlServer:
        return QStringLiteral("select name from sys.indexes where object_id = OBJECT_ID(N'") + Table +
               QStringLiteral("') and name = N'") + Index + QStringLiteral("'");
    }
    return {};
}

QString ValueTableName(int ReportKey)
{
    return QStringLiteral("RF") + ZeroFill(ReportKey, 6);
}

QString ValueTableColumns(int Columns)
{
    QString s = QStringLiteral(" ");
    for (int c = 1; c <= Columns - 1; ++c)
        s += ColumnFieldName(c) + QStringLiteral(" float, ");
    return s + ColumnFieldName(Columns) + QStringLiteral(" float ");
}

QString ValueTableCreateStatement(const QString &Table, int Columns)
{
    return QueryCreateTable(Table, QStringLiteral("SHEETKEY INT NOT NULL PRIMARY KEY, USERKEY NVARCHAR(11), "
                                                  "REPORTYEAR SMALLINT, TITLESTR NVARCHAR(150), TITLENUM SMALLINT, "
                                                  "ORGKEY INT,REAGIONSA SMALLINT, REAGIONSS SMALLINT, "
                                                  "REAGIONSH SMALLINT, ") +
                                       ValueTableColumns(Columns));
}

QStringList ValueTableAddColumns(SqlEngine Engine, const QString &Table, int From, int To)
{
    const QString type = Engine == SqlEngine::MariaDB ? QStringLiteral(" DOUBLE") : QStringLiteral(" float");
    const QString head = QStringLiteral("alter table ") + Table + QStringLiteral(" add ");
    QStringList fields;
    for (int c = From; c <= To; ++c)
        fields << ColumnFieldName(c) + type;
    if (fields.isEmpty())
        return {};
    switch (Engine) {
    case SqlEngine::SQLite: {
        QStringList out;
        for (const QString &f : fields)
            out << head + QStringLiteral("column ") + f;
        return out;
    }
    case SqlEngine::MariaDB: return {head + QLatin1Char('(') + fields.join(QStringLiteral(", ")) + QLatin1Char(')')};
    case SqlEngine::SqlServer: return {head + fields.join(QStringLiteral(", "))};
    }
    return {};
}

QString ValueTableIndexName(const QString &Table)
{
    return Table + QStringLiteral("_ROW");
}

QString ValueTableIndexStatement(const QString &Table)
{
    return QStringLiteral("create unique index ") + ValueTableIndexName(Table) + QStringLiteral(" on ") + Table +
           QStringLiteral(" (USERKEY, REPORTYEAR, TITLENUM)");
}

bool IsValueTableName(const QString &Name)
{
    if (Name.size() != 8 || !Name.startsWith(QLatin1String("RF"), Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 2; i < Name.size(); ++i)
        if (Name.at(i).unicode() < u'0' || Name.at(i).unicode() > u'9')
            return false;
    return true;
}

QStringList KeyFieldsOf(const QString &Table)
{
    if (IsValueTableName(TextTrim(Table)))
        return {QStringLiteral("SHEETKEY")};
    const TableDef *t = FindFixedTable(Table);
    return t ? t->PrimaryKey : QStringList();
}

} // namespace lumir
