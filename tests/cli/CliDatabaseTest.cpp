// lumir-cli's database commands, run as a user runs them.
#include "CliProcess.h"
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/PasswordHash.h"
#include "engine/Dsn.h"
#include "foundation/NolCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumir;

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test_cli";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

struct Result {
    int code = -1;
    QString out, err;
};

class Cli : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        file = home.filePath(QStringLiteral("lumir.db"));
    }

    Result Run(const QStringList &Args, const QByteArray &Input = {}, bool WithPassword = true)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        if (!WithPassword)
            env.remove(QStringLiteral("LUMIR_DB_PASSWORD"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMIR_CLI_PATH), Args);
        EXPECT_TRUE(p.waitForStarted());
        p.write(Input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QString Dsn() const { return QStringLiteral("--database=file:") + file; }

    // A data module of this test process on the same database.
    std::unique_ptr<TAppDB> Open(TAppCore &Core, const QString &DsnText)
    {
        NolRecsBaseServer p = ParseDsn(DsnText).Profile;
        p.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        auto db = std::make_unique<TAppDB>(Core, StartProfile{p, 2021});
        db->SetRememberConnection(false);
        return db;
    }

    QTemporaryDir home;
    QString file;
};

} // namespace

TEST_F(Cli, DbInitCreatesTheFixedTablesOnce)
{
    Result r = Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Хүснэгт үүсгэв: LUMIRUSER, LUMIRSTATUS, LUMIRREPORT, LUMIRTITLE, "
                                              "LUMIRREGION, LUMIRAREA, LUMIRORG")))
        << r.out.toStdString();
    r = Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Бүх хүснэгт аль хэдийн байна."))) << r.out.toStdString();
}

// The service owns its database: set-up, the demo data and the statement trace stay with the database's own
// tool. Each is refused with its sentence before anything is sent (no service listens at the address) and no
// database file is made anywhere.
TEST_F(Cli, DatabaseWorkIsRefusedThroughTheService)
{
    const QString service = QStringLiteral("--database=https://127.0.0.1:9");
    for (const QStringList &command : {QStringList{QStringLiteral("db"), QStringLiteral("init"), service},
                                       QStringList{QStringLiteral("db"), QStringLiteral("demo"), service}}) {
        const Result r = Run(command);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("«lumir-cli ") + command.mid(0, 2).join(QLatin1Char(' ')) +
                                   QStringLiteral("» сервисээр (https://127.0.0.1:9) ажиллахгүй")))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    const Result traced = Run({QStringLiteral("user"), QStringLiteral("list"), service, QStringLiteral("--user=admin"),
                               QStringLiteral("--trace-sql"), home.filePath(QStringLiteral("trace.sql"))});
    EXPECT_NE(traced.code, 0);
    EXPECT_TRUE(traced.err.contains(QStringLiteral("--trace-sql"))) << traced.err.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("trace.sql"))));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("data/vardo-lumir/lumir.db"))));
    // Plain HTTP is no way to the service at all.
    const Result plain = Run({QStringLiteral("status"), QStringLiteral("--database=http://127.0.0.1:9")});
    EXPECT_NE(plain.code, 0);
    EXPECT_TRUE(plain.err.contains(QStringLiteral("https://"))) << plain.err.toStdString();
}

#ifndef Q_OS_WIN // Windows keeps these settings in the registry, not in a file
// A settings file that cannot be read is warned about once; the command runs on.
TEST_F(Cli, AnUnreadableSettingsFileIsWarnedAboutAndTheCommandRuns)
{
    ASSERT_TRUE(QDir().mkpath(
        home.filePath(QStringLiteral("config/vardo-lumir-registry/HKEY_CURRENT_USER/Software/Vardo-Lumir.ini"))));
    // Without --database the program reads its settings for the profile that last connected.
    const Result r = Run({QStringLiteral("db"), QStringLiteral("init")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("data/vardo-lumir/lumir.db"))));
    EXPECT_EQ(r.err.count(QStringLiteral("Vardo-Lumir.ini")), 1) << r.err.toStdString();
}
#endif

// Set-up on a user table made before login names were kept unique, holding one name twice: the name is
// listed for the administrator, the rows stay as they are, and the names are made unique once mended.
TEST_F(Cli, DbInitListsLoginNamesHeldByMoreThanOneUser)
{
    ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()}).code, 0);
    const auto direct = [this](const QString &Statement) {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        d.setDatabaseName(file);
        bool ok = d.open() && QSqlQuery(d).exec(Statement);
        d.close();
        d = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));
        return ok;
    };
    ASSERT_TRUE(direct(QStringLiteral("drop index UX_LUMIRUSER_1")));
    ASSERT_TRUE(direct(QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME) values ('0000000001', 'бат'), "
                                      "('0000000002', 'бат'), ('0000000003', 'дорж')")));
    // Names that differ in case only: a login looks the name up lower-cased, so the row written in small
    // letters logs in and the other never does; a name in capitals alone logs nobody in.
    const QString hash = HashPassword(QStringLiteral("Password-1"));
    ASSERT_TRUE(direct(QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME, USERPASS) values ('0000000011', "
                                      "'Болд', '%1'), ('0000000012', 'болд', '%1'), ('0000000013', 'САРАА', '%1'), "
                                      "('0000000014', 'Сараа', '%1')")
                           .arg(hash)));
    Result r = Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Давхардсан нэвтрэх нэр"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("  бат: ижил бичигдсэн хэд хэдэн мөр байгаа тул энэ нэрээр хэн ч "
                                              "нэвтэрч чадахгүй.\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("  болд: жижиг үсгээр бичигдсэн нэг мөрийн хэрэглэгч нэвтэрнэ, бусад "
                                              "мөрийн хэрэглэгч энэ нэрээр нэвтэрч чадахгүй.\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("  сараа: аль ч мөр жижиг үсгээр бичигдээгүй тул энэ нэрээр хэн ч "
                                              "нэвтэрч чадахгүй.\n")))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("дорж")));
    EXPECT_FALSE(r.err.contains(QStringLiteral("засах хүртэл"))) << "the old sentence said no doubled name logs in";
    {
        // What the sentences say, tried: the small-letter row of "болд" logs in, by either spelling.
        TAppCore core(std::make_unique<NoVault>());
        auto db = Open(core, QStringLiteral("file:") + file);
        EXPECT_TRUE(db->ActionUserLog(QStringLiteral("БОЛД"), QStringLiteral("Password-1"), false));
        EXPECT_EQ(core.AppUser().UserKey(), QStringLiteral("0000000012"));
        core.UserLogout();
        EXPECT_FALSE(db->ActionUserLog(QStringLiteral("Сараа"), QStringLiteral("Password-1"), false));
    }
    ASSERT_TRUE(direct(QStringLiteral("delete from LUMIRUSER where USERKEY > '0000000010'")));
    EXPECT_TRUE(direct(QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME) values ('0000000004', 'дорж')")));

    ASSERT_TRUE(direct(QStringLiteral("delete from LUMIRUSER where USERKEY in ('0000000002', '0000000004')")));
    r = Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.err.contains(QStringLiteral("Давхардсан"))) << r.err.toStdString();
    EXPECT_FALSE(direct(QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME) values ('0000000005', 'бат')")));
}

TEST_F(Cli, TraceSqlWritesEveryStatementWithTheEnginesText)
{
    const QString trace = home.filePath(QStringLiteral("trace.sql"));
    const Result r = Run({QStringLiteral("--trace-sql"), trace, QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("select table_name from INFORMATION_SCHEMA.TABLES\t=> select table_name "
                                              "from (select name as table_name from sqlite_master where type = "
                                              "'table')")));
    EXPECT_GE(lines.filter(QStringLiteral("create table ")).size(), 7);

    const Result bad = Run({QStringLiteral("--trace-sql"), home.filePath(QStringLiteral("no/such/dir/t.sql")),
                            QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("SQL бичлэгийн файлыг нээж чадсангүй"))) << bad.err.toStdString();
}

TEST_F(Cli, DemoGivesADatabaseOnWhichTheDemoLoginsWork)
{
    ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()}).code, 0);
    Result r = Run({QStringLiteral("db"), QStringLiteral("demo"), Dsn()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("admin / Admin-2021"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("erdmin / Demo-2021")));

    TAppCore core(std::make_unique<NoVault>());
    auto db = Open(core, QStringLiteral("file:") + file);
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("admin"), QStringLiteral("Admin-2021"), false));
    core.UserLogout();
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("erdmin"), QStringLiteral("Demo-2021"), false));
    db.reset();

    r = Run({QStringLiteral("db"), QStringLiteral("demo"), Dsn()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("хэрэглэгч аль хэдийн байна"))) << r.err.toStdString();
    r = Run({QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--if-empty"), Dsn()});
    EXPECT_EQ(r.code, 0);

    // A database set up before the failed logins had a table: db init adds it and touches nothing else.
    // Every other table's rows (and, when Dropping, the failure table dropped first, as an older set-up has it).
    const auto rows = [this](bool Dropping) {
        QString counts;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
            d.setDatabaseName(file);
            EXPECT_TRUE(d.open());
            QSqlQuery q(d);
            if (Dropping) {
                EXPECT_TRUE(q.exec(QStringLiteral("drop table LUMIRLOGIN")));
            }
            for (const char *t : {"LUMIRUSER", "LUMIRSTATUS", "LUMIRREPORT", "LUMIRTITLE", "LUMIRREGION", "LUMIRAREA",
                                  "LUMIRORG", "RF000001"}) {
                EXPECT_TRUE(q.exec(QStringLiteral("select count(*), group_concat(rowid) from ") + QLatin1String(t)));
                q.next();
                counts += q.value(0).toString() + q.value(1).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rows"));
        return counts;
    };
    const QString before = rows(true);
    r = Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Хүснэгт үүсгэв: LUMIRLOGIN\n"))) << r.out.toStdString();
    EXPECT_EQ(rows(false), before);
}

// Only db init makes a database: the demo refuses a file that is not there (a share not mounted) and leaves
// no file or folder behind; the first start of ./run makes it with db init and then fills it.
TEST_F(Cli, DemoFillsOnlyADatabaseThatDbInitMade)
{
    const QString fresh = home.filePath(QStringLiteral("data/vardo-lumir/lumir.db"));
    const QString option = QStringLiteral("--database=file:") + fresh;
    Result r = Run({QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--if-empty"), option});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("файл олдсонгүй"))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/vardo-lumir"))));

    ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("init"), option}).code, 0);
    r = Run({QStringLiteral("db"), QStringLiteral("demo"), QStringLiteral("--if-empty"), option});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("erdmin / Demo-2021"))) << r.out.toStdString();
}

TEST_F(Cli, UserCommandsAddChangeAndHashPasswords)
{
    ASSERT_EQ(Run({QStringLiteral("db"), QStringLiteral("init"), Dsn()}).code, 0);
    const QString asAdmin = QStringLiteral("--user=root");
    // Set-up: without an administrator only the first one is added, and without a login.
    Result r = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bold"), QStringLiteral("--key"),
                    QStringLiteral("45019801009"), Dsn()},
                   "Нууц үг 2021\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--permission 9"))) << r.err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("root"), QStringLiteral("--key"),
             QStringLiteral("0000000099"), QStringLiteral("--permission"), QStringLiteral("9"), Dsn()},
            "Admin-2021\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    qputenv("LUMIR_USER_PASSWORD", "Admin-2021");
    r = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("Дулмаа"), QStringLiteral("--key"),
             QStringLiteral("4501980100 1"), QStringLiteral("--unit"), QStringLiteral("Нарлаг өрхийн эмнэлэг"),
             QStringLiteral("--org"), QStringLiteral("3"), QStringLiteral("--aimag"), QStringLiteral("45"), asAdmin,
             Dsn()},
            "pa'ss; word\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Хэрэглэгч нэмэв: дулмаа")));

    r = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("дулмаа"), QStringLiteral("--key"),
             QStringLiteral("45019801002"), asAdmin, Dsn()},
            "long enough\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("аль хэдийн байна"))) << r.err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bold"), QStringLiteral("--key"),
             QStringLiteral("12345"), asAdmin, Dsn()},
            "long enough\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("10-11 тэмдэгт"))) << r.err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bold"), QStringLiteral("--key"),
             QStringLiteral("45019801003"), QStringLiteral("--org"), QStringLiteral("x"), asAdmin, Dsn()},
            "long enough\n");
    EXPECT_EQ(r.code, 2);

    TAppCore core(std::make_unique<NoVault>());
    auto db = Open(core, QStringLiteral("file:") + file);
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("ДУЛМАА"), QStringLiteral("pa'ss; word"), false));
    EXPECT_EQ(core.AppUser().UserKey(), QStringLiteral("45019801001"));
    EXPECT_EQ(core.LoginOrgKey, 3);
    db.reset();

    r = Run({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("дулмаа"), asAdmin, Dsn()},
            "шинэ нууц үг\n");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    r = Run({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("nobody"), asAdmin, Dsn()},
            "шинэ нууц үг\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Хэрэглэгч олдсонгүй")));
    // A new password that breaks the rule is refused with the rule, before anything is written.
    for (const QByteArray &bad : {QByteArray(""), QByteArray("шинэ\n"), QByteArray("        \n")}) {
        r = Run({QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("дулмаа"), asAdmin, Dsn()}, bad);
        EXPECT_EQ(r.code, 2) << bad.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("дор хаяж 8 тэмдэгт"))) << r.err.toStdString();
    }
    // Nobody but an administrator sets a password or adds a user: no login, a wrong password, a unit's login.
    const QStringList passwd = {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("root"), Dsn()};
    const QStringList add = {QStringLiteral("user"),       QStringLiteral("add"),
                             QStringLiteral("mallory"),    QStringLiteral("--key"),
                             QStringLiteral("0000000077"), QStringLiteral("--permission"),
                             QStringLiteral("9"),          Dsn()};
    for (const auto &[who, password] : {std::pair{QString(), QByteArray("Admin-2021")},
                                        std::pair{QStringLiteral("--user=root"), QByteArray("wrong password")},
                                        std::pair{QStringLiteral("--user=дулмаа"), QByteArray("шинэ нууц үг")}}) {
        qputenv("LUMIR_USER_PASSWORD", password);
        for (QStringList args : {passwd, add}) {
            if (!who.isEmpty())
                args << who;
            r = Run(args, "Taken-over-2021\n");
            EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(r.out.contains(QStringLiteral("солив")) || r.out.contains(QStringLiteral("нэмэв")));
        }
    }
    qunsetenv("LUMIR_USER_PASSWORD");

    // A row written by hand with a plain password, as older databases have them.
    db = Open(core, QStringLiteral("file:") + file);
    db->Write(RowInsertStatement(QStringLiteral("LUMIRUSER"),
                                 {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS")},
                                 {QStringLiteral("0000000009"), QStringLiteral("old"), QStringLiteral("plain")}));
    db.reset();
    // Rewriting the password column is an administrator's work like the rest: without a login, or as a unit,
    // nothing changes; the administrator's run is one change and one audit row.
    const auto auditRows = [this] {
        return lumir::test::SqliteColumn(file,
                                         QStringLiteral("select AUDITDETAIL from LUMIRAUDIT where AUDITDETAIL like "
                                                        "'%нууцалсан%'"));
    };
    r = Run({QStringLiteral("users"), QStringLiteral("hash-passwords"), Dsn()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--user НЭР"))) << r.err.toStdString();
    qputenv("LUMIR_USER_PASSWORD", "шинэ нууц үг");
    r = Run({QStringLiteral("users"), QStringLiteral("hash-passwords"), QStringLiteral("--user=дулмаа"), Dsn()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("9-р эрхтэй"))) << r.err.toStdString();
    EXPECT_EQ(lumir::test::SqliteColumn(file, QStringLiteral("select USERPASS from LUMIRUSER where USERNAME = 'old'")),
              QStringLiteral("plain\n"));
    EXPECT_EQ(auditRows(), QString());
    qputenv("LUMIR_USER_PASSWORD", "Admin-2021");
    r = Run({QStringLiteral("users"), QStringLiteral("hash-passwords"), asAdmin, Dsn()});
    qunsetenv("LUMIR_USER_PASSWORD");
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(": 1 хэрэглэгч"))) << r.out.toStdString();
    EXPECT_EQ(auditRows(), QStringLiteral("энгийн бичигдсэн нууц үгийг нууцалсан: 1 хэрэглэгч\n"));

    db = Open(core, QStringLiteral("file:") + file);
    core.UserLogout();
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("дулмаа"), QStringLiteral("pa'ss; word"), false));
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("дулмаа"), QStringLiteral("шинэ нууц үг"), false));
    core.UserLogout();
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("root"), QStringLiteral("Admin-2021"), false));
    core.UserLogout();
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("mallory"), QStringLiteral("Taken-over-2021"), false));
    ASSERT_TRUE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("old")));
    EXPECT_TRUE(IsPasswordHash(db->QueryView().AsString(QStringLiteral("USERPASS"))));
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("old"), QStringLiteral("plain"), false));
}

TEST_F(Cli, BadInputGetsAClearMessage)
{
    Result r = Run({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
                    QStringLiteral("mysql://root:secret@localhost/lumir")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Өгөгдлийн сангийн хаяг буруу байна"))) << r.err.toStdString();

    r = Run({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
             QStringLiteral("mysql://root@127.0.0.1:1/lumir")},
            {}, false);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("LUMIR_DB_PASSWORD"))) << r.err.toStdString();

    r = Run({QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--database"),
             QStringLiteral("mysql://root@127.0.0.1:1/lumir")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Сервертэй холбогдож чадсангүй."))) << r.err.toStdString();

    r = Run({QStringLiteral("db"), QStringLiteral("drop"), Dsn()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("тодорхойгүй команд")));
    EXPECT_FALSE(QFile::exists(file)); // nothing was opened for it
}

TEST_F(Cli, InitAndDemoOnTheMariaDbServer)
{
    const QString dsn = qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN");
    if (dsn.isEmpty()) {
        if (qEnvironmentVariable("LUMIR_TEST_MYSQL_REQUIRED") == QLatin1String("1") ||
            qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "MariaDB server required (CI=true) but LUMIR_TEST_MYSQL_DSN is not set";
        GTEST_SKIP() << "no MariaDB server for the tests";
    }
    // A database of this test's own, which the command creates.
    const QString name = QStringLiteral("lumir_cli_%1").arg(QCoreApplication::applicationPid());
    const QString target = dsn.left(dsn.lastIndexOf(QLatin1Char('/')) + 1) + name;
    const QString option = QStringLiteral("--database=") + target;
    const Result init = Run({QStringLiteral("db"), QStringLiteral("init"), option});
    const Result demo = Run({QStringLiteral("db"), QStringLiteral("demo"), option});

    TAppCore core(std::make_unique<NoVault>());
    auto db = Open(core, target);
    bool adminLogin = false, unitLogin = false;
    try {
        adminLogin = db->ActionUserLog(QStringLiteral("admin"), QStringLiteral("Admin-2021"), false);
        core.UserLogout();
        unitLogin = db->ActionUserLog(QStringLiteral("narlag"), QStringLiteral("Demo-2021"), false);
        db->EventSqlRun(QStringLiteral("drop database ") + name, false);
    } catch (const DataError &e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_EQ(init.code, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("Хүснэгт үүсгэв: LUMIRUSER"))) << init.out.toStdString();
    EXPECT_EQ(demo.code, 0) << demo.err.toStdString();
    EXPECT_TRUE(adminLogin);
    EXPECT_TRUE(unitLogin);
}
