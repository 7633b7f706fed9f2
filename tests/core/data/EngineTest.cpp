// The pure parts of the data layer: statement rewriting per engine, names, DSNs, schema texts, password
// hashes; and the SQL Server adapter, which has no server here but must fail fast and clearly.
#include "data/AppDATA.h"
#include "data/PasswordHash.h"
#include "engine/DbEngine.h"
#include "engine/Dsn.h"
#include "engine/SqlTrace.h"
#include "schema/Schema.h"
#include "sql/BulkStatements.h"
#include "sql/SqlDialect.h"
#include "sql/SqlText.h"

#include "TestSupport.h"

#include "TestPlatform.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace lumir;

namespace {

const EngineDialect SQLite{SqlEngine::SQLite, {}, {}};
const EngineDialect MariaDB{SqlEngine::MariaDB, QStringLiteral("utf8mb4_uca1400_as_cs"),
                            QStringLiteral("utf8mb4_uca1400_as_ci")};
const EngineDialect SqlServer{SqlEngine::SqlServer, {}, {}};

const QString TableLookup =
    QStringLiteral("select table_name from INFORMATION_SCHEMA.TABLES where table_name='RF000012'");

} // namespace

// SQL Server reads a text literal without N through the server's code page, which has no Mongolian letters
// ("өлзий" would never match its row). There every text literal becomes national text; nothing else of the
// statement changes, and the other engines get the literals as written.
TEST(Translate, SqlServerGetsEveryTextLiteralAsNationalTextAndNothingElseChanged)
{
    const struct {
        QString canonical, sqlServer;
    } cases[] = {
        {QStringLiteral("select *  from LUMIRUSER where USERNAME='өлзий'"), // login, duplicate checks
         QStringLiteral("select *  from LUMIRUSER where USERNAME=N'өлзий'")},
        {QStringLiteral("update LUMIRUSER set LASTLOGIN = SYSDATETIME() where USERKEY = 'К''01'"),
         QStringLiteral("update LUMIRUSER set LASTLOGIN = SYSDATETIME() where USERKEY = N'К''01'")},
        {QStringLiteral(
             "update LUMIRSTATUS set REPORTVALID = 1 where USERKEY = 'Ө1' and REPORTKEY =5 and REPORTYEAR =2021"),
         QStringLiteral(
             "update LUMIRSTATUS set REPORTVALID = 1 where USERKEY = N'Ө1' and REPORTKEY =5 and REPORTYEAR =2021")},
        {QStringLiteral("update LUMIRUSER set USERPASS = 'шинэ' where USERNAME='өлзий'"), // a password change
         QStringLiteral("update LUMIRUSER set USERPASS = N'шинэ' where USERNAME=N'өлзий'")},
        {TableLookup, QStringLiteral("select table_name from INFORMATION_SCHEMA.TABLES where table_name=N'RF000012'")},
        {QStringLiteral("select * from T where A in ('a','б') and B like 'в%'"),
         QStringLiteral("select * from T where A in (N'a',N'б') and B like N'в%'")},
        // already national, quoted names, comments, numbers and functions stay as they are
        {QStringLiteral("select [it's] from T where A = N'x' -- 'note'"),
         QStringLiteral("select [it's] from T where A = N'x' -- 'note'")},
        {QStringLiteral("select getdate() as sysdt"), QStringLiteral("select getdate() as sysdt")},
        {ValueTableCreateStatement(QStringLiteral("RF000001"), 2),
         ValueTableCreateStatement(QStringLiteral("RF000001"), 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.canonical.toStdString());
        EXPECT_EQ(TranslateStatement(SqlServer, c.canonical), c.sqlServer);
        EXPECT_FALSE(TranslateStatement(SQLite, c.canonical).contains(QStringLiteral("N'")) &&
                     !c.canonical.contains(QStringLiteral("N'")));
        EXPECT_FALSE(TranslateStatement(MariaDB, c.canonical).contains(QStringLiteral("N'")) &&
                     !c.canonical.contains(QStringLiteral("N'")));
    }
    // The values of multi-row statements are literals of the same kind.
    EXPECT_EQ(SqlLiteral(QStringLiteral("өлзий"), SqlEngine::SqlServer), QStringLiteral("N'өлзий'"));
    EXPECT_EQ(SqlLiteral(QStringLiteral("өлзий"), SqlEngine::MariaDB), QStringLiteral("'өлзий'"));
}

TEST(Translate, SQLiteReadsTheCatalogueFromSqliteMasterAndKeepsTheRest)
{
    EXPECT_EQ(TranslateStatement(SQLite, TableLookup),
              QStringLiteral("select table_name from (select name as table_name from sqlite_master where type = "
                             "'table') where table_name='RF000012'"));
    const QString kept[] = {
        QStringLiteral("select getdate() as sysdt"),
        QStringLiteral("select * from LUMIRAREA order by AREAGROUP, AREANAME  collate Tatar_100_CS_AS_KS"),
        ValueTableCreateStatement(QStringLiteral("RF000001"), 2),
        QStringLiteral("select *  from LUMIRUSER where USERNAME='INFORMATION_SCHEMA.TABLES'"),
    };
    for (const QString &s : kept)
        EXPECT_EQ(TranslateStatement(SQLite, s), s);
}

TEST(Translate, MariaDbGetsItsOwnCatalogueCollationAndDateFunctions)
{
    const struct {
        QString canonical, engine;
    } cases[] = {
        {TableLookup, QStringLiteral("select table_name from (select TABLE_NAME as table_name from "
                                     "INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA = database()) as lumir_tables "
                                     "where table_name='RF000012'")},
        {QStringLiteral("select getdate() as sysdt"), QStringLiteral("select NOW() as sysdt")},
        {QStringLiteral("update LUMIRUSER set LASTLOGIN = SYSDATETIME() where USERKEY = 'SYSDATETIME()'"),
         QStringLiteral("update LUMIRUSER set LASTLOGIN = NOW(6) where USERKEY = 'SYSDATETIME()'")},
        {QStringLiteral("select *  from LUMIRREPORT where REPORTYEAR=2021 order by REPORTGROUP, REPORTNAME collate "
                        "Tatar_100_CS_AS_KS"),
         QStringLiteral("select *  from LUMIRREPORT where REPORTYEAR=2021 order by REPORTGROUP, REPORTNAME collate "
                        "utf8mb4_uca1400_as_cs")},
        {QStringLiteral("select * from LUMIRAREA order by AREAGROUP, AREANAME  collate Tatar_100_CS_AS_KS"),
         QStringLiteral("select * from LUMIRAREA order by AREAGROUP, AREANAME  collate utf8mb4_uca1400_as_cs")},
        // Quoted text, names that merely contain a word, and calls with arguments stay as they are.
        {QStringLiteral("select *  from LUMIRUSER where USERNAME='x'' collate Tatar_100_CS_AS_KS getdate()'"),
         QStringLiteral("select *  from LUMIRUSER where USERNAME='x'' collate Tatar_100_CS_AS_KS getdate()'")},
        {QStringLiteral("select getdate_x, getdate(1) from T"), QStringLiteral("select getdate_x, getdate(1) from T")},
        {ValueTableCreateStatement(QStringLiteral("RF000012"), 2),
         QStringLiteral("create table RF000012 (SHEETKEY INT NOT NULL PRIMARY KEY, USERKEY VARCHAR(11), REPORTYEAR "
                        "SMALLINT, TITLESTR VARCHAR(150), TITLENUM SMALLINT, ORGKEY INT,REAGIONSA SMALLINT, "
                        "REAGIONSS SMALLINT, REAGIONSH SMALLINT,  Column0001 DOUBLE, Column0002 DOUBLE ) DEFAULT "
                        "CHARSET=utf8mb4 COLLATE=utf8mb4_uca1400_as_ci")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslateStatement(MariaDB, c.canonical), c.engine) << c.canonical.toStdString();
}

TEST(SqlText, EscapeDoublesQuotesAndIdentifiersAreChecked)
{
    EXPECT_EQ(SqlEscape(QStringLiteral("Бат-Эрдэнэ")), QStringLiteral("Бат-Эрдэнэ"));
    EXPECT_EQ(SqlEscape(QStringLiteral("o'neil''")), QStringLiteral("o''neil''''"));
    EXPECT_EQ(SqlEscape(QStringLiteral("a") + QChar(0) + QStringLiteral("b\\")), QStringLiteral("ab\\"));
    for (const char *ok : {"LUMIRUSER", "RF000012", "INFORMATION_SCHEMA.TABLES", "_x1", "table_name"})
        EXPECT_TRUE(IsSqlIdentifier(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"", "1RF", "LUMIRUSER;", "A B", "A.", ".A", "A..B", "T--", "Хүснэгт", "A'"})
        EXPECT_FALSE(IsSqlIdentifier(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(IsSqlIdentifier(QString(129, QLatin1Char('A'))));
}

TEST(Schema, ValueTablesAreNamedAndCreatedAsTheFormsNeedThem)
{
    EXPECT_EQ(ValueTableName(12), QStringLiteral("RF000012"));
    EXPECT_EQ(ValueTableName(1234567), QStringLiteral("RF234567"));
    EXPECT_EQ(ValueTableCreateStatement(QStringLiteral("RF000012"), 3),
              QStringLiteral("create table RF000012 (SHEETKEY INT NOT NULL PRIMARY KEY, USERKEY NVARCHAR(11), "
                             "REPORTYEAR SMALLINT, TITLESTR NVARCHAR(150), TITLENUM SMALLINT, ORGKEY INT,REAGIONSA "
                             "SMALLINT, REAGIONSS SMALLINT, REAGIONSH SMALLINT,  Column0001 float, Column0002 float, "
                             "Column0003 float )"));
    EXPECT_EQ(ValueTableColumns(1), QStringLiteral(" Column0001 float "));
    EXPECT_EQ(KeyFieldsOf(QStringLiteral("RF000012")), QStringList({QStringLiteral("SHEETKEY")}));
    EXPECT_EQ(KeyFieldsOf(QStringLiteral("LUMIRREPORT")),
              QStringList({QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR")}));
    EXPECT_TRUE(KeyFieldsOf(QStringLiteral("RF00001X")).isEmpty());
    EXPECT_TRUE(KeyFieldsOf(QStringLiteral("INFORMATION_SCHEMA.TABLES")).isEmpty());
}

TEST(Schema, FixedTablesGetEachEnginesTypesAndKeys)
{
    const TableDef *status = FindFixedTable(QStringLiteral("lumirstatus"));
    ASSERT_NE(status, nullptr);
    const QStringList server = CreateTableStatements(*status, SqlServer);
    ASSERT_EQ(server.size(), 2);
    EXPECT_EQ(server[0], QStringLiteral("create table LUMIRSTATUS (STATUSKEY INT NOT NULL, USERKEY NVARCHAR(20), "
                                        "ORGKEY INT, REPORTKEY INT, REPORTYEAR INT, REPORTNAME NVARCHAR(250), "
                                        "REPORTCOL INT, REPORTROW INT, REPORTVALID INT, CONFIRM INT, ERRORMSG "
                                        "NVARCHAR(250), CREATED DATETIME2, CONFIRMBY NVARCHAR(20), CONFIRMED "
                                        "DATETIME2, FORMCHANGED INT, VERSION INT, COPYID NVARCHAR(64), "
                                        "COPYVERSION INT, constraint PK_LUMIRSTATUS primary key "
                                        "(STATUSKEY), constraint UQ_LUMIRSTATUS_1 unique (USERKEY, REPORTKEY, "
                                        "REPORTYEAR))"));
    EXPECT_EQ(server[1], QStringLiteral("create index IX_LUMIRSTATUS_1 on LUMIRSTATUS (REPORTKEY, REPORTYEAR)"));
    const QString maria = CreateTableStatements(*status, MariaDB).first();
    EXPECT_TRUE(maria.contains(QStringLiteral("USERKEY VARCHAR(20)")));
    EXPECT_TRUE(maria.contains(QStringLiteral("CREATED DATETIME(6)")));
    EXPECT_TRUE(maria.endsWith(QStringLiteral(") DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_uca1400_as_ci")));
    EXPECT_EQ(FixedTables().size(), 12);
    // A column declared after the table was made is added without NOT NULL (the rows there have none).
    const auto named = [&](const char *Name) {
        const auto c = std::find_if(status->Columns.begin(), status->Columns.end(),
                                    [&](const ColumnDef &C) { return C.Name == QLatin1String(Name); });
        EXPECT_NE(c, status->Columns.end()) << Name;
        return c == status->Columns.end() ? status->Columns.first() : *c;
    };
    const ColumnDef confirmed = named("CONFIRMED");
    EXPECT_EQ(AddColumnStatement(*status, confirmed, SqlServer),
              QStringLiteral("alter table LUMIRSTATUS add CONFIRMED DATETIME2"));
    EXPECT_EQ(AddColumnStatement(*status, confirmed, MariaDB),
              QStringLiteral("alter table LUMIRSTATUS add column CONFIRMED DATETIME(6)"));
    EXPECT_EQ(AddColumnStatement(*status, status->Columns.first(), MariaDB),
              QStringLiteral("alter table LUMIRSTATUS add column STATUSKEY INT"));
    EXPECT_EQ(AddColumnStatement(*status, named("COPYID"), MariaDB),
              QStringLiteral("alter table LUMIRSTATUS add column COPYID VARCHAR(64)"));
    // A conflict's cells keep values as the value tables do: double precision on every engine.
    const TableDef *cells = FindFixedTable(QStringLiteral("LUMIRCONFLICTCELL"));
    ASSERT_NE(cells, nullptr);
    EXPECT_TRUE(CreateTableStatements(*cells, SqlServer).first().contains(QStringLiteral("SERVERVALUE FLOAT")));
    EXPECT_TRUE(CreateTableStatements(*cells, MariaDB).first().contains(QStringLiteral("UNITVALUE DOUBLE")));
}

TEST(Dsn, EveryFormBecomesAProfile)
{
    const struct {
        const char *dsn;
        NolEnumBaseServer kind;
        const char *server, *database, *user;
        bool auth, password;
    } good[] = {
        {"memory:", NolEnumBaseServer::VelBaseServerMemory, ":memory:", "lumir", "lumir", true, false},
        {"file:/var/lib/lumir/Тайлан.db", NolEnumBaseServer::VelBaseServerFile, "/var/lib/lumir/Тайлан.db", "lumir",
         "lumir", true, false},
        {"mysql://lumir@db.health.mn:3307/lumir2021", NolEnumBaseServer::VelBaseServerMySQL, "db.health.mn:3307",
         "lumir2021", "lumir", true, true},
        {"mysql://app@127.0.0.1/lumir", NolEnumBaseServer::VelBaseServerMySQL, "127.0.0.1:3306", "lumir", "app", true,
         true},
        {"mssql://sa@sql.health.mn/mabhihfy", NolEnumBaseServer::VelBaseServerMSSQL, "sql.health.mn,1433", "mabhihfy",
         "sa", true, true},
        {"mssql://@sql.health.mn:1500/mabhihfy?auth=windows", NolEnumBaseServer::VelBaseServerMSSQL,
         "sql.health.mn,1500", "mabhihfy", "", false, false},
        {"mssql://app@[::1]:1500/db?auth=server", NolEnumBaseServer::VelBaseServerMSSQL, "[::1],1500", "db", "app",
         true, true},
        // Written back, a login with a space or a character a URL cannot hold as it is must read the same.
        {"mysql://u%20x@host/db", NolEnumBaseServer::VelBaseServerMySQL, "host:3306", "db", "u x", true, true},
        {"mysql://%C3%B6%7B%5C%7D@host/d%5Eb", NolEnumBaseServer::VelBaseServerMySQL, "host:3306", "d^b", "ö{\\}", true,
         true},
        // The service: its address only, written back the same; no database, login or password of the client's.
        {"https://Lumir.Health.MN:8443", NolEnumBaseServer::VelBaseServerService, "https://lumir.health.mn:8443", "",
         "", true, false},
        {"HTTPS://127.0.0.1/", NolEnumBaseServer::VelBaseServerService, "https://127.0.0.1:443", "", "", true, false},
        {"https://[::1]:9443", NolEnumBaseServer::VelBaseServerService, "https://[::1]:9443", "", "", true, false},
    };
    for (const auto &g : good) {
        const DsnResult r = ParseDsn(QString::fromUtf8(g.dsn));
        ASSERT_TRUE(r.Ok) << g.dsn << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Profile.rcdServerType, g.kind) << g.dsn;
        // A file's path is made whole: on Windows a path without a drive is on the current one.
        const QString server = g.kind == NolEnumBaseServer::VelBaseServerFile
                                   ? QFileInfo(QString::fromUtf8(g.server)).absoluteFilePath()
                                   : QString::fromUtf8(g.server);
        EXPECT_EQ(r.Profile.rcdServerName, server) << g.dsn;
        EXPECT_EQ(r.Profile.rcdDataWare, QString::fromUtf8(g.database)) << g.dsn;
        EXPECT_EQ(r.Profile.rcdUsername, QString::fromUtf8(g.user)) << g.dsn;
        EXPECT_EQ(r.Profile.rcdAuth, g.auth) << g.dsn;
        EXPECT_EQ(r.NeedsPassword, g.password) << g.dsn;
        EXPECT_TRUE(r.Profile.rcdPassword.isEmpty());
        if (g.kind == NolEnumBaseServer::VelBaseServerMySQL || g.kind == NolEnumBaseServer::VelBaseServerMSSQL ||
            g.kind == NolEnumBaseServer::VelBaseServerService) {
            EXPECT_EQ(ParseDsn(DsnText(r.Profile)).Profile, r.Profile) << g.dsn;
        }
        if (g.kind == NolEnumBaseServer::VelBaseServerService) {
            EXPECT_EQ(DsnText(r.Profile), QString::fromUtf8(g.server)) << g.dsn;
        }
    }
    for (const char *bad : {"", "file:", "sqlite:/x.db", "mysql://lumir:secret@host/db", "mysql://host/db",
                            "mysql://u@host/", "mysql://u@host/a/b", "mssql://u@host/db?auth=kerberos",
                            "mysql://u@host/db?auth=windows", "mysql://u@host:99999/db", "mssql://s@host:0/db",
                            // the service: TLS only, and nothing in the address but host and port
                            "http://127.0.0.1:8443", "https://", "https://app@host:8443", "https://app:pw@host:8443",
                            "https://host:8443/v1", "https://host:8443/?ca=x.pem", "https://host:0"}) {
        const DsnResult r = ParseDsn(QString::fromUtf8(bad));
        EXPECT_FALSE(r.Ok) << bad;
        EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Өгөгдлийн сангийн хаяг буруу байна"))) << bad;
    }
}

TEST(PasswordHash, HashesVerifyAndPlainPasswordsCompareExactly)
{
    const QString hash = HashPassword(QStringLiteral("Нууц үг"));
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_NE(hash, HashPassword(QStringLiteral("Нууц үг"))); // salted
    EXPECT_TRUE(PasswordMatches(hash, QStringLiteral("Нууц үг")));
    EXPECT_FALSE(PasswordMatches(hash, QStringLiteral("нууц үг")));
    EXPECT_FALSE(PasswordMatches(hash, hash));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("pond5678"), QStringLiteral("pond5678")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("pond5678"), QStringLiteral("pond5678 ")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("pond5678"), QStringLiteral("Pond5678")));
    // An empty stored password locks the account.
    EXPECT_FALSE(PasswordMatches(QString(), QString()));
    EXPECT_FALSE(PasswordMatches(QStringLiteral(""), QStringLiteral("")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("$argon2id$broken"), QStringLiteral("$argon2id$broken")));
}

TEST(SqlTrace, OneLineAStatementWithTheEnginesTextWhereItDiffers)
{
    EXPECT_EQ(SqlTraceLine(QStringLiteral("select 1"), QStringLiteral("select 1")), QStringLiteral("select 1"));
    EXPECT_EQ(SqlTraceLine(QStringLiteral("select getdate() as sysdt"), QStringLiteral("select NOW() as sysdt")),
              QStringLiteral("select getdate() as sysdt\t=> select NOW() as sysdt"));
    EXPECT_EQ(SqlTraceLine(QStringLiteral("a\nb"), QStringLiteral("a\nb")), QStringLiteral("a b"));
}

#ifndef Q_OS_WIN // Windows keeps access in ACLs, not in permission bits
// The permission bits of a file (as root, Qt reports the owner's rights in more than one way).
static unsigned FileMode(const QString &Path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// The trace holds every statement, names and keys among them: only its owner may read it.
TEST(SqlTrace, TheTraceFileIsTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.sql"));
    {
        SqlTraceFile trace(path);
        ASSERT_TRUE(trace.IsOpen());
        trace.Write(QStringLiteral("select 1"), QStringLiteral("select 1"));
    }
    EXPECT_EQ(FileMode(path), 0600u);
    // An existing file is made the owner's too before anything is written into it.
    QFile old(dir.filePath(QStringLiteral("old.sql")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
    {
        SqlTraceFile trace(old.fileName());
    }
    EXPECT_EQ(FileMode(old.fileName()), 0600u);
}
#endif

// The hash an unknown name is checked against is made in advance with the parameters of every stored hash,
// so that the first failed login costs what every other one does.
TEST(PasswordHash, UnknownNamesAreCheckedAgainstAReadyHashOfTheSameCost)
{
    const QString dummy = UnknownUserHash();
    ASSERT_TRUE(IsPasswordHash(dummy));
    const QString real = HashPassword(QStringLiteral("x"));
    EXPECT_EQ(dummy.section(QLatin1Char('$'), 1, 3), real.section(QLatin1Char('$'), 1, 3));
    EXPECT_FALSE(PasswordMatches(dummy, QString()));
}

TEST(SqlServer, TheConnectionTextBracesEveryValue)
{
    NolRecsBaseServer p;
    p.rcdServerType = NolEnumBaseServer::VelBaseServerMSSQL;
    p.rcdServerName = QStringLiteral("sql.health.mn,1450");
    p.rcdDataWare = QStringLiteral("mabhihfy");
    p.rcdUsername = QStringLiteral("app");
    p.rcdPassword = QStringLiteral("p;w}d;DATABASE=master");
#ifdef Q_OS_WIN // Windows' own driver takes the port after a comma
    EXPECT_EQ(SqlServerConnectionText(p),
              QStringLiteral("DRIVER={SQL Server};SERVER={sql.health.mn,1450};"
                             "DATABASE={mabhihfy};UID={app};PWD={p;w}}d;DATABASE=master};APP={ProviderSQLServer};"));
#else
    EXPECT_EQ(SqlServerConnectionText(p),
              QStringLiteral("DRIVER={FreeTDS};SERVER={sql.health.mn};PORT=1450;TDS_Version=7.4;ClientCharset=UTF-8;"
                             "DATABASE={mabhihfy};UID={app};PWD={p;w}}d;DATABASE=master};APP={ProviderSQLServer};"));
#endif
    p.rcdServerName = QStringLiteral("sql\\LUMIR");
    p.rcdAuth = false;
#ifdef Q_OS_WIN
    EXPECT_EQ(SqlServerConnectionText(p),
              QStringLiteral("DRIVER={SQL Server};SERVER={sql\\LUMIR};"
                             "DATABASE={mabhihfy};Trusted_Connection=Yes;APP={ProviderSQLServer};"));
#else
    EXPECT_EQ(SqlServerConnectionText(p),
              QStringLiteral("DRIVER={FreeTDS};SERVER={sql\\LUMIR};TDS_Version=7.4;ClientCharset=UTF-8;"
                             "DATABASE={mabhihfy};Trusted_Connection=Yes;APP={ProviderSQLServer};"));
#endif
}

namespace {

struct SqlServerAttempt {
    bool threw = false;
    DataError::Kind kind = DataError::Kind::Statement;
    QString message;
    qint64 elapsedMs = 0;
    bool connected = true;
};

SqlServerAttempt TrySqlServer(const QString &Server, int Timeout, bool Auth = true)
{
    test::EnsureApp();
    TAppCore core(std::make_unique<test::MemoryVault>());
    NolRecsBaseServer p;
    p.rcdServerType = NolEnumBaseServer::VelBaseServerMSSQL;
    p.rcdServerName = Server;
    p.rcdDataWare = QStringLiteral("mabhihfy");
    p.rcdUsername = QStringLiteral("app");
    p.rcdPassword = QStringLiteral("LedgerKeeper");
    p.rcdAuth = Auth;
    TAppDB db(core, StartProfile{p, 2021});
    db.SetLoginTimeout(Timeout);
    SqlServerAttempt a;
    QElapsedTimer clock;
    clock.start();
    try {
        db.ServerActive();
    } catch (const DataError &e) {
        a.threw = true;
        a.kind = e.ErrorKind();
        a.message = e.Message();
    }
    a.elapsedMs = clock.elapsed();
    a.connected = core.AppServer().BaseLog();
    return a;
}

} // namespace

TEST(SqlServer, NothingListeningFailsFastWithAClearMessage)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // now nobody answers on it
    const SqlServerAttempt a = TrySqlServer(QStringLiteral("127.0.0.1,%1").arg(port), 30);
    EXPECT_TRUE(a.threw);
    EXPECT_EQ(a.kind, DataError::Kind::Connection);
    EXPECT_TRUE(a.message.startsWith(QStringLiteral("Сервертэй холбогдож чадсангүй."))) << a.message.toStdString();
    EXPECT_FALSE(a.connected);
    EXPECT_LT(a.elapsedMs, 10000) << "a refused connection should not wait for the 30 s login timeout";
}

TEST(SqlServer, ASilentListenerIsGivenUpAfterTheLoginTimeout)
{
    if (lumir::test::UnderWine())
        GTEST_SKIP() << "Wine has no SQL Server ODBC driver to wait with";
    QTcpServer silent; // takes the connection and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const SqlServerAttempt a = TrySqlServer(QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()), 2);
    EXPECT_TRUE(a.threw);
    EXPECT_EQ(a.kind, DataError::Kind::Connection);
    EXPECT_FALSE(a.connected);
    EXPECT_GE(a.elapsedMs, 1500) << "it should have waited for the server";
    EXPECT_LT(a.elapsedMs, 20000) << "the login timeout did not end the wait";
}

TEST(SqlServer, IntegratedLoginWhereThePlatformHasNoneIsRefusedClearly)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows has the integrated login";
#else
    const SqlServerAttempt a = TrySqlServer(QStringLiteral("127.0.0.1,1"), 2, false);
    EXPECT_TRUE(a.threw);
    EXPECT_TRUE(a.message.contains(QStringLiteral("Windows-ийн нэвтрэлт"))) << a.message.toStdString();
    EXPECT_LT(a.elapsedMs, 1000);
#endif
}
