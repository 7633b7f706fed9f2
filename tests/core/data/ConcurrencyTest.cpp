// Programs that write the same tables at the same moment, each in a process of its own as each unit's program
// is: two reporting units open (and so create and fill) their sheets of the same fifty new forms; a crowd of
// units saves a form for the first time at one start signal, as on deadline day; guesses of one name's
// password arrive together just as its pause ends; two first administrators are added at once. No duplicate
// key may reach a user, every row must be there exactly once with its unit's values, and a rule that one
// process alone keeps (one look at a password per pause, one first administrator) must hold for all of them.
#include "data/AppDATA.h"
#include "data/PasswordHash.h"
#include "engine/Dsn.h"
#include "schema/Schema.h"
#include "sql/RowStatements.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <iostream>
#include <memory>
#include <vector>

using namespace lumir;
using test::Engine;

namespace {

constexpr int Forms = 50;
constexpr int FirstForm = 101;
constexpr int Rows = 20;

class Concurrency : public testing::TestWithParam<Engine> {};

TEST_P(Concurrency, TwoProgramsFillSheetsOfTheSameFormsAtOnce)
{
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{scratch.Profile(), 2021});
        db.CreateFixedTables();
        for (int k = FirstForm; k < FirstForm + Forms; ++k)
            db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                        {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"),
                                         QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                         QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
                                        {k, 2021, 1, QStringLiteral("Маягт %1").arg(k), Rows, 5}));
        for (const QString &name : {QStringLiteral("unit-a"), QStringLiteral("unit-b")})
            db.Write(RowInsertStatement(QStringLiteral("LUMIRUSER"),
                                        {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"),
                                         QStringLiteral("USERPASS"), QStringLiteral("ORGKEY"),
                                         QStringLiteral("REGIONSA"), QStringLiteral("REGIONSL")},
                                        {name == QStringLiteral("unit-a") ? QStringLiteral("61000000011")
                                                                          : QStringLiteral("61000000012"),
                                         name, QStringLiteral("pw"), 1, 61, 2}));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMIR_DB_PASSWORD"), scratch.Profile().rcdPassword);
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
    }
    const QString dsn = DsnText(scratch.Profile());
    const QStringList common = {QString::number(FirstForm), QString::number(Forms)};
    a.start(QStringLiteral(LUMIR_SHEET_FILLER), QStringList{dsn, QStringLiteral("unit-a"), QStringLiteral("pw")} + common);
    b.start(QStringLiteral(LUMIR_SHEET_FILLER), QStringList{dsn, QStringLiteral("unit-b"), QStringLiteral("pw")} + common);
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        std::cout << "    " << p->readAllStandardOutput().trimmed().toStdString() << std::endl;
    }

    QSqlDatabase direct = scratch.Direct();
    ASSERT_TRUE(direct.open());
    for (int k = FirstForm; k < FirstForm + Forms; ++k) {
        const QString t = QStringLiteral("RF%1").arg(k, 6, 10, QLatin1Char('0'));
        EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from ") + t), 2 * Rows) << t.toStdString();
        EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(distinct SHEETKEY) from ") + t), 2 * Rows);
        for (const QString &user : {QStringLiteral("61000000011"), QStringLiteral("61000000012")})
            EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(distinct TITLENUM) from ") + t +
                                         QStringLiteral(" where USERKEY='") + user + QStringLiteral("'")),
                      Rows);
    }
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from LUMIRSTATUS")), 2 * Forms);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(distinct STATUSKEY) from LUMIRSTATUS")), 2 * Forms);
}

struct Finished {
    int Status = -1;
    QString Out, Err;
};

// Starts one process per argument list, waits until every one has said "ready" (or ended), then gives them all
// the start signal at once and collects what each said.
std::vector<Finished> AtOneSignal(const QString &Program, const std::vector<QStringList> &Arguments,
                                  const QString &DatabasePassword)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMIR_DB_PASSWORD"), DatabasePassword);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (const QStringList &a : Arguments) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(Program, a);
        procs.push_back(std::move(p));
    }
    for (auto &p : procs) {
        QElapsedTimer waited;
        waited.start();
        while (p->state() != QProcess::NotRunning && !p->canReadLine() && waited.elapsed() < 120000)
            p->waitForReadyRead(100);
        if (p->canReadLine()) {
            EXPECT_EQ(p->readLine().trimmed(), QByteArrayLiteral("ready"));
        }
    }
    for (auto &p : procs) {
        p->write("go\n");
        p->waitForBytesWritten(5000);
    }
    for (auto &p : procs)
        p->closeWriteChannel();
    std::vector<Finished> out;
    for (auto &p : procs) {
        EXPECT_TRUE(p->waitForFinished(300000));
        out.push_back({p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                       QString::fromUtf8(p->readAllStandardOutput()), QString::fromUtf8(p->readAllStandardError())});
    }
    return out;
}

void AddUnit(TAppDB &Db, const QString &Key, const QString &Name, const QString &Password, int OrgKey)
{
    Db.Write(RowInsertStatement(QStringLiteral("LUMIRUSER"),
                                {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                                 QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSL")},
                                {Key, Name, Password, OrgKey, 61, 2}));
}

constexpr int CrowdUnits = 24;
constexpr int SavedForm = 2;
constexpr int SavedRows = 12;
constexpr int SavedColumns = 4;
QString CrowdKey(int Unit)
{
    return QStringLiteral("6100000%1").arg(100 + Unit);
}

// Deadline day: units that have never saved the form save it at one start signal. Their rows take their keys
// from the same largest key of a table that none of them had made before the signal; every save must land, with
// exactly its unit's values, one status row and one audit row each, and no refusal may show the server's words.
TEST_P(Concurrency, AFormSavedForTheFirstTimeByManyUnitsAtOnce)
{
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{scratch.Profile(), 2021});
        db.CreateFixedTables();
        db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                    {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"),
                                     QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                     QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
                                    {SavedForm, 2021, 1, QStringLiteral("Маягт 2"), SavedRows, SavedColumns}));
        for (int u = 1; u <= CrowdUnits; ++u)
            AddUnit(db, CrowdKey(u), QStringLiteral("unit-%1").arg(u), QStringLiteral("pw"), u);
        ASSERT_FALSE(db.TableFind(ValueTableName(SavedForm))); // nobody has entered the form yet
    }
    std::vector<QStringList> arguments;
    const QString dsn = DsnText(scratch.Profile());
    for (int u = 1; u <= CrowdUnits; ++u)
        arguments.push_back({QStringLiteral("--first-save"), dsn, QStringLiteral("unit-%1").arg(u),
                             QStringLiteral("pw"), QString::number(SavedForm), QString::number(u)});
    const std::vector<Finished> done =
        AtOneSignal(QStringLiteral(LUMIR_SHEET_FILLER), arguments, scratch.Profile().rcdPassword);
    int failed = 0;
    for (const Finished &f : done) {
        failed += f.Status != 0;
        EXPECT_EQ(f.Status, 0) << f.Err.toStdString();
        EXPECT_EQ(f.Out.trimmed(), QStringLiteral("saved 1")) << f.Err.toStdString();
        for (const char *server : {"Duplicate", "duplicate", "insert into", "INSERT INTO", "UNIQUE constraint"})
            EXPECT_FALSE(f.Err.contains(QLatin1String(server))) << f.Err.toStdString();
    }
    std::cout << "    first saves at once: " << failed << " of " << CrowdUnits << " failed" << std::endl;

    QSqlDatabase direct = scratch.Direct();
    ASSERT_TRUE(direct.open());
    const QString table = ValueTableName(SavedForm);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from ") + table), CrowdUnits * SavedRows);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(distinct SHEETKEY) from ") + table),
              CrowdUnits * SavedRows);
    QSqlQuery rows(direct);
    ASSERT_TRUE(rows.exec(QStringLiteral("select USERKEY, TITLENUM, Column0001, Column0002, Column0003, Column0004 "
                                         "from ") +
                          table));
    int wrong = 0, seen = 0;
    while (rows.next()) {
        ++seen;
        const int unit = rows.value(0).toString().right(3).toInt() - 100;
        const int r = rows.value(1).toInt();
        for (int c = 1; c <= SavedColumns; ++c)
            wrong += rows.value(1 + c).toDouble() != unit * 10000 + r * 100 + c;
    }
    EXPECT_EQ(seen, CrowdUnits * SavedRows);
    EXPECT_EQ(wrong, 0);
    for (int u = 1; u <= CrowdUnits; ++u)
        EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(distinct TITLENUM) from ") + table +
                                           QStringLiteral(" where USERKEY = '") + CrowdKey(u) + QLatin1Char('\'')),
                  SavedRows);
    // One status row per unit, marked correct; one audit row per save, none for a save that failed.
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = 2")), CrowdUnits);
    EXPECT_EQ(test::Scalar(direct,
                           QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = 2 and REPORTVALID = 1")),
              CrowdUnits);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'save' and "
                                                  "REPORTKEY = 2")),
              CrowdUnits);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(distinct UNITKEY) from LUMIRAUDIT where "
                                                  "AUDITACTION = 'save' and REPORTKEY = 2")),
              CrowdUnits);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from LUMIRAUDIT")), CrowdUnits);
}

// A name just out of its pause (ten failures, the last 31 seconds ago: a pause of 30) gets wrong passwords from
// several processes at one signal. One of them may look at its password; the others find the name paused again
// and are refused without a look, told only how long to wait, and not counted.
TEST_P(Concurrency, GuessesSentAtOnceGetOneLookPerPause)
{
    constexpr int Guesses = 8;
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    const QString loginKey =
        QString::fromLatin1(QCryptographicHash::hash(QByteArrayLiteral("bat"), QCryptographicHash::Sha256).toHex());
    {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{scratch.Profile(), 2021});
        db.CreateFixedTables();
        AddUnit(db, QStringLiteral("61000000011"), QStringLiteral("bat"), HashPassword(QStringLiteral("Right-2021")),
                1);
    }
    QSqlDatabase direct = scratch.Direct();
    ASSERT_TRUE(direct.open());
    const QString ago = GetParam() == Engine::MariaDB
                            ? QStringLiteral("NOW() - INTERVAL 31 SECOND")
                            : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-31 seconds')");
    test::Exec(direct, QStringLiteral("insert into LUMIRLOGIN (LOGINKEY, FAILURES, LASTFAIL) values ('%1', 10, %2)")
                           .arg(loginKey, ago));

    std::vector<QStringList> arguments;
    for (int i = 0; i < Guesses; ++i)
        arguments.push_back({QStringLiteral("--login"), DsnText(scratch.Profile()), QStringLiteral("bat"),
                             QStringLiteral("guess-%1").arg(i)});
    const std::vector<Finished> done =
        AtOneSignal(QStringLiteral(LUMIR_SHEET_FILLER), arguments, scratch.Profile().rcdPassword);
    int looked = 0, paused = 0;
    for (const Finished &f : done) {
        ASSERT_EQ(f.Status, 0) << f.Err.toStdString();
        const QStringList w = f.Out.trimmed().split(QLatin1Char(' '));
        ASSERT_EQ(w.size(), 4) << f.Out.toStdString();
        EXPECT_EQ(w[1], QStringLiteral("0")); // nobody got in with a wrong password
        if (w[2] == QStringLiteral("1")) {
            ++paused;
            EXPECT_GE(w[3].toInt(), 1);
            EXPECT_LE(w[3].toInt(), 30);
        } else {
            ++looked;
        }
    }
    const int failures =
        test::Scalar(direct, QStringLiteral("select FAILURES from LUMIRLOGIN where LOGINKEY = '%1'").arg(loginKey));
    std::cout << "    guesses at once: " << looked << " looked at, " << paused << " paused; FAILURES 10 -> " << failures
              << std::endl;
    EXPECT_EQ(looked, 1);
    EXPECT_EQ(paused, Guesses - 1);
    EXPECT_EQ(failures, 11);
}

// Two "user add --permission 9" on a database without an administrator, at once: one of them is the first
// administrator, the other is refused (told that one exists) or given up by the server, never stored.
TEST_P(Concurrency, TwoFirstAdministratorsAtOnceStoreOne)
{
    constexpr int Adders = 3;
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{scratch.Profile(), 2021});
        db.CreateFixedTables();
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMIR_DB_PASSWORD"), scratch.Profile().rcdPassword);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.remove(QStringLiteral("LUMIR_USER_PASSWORD"));
    // Each process has looked for an administrator (none) before it reads the new password: the password
    // written to all of them is the start signal.
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < Adders; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(LUMIR_CLI_PATH),
                 {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("boss%1").arg(i),
                  QStringLiteral("--key"), QStringLiteral("00000000%1").arg(10 + i), QStringLiteral("--permission"),
                  QStringLiteral("9"), QStringLiteral("--database=") + DsnText(scratch.Profile())});
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        ASSERT_TRUE(p->waitForStarted(30000));
    QThread::msleep(1500); // each has started and looked (a debug build is slow to start)
    for (auto &p : procs) {
        p->write("Admin-2021\n");
        p->waitForBytesWritten(5000);
    }
    for (auto &p : procs)
        p->closeWriteChannel();
    int stored = 0;
    for (auto &p : procs) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        if (p->exitCode() == 0)
            ++stored;
        else
            EXPECT_FALSE(err.contains(QLatin1String("insert into"), Qt::CaseInsensitive)) << err.toStdString();
    }
    QSqlDatabase direct = scratch.Direct();
    ASSERT_TRUE(direct.open());
    const int admins = test::Scalar(direct, QStringLiteral("select count(*) from LUMIRUSER where PERMISSION = 9"));
    std::cout << "    first administrators at once: " << stored << " of " << Adders << " stored, " << admins
              << " in the table" << std::endl;
    EXPECT_EQ(admins, 1);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'user'")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Concurrency, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace
