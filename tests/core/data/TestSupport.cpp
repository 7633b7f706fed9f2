/*
 * Shared helpers for the data-layer tests. EnsureApp sets up a single QCoreApplication and points
 * the XDG config and data folders into a temporary folder for this process. ScratchDatabase makes
 * a throwaway database per test, either an SQLite file in its own temporary folder or a database
 * with its own name on the MariaDB server given by LUMIR_TEST_MYSQL_DSN, and drops it again.
 * DirectConnection builds or reuses a named Qt SQL connection from a profile.
 * DataModuleTest::SetUp chains these steps: scratch database, readiness check, then a TAppCore
 * over a MemoryVault and a TAppDB with its fixed tables.
 */
#include "TestSupport.h"

#include "engine/Dsn.h"
#include "sql/Dataset.h"

#include <QAtomicInt>
#include <QProcessEnvironment>

namespace lumir::test {

void EnsureApp()
{
    // Static, so the folder outlives every test and is removed only at process exit.
    static QTemporaryDir home;
    // The lambda runs once per process, so the environment is set before any settings are read and
    // later calls skip it.
    static bool once = [] {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        return true;
    }();
    (void)once;
    // argc and argv are static because QCoreApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "lumir-tests";
    static char *argv[] = {name, nullptr};
    // A new application is made only when none exists yet; it is never deleted and lives until
    // exit.
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// The query is returned even when it failed, so the caller can still inspect it; the failure is
// nonfatal and the test goes on.
QSqlQuery Exec(QSqlDatabase &Db, const QString &Text)
{
    QSqlQuery q(Db);
    if (!q.exec(Text))
        ADD_FAILURE() << Text.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
}

std::string EngineName(const testing::TestParamInfo<Engine> &Info)
{
    // Used as the name generator of parameterized tests; every value other than SQLite is named
    // MariaDB.
    return Info.param == Engine::SQLite ? "SQLite" : "MariaDB";
}

bool MariaDbRequired()
{
    // CI=true alone is enough: ctest run by hand on a CI machine must not pass by skipping.
    return qEnvironmentVariable("LUMIR_TEST_MYSQL_REQUIRED") == QLatin1String("1") ||
           qEnvironmentVariable("CI") == QLatin1String("true");
}

std::optional<NolRecsBaseServer> MariaDbServer()
{
    const QString dsn = qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN");
    // An empty or unparsable DSN counts the same as no server at all.
    if (dsn.isEmpty())
        return std::nullopt;
    const DsnResult r = ParseDsn(dsn);
    if (!r.Ok)
        return std::nullopt;
    NolRecsBaseServer p = r.Profile;
    // The password comes from its own variable and replaces whatever the parsed profile held.
    p.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
    return p;
}

ScratchDatabase::ScratchDatabase(Engine Kind) : m_kind(Kind)
{
    EnsureApp();
    static QAtomicInt counter;
    // One counter shared by all objects keeps connection names distinct: the first is "scratch-0",
    // the next "scratch-1".
    m_connection = QStringLiteral("scratch-%1").arg(counter.fetchAndAddRelaxed(1));
    if (Kind == Engine::SQLite) {
        // The SQLite profile names lumir.db inside this object's own temporary folder; readiness
        // depends only on that folder being made.
        m_profile = ParseDsn(QStringLiteral("file:") + m_dir.filePath(QStringLiteral("lumir.db"))).Profile;
        m_ready = m_dir.isValid();
        return;
    }
    const std::optional<NolRecsBaseServer> server = MariaDbServer();
    // m_ready stays false, which LUMIR_REQUIRE_DATABASE turns into a skip, or into a failure where
    // the server is required.
    if (!server)
        return;
    m_profile = *server;
    // The counter draws a second number here. For example, pid 4242 with counter value 3 gives
    // "lumir_t_4242_3", so test processes sharing one server get different databases.
    m_profile.rcdDataWare =
        QStringLiteral("lumir_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = Direct();
    // The database does not exist yet, so the connection must open at server level with no
    // database name.
    db.setDatabaseName(QString());
    if (!db.open())
        return;
    QSqlQuery q(db);
    m_ready =
        q.exec(QStringLiteral("create database ") + m_profile.rcdDataWare + QStringLiteral(" character set utf8mb4"));
    // The query is finished before its connection is closed.
    q.finish();
    db.close();
    db.setDatabaseName(m_profile.rcdDataWare);
}

ScratchDatabase::~ScratchDatabase()
{
    // Only MariaDB databases are dropped here; the SQLite file goes away with m_dir when the
    // members are destroyed.
    if (m_kind == Engine::MariaDB && m_ready) {
        QSqlDatabase db = Direct();
        db.setDatabaseName(QString());
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("drop database if exists ") + m_profile.rcdDataWare);
        db.close();
    }
    // Runs after the block's connection copy has left scope; callers must not keep copies from
    // Direct() past the object's life.
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase ScratchDatabase::Direct()
{
    return DirectConnection(m_profile, m_kind, m_connection);
}

QSqlDatabase DirectConnection(const NolRecsBaseServer &Profile, Engine Kind, const QString &Name)
{
    // The second argument (false) fetches an existing connection without opening it; a new one is
    // registered only when the name is unknown.
    QSqlDatabase db = QSqlDatabase::database(Name, false);
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(Kind == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QMYSQL"),
                                       Name);
    if (Kind == Engine::SQLite) {
        // For SQLite the profile's server name holds the database file path.
        db.setDatabaseName(Profile.rcdServerName);
        return db;
    }
    // The server name is split at its last colon: "db:3306" gives host "db" and port 3306. With no
    // colon the whole text becomes the host and the port reads as 0.
    const qsizetype colon = Profile.rcdServerName.lastIndexOf(QLatin1Char(':'));
    db.setHostName(Profile.rcdServerName.left(colon));
    db.setPort(Profile.rcdServerName.mid(colon + 1).toInt());
    db.setUserName(Profile.rcdUsername);
    db.setPassword(Profile.rcdPassword);
    db.setDatabaseName(Profile.rcdDataWare);
    return db;
}

void DataModuleTest::SetUp()
{
    // When the macro below skips or fails it returns from SetUp, leaving core and db null; derived
    // fixtures check NoDatabase before using them.
    scratch = std::make_unique<ScratchDatabase>(GetParam());
    LUMIR_REQUIRE_DATABASE(*scratch);
    core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    db = std::make_unique<TAppDB>(*core, StartProfile{scratch->Profile(), 2021});
    // The data module is configured before the fixed tables are created through it.
    db->SetLoginTimeout(5);
    db->CreateFixedTables();
}

void DataModuleTest::Insert(const QString &Table, const QStringList &Fields, const QVariantList &Values)
{
    db->Write(RowInsertStatement(Table, Fields, Values));
}

void DataModuleTest::Insert(const QString &Table, std::initializer_list<const char *> Fields,
                            const QVariantList &Values)
{
    // Converts the Latin-1 literals, so tests can pass field lists as braced string literals.
    QStringList f;
    for (const char *n : Fields)
        f << QString::fromLatin1(n);
    Insert(Table, f, Values);
}

int Scalar(QSqlDatabase &Db, const QString &Statement)
{
    QSqlQuery q(Db);
    // Fails both on an error and on an empty result. The -1 then cannot be told apart from a
    // stored -1, and a non-numeric field reads as 0.
    if (!q.exec(Statement) || !q.next()) {
        ADD_FAILURE() << Statement.toStdString() << ": " << q.lastError().text().toStdString();
        return -1;
    }
    return q.value(0).toInt();
}

} // namespace lumir::test
