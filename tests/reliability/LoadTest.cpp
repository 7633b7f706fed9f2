// Eight client processes, each running forty rounds of open, save, check and consolidate on the same
// three forms at once, on one SQLite file and on the MariaDB server: no operation may fail, no value table or status table may hold a
// row twice, and every unit's stored reports must hold exactly the values of its last save. Prints the
// operations per second and the slowest operation.
#include "consolidation/Consolidation.h"
#include "data/PasswordHash.h"
#include "data/StoredReport.h"
#include "sqlstore/SqlReportStore.h"

#include "LoadShared.h"
#include "ReliabilitySupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <iostream>

using namespace lumir;

namespace {

constexpr int Clients = test::LoadClients;

void SeedLoad(TAppDB &Db)
{
    test::SeedDatabase(Db);
    Db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                                 QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
                                {104, 2021, 1, QStringLiteral("Ачааллын маягт"), 40, 10}));
    const QString hash = HashPassword(test::LoadPassword);
    const QStringList fields = {QStringLiteral("USERKEY"),  QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                                QStringLiteral("ORGKEY"),   QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
                                QStringLiteral("REGIONSH"), QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")};
    for (int n = 0; n < Clients; ++n)
        Db.Write(RowInsertStatement(QStringLiteral("LUMIRUSER"), fields,
                                    {test::LoadUserKey(n), test::LoadUser(n), hash, 30 + n, 61, 2, 3, 30 + n, 2}));
    Db.Write(RowInsertStatement(QStringLiteral("LUMIRUSER"), fields,
                                {QStringLiteral("6100000009"), test::LoadStatistician, hash, 0, 0, 0, 0, 0, 0}));
}

class Load : public testing::TestWithParam<test::Engine> {};

TEST_P(Load, EightClientsAtOnceLoseNothing)
{
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{scratch.Profile(), 2021});
        SeedLoad(db);
    }
    const NolRecsBaseServer &p = scratch.Profile();
    // An SQLite file is shared by the processes the way units share one on a network folder.
    const QString dsn = GetParam() == test::Engine::SQLite
                            ? QStringLiteral("file:") + p.rcdServerName
                            : QStringLiteral("mysql://%1@%2/%3").arg(p.rcdUsername, p.rcdServerName, p.rcdDataWare);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMIR_DB_PASSWORD"), p.rcdPassword);

    std::vector<std::unique_ptr<QProcess>> clients;
    QElapsedTimer wall;
    wall.start();
    for (int n = 0; n < Clients; ++n) {
        auto c = std::make_unique<QProcess>();
        c->setProcessEnvironment(env);
        c->start(QStringLiteral(LUMIR_LOAD_CLIENT), {dsn, QString::number(n)});
        ASSERT_TRUE(c->waitForStarted(20000));
        clients.push_back(std::move(c));
    }
    int ops = 0;
    int errors = 0;
    qint64 slowest = 0;
    QString slowestKind;
    const QRegularExpression line(QStringLiteral("ops (\\d+) errors (\\d+) slowest (\\d+) (\\w+) total (\\d+)"));
    for (int n = 0; n < Clients; ++n) {
        QProcess &c = *clients[std::size_t(n)];
        ASSERT_TRUE(c.waitForFinished(540000)) << "client " << n << " did not end";
        const QString out = QString::fromUtf8(c.readAllStandardOutput());
        const QString errText = QString::fromUtf8(c.readAllStandardError());
        EXPECT_EQ(c.exitCode(), 0) << "client " << n << ": " << errText.toStdString();
        // Standard error also carries the data layer's log of refusals it handled itself (another client made
        // the table first, a key taken a moment before); the client's own errors are counted in its report.
        const QRegularExpressionMatch m = line.match(out);
        ASSERT_TRUE(m.hasMatch()) << "client " << n << " said: " << out.toStdString();
        ops += m.captured(1).toInt();
        errors += m.captured(2).toInt();
        if (m.captured(3).toLongLong() > slowest) {
            slowest = m.captured(3).toLongLong();
            slowestKind = m.captured(4);
        }
    }
    const qint64 ms = std::max<qint64>(wall.elapsed(), 1);
    EXPECT_EQ(ops, Clients * test::LoadRounds * 4);
    EXPECT_EQ(errors, 0);

    // No row twice, and every row there.
    QSqlDatabase direct = scratch.Direct();
    ASSERT_TRUE(direct.open());
    int duplicates = 0;
    for (const test::LoadForm &f : test::LoadForms) {
        const QString table = QStringLiteral("RF%1").arg(f.Key, 6, 10, QLatin1Char('0'));
        duplicates += test::Scalar(direct, QStringLiteral("select count(*) from (select USERKEY, REPORTYEAR, TITLENUM from %1 "
                                                    "group by USERKEY, REPORTYEAR, TITLENUM having count(*) > 1) d")
                                         .arg(table));
        EXPECT_EQ(test::Scalar(direct, QStringLiteral("select count(*) from %1 where USERKEY like '610203%%'").arg(table)),
                  Clients * f.Rows);
    }
    duplicates += test::Scalar(direct, QStringLiteral("select count(*) from (select USERKEY, REPORTKEY, REPORTYEAR from "
                                                "LUMIRSTATUS group by USERKEY, REPORTKEY, REPORTYEAR having count(*) > 1) d"));
    direct.close();
    EXPECT_EQ(duplicates, 0);

    // Each unit's reports hold its last round's values of each form, read as a new program run reads them.
    int lost = 0;
    for (int n = 0; n < Clients; ++n) {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{p, 2021});
        ASSERT_TRUE(db.ActionUserLog(test::LoadUser(n), test::LoadPassword, false));
        for (std::size_t i = 0; i < test::LoadForms.size(); ++i) {
            const test::LoadForm &f = test::LoadForms[i];
            int last = test::LoadRounds - 1;
            while (test::LoadFormOf(last).Key != f.Key)
                --last;
            const EntryGrid expected = test::LoadGrid(n, last);
            const std::optional<StoredReport> stored = ReadStoredReport(db, test::FormInfo(f.Key, f.Rows, f.Columns));
            ASSERT_TRUE(stored.has_value());
            for (int r = 1; r <= f.Rows; ++r)
                for (int c = 1; c <= f.Columns; ++c)
                    lost += stored->Values.Cell(r, c) != expected.Cell(r, c) ? 1 : 0;
        }
    }
    EXPECT_EQ(lost, 0);

    // Once every client is done, the whole total of each form is the sum of every unit's last correct report.
    int wrongTotals = 0;
    {
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB stat(core, StartProfile{p, 2021});
        ASSERT_TRUE(stat.ActionUserLog(test::LoadStatistician, test::LoadPassword, false));
        SqlReportStore statStore(stat);
        for (const test::LoadForm &f : test::LoadForms) {
            int last = test::LoadRounds - 1;
            while (test::LoadFormOf(last).Key != f.Key)
                --last;
            const ReportInfo form = test::FormInfo(f.Key, f.Rows, f.Columns);
            Consolidation calc(statStore, form, CalcChoice::Clamped(form, CalcWholeTotal, CalcNoStyle, 0, 0),
                               statStore.ReadScope(f.Key));
            ASSERT_EQ(calc.RunConsolidated(), Consolidation::Outcome::Done);
            for (int r = 1; r <= f.Rows; ++r)
                for (int c = 1; c <= f.Columns; ++c) {
                    double expected = 0;
                    for (int n = 0; n < Clients; ++n)
                        expected += test::LoadCorrect(last) ? test::LoadGrid(n, last).Value(r, c) : 0;
                    const int at = calc.Result().FindTitleNum(r);
                    const double total = at < 0 ? 0 : calc.Result().At(at).Value(c).value_or(0);
                    if (total != expected) {
                        ++wrongTotals;
                        ADD_FAILURE() << "form " << f.Key << " row " << r << " column " << c << ": total " << total
                                      << ", expected " << expected;
                    }
                }
        }
    }
    EXPECT_EQ(wrongTotals, 0);
    std::cout << "[ figures  ] load (" << (GetParam() == test::Engine::SQLite ? "SQLite" : "MariaDB") << "): " << Clients << " processes, " << ops << " operations in " << ms << " ms = "
              << (ops * 1000.0 / double(ms)) << " operations/s; slowest operation " << slowest << " ms ("
              << slowestKind.toStdString() << "); errors " << errors << ", duplicate rows " << duplicates
              << ", lost values " << lost << "\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, Load, testing::Values(test::Engine::SQLite, test::Engine::MariaDB),
                         test::EngineName);

} // namespace
