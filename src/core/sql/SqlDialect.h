#pragma once
// Statements are written once, in the server dialect the system was designed for (the canonical text,
// which goes unchanged to SQL Server). The few constructs only that server knows are rewritten here for
// the other engines. This is a pure function of the text: quoted literals are never touched, so no input
// can steer the rewriting.

#include <QString>

namespace lumir {

enum class SqlEngine { SQLite, MariaDB, SqlServer };

struct EngineDialect {
    SqlEngine Engine = SqlEngine::SQLite;
    // MariaDB: the collation that replaces the name collation of ORDER BY clauses, and the one new tables get.
    QString SortCollation;
    QString TableCollation;
};

// The collation name the canonical statements sort names with.
inline QString CanonicalNameCollation()
{
    return QStringLiteral("Tatar_100_CS_AS_KS");
}

// SQLite: the table catalogue is read from sqlite_master; the collation and the date functions are
//   registered with the connection, so they stay as written.
// MariaDB: the catalogue is limited to the current database, the collation and SYSDATETIME()/getdate()
//   get MariaDB's spelling, and CREATE TABLE gets VARCHAR for NVARCHAR, DOUBLE for FLOAT and utf8mb4.
// SQL Server: every text literal becomes national text (N'...'): without the N the server reads it through
//   its code page, which has no Mongolian letters. Nothing else changes.
QString TranslateStatement(const EngineDialect &Dialect, const QString &Canonical);

} // namespace lumir
