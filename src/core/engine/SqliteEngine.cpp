// The embedded engines: SQLite in memory, or in the file the profile's server name points at.
#include "DbEngine.h"

#include "schema/Schema.h"
#include "sql/SqlText.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>
#include <memory>
#include <sqlite3.h>

#include <cmath>

namespace lumir {

namespace {

// Names sort the Mongolian way (Ө after О, Ү after У) and case-sensitively, as the canonical collation does.
int CompareNames(void *, int LengthA, const void *A, int LengthB, const void *B)
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Mongolian, QLocale::Mongolia));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    const QStringView a(static_cast<const QChar *>(A), LengthA / 2);
    const QStringView b(static_cast<const QChar *>(B), LengthB / 2);
    const int r = collator.compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// SYSDATETIME() and getdate(): the local clock, in the text form SQLite keeps dates in.
void LocalNow(sqlite3_context *Context, int, sqlite3_value **)
{
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    sqlite3_result_text(Context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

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
    if (m_memory) {
        Db.setDatabaseName(QStringLiteral(":memory:"));
        return;
    }
    const QString path = Profile.rcdServerName.trimmed();
    if (path.isEmpty())
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("Өгөгдлийн сангийн файлын нэр хоосон байна.")));
    const QFileInfo file(path);
    if (!file.exists()) {
        if (Options.CreatableFile.isEmpty() ||
            QFileInfo(Options.CreatableFile).absoluteFilePath() != file.absoluteFilePath())
            throw DataError(DataError::Kind::Connection,
                            ConnectionFailedText(QStringLiteral("Өгөгдлийн сангийн файл олдсонгүй: ") + path));
        // The embedded default lives in the user's data folder, which may not exist yet.
        QDir().mkpath(file.absolutePath());
    }
    Db.setDatabaseName(path);
    QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, Options.LoginTimeout) * 1000)};
    // A file the user may only read, or one in a folder the user may only read (where no journal can be
    // made), is opened for reading: the commands that only read work on it, and a change is refused with a
    // sentence that says why (ReadOnlyText) instead of failing the connection.
    m_readOnlyFile.clear();
    const QFileInfo folder(file.absolutePath());
    if (file.exists() && (!file.isWritable() || !folder.isWritable())) {
        m_readOnlyFile = path;
        options << QStringLiteral("QSQLITE_OPEN_READONLY");
        // A database in write-ahead mode is read through its -shm file, which a read-only folder cannot get.
        // Without a -wal file there nobody is writing to it (a writer would have made one), so it is read as
        // the file stands.
        if (!folder.isWritable() && !QFileInfo::exists(path + QStringLiteral("-wal"))) {
            options << QStringLiteral("QSQLITE_OPEN_URI");
            Db.setDatabaseName(QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?immutable=1"));
        }
    }
    Db.setConnectOptions(options.join(QLatin1Char(';')));
    m_guard = std::make_unique<OutputGuard>(path);
}

QString SqliteEngine::ReadOnlyText() const
{
    if (m_readOnlyFile.isEmpty())
        return {};
    return QStringLiteral("Өгөгдлийн сангийн файлыг зөвхөн уншиж болно (файл эсвэл түүний хавтаст бичих эрх алга): "
                          "%1. Өөрчлөлтийг хадгалсангүй; өөрчлөх командыг бичих эрхтэй хэрэглэгч ажиллуулна уу.")
        .arg(QDir::toNativeSeparators(m_readOnlyFile));
}

QString SqliteEngine::ErrorText(const QSqlError &Error) const
{
    if (!m_readOnlyFile.isEmpty() && (Error.nativeErrorCode().toInt() & 0xff) == SQLITE_READONLY)
        return ReadOnlyText();
    return Error.text();
}

void SqliteEngine::Prepare(QSqlDatabase &Db)
{
    sqlite3 *h = Handle(Db);
    if (!h)
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("SQLite-ийн холболт олдсонгүй.")));
    const QByteArray collation = CanonicalNameCollation().toLatin1();
    if (sqlite3_create_collation_v2(h, collation.constData(), SQLITE_UTF16, nullptr, CompareNames, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function_v2(h, "SYSDATETIME", 0, SQLITE_UTF8, nullptr, LocalNow, nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function_v2(h, "getdate", 0, SQLITE_UTF8, nullptr, LocalNow, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(QString::fromUtf8(sqlite3_errmsg(h))));
    // Write-ahead mode is a change of the file: one opened for reading keeps the mode it has.
    if (!m_memory && m_readOnlyFile.isEmpty())
        RunSession(Db, QStringLiteral("PRAGMA journal_mode=WAL"));

    // A new, empty database gets the fixed tables, so the program runs out of the box.
    const QString count = QStringLiteral("select count(*) from sqlite_master");
    Trace(count);
    QSqlQuery q(Db);
    if (!q.exec(count) || !q.next())
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(q.lastError().text()));
    if (q.value(0).toInt() > 0 || !m_readOnlyFile.isEmpty())
        return;
    q.finish();
    for (const TableDef &t : FixedTables()) {
        for (const QString &s : CreateTableStatements(t, m_dialect))
            RunSession(Db, s);
        m_createdOnOpen << t.Name;
    }
}

DataError::Kind SqliteEngine::Classify(const QSqlError &Error) const
{
    // SQLITE_CONSTRAINT, or its primary-key and unique variants.
    const QString code = Error.nativeErrorCode();
    if (code == QLatin1String("19") || code == QLatin1String("1555") || code == QLatin1String("2067"))
        return DataError::Kind::DuplicateKey;
    // SQLITE_BUSY and SQLITE_LOCKED with their extended codes: another connection held the file past the
    // busy timeout. Nothing of this unit was written; it may simply be run again.
    if (const int primary = code.toInt() & 0xff; primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DataError::Kind::Deadlock;
    return DataError::Kind::Statement;
}

QSqlError SqliteEngine::Begin(QSqlDatabase &Db)
{
    // Every change is a unit of work: on a file opened for reading it is refused here, in words the user can
    // act on.
    if (!m_readOnlyFile.isEmpty())
        throw DataError(DataError::Kind::Usage, ReadOnlyText());
    // A deferred transaction that reads first and writes later cannot wait for the write lock: when another
    // writer got in between, SQLite refuses at once instead of calling the busy handler. Taking the lock at
    // the start makes concurrent saves queue behind each other within the busy timeout.
    QSqlQuery q(Db);
    return q.exec(QStringLiteral("BEGIN IMMEDIATE")) ? QSqlError() : q.lastError();
}

namespace {
class SqliteRow final : public StreamRow {
public:
    explicit SqliteRow(sqlite3_stmt *Statement) : m_statement(Statement) {}
    bool IsNull(int Field) const override { return sqlite3_column_type(m_statement, Field) == SQLITE_NULL; }
    double Number(int Field) const override { return sqlite3_column_double(m_statement, Field); }
    std::string_view Bytes(int Field) const override
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, Field));
        return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(m_statement, Field))) : std::string_view();
    }

private:
    sqlite3_stmt *m_statement;
};
} // namespace

void SqliteEngine::StreamRows(const QString &Text, const StreamVisit &Visit)
{
    sqlite3 *handle = IsOpen() ? Handle(Database()) : nullptr;
    if (!handle) {
        DbEngine::StreamRows(Text, Visit);
        return;
    }
    const QByteArray utf8 = Text.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const int prepared = sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw DataError(DataError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(handle)));
    const SqliteRow row(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
        if (!Visit(row))
            return;
    if (rc != SQLITE_DONE)
        throw DataError(DataError::Kind::Statement, QString::fromUtf8(sqlite3_errmsg(handle)));
}

bool SqliteEngine::BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound)
{
    sqlite3 *h = m_bulkBinding ? Handle(Database()) : nullptr;
    const int keyIndex = int(Rows.Fields.indexOf(KeyField));
    if (!h || Rows.Size() == 0 || keyIndex < 0)
        return false;
    RequireSqlIdentifier(Table);
    for (const QString &f : Rows.AllFields())
        RequireSqlIdentifier(f);
    const int numbers = int(Rows.NumberFields.size());
    // A row whose key is stored has its numbers replaced; only a row that is not there is inserted.
    // Stepping a plain update by key is quicker than an insert that meets its conflict first.
    QString update = QStringLiteral("update ") + Table + QStringLiteral(" set ");
    for (int i = 0; i < numbers; ++i)
        update += (i ? QStringLiteral(", ") : QString()) + Rows.NumberFields[i] + QStringLiteral(" = ?");
    update += QStringLiteral(" where ") + KeyField + QStringLiteral(" = ?");
    QString insert = QStringLiteral("insert into ") + Table + QStringLiteral(" (") +
                     Rows.AllFields().join(QStringLiteral(", ")) + QStringLiteral(") values (?");
    for (int c = 1; c < Rows.Fields.size() + numbers; ++c)
        insert += QStringLiteral(", ?");
    insert += QLatin1Char(')');

    // A savepoint makes the rows one unit also where no transaction is open (and joins one that is).
    const auto run = [&](const char *Sql) { return sqlite3_exec(h, Sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    // The error is taken before anything else runs on the connection (which would change it).
    const QString *current = &update;
    const auto failure = [&] {
        DataError error(sqlite3_errcode(h) == SQLITE_CONSTRAINT ? DataError::Kind::DuplicateKey
                                                                : DataError::Kind::Statement,
                        QStringLiteral("Сервер хүсэлтийг биелүүлсэнгүй. ") +
                            (sqlite3_errcode(h) == SQLITE_READONLY && !m_readOnlyFile.isEmpty()
                                 ? ReadOnlyText()
                                 : QString::fromUtf8(sqlite3_errmsg(h))));
        error.SetContext(QString(), *current);
        return error;
    };
    const bool faulty = StatementFaults::Due();
    Trace(QStringLiteral("savepoint lumir_bulk"));
    if (!run("savepoint lumir_bulk"))
        throw failure();
    // Owners undo on every way out: the statements are finalised, then the savepoint rolled back unless released.
    struct Undo {
        const std::function<bool(const char *)> Run;
        bool Armed = true;
        ~Undo()
        {
            if (Armed && Run("rollback to lumir_bulk"))
                Run("release lumir_bulk");
        }
    } undo{run};
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;
    const auto prepare = [&](const QString &Text) {
        current = &Text;
        sqlite3_stmt *raw = nullptr;
        const QByteArray utf8 = Text.toUtf8();
        const int prepared = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr);
        Statement owned(raw, sqlite3_finalize);
        if (prepared != SQLITE_OK)
            throw failure();
        return owned;
    };
    const auto bind = [&](sqlite3_stmt *Target, int Place, const QVariant &v) {
        int rc;
        const int type = v.metaType().id();
        if (v.isNull())
            rc = sqlite3_bind_null(Target, Place);
        else if (type == QMetaType::Double || type == QMetaType::Float)
            rc = sqlite3_bind_double(Target, Place, v.toDouble());
        else if (type == QMetaType::QString)
            rc = sqlite3_bind_text16(Target, Place, v.toString().utf16(), int(v.toString().size() * 2),
                                     SQLITE_TRANSIENT);
        else if (type == QMetaType::QDateTime)
            rc = sqlite3_bind_text(
                Target, Place, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8().constData(),
                -1, SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_int64(Target, Place, v.toLongLong());
        if (rc != SQLITE_OK)
            throw failure();
    };
    const auto bindNumbers = [&](sqlite3_stmt *Target, int First, const double *Values) {
        for (int c = 0; c < numbers; ++c)
            if ((std::isnan(Values[c]) ? sqlite3_bind_null(Target, First + c)
                                       : sqlite3_bind_double(Target, First + c, Values[c])) != SQLITE_OK)
                throw failure();
    };
    Trace(update + QStringLiteral(" -- prepared once, run for %1 rows").arg(Rows.Size()));
    const Statement updating = prepare(update);
    Statement inserting(nullptr, sqlite3_finalize);
    qint64 stored = 0;
    for (qsizetype r = 0; r < Rows.Size(); ++r) {
        const QVariantList &row = Rows.Fixed[r];
        if (row.size() != Rows.Fields.size() || row.at(keyIndex).isNull())
            throw DataError(DataError::Kind::Usage, QStringLiteral("Мөрийн утгууд талбаруудтай таарахгүй байна."));
        current = &update;
        bindNumbers(updating.get(), 1, Rows.NumbersOf(r));
        bind(updating.get(), numbers + 1, row.at(keyIndex));
        // An injected failure meets the last row, when all the others are in: the savepoint must undo them.
        if (faulty && r == Rows.Size() - 1)
            throw StatementFaults::Failure();
        if (sqlite3_step(updating.get()) != SQLITE_DONE)
            throw failure();
        sqlite3_reset(updating.get());
        if (sqlite3_changes(h) > 0) {
            stored += sqlite3_changes(h);
            continue;
        }
        if (!inserting) {
            Trace(insert + QStringLiteral(" -- for the rows not stored yet"));
            inserting = prepare(insert);
        }
        current = &insert;
        for (int c = 0; c < row.size(); ++c)
            bind(inserting.get(), c + 1, row.at(c));
        bindNumbers(inserting.get(), int(row.size()) + 1, Rows.NumbersOf(r));
        if (sqlite3_step(inserting.get()) != SQLITE_DONE)
            throw failure();
        stored += sqlite3_changes(h);
        sqlite3_reset(inserting.get());
    }
    Trace(QStringLiteral("release lumir_bulk"));
    if (!run("release lumir_bulk"))
        throw failure();
    undo.Armed = false;
    RowsFound = stored;
    return true;
}

} // namespace lumir
