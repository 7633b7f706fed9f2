// The embedded engines: SQLite in memory, or in the file the profile's server name points at.
#include "DbEngine.h"

#include "Schema.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <memory>
#include <sqlite3.h>

namespace lumir {

namespace {

// Names sort the Mongolian way (Ө after О, Ү after У) and case-sensitively, as the canonical collation does.
int CompareNames(void *, int LengthA, const void *A, int LengthB, const void *B)
{
    // The collator is built once, on the first comparison, and every later call shares it.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Mongolian, QLocale::Mongolia));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    // The collation is registered as SQLITE_UTF16 below, so SQLite passes UTF-16 text with lengths
    // in bytes; halving gives the character count, e.g. 10 bytes read as 5 QChars.
    const QStringView a(static_cast<const QChar *>(A), LengthA / 2);
    const QStringView b(static_cast<const QChar *>(B), LengthB / 2);
    const int r = collator.compare(a, b);
    // Any sign the collator returns is collapsed to the -1, 0 or 1 SQLite expects.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// SYSDATETIME() and getdate(): the local clock, in the text form SQLite keeps dates in.
void LocalNow(sqlite3_context *Context, int, sqlite3_value **)
{
    // Local time with milliseconds; SQLITE_TRANSIENT makes SQLite copy the text, since this buffer
    // is gone once the function returns.
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    sqlite3_result_text(Context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

// Gives the sqlite3 pointer behind a Qt connection, or null when the driver handle is missing or
// is not SQLite's.
sqlite3 *Handle(const QSqlDatabase &Db)
{
    const QVariant v = Db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

} // namespace

SqliteEngine::SqliteEngine(bool InMemory) : DbEngine(QStringLiteral("QSQLITE")), m_memory(InMemory)
{
    m_dialect.Engine = SqlEngine::SQLite;
}

void SqliteEngine::Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options)
{
    // An in-memory database ignores the profile's server name entirely.
    if (m_memory) {
        Db.setDatabaseName(QStringLiteral(":memory:"));
        return;
    }
    const QString path = Profile.rcdServerName.trimmed();
    if (path.isEmpty())
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("Өгөгдлийн сангийн файлын нэр хоосон байна.")));
    // The embedded default lives in the user's data folder, which may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    Db.setDatabaseName(path);
    // The profile's login timeout in seconds becomes the busy wait in milliseconds, at least one
    // second: 0 gives 1000, 15 gives 15000.
    Db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, Options.LoginTimeout) * 1000));
}

void SqliteEngine::Prepare(QSqlDatabase &Db)
{
    sqlite3 *h = Handle(Db);
    if (!h)
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("SQLite-ийн холболт олдсонгүй.")));
    const QByteArray collation = CanonicalNameCollation().toLatin1();
    // The collation is named as the canonical one so that shared statements naming it run here
    // too, and both date functions map to the same local clock; any failed registration refuses
    // the connection.
    if (sqlite3_create_collation_v2(h, collation.constData(), SQLITE_UTF16, nullptr, CompareNames, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function_v2(h, "SYSDATETIME", 0, SQLITE_UTF8, nullptr, LocalNow, nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function_v2(h, "getdate", 0, SQLITE_UTF8, nullptr, LocalNow, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(QString::fromUtf8(sqlite3_errmsg(h))));
    // Write-ahead journaling is set only for a database in a file.
    if (!m_memory)
        RunSession(Db, QStringLiteral("PRAGMA journal_mode=WAL"));

    // A new, empty database gets the fixed tables, so the program runs out of the box.
    const QString count = QStringLiteral("select count(*) from sqlite_master");
    Trace(count);
    QSqlQuery q(Db);
    if (!q.exec(count) || !q.next())
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(q.lastError().text()));
    // Any object already in sqlite_master means the database is not new, and nothing is created.
    if (q.value(0).toInt() > 0)
        return;
    // The count query is released before the table statements run on the same connection.
    q.finish();
    for (const TableDef &t : FixedTables()) {
        for (const QString &s : CreateTableStatements(t, m_dialect))
            RunSession(Db, s);
        // The names of tables created here are kept in m_createdOnOpen.
        m_createdOnOpen << t.Name;
    }
}

DataError::Kind SqliteEngine::Classify(const QSqlError &Error) const
{
    // SQLITE_CONSTRAINT, or its primary-key and unique variants.
    const QString code = Error.nativeErrorCode();
    if (code == QLatin1String("19") || code == QLatin1String("1555") || code == QLatin1String("2067"))
        return DataError::Kind::DuplicateKey;
    return DataError::Kind::Statement;
}

namespace {
// Reads columns of the statement's current row in place, so a row is only valid until the next
// step.
class SqliteRow final : public StreamRow {
public:
    explicit SqliteRow(sqlite3_stmt *Statement) : m_statement(Statement) {}
    bool IsNull(int Field) const override { return sqlite3_column_type(m_statement, Field) == SQLITE_NULL; }
    double Number(int Field) const override { return sqlite3_column_double(m_statement, Field); }
    std::string_view Bytes(int Field) const override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, Field));
        // The view points into SQLite's own buffer for this row; a NULL column gives an empty
        // view.
        return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(m_statement, Field))) : std::string_view();
    }

private:
    sqlite3_stmt *m_statement;
};
} // namespace

void SqliteEngine::StreamRows(const QString &Text, const StreamVisit &Visit)
{
    // Without an open SQLite handle, the base engine's streaming is used instead.
    sqlite3 *handle = IsOpen() ? Handle(Database()) : nullptr;
    if (!handle) {
        DbEngine::StreamRows(Text, Visit);
        return;
    }
    const QByteArray utf8 = Text.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK) {
        // A failed prepare may leave raw null; finalize accepts that, and the message is then read
        // from the connection.
        sqlite3_finalize(raw);
        throw DataError(DataError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    // Owning the statement finalizes it on every exit, including Visit throwing or stopping early.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    const SqliteRow row(raw);
    int rc;
    // Visit returning false ends the stream quietly, with no error.
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        if (!Visit(row))
            return;
    // Any end of stepping other than SQLITE_DONE is reported as a statement error.
    if (rc != SQLITE_DONE)
        throw DataError(DataError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace lumir
