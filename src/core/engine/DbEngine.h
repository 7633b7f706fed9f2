#pragma once
// One small adapter per database engine. The profile's server kind picks the adapter; the adapter opens the
// connection from the profile, prepares the session, rewrites canonical statements for its engine and sorts
// the server's errors into the kinds the data module acts on. Nothing above the adapters knows which
// engine runs.

#include "foundation/NolServer.h"
#include "sql/DataError.h"
#include "sql/Dataset.h"
#include "sql/SqlDialect.h"
#include "store/StoreTypes.h"

#include "foundation/SafeFile.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

struct st_mysql; // the MariaDB client's connection (MYSQL)

namespace lumir {

// Rows of a value table to store by its key: each row's fixed fields (Fields, the key among them) as
// values, and its number fields (NumberFields) as plain numbers, row after row in Numbers, NaN where one is
// NULL. A whole sheet is 200 000 numbers: kept as numbers, they go to the client library without a
// QVariant each. A row whose key is stored gets its number fields replaced; one that is not is inserted.
struct SheetRows {
    QStringList Fields;
    QList<QVariantList> Fixed;
    QStringList NumberFields;
    std::vector<double> Numbers;

    qsizetype Size() const { return Fixed.size(); }
    const double *NumbersOf(qsizetype Row) const
    {
        return Numbers.data() + std::size_t(Row) * std::size_t(NumberFields.size());
    }
    // Every field, and rows of every value, in the order Fields, NumberFields (NULL for NaN).
    QStringList AllFields() const { return Fields + NumberFields; }
    QList<QVariantList> WholeRows() const;
};

// A switch for the reliability tests: from Arm(N) on, the statements the data layer sends are counted, and
// the Nth fails as if the server had refused it (N = 0 only counts). The failure goes down the same path as
// a refusal of the server, so what a user sees and what is undone are the program's own. Off unless a test
// arms it; when off, each statement costs one relaxed atomic read.
class StatementFaults {
public:
    // As: the kind of refusal the failure plays (a deadlock, a broken statement ...).
    static void Arm(int FailAt, DataError::Kind As = DataError::Kind::Statement);
    static void Disarm();
    // Statements counted since Arm.
    static int Counted();
    // Counts one statement about to be sent; true when it is to fail.
    static bool Due();
    // The injected failure, as the server's refusal of its kind reads.
    static DataError Failure();
};

// Receives every statement sent: the canonical text and the engine's text (the same when nothing changed).
using SqlTraceSink = std::function<void(const QString &Canonical, const QString &Engine)>;

// StreamRow and StreamVisit (store/StoreTypes.h): one row of a result that is read row by row.

struct ConnectOptions {
    // Seconds to wait for a server to answer a login; without a limit a silent listener would hang the
    // program for good.
    int LoginTimeout = 15;
    // The one database file that may come into being when it is opened: the embedded default, or the file
    // set-up was told to make. Any other file that is missing (a mistyped name, a share not mounted) is an
    // error, never a new empty database.
    QString CreatableFile;
};

class DbEngine {
public:
    virtual ~DbEngine();
    DbEngine(const DbEngine &) = delete;
    DbEngine &operator=(const DbEngine &) = delete;

    virtual SqlEngine Engine() const = 0;
    // The database is reached over a connection to a server: reading many rows costs far more than letting
    // the server add them up. An embedded database reads its rows in the program itself.
    virtual bool Remote() const { return true; }

    // Opens the connection and prepares the session. Throws DataError (Connection) with a Mongolian
    // sentence and the client's own words when that fails; the connection is then closed.
    void Open(const NolRecsBaseServer &Profile, const ConnectOptions &Options);
    void Close();
    bool IsOpen() const;
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }

    const EngineDialect &Dialect() const { return m_dialect; }
    QString Translate(const QString &Canonical) const { return TranslateStatement(m_dialect, Canonical); }
    virtual DataError::Kind Classify(const QSqlError &Error) const = 0;
    // The words of an error for the user: the client's own, unless the engine knows better ones.
    virtual QString ErrorText(const QSqlError &Error) const { return Error.text(); }
    // Opens a transaction; the error is invalid when it worked.
    virtual QSqlError Begin(QSqlDatabase &Db);

    // Creates the profile's database when the server does not have it yet (servers only; an SQLite file
    // comes into being when it is opened).
    virtual void CreateDatabase(const NolRecsBaseServer &Profile, const ConnectOptions &Options);

    void SetTrace(SqlTraceSink Sink) { m_trace = std::move(Sink); }

    // Stores Rows by KeyField with their values bound as numbers, where the engine's client can do that
    // (one prepared statement stepped per row, or one execution for all rows): a row whose key the table
    // has gets its number fields replaced, one it lacks is inserted whole. False when the client cannot
    // (the caller then writes the rows another way); RowsFound receives the number of rows stored. Throws
    // DataError when the server refuses.
    virtual bool BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound);
    // Off: BulkStore declines, so rows go as multi-row statements, as they do where the server lacks the
    // client's bulk path (a MySQL server has no array execution). Tests switch it off to walk that path.
    void SetBulkBinding(bool Value) { m_bulkBinding = Value; }

    // Sends one statement (already in the engine's words) and hands its rows to Visit one at a time, keeping
    // none of them: a whole value table is added up without holding it in memory. Adapters whose client
    // library has a row reader use it, the others read through the connection's query. Throws DataError with
    // the client's words when the server refuses.
    virtual void StreamRows(const QString &Text, const StreamVisit &Visit);
    // Runs a statement that reads (already in the engine's words) straight through the engine's client
    // library and hands back its fields and rows as the Qt driver would. False, with nothing sent or nothing
    // kept, when the client cannot, when a field has a type this reader does not take, or when the server
    // answers with an error: the caller then sends the statement the ordinary way, which also reports the
    // error and reopens a lost connection.
    virtual bool FetchRows(const QString &Text, QList<DatasetField> &Fields, QList<QVariantList> &Rows);

    // The fixed tables the adapter created itself when it opened an empty embedded database; asking
    // forgets them.
    QStringList TakeCreatedTables() { return std::exchange(m_createdOnOpen, {}); }

protected:
    explicit DbEngine(const QString &Driver);
    // Sets the connection parameters before the open; may refuse a profile with a DataError.
    virtual void Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options) = 0;
    // Runs after a successful open (session settings, registered functions).
    virtual void Prepare(QSqlDatabase &Db) = 0;
    // Runs one session statement of the adapter's own, traced; throws DataError on failure.
    void RunSession(QSqlDatabase &Db, const QString &Text);
    void Trace(const QString &Text) const
    {
        if (m_trace)
            m_trace(Text, Text);
    }

    EngineDialect m_dialect;
    QStringList m_createdOnOpen;
    bool m_bulkBinding = true;

private:
    QString m_driver;
    QString m_name;
    SqlTraceSink m_trace;
};

// The adapter of a server kind: Memory and File use SQLite, MySQL Server uses MariaDB/MySQL through QMYSQL,
// Microsoft SQL Server uses QODBC.
std::unique_ptr<DbEngine> MakeEngine(NolEnumBaseServer Kind);

// "host", "host:port" or "host,port" (SQL Server's spelling); Port stays as given when none is named.
void SplitHostPort(const QString &Server, QString &Host, int &Port);

// The ODBC connection text of a SQL Server profile. On Linux the FreeTDS driver with TDS 7.4 and UTF-8; on
// Windows the system's SQL Server driver. Values are braced so that no character in them can add a setting.
QString SqlServerConnectionText(const NolRecsBaseServer &Profile);

// A Mongolian sentence for a connection that failed, with the client's words.
QString ConnectionFailedText(const QString &Detail);

// A Mongolian sentence for a statement the server refused (or a connection lost on the way), of the kind
// given, with the server's words.
QString FailureText(DataError::Kind Kind, const QString &Detail);

class SqliteEngine final : public DbEngine {
public:
    explicit SqliteEngine(bool InMemory);
    SqlEngine Engine() const override { return SqlEngine::SQLite; }
    bool Remote() const override { return false; }
    DataError::Kind Classify(const QSqlError &Error) const override;
    // A write refused because the file is opened for reading says so in Mongolian.
    QString ErrorText(const QSqlError &Error) const override;
    // Refuses at once, with that sentence, when the file is opened for reading.
    QSqlError Begin(QSqlDatabase &Db) override;
    void StreamRows(const QString &Text, const StreamVisit &Visit) override;
    // A prepared update by key stepped for every row (and an insert for a row not stored), the values bound
    // as numbers: SQLite reads a long text of literals several times slower than it steps a prepared
    // statement, and an insert that meets its conflict costs more than the update alone.
    bool BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound) override;

protected:
    void Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options) override;
    void Prepare(QSqlDatabase &Db) override;

private:
    // Why a change cannot be written (the file opened for reading), empty when it can.
    QString ReadOnlyText() const;

    bool m_memory;
    QString m_readOnlyFile;               // the file, when opened for reading only
    std::unique_ptr<OutputGuard> m_guard; // no export may be written over the open file
};

class MariaDbEngine final : public DbEngine {
public:
    MariaDbEngine();
    SqlEngine Engine() const override { return SqlEngine::MariaDB; }
    DataError::Kind Classify(const QSqlError &Error) const override;
    void CreateDatabase(const NolRecsBaseServer &Profile, const ConnectOptions &Options) override;
    // The client library's array binding: the whole sheet in one execution of one prepared statement, its
    // values sent as binary numbers (the server parses a long text of literals several times slower).
    bool BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound) override;
    // Rows straight from the client library as the server sends them (unbuffered), numbers parsed in place.
    void StreamRows(const QString &Text, const StreamVisit &Visit) override;
    // The rows come as text from the server and are read straight into numbers: a 1000 x 200 sheet takes a
    // fraction of what the Qt driver needs for its per-value conversions.
    bool FetchRows(const QString &Text, QList<DatasetField> &Fields, QList<QVariantList> &Rows) override;

protected:
    void Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options) override;
    void Prepare(QSqlDatabase &Db) override;

private:
    // The connection's client handle, when the driver hands it out.
    ::st_mysql *ClientHandle();
    // Those of the candidates that the server knows.
    QSet<QString> Collations(QSqlDatabase &Db, const QStringList &Candidates);
};

class SqlServerEngine final : public DbEngine {
public:
    SqlServerEngine();
    SqlEngine Engine() const override { return SqlEngine::SqlServer; }
    DataError::Kind Classify(const QSqlError &Error) const override;

protected:
    void Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options) override;
    void Prepare(QSqlDatabase &Db) override;
};

} // namespace lumir
