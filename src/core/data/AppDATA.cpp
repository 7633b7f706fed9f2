// The data module itself: making it, its connection, the shared query and the dataset link through which
// datasets read and write their rows, and the table lookups every operation starts from.

#include "AppDATA.h"

#include "foundation/NolCore.h"
#include "schema/Schema.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace lumir {

QDateTime DatabaseDateTime(const QVariant &V)
{
    if (V.metaType().id() == QMetaType::QDateTime)
        return V.toDateTime();
    QString s = V.toString().trimmed();
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    return d.isValid() ? d : QDateTime::fromString(s, Qt::ISODate);
}

TAppDB::TAppDB(TAppCore &Core, const StartProfile &Start) : m_core(Core), m_workYear(Start.WorkYear)
{
    m_session.SetCreatableFile(Start.CreatableFile);
    m_embeddedFile = Start.CreatableFile;
    // The user stays logged in over a reopened connection; only the connected flag follows it.
    m_session.SetReopenListener([this](bool Open) { m_core.AppServer().SetBaseLog(Open); });
    m_keepPlainPasswords = Start.KeepPlainPasswords;
    VolYear = YearEntry();
    TSarvikServer &server = m_core.AppServer();
    const NolRecsBaseServer &p = Start.Profile;
    server.SetServer(p.rcdServerType);
    server.SetServerBase(p.rcdServerName);
    server.SetServerHouse(p.rcdDataWare);
    server.SetServerUser(p.rcdUsername);
    server.SetServerPass(p.rcdPassword);
    server.SetServerHandle(p.rcdAuth);
    m_client.SetFields({{QStringLiteral("USERKEY"), QMetaType(QMetaType::QString)},
                        {QStringLiteral("USERORG"), QMetaType(QMetaType::QString)},
                        {QStringLiteral("REGIONSH"), QMetaType(QMetaType::Short)},
                        {QStringLiteral("VALID"), QMetaType(QMetaType::Short)}});
    EventServerClose();
}

TAppDB::~TAppDB()
{
    try {
        EventServerClose();
    } catch (...) {
        // Closing at the end of the run: there is nobody left to tell.
    }
}

// ---------------------------------------------------------------------------------------------------------
// Connection

bool TAppDB::EventServerOpen()
{
    TSarvikServer &server = m_core.AppServer();
    const NolRecsBaseServer profile = server.ServerInfo();
    server.SetBaseLog(false);
    m_core.AppUser().SetUserLog(false);
    m_knownTables.clear();
    m_listedTables.reset();
    m_valueFields.clear();
    m_emptyTable.clear();
    std::optional<DataError> failure;
    try {
        m_session.Open(profile);
    } catch (const DataError &e) {
        failure = e;
    }
    if (m_session.IsOpen()) {
        server.SetBaseLog(true);
        VolYear = YearEntry();
        TakeCopyYear();
        if (m_remember)
            m_core.SaveServerSettings(true);
        UpgradeEmbedded(profile);
    }
    if (failure)
        throw *failure;
    return server.BaseLog();
}

void TAppDB::TakeCopyYear()
{
    // A unit's offline copy holds the reports of the year it was pulled for, and of no other: whatever year
    // the site works on, a program opened on a copy works on the copy's.
    // Only once the connected flag is on: every statement asks for it, and a flag that stays off would open
    // the connection again, and ask again.
    if (m_session.Engine() != SqlEngine::SQLite || !m_core.AppServer().BaseLog())
        return;
    try {
        // The list of tables the connection's first look makes anyway: a copy has its table from the pull on,
        // so no other statement is sent for a database that is not one.
        EventTablesList();
        if (!m_listedTables || !m_listedTables->contains(QStringLiteral("LUMIRCOPY")) ||
            !EventSqlRun(QStringLiteral("select REPORTYEAR from LUMIRCOPY"), true) || m_queryView.IsEmpty())
            return;
        m_queryView.First();
        if (const int year = m_queryView.AsInteger(QStringLiteral("REPORTYEAR")); year > 0) {
            m_workYear = year;
            VolYear = year;
        }
    } catch (const DataError &) {
        // A file that cannot be read as a database fails the same way at the first statement of whatever
        // opened it, which says so; the year does not matter then.
    }
}

void TAppDB::UpgradeEmbedded(const NolRecsBaseServer &Profile)
{
    // The embedded file is the program's own, made by an older version perhaps: nobody else would run set-up
    // on it, and without the audit table every change would be refused.
    if (m_readOnly || m_embeddedFile.isEmpty() || m_session.Remote() || m_session.Engine() != SqlEngine::SQLite ||
        QFileInfo(Profile.rcdServerName.trimmed()).absoluteFilePath() != QFileInfo(m_embeddedFile).absoluteFilePath())
        return;
    try {
        if (!TableFind(QStringLiteral("LUMIRAUDIT")))
            CreateFixedTables();
    } catch (const DataError &) {
        // The connection stays usable for reading; changes are refused with the set-up sentence.
    }
}

void TAppDB::EventServerClose()
{
    m_session.Close();
    m_knownTables.clear();
    m_listedTables.reset();
    m_valueFields.clear();
    m_emptyTable.clear();
    m_core.AppServer().SetBaseLog(false);
    m_core.AppUser().SetUserLog(false);
}

bool TAppDB::ServerActive()
{
    if (m_core.AppServer().BaseLog())
        return true;
    // A connection lost on the way (a server restarted, a network that came back) is opened again as it was,
    // with the user still logged in; only a new profile or a connection closed on purpose starts over.
    if (m_session.ReopenPendingFor(m_core.AppServer().ServerInfo())) {
        QString why;
        if (!MainDATAConnectionLost(&why))
            throw DataError(DataError::Kind::Connection, ConnectionFailedText(why));
        return true;
    }
    EventServerOpen();
    return m_core.AppServer().BaseLog();
}

void TAppDB::SetServerActive(bool Value)
{
    if (!Value)
        EventServerClose();
    else if (!m_core.AppServer().BaseLog())
        EventServerOpen();
}

bool TAppDB::MainDATAConnectionLost(QString *Failure)
{
    return m_session.Reopen(Failure);
}

QDateTime TAppDB::ServerDate()
{
    // The flag alone is not enough: another data module may have connected with the same profile holder.
    if (m_core.AppServer().BaseLog() && m_session.IsOpen() &&
        EventSqlRun(QStringLiteral("select getdate() as sysdt"), true) && !m_queryView.IsEmpty()) {
        QDateTime d = DatabaseDateTime(m_queryView.Value(QStringLiteral("sysdt")));
        if (d.isValid())
            return d;
    }
    return QDateTime::currentDateTime();
}

int TAppDB::YearEntry()
{
    ServerDate();
    return m_workYear;
}

int TAppDB::YearCalc()
{
    return YearCalcFor(ServerDate().date());
}

int TAppDB::YearCalcFor(const QDate &Date)
{
    return MonthOfDate(Date) > 11 ? YearOfDate(Date) + 1 : YearOfDate(Date);
}

// ---------------------------------------------------------------------------------------------------------
// Statements

void TAppDB::RequireServer()
{
    if (!ServerActive())
        throw DataError(DataError::Kind::Connection, ConnectionFailedText(QString()));
}

void TAppDB::SendBulk(const std::function<QString(SqlEngine)> &Build)
{
    RequireServer();
    m_session.SendBulk(Build);
}

void TAppDB::Reload(Dataset &Target)
{
    RequireServer();
    m_session.Fetch(Target.SelectText(), Target);
}

void TAppDB::Write(const BoundStatement &Statement)
{
    RequireServer();
    auto q = m_session.Send(Statement.Text, Statement.Values, false);
    if (Statement.Text.startsWith(QLatin1String("update "), Qt::CaseInsensitive) && q->numRowsAffected() == 0)
        throw DataError(DataError::Kind::Statement, QStringLiteral("Хадгалах мөр өгөгдлийн санд олдсонгүй; өөр "
                                                                   "хэрэглэгч өөрчилсөн байж магадгүй."));
}

std::unique_ptr<QSqlQuery> TAppDB::SendShared(const QString &Text, bool Open)
{
    m_queryView.Close();
    m_queryView.SetSource(this, Text);
    m_queryView.SetTable(QString(), {});
    return m_session.Send(Text, {}, Open);
}

bool TAppDB::EventSqlRun(const QString &Text, bool Open)
{
    if (!ServerActive())
        return false;
    auto q = SendShared(Text, Open);
    if (Open)
        SqlSession::LoadResult(*q, m_queryView);
    return m_queryView.Active();
}

qint64 TAppDB::EventSqlChange(const QString &Text)
{
    RequireServer();
    return SendShared(Text, false)->numRowsAffected();
}

bool TAppDB::EventQueryOpen(Dataset &Query, const QString &Table, const QString &Text)
{
    if (!ServerActive() || !TableFind(Table))
        return false;
    Query.Close();
    Query.SetSource(this, Text);
    Query.SetTable(TextTrim(Table), KeyFieldsOf(Table));
    m_session.Fetch(Text, Query);
    return Query.Active();
}

void TAppDB::EventTablesList()
{
    // A program's start looks for several tables; one statement lists them all, instead of one each.
    if (m_listedTables)
        return;
    QSet<QString> listed;
    if (EventSqlRun(QuerySelect(QStringLiteral("INFORMATION_SCHEMA.TABLES"), QStringLiteral("table_name"), QString(),
                                QString()),
                    true))
        for (m_queryView.First(); !m_queryView.Eof(); m_queryView.Next())
            listed.insert(TextUpper(TextTrim(m_queryView.AsString(QStringLiteral("table_name")))));
    m_listedTables = std::move(listed);
}

bool TAppDB::EventBaseTableFind(const QString &Value)
{
    if (!ServerActive() || Value.isEmpty())
        return false;
    const QString name = TextUpper(TextTrim(Value));
    if (m_knownTables.contains(name))
        return true;
    EventTablesList();
    bool found = m_listedTables->contains(name);
    if (!found) {
        const QString s = QuerySelect(QStringLiteral("INFORMATION_SCHEMA.TABLES"), QStringLiteral("table_name"),
                                      QStringLiteral("table_name=") + QuoteText(SqlEscape(Value)), QString());
        found = EventSqlRun(s, true) && !m_queryView.IsEmpty();
    }
    if (found) {
        // The first time a value table is found on this connection its row index is made sure of.
        if (IsValueTableName(TextTrim(Value)) && !m_readOnly)
            EventValueIndexEnsure(TextTrim(Value));
        m_knownTables.insert(name);
    }
    return found;
}

bool TAppDB::EventRecordFind(const QString &Table, const QString &Field, const QString &Value)
{
    RequireSqlIdentifier(Table);
    RequireSqlIdentifier(Field);
    if (!ServerActive())
        return false;
    const QString s =
        QuerySelect(Table, QString(), Field + QStringLiteral("='") + SqlEscape(Value) + QStringLiteral("'"), QString());
    if (!EventSqlRun(s, true))
        return false;
    m_queryView.SetTable(Table, KeyFieldsOf(Table)); // the found row may be edited and posted
    return !m_queryView.IsEmpty();
}

int TAppDB::EventNextKey(const QString &Table, const QString &Field)
{
    RequireSqlIdentifier(Table);
    RequireSqlIdentifier(Field);
    if (!ServerActive())
        return 1;
    if (!EventSqlRun(QuerySelectMax(Table, Field), true) || m_queryView.IsEmpty())
        return 1;
    return m_queryView.AsInteger(QStringLiteral("FIELDMAX")) + 1;
}

// ---------------------------------------------------------------------------------------------------------
// Units of work

SqlSession &TAppDB::UnitSession()
{
    if (!m_session.InTransaction())
        RequireServer();
    return m_session;
}

TAppDB::Transaction::Transaction(TAppDB &Db) : m_unit(Db.UnitSession()) {}

void TAppDB::RunUnit(const std::function<void()> &Body)
{
    const bool outermost = !m_session.InTransaction();
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction unit(*this);
            Body();
            unit.Commit();
            return;
        } catch (const DataError &e) {
            const bool again =
                e.ErrorKind() == DataError::Kind::Deadlock || e.ErrorKind() == DataError::Kind::DuplicateKey;
            if (!again || !outermost || attempt >= 10)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt * (5 + std::rand() % 20)));
    }
}

} // namespace lumir
