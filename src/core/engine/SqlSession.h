#pragma once
// One connection to the database and the way statements travel over it: the engine adapter of the profile's
// server kind, sending, reading rows whole or one at a time, multi-row writes, units of work, tracing, and
// what happens when the line breaks. It knows statements and rows, never what they mean: the data module
// builds the texts and decides what to read. Errors are thrown as DataError with the statement and the
// running operation attached.

#include "DbEngine.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class QSqlQuery;

namespace lumir {

class SqlSession {
public:
    SqlSession() = default;
    SqlSession(const SqlSession &) = delete;
    SqlSession &operator=(const SqlSession &) = delete;

    // ----- The connection -----

    // Opens the connection of Profile, with the adapter of its server kind (made anew when the kind changed).
    // Throws DataError (Connection) when that fails. A connection that opened is the one Reopen restores.
    void Open(const NolRecsBaseServer &Profile);
    void Close();
    bool IsOpen() const { return m_engine && m_engine->IsOpen(); }
    // The connection broke: opens it again with the profile it was opened with, whatever profile has been
    // entered since. Failure receives the error text when that does not work; the connection then stays
    // marked for reopening (ReopenPendingFor).
    bool Reopen(QString *Failure = nullptr);
    // The connection to Profile broke and could not be opened again at once.
    bool ReopenPendingFor(const NolRecsBaseServer &Profile) const
    {
        return m_reopenPending && Profile == m_openedProfile;
    }
    // Told whether the connection is open after every reopen, also those the session makes by itself when a
    // statement meets a broken line.
    void SetReopenListener(std::function<void(bool Open)> Listener) { m_reopenListener = std::move(Listener); }

    // Makes the profile's database when the server lacks it (the embedded file of a set-up too).
    void CreateDatabase(const NolRecsBaseServer &Profile);
    // The fixed tables the adapter made when it opened an empty embedded database; asking forgets them.
    QStringList TakeCreatedTables() { return m_engine ? m_engine->TakeCreatedTables() : QStringList(); }

    // The engine of the adapter; meaningful once a connection has been opened.
    SqlEngine Engine() const { return m_engine->Engine(); }
    const EngineDialect &Dialect() const { return m_engine->Dialect(); }
    // Whether the database is a server reached over a connection (see DbEngine::Remote); false before the
    // connection is open.
    bool Remote() const { return m_engine && m_engine->Remote(); }

    int LoginTimeout() const { return m_options.LoginTimeout; }
    void SetLoginTimeout(int Seconds) { m_options.LoginTimeout = qMax(1, Seconds); }
    void SetCreatableFile(const QString &Path) { m_options.CreatableFile = Path; }
    // Every statement sent goes to the sink (canonical text and the engine's text).
    void SetTrace(SqlTraceSink Sink);
    // Off: bulk stores decline and rows go as multi-row statements (see DbEngine::SetBulkBinding).
    void SetBulkBinding(bool Value);

    // ----- Statements -----

    // Sends one canonical statement (or, with EngineText, one already in the engine's own words). A lost
    // connection is reopened at once, and a statement that only reads is then sent once more.
    std::unique_ptr<QSqlQuery> Send(const QString &Canonical, const QVariantList &Binds, bool Rows,
                                    bool EngineText = false);
    // Reads the rows of a statement into Target: through the engine's own client where it reads them
    // faster, else through Send.
    void Fetch(const QString &Canonical, Dataset &Target);
    // Sends one reading statement whose rows go to Visit one at a time (DbEngine::StreamRows), traced and
    // with the server's words in a Mongolian sentence when it is refused.
    void Stream(const QString &Canonical, const StreamVisit &Visit);
    // Sends a statement written for each engine (MultiRow...); the SQL Server spelling is traced as the
    // canonical text.
    void SendBulk(const std::function<QString(SqlEngine)> &Build);
    // DbEngine::BulkStore inside the rules of a unit of work: false when the adapter declines.
    bool BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound);
    // Runs Append, which writes new rows in one statement; a duplicate-key answer (another client appended
    // at the same moment) makes it run again, up to a limit, after Refresh has read what is there now. Inside
    // a unit of work on an engine whose reads there come from the unit's snapshot (MariaDB) nothing read again
    // would differ: the unit is then given up with a Deadlock error, for its caller to run in a new one.
    void RetryOnDuplicateKey(const std::function<void()> &Append, const std::function<void()> &Refresh);
    // How often an append met rows another client had just written and ran again.
    int AppendRetries() const { return m_appendRetries; }

    // Reads a query's result whole into Target.
    static void LoadResult(QSqlQuery &Query, Dataset &Target);

    // ----- Units of work and error context -----

    // A unit of work that is undone unless committed: rows written inside it all arrive or none does. A
    // unit begun inside another one joins it; the outer one commits. While a unit is open a lost connection
    // is not silently reopened: what the server had of the unit is gone, so the unit fails, and the
    // connection is reopened when the unit ends. The outermost unit needs an open connection.
    class Transaction {
    public:
        explicit Transaction(SqlSession &Session);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void Commit();

    private:
        SqlSession &m_session;
        bool m_open = false;
    };
    bool InTransaction() const { return m_inTransaction; }

    // Names the outermost operation running for its scope; errors thrown meanwhile carry the name.
    class OperationScope {
    public:
        OperationScope(SqlSession &Session, const char *Name);
        ~OperationScope();
        OperationScope(const OperationScope &) = delete;
        OperationScope &operator=(const OperationScope &) = delete;

    private:
        SqlSession &m_session;
        bool m_outer;
    };

private:
    void EngineFor(NolEnumBaseServer Kind);
    void RequireOpen() const;
    // Inside a unit of work whose connection broke nothing more is sent: throws then.
    void RequireUnitIntact() const;
    // Kind is the kind of an error just met, which breaks the open unit when it is a lost connection.
    void NoteFailure(DataError::Kind Kind);
    // Gives the error the running operation and the statement, writes it to the log and returns it.
    DataError Failure(DataError Error, const QString &Statement) const;

    std::unique_ptr<DbEngine> m_engine;
    NolEnumBaseServer m_engineKind = NolEnumBaseServer::VelBaseServerMemory;
    ConnectOptions m_options;
    // The profile the connection was opened with; a lost connection is reopened with it.
    NolRecsBaseServer m_openedProfile;
    // The connection broke and could not be reopened at once.
    bool m_reopenPending = false;
    std::function<void(bool)> m_reopenListener;
    SqlTraceSink m_trace;
    bool m_bulkBinding = true;
    bool m_inTransaction = false;
    // The connection broke while a unit of work was open: the unit can only fail now.
    bool m_transactionBroken = false;
    QString m_operation;
    int m_appendRetries = 0;
};

} // namespace lumir
