#pragma once
// The database's tables, declared once. The fixed tables are created outside the program in
// production; lumir-cli creates them from these declarations (per engine) for the embedded database, for
// tests and for administrators. The value tables, one per form, are created by the data module itself with
// its own CREATE TABLE text.

#include "sql/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lumir {

enum class ColumnType { Int, SmallInt, Text, DateTime, Double };

struct ColumnDef {
    QString Name;
    ColumnType Type = ColumnType::Int;
    int Width = 0; // Text only
    bool NotNull = false;
};

// The columns of a declaration, by kind: tables declared elsewhere (the unit's copy keeps tables of its own)
// are written the same way as the fixed ones.
namespace columns {
ColumnDef Int(const char *Name, bool NotNull = false);
ColumnDef Text(const char *Name, int Width, bool NotNull = false);
ColumnDef Real(const char *Name);
ColumnDef Stamp(const char *Name);
} // namespace columns

struct TableDef {
    QString Name;
    QList<ColumnDef> Columns;
    QStringList PrimaryKey;
    QList<QStringList> Unique;
    QList<QStringList> Indexes;
    // Made as indexes of their own ("create unique index"), so that set-up can add them to a table that
    // was made before they were declared.
    QList<QStringList> UniqueIndexes;
};

const QList<TableDef> &FixedTables();
const TableDef *FindFixedTable(const QString &Name);

// The engine's own statements that create the table and its indexes.
QStringList CreateTableStatements(const TableDef &Table, const EngineDialect &Dialect);
// The name of unique index i (from 0) of the table, and the statement that creates it.
QString UniqueIndexName(const TableDef &Table, int Index);
QString UniqueIndexStatement(const TableDef &Table, int Index);
// The name of (non-unique) index i (from 0) of the table, and the statement that creates it.
QString IndexName(const TableDef &Table, int Index);
QString IndexStatement(const TableDef &Table, int Index);
// A statement in the engine's own words whose result has a row when the table has a column of that name.
QString ColumnFindStatement(SqlEngine Engine, const QString &Table, const QString &Column);
// The engine's statement that adds a declared column to a table made before it was declared.
QString AddColumnStatement(const TableDef &Table, const ColumnDef &Column, const EngineDialect &Dialect);
// A statement in the engine's own words whose result has a row when the table has an index of that name.
QString IndexFindStatement(SqlEngine Engine, const QString &Table, const QString &Index);

// The value table of a form: "RF" and the key in six digits (the last six digits of a longer key).
QString ValueTableName(int ReportKey);

// The value fields of a value table with n columns: one space, then "Column0001 float, " ... and
// "ColumnNNNN float ". Values are kept as double-precision numbers on every engine (SQL Server's float;
// the other engines are given their own double type by the adapter), so a count of 16 777 217 or an amount
// of 1 234 567 891.25 comes back exactly as typed.
QString ValueTableColumns(int Columns);
// The canonical statement that creates a value table.
QString ValueTableCreateStatement(const QString &Table, int Columns);
bool IsValueTableName(const QString &Name);
// The unique index of a value table's rows (one row per user, year and row number), and its statement.
QString ValueTableIndexName(const QString &Table);
QString ValueTableIndexStatement(const QString &Table);
// The engine's statements that add the value fields From ... To to a value table whose form grew: one
// "alter table ... add" for all of them on SQL Server and MariaDB, one per field on SQLite, which adds a
// single column per statement. The new fields are empty (NULL) in every stored row.
QStringList ValueTableAddColumns(SqlEngine Engine, const QString &Table, int From, int To);

// The fields a posted row of the table is written back by: the primary key of a fixed table, SHEETKEY of
// a value table, nothing for any other name.
QStringList KeyFieldsOf(const QString &Table);

} // namespace lumir
