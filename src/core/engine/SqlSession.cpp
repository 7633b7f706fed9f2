#include "SqlSession.h"

#include "sql/BulkStatements.h"

#include <QLoggingCategory>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace lumir {

// Off below critical by default: the warnings carry the server's own words and the statement, which belong in a
// log the administrator turns on (QT_LOGGING_RULES="lumir.data.warning=true"), not on a user's terminal.
Q_LOGGING_CATEGORY(lcData, "lumir.data", QtCriticalMsg)

namespace {
// Units opening a form for the first time on deadline day all append after the same largest key: each round one
// of them stores its rows and the others run again, after a short random wait that spreads them.
constexpr int MaxAppendAttempts = 100;
}

// ---------------------------------------------------------------------------------------------------------
// The connection

void SqlSession::EngineFor(NolEnumBaseServer Kind)
{
    if (m_engine && m_engineKind == Kind)
        return;
    m_engine.reset();
    m_engine = MakeEngine(Kind);
    m_engineKind = Kind;
    m_engine->SetTrace(m_trace);
    m_engine->SetBulkBinding(m_bulkBinding);
}

void SqlSession::Open(const NolRecsBaseServer &Profile)
{
    m_reopenPending = false;
    EngineFor(Profile.rcdServerType);
    try {
        m_engine->Open(Profile, m_options);
    } catch (const DataError &) {
        if (IsOpen())
            m_openedProfile = Profile;
        throw;
    }
    if (IsOpen())
        m_openedProfile = Profile;
}

void SqlSession::Close()
{
    if (m_engine)
        m_engine->Close();
    m_reopenPending = false;
}

bool SqlSession::Reopen(QString *Failure)
{
    try {
        if (m_engine)
            m_engine->Open(m_openedProfile, m_options);
    } catch (const DataError &e) {
        if (Failure)
            *Failure = e.Message();
    }
    const bool open = IsOpen();
    m_reopenPending = !open;
    if (m_reopenListener)
        m_reopenListener(open);
    return open;
}

void SqlSession::CreateDatabase(const NolRecsBaseServer &Profile)
{
    EngineFor(Profile.rcdServerType);
    // Set-up makes the database it is given, an embedded file too.
    if (Profile.rcdServerType == NolEnumBaseServer::VelBaseServerFile)
        m_options.CreatableFile = Profile.rcdServerName;
    m_engine->CreateDatabase(Profile, m_options);
}

void SqlSession::SetTrace(SqlTraceSink Sink)
{
    m_trace = std::move(Sink);
    if (m_engine)
        m_engine->SetTrace(m_trace);
}

void SqlSession::SetBulkBinding(bool Value)
{
    m_bulkBinding = Value;
    if (m_engine)
        m_engine->SetBulkBinding(Value);
}

// ---------------------------------------------------------------------------------------------------------
// Statements

void SqlSession::RequireOpen() const
{
    if (!IsOpen())
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(QString()));
}

void SqlSession::RequireUnitIntact() const
{
    if (m_inTransaction && m_transactionBroken)
        throw DataError(DataError::Kind::ConnectionLost,
                        FailureText(DataError::Kind::ConnectionLost,
                                    QStringLiteral("Эхэлсэн ажил бүхэлдээ цуцлагдсан тул юу ч хадгалагдаагүй.")));
}

void SqlSession::NoteFailure(DataError::Kind Kind)
{
    if (Kind == DataError::Kind::ConnectionLost && m_inTransaction)
        m_transactionBroken = true;
}

DataError SqlSession::Failure(DataError Error, const QString &Statement) const
{
    Error.SetContext(m_operation, Statement);
    qCWarning(lcData).noquote() << Error.Message() << '\n' << Error.Details();
    return Error;
}

std::unique_ptr<QSqlQuery> SqlSession::Send(const QString &Canonical, const QVariantList &Binds, bool Rows,
                                            bool EngineText)
{
    RequireUnitIntact();
    RequireOpen();
    for (const QVariant &v : Binds)
        RequireFinite(v);
    const QString text = EngineText ? Canonical : m_engine->Translate(Canonical);
    for (int attempt = 0;; ++attempt) {
        if (m_trace)
            m_trace(Canonical, text);
        if (StatementFaults::Due())
            throw StatementFaults::Failure();
        auto q = std::make_unique<QSqlQuery>(m_engine->Database());
        q->setForwardOnly(true);
        bool ok;
        if (Binds.isEmpty()) {
            ok = q->exec(text);
        } else {
            ok = q->prepare(text);
            for (const QVariant &v : Binds)
                q->addBindValue(v);
            ok = ok && q->exec();
        }
        if (ok)
            return q;
        const QSqlError error = q->lastError();
        q.reset();
        const DataError::Kind kind = m_engine->Classify(error);
        QString detail = m_engine->ErrorText(error);
        if (kind == DataError::Kind::ConnectionLost && m_inTransaction) {
            // No new connection while a unit of work is open: what the server had of the unit is gone, and
            // statements sent on a new connection would each commit by themselves. The unit fails whole and
            // the connection is reopened when it ends.
            NoteFailure(kind);
        } else if (kind == DataError::Kind::ConnectionLost) {
            QString reopen;
            // A read may simply be sent again on the new connection; a write may have reached the server
            // before the line broke, so its error goes to the user instead.
            if (Reopen(&reopen) && Rows && attempt == 0)
                continue;
            if (!reopen.isEmpty())
                detail += QLatin1Char(' ') + reopen;
        }
        // A statement that only waited too long for another client, or met a key another client had just
        // stored, says nothing the user could act on: the Mongolian sentence alone, the server's words only to
        // the log (and the statement, of a key, to the details and the log, never to the message).
        if (kind == DataError::Kind::Deadlock || kind == DataError::Kind::DuplicateKey) {
            qCWarning(lcData).noquote() << detail;
            throw Failure(DataError(kind, FailureText(kind, QString()).trimmed()),
                          kind == DataError::Kind::Deadlock ? QString() : text);
        }
        throw Failure(DataError(kind, FailureText(kind, detail)), text);
    }
}

void SqlSession::Stream(const QString &Canonical, const StreamVisit &Visit)
{
    RequireOpen();
    RequireUnitIntact();
    const QString text = m_engine->Translate(Canonical);
    if (m_trace)
        m_trace(Canonical, text);
    if (StatementFaults::Due())
        throw StatementFaults::Failure();
    try {
        m_engine->StreamRows(text, Visit);
    } catch (const DataError &e) {
        NoteFailure(e.ErrorKind());
        if (e.ErrorKind() == DataError::Kind::Conversion || e.ErrorKind() == DataError::Kind::Usage)
            throw Failure(e, text);
        throw Failure(DataError(e.ErrorKind(), FailureText(e.ErrorKind(), e.Message())), text);
    }
}

void SqlSession::LoadResult(QSqlQuery &Query, Dataset &Target)
{
    const QSqlRecord rec = Query.record();
    QList<DatasetField> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        fields.push_back({rec.fieldName(i), rec.field(i).metaType()});
    QList<QVariantList> rows;
    while (Query.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row.push_back(Query.value(i));
        rows.push_back(std::move(row));
    }
    Target.Load(fields, std::move(rows));
}

void SqlSession::Fetch(const QString &Canonical, Dataset &Target)
{
    RequireUnitIntact();
    if (IsOpen()) {
        const QString text = m_engine->Translate(Canonical);
        QList<DatasetField> fields;
        QList<QVariantList> rows;
        if (m_engine->FetchRows(text, fields, rows)) {
            if (StatementFaults::Due())
                throw StatementFaults::Failure();
            if (m_trace)
                m_trace(Canonical, text);
            Target.Load(fields, std::move(rows));
            return;
        }
    }
    auto q = Send(Canonical, {}, true);
    LoadResult(*q, Target);
}

void SqlSession::SendBulk(const std::function<QString(SqlEngine)> &Build)
{
    RequireOpen();
    const QString canonical = Build(SqlEngine::SqlServer);
    const SqlEngine engine = m_engine->Engine();
    if (engine == SqlEngine::SqlServer) {
        Send(canonical, {}, false, true);
        return;
    }
    const QString own = Build(engine);
    if (m_trace)
        m_trace(canonical, own);
    auto trace = std::move(m_trace);
    m_trace = nullptr; // traced above with both texts
    try {
        Send(own, {}, false, true);
    } catch (...) {
        m_trace = std::move(trace);
        throw;
    }
    m_trace = std::move(trace);
}

bool SqlSession::BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound)
{
    RequireOpen();
    RequireUnitIntact();
    try {
        return m_engine->BulkStore(Table, KeyField, Rows, RowsFound);
    } catch (const DataError &e) {
        NoteFailure(e.ErrorKind());
        throw Failure(e, e.Statement());
    }
}

void SqlSession::RetryOnDuplicateKey(const std::function<void()> &Append, const std::function<void()> &Refresh)
{
    for (int attempt = 1;; ++attempt) {
        try {
            Append();
            return;
        } catch (const DataError &e) {
            if (e.ErrorKind() != DataError::Kind::DuplicateKey || attempt >= MaxAppendAttempts)
                throw;
            // Inside a unit of work on MariaDB every plain read gives the unit's first snapshot: the largest key
            // read again is the one that just failed, however often. Only the whole unit, run again in a new
            // transaction, sees the other client's rows; it is given up as a server gives up a deadlock.
            if (m_inTransaction && Engine() == SqlEngine::MariaDB)
                throw Failure(
                    DataError(DataError::Kind::Deadlock, FailureText(DataError::Kind::Deadlock, QString()).trimmed()),
                    QString());
        }
        ++m_appendRetries;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 10) * (1 + std::rand() % 10)));
        Refresh();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Units of work and error context

SqlSession::Transaction::Transaction(SqlSession &Session) : m_session(Session)
{
    if (m_session.m_inTransaction)
        return; // joins the open one
    if (!m_session.m_engine)
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(QString()));
    if (m_session.m_trace)
        m_session.m_trace(QStringLiteral("begin transaction"), QStringLiteral("begin transaction"));
    QSqlDatabase db = m_session.m_engine->Database();
    if (StatementFaults::Due())
        throw StatementFaults::Failure();
    if (const QSqlError error = m_session.m_engine->Begin(db); error.isValid()) {
        const DataError::Kind kind = m_session.m_engine->Classify(error);
        throw DataError(kind, FailureText(kind, m_session.m_engine->ErrorText(error)));
    }
    m_open = true;
    m_session.m_inTransaction = true;
    m_session.m_transactionBroken = false;
}

SqlSession::Transaction::~Transaction()
{
    if (!m_open)
        return;
    m_session.m_inTransaction = false;
    const bool broken = std::exchange(m_session.m_transactionBroken, false);
    if (!m_session.m_engine)
        return;
    if (m_session.m_trace)
        m_session.m_trace(QStringLiteral("rollback"), QStringLiteral("rollback"));
    m_session.m_engine->Database().rollback();
    if (broken)
        m_session.Reopen(); // the connection the unit lost is reopened for what comes next
}

void SqlSession::Transaction::Commit()
{
    if (!m_open)
        return;
    m_session.RequireUnitIntact();
    if (m_session.m_trace)
        m_session.m_trace(QStringLiteral("commit"), QStringLiteral("commit"));
    QSqlDatabase db = m_session.m_engine->Database();
    if (StatementFaults::Due())
        throw StatementFaults::Failure(); // still open: the destructor rolls back
    if (!db.commit())                     // still open: the destructor rolls back
        throw DataError(DataError::Kind::Statement, FailureText(DataError::Kind::Statement, db.lastError().text()));
    m_open = false;
    m_session.m_inTransaction = false;
}

SqlSession::OperationScope::OperationScope(SqlSession &Session, const char *Name)
    : m_session(Session), m_outer(Session.m_operation.isEmpty())
{
    if (m_outer)
        m_session.m_operation = QString::fromLatin1(Name);
}

SqlSession::OperationScope::~OperationScope()
{
    if (m_outer)
        m_session.m_operation.clear();
}

} // namespace lumir
