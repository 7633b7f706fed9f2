/*
 * Runs the database connection behind each engine: a DbEngine owns one uniquely named Qt SQL
 * connection, and Open checks the server profile, then configures, opens and prepares that
 * connection through the engine's own Configure and Prepare. Close or the destructor shut it
 * again. StatementFaults is a process-wide counter, checked in RunSession, that makes a chosen
 * statement fail with a chosen DataError kind. Free helpers build the failure sentences, pick an
 * engine for a server kind and split a host from its port. FetchRows and BulkStore return false
 * here, and StreamRows hands a query's rows one by one to a visitor.
 */
#include "DbEngine.h"

#include <QAtomicInt>
#include <QSqlQuery>
#include <atomic>
#include <cmath>

namespace lumir {

namespace {
QString NextConnectionName()
{
    // A function-local atomic counter, so each DbEngine, from any thread, gets a distinct registry
    // name such as lumir-0 or lumir-1.
    static QAtomicInt counter;
    return QStringLiteral("lumir-%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

namespace {
// Shared by all threads. Arm stores the count, the target and the kind before it sets the armed
// flag, and Due reads the flag first.
std::atomic<bool> FaultsArmed{false};
std::atomic<int> FaultCount{0};
std::atomic<int> FaultAt{0};
std::atomic<DataError::Kind> FaultKind{DataError::Kind::Statement};
} // namespace

void StatementFaults::Arm(int FailAt, DataError::Kind As)
{
    // Counting restarts at each Arm, so FailAt counts statements from this call.
    FaultCount = 0;
    FaultAt = FailAt;
    FaultKind = As;
    FaultsArmed = true;
}

void StatementFaults::Disarm() { FaultsArmed = false; }

int StatementFaults::Counted() { return FaultCount; }

bool StatementFaults::Due()
{
    if (!FaultsArmed.load(std::memory_order_relaxed))
        return false;
    // Statements are counted only while armed, and the result is true on exactly the FailAt-th
    // one. Arm(3, ...) makes the third call true and the first, second and fourth false. A FailAt
    // below 1 never fires.
    const int n = ++FaultCount;
    return n == FaultAt.load();
}

namespace {
// What the "server" says of an injected failure.
QString InjectedWords() { return QStringLiteral("(туршилтаар зогсоосон хүсэлт)"); }
} // namespace

DataError StatementFaults::Failure()
{
    // Uses the kind from the last Arm, with the injected words standing as the server's detail.
    const DataError::Kind kind = FaultKind;
    return DataError(kind, FailureText(kind, InjectedWords()));
}

QString FailureText(DataError::Kind Kind, const QString &Detail)
{
    // DuplicateKey, ConnectionLost and Deadlock each have their own sentence, and every other kind
    // gets the general one. Detail follows the sentence.
    switch (Kind) {
    case DataError::Kind::DuplicateKey:
        return QStringLiteral("Ийм түлхүүртэй мөр өгөгдлийн санд аль хэдийн байна. ") + Detail;
    case DataError::Kind::ConnectionLost: return QStringLiteral("Сервертэй холбоо тасарлаа. ") + Detail;
    case DataError::Kind::Deadlock:
        return QStringLiteral("Өгөгдлийн санд өөр хэрэглэгч зэрэг бичиж байсан тул хүлээж чадсангүй; дахин "
                              "оролдоно уу. ") +
               Detail;
    default: return QStringLiteral("Сервер хүсэлтийг биелүүлсэнгүй. ") + Detail;
    }
}

QSqlError DbEngine::Begin(QSqlDatabase &Db)
{
    // An invalid QSqlError means the transaction began.
    return Db.transaction() ? QSqlError() : Db.lastError();
}

QString ConnectionFailedText(const QString &Detail)
{
    const QString sentence = QStringLiteral("Сервертэй холбогдож чадсангүй.");
    // A blank Detail gives the sentence alone. Otherwise the trimmed detail follows after one
    // space.
    return Detail.trimmed().isEmpty() ? sentence : sentence + QLatin1Char(' ') + Detail.trimmed();
}

DbEngine::DbEngine(const QString &Driver) : m_driver(Driver), m_name(NextConnectionName())
{
    // Only registers the named connection; nothing is opened until Open.
    QSqlDatabase::addDatabase(m_driver, m_name);
}

DbEngine::~DbEngine()
{
    // The connection is closed first, then removed from Qt's registry under the same name.
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

void DbEngine::Open(const NolRecsBaseServer &Profile, const ConnectOptions &Options)
{
    if (Profile.rcdServerType == NolEnumBaseServer::VelBaseServerService)
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("Сервисийн хаягаар (") + Profile.rcdServerName +
                                             QStringLiteral(") өгөгдлийн сантай шууд холбогдохгүй.")));
    // A remembered profile may lack a part; the server would answer "wrong name or password" for it.
    const bool server = Profile.rcdServerType == NolEnumBaseServer::VelBaseServerMySQL ||
                        Profile.rcdServerType == NolEnumBaseServer::VelBaseServerMSSQL;
    // MySQL always logs in with a name. SQL Server needs one only when rcdAuth is set, so
    // otherwise an empty user name is accepted.
    const bool namedLogin = Profile.rcdServerType == NolEnumBaseServer::VelBaseServerMySQL || Profile.rcdAuth;
    if (server) {
        QStringList missing;
        if (Profile.rcdDataWare.trimmed().isEmpty())
            missing << QStringLiteral("өгөгдлийн сангийн нэр");
        if (namedLogin && Profile.rcdUsername.trimmed().isEmpty())
            missing << QStringLiteral("хэрэглэгчийн нэр");
        // All the missing parts go into one message, joined with a comma.
        if (!missing.isEmpty())
            throw DataError(DataError::Kind::Connection,
                            ConnectionFailedText(QStringLiteral("Холболтын тохиргоонд ") +
                                                 missing.join(QStringLiteral(", ")) + QStringLiteral(" алга байна.")));
    }
    QSqlDatabase db = Database();
    // Opening again closes the previous connection first.
    if (db.isOpen())
        db.close();
    if (!db.isValid() || !db.driver() || db.driverName().isEmpty() || !QSqlDatabase::isDriverAvailable(m_driver))
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("Өгөгдлийн сангийн драйвер олдсонгүй: ") + m_driver));
    // The driver check comes before Configure, so a missing driver is reported by name.
    Configure(db, Profile, Options);
    if (!db.open()) {
        const QString detail = db.lastError().text();
        db.close();
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(detail));
    }
    // If Prepare throws, the connection is closed before the exception goes on, so IsOpen is false
    // after a failed Open.
    try {
        Prepare(db);
    } catch (...) {
        db.close();
        throw;
    }
}

void DbEngine::Close()
{
    QSqlDatabase db = Database();
    // Does nothing on an invalid or closed connection, so the destructor can call it even after a
    // failed Open.
    if (db.isValid() && db.isOpen())
        db.close();
}

bool DbEngine::IsOpen() const
{
    const QSqlDatabase db = Database();
    return db.isValid() && db.isOpen();
}

// The base engine creates no database.
void DbEngine::CreateDatabase(const NolRecsBaseServer &, const ConnectOptions &) {}

void DbEngine::RunSession(QSqlDatabase &Db, const QString &Text)
{
    Trace(Text);
    // Injected failures and real failures of a session statement are both thrown as Connection
    // errors.
    if (StatementFaults::Due())
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(InjectedWords()));
    QSqlQuery q(Db);
    if (!q.exec(Text))
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(q.lastError().text()));
}

std::unique_ptr<DbEngine> MakeEngine(NolEnumBaseServer Kind)
{
    switch (Kind) {
    case NolEnumBaseServer::VelBaseServerMemory: return std::make_unique<SqliteEngine>(true);
    case NolEnumBaseServer::VelBaseServerFile: return std::make_unique<SqliteEngine>(false);
    case NolEnumBaseServer::VelBaseServerMySQL: return std::make_unique<MariaDbEngine>();
    case NolEnumBaseServer::VelBaseServerMSSQL: return std::make_unique<SqlServerEngine>();
    case NolEnumBaseServer::VelBaseServerService: break; // no database here: Open refuses it
    }
    // Service falls through to an in-memory SQLite engine, whose Open then refuses a service
    // profile.
    return std::make_unique<SqliteEngine>(true);
}

void SplitHostPort(const QString &Server, QString &Host, int &Port)
{
    // For example, "db.local,1433" gives host db.local and port 1433; a comma is looked for first.
    Host = Server.trimmed();
    qsizetype cut = Host.lastIndexOf(QLatin1Char(','));
    if (cut < 0 && Host.count(QLatin1Char(':')) == 1) // one colon: host:port (more would be an IPv6 address)
        cut = Host.indexOf(QLatin1Char(':'));
    // For "[::1]:5432", close is 4 and cut is 5, giving port 5432 and host ::1. For "[::1]" alone,
    // cut is -1 and only the brackets are removed.
    if (Host.startsWith(QLatin1Char('['))) { // [IPv6]:port
        const qsizetype close = Host.indexOf(QLatin1Char(']'));
        const bool portFollows = close > 0 && close + 1 < Host.size() &&
                                 (Host.at(close + 1) == QLatin1Char(':') || Host.at(close + 1) == QLatin1Char(','));
        cut = portFollows ? close + 1 : -1;
    }
    // With no port, Port keeps the value the caller gave.
    if (cut < 0) {
        if (Host.startsWith(QLatin1Char('[')) && Host.endsWith(QLatin1Char(']')))
            Host = Host.mid(1, Host.size() - 2);
        return;
    }
    bool ok = false;
    const int p = Host.mid(cut + 1).trimmed().toInt(&ok);
    // An unreadable or out-of-range port, as in "db:abc" or "db:70000", keeps the caller's Port,
    // while the host is still cut to db.
    if (ok && p > 0 && p < 65536)
        Port = p;
    Host = Host.left(cut).trimmed();
    if (Host.startsWith(QLatin1Char('[')) && Host.endsWith(QLatin1Char(']')))
        Host = Host.mid(1, Host.size() - 2);
}

// The base engine fetches nothing: it returns false and leaves both lists as they were.
bool DbEngine::FetchRows(const QString &, QList<DatasetField> &, QList<QVariantList> &) { return false; }

QList<QVariantList> SheetRows::WholeRows() const
{
    QList<QVariantList> rows;
    rows.reserve(Size());
    for (qsizetype r = 0; r < Size(); ++r) {
        QVariantList row = Fixed[r];
        row.reserve(Fields.size() + NumberFields.size());
        const double *numbers = NumbersOf(r);
        for (qsizetype c = 0; c < NumberFields.size(); ++c)
            row << (std::isnan(numbers[c]) ? QVariant() : QVariant(numbers[c]));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The base engine stores nothing: it returns false and leaves the count as it was.
bool DbEngine::BulkStore(const QString &, const QString &, const SheetRows &, qint64 &)
{
    return false;
}

namespace {
// Presents the current row of a QSqlQuery as a StreamRow, reading fields by position.
class QueryRow final : public StreamRow {
public:
    explicit QueryRow(QSqlQuery &Query) : m_query(Query) {}
    bool IsNull(int Field) const override { return m_query.isNull(Field); }
    double Number(int Field) const override { return m_query.value(Field).toDouble(); }
    std::string_view Bytes(int Field) const override
    {
        // The UTF-8 bytes live in m_text, so the returned view holds only until the next Bytes
        // call on this row. The member is mutable so that this const override can keep them.
        m_text = m_query.value(Field).toString().toUtf8();
        return {m_text.constData(), std::size_t(m_text.size())};
    }

private:
    QSqlQuery &m_query;
    mutable QByteArray m_text;
};
} // namespace

void DbEngine::StreamRows(const QString &Text, const StreamVisit &Visit)
{
    QSqlQuery q(Database());
    // Forward only, so Qt does not have to keep the rows already visited.
    q.setForwardOnly(true);
    if (!q.exec(Text))
        throw DataError(Classify(q.lastError()), q.lastError().text());
    const QueryRow row(q);
    // A Visit that returns false ends the loop, and no further rows are fetched.
    while (q.next())
        if (!Visit(row))
            break;
}

} // namespace lumir
