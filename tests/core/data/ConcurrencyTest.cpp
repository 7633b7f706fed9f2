// Two programs append to the same tables at the same moment: two reporting units open (and so create and
// fill) their sheets of the same fifty new forms, each in its own process. No duplicate key may reach either
// of them, and every row must be there exactly once.
#include "data/AppDATA.h"
#include "data/Dsn.h"

#include "TestSupport.h"

#include <QProcess>
#include <QSqlQuery>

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

INSTANTIATE_TEST_SUITE_P(Engines, Concurrency, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace
