// The database server killed in the middle of saves of a whole 1000 x 200 sheet, twenty times, and started
// again each time: every stored report is the one before the save or the one the save sent, never a part of
// each; the program tells the user that the save failed, and its next save goes through.
#include "data/StoredReport.h"

#include "LoadShared.h"
#include "PrivateServer.h"
#include "ReliabilitySupport.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <iostream>
#include <random>
#include <thread>

using namespace lumir;

namespace {

constexpr int BigForm = 103;
constexpr int Rows = 1000;
constexpr int Columns = 200;
constexpr int Saves = 20;

// Save number n of the test: every cell tells the save it came from; a few cells stay empty.
EntryGrid SaveGrid(int n)
{
    EntryGrid g(Rows, Columns);
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c)
            if ((r * 7 + c + n) % 11 != 0)
                g.SetValue(r, c, n * 1000000.0 + r * 1000 + c + 0.25);
    return g;
}


// The stored report as a fresh program run reads it.
std::optional<EntryGrid> StoredGrid(const NolRecsBaseServer &Profile)
{
    TAppCore core(std::make_unique<test::MemoryVault>());
    TAppDB db(core, StartProfile{Profile, 2021});
    if (!db.ActionUserLog(test::UnitB, test::UnitPassword, false))
        return std::nullopt;
    const std::optional<StoredReport> report = ReadStoredReport(db, test::FormInfo(BigForm, Rows, Columns));
    if (!report)
        return std::nullopt;
    return report->Values;
}

TEST(ServerKill, EveryStoredReportIsTheOldOrTheNewOne)
{
    test::EnsureApp();
    test::PrivateServer server;
    QString why;
    if (!server.Start(why)) {
        if (test::MariaDbRequired() || qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "a private MariaDB server is required (CI=true): " << why.toStdString();
        GTEST_SKIP() << "no private MariaDB server: " << why.toStdString();
    }
    ASSERT_TRUE(server.Admin(QStringLiteral("create database lumirkill character set utf8mb4"), why))
        << why.toStdString();
    const NolRecsBaseServer profile = server.Profile(QStringLiteral("lumirkill"));

    TAppCore core(std::make_unique<test::MemoryVault>());
    TAppDB db(core, StartProfile{profile, 2021});
    test::SeedDatabase(db);
    db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                                 QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
                                {BigForm, 2021, 1, QStringLiteral("Том маягт"), Rows, Columns}));
    ASSERT_TRUE(db.ActionUserLog(test::UnitB, test::UnitPassword, false));
    ASSERT_TRUE(db.ActionUserStatus());
    const ReportInfo form = test::FormInfo(BigForm, Rows, Columns);

    // The first save, unhurt, also tells how long a save takes here.
    QElapsedTimer clock;
    clock.start();
    SaveReport(db, form, SaveGrid(0));
    const qint64 saveMs = std::max<qint64>(clock.elapsed(), 20);
    EntryGrid stored = SaveGrid(0);

    std::mt19937 random(20261213);
    int interrupted = 0;
    int completed = 0;
    int firstTry = 0;
    for (int n = 1; n <= Saves; ++n) {
        SCOPED_TRACE("save " + std::to_string(n));
        const EntryGrid grid = SaveGrid(n);
        // The kill lands somewhere in the time a save takes, from its very beginning to its end.
        const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<qint64>(0, saveMs)(random));
        const qint64 pid = server.Pid();
        std::thread killer([delay, pid] {
            std::this_thread::sleep_for(delay);
            test::PrivateServer::KillNow(pid);
        });
        bool saved = false;
        QString message;
        try {
            SaveReport(db, form, grid);
            saved = true;
        } catch (const DataError &e) {
            message = e.Message();
        }
        killer.join();
        ASSERT_TRUE(server.Restart(why)) << why.toStdString();

        const std::optional<EntryGrid> now = StoredGrid(profile);
        ASSERT_TRUE(now.has_value());
        const bool isNew = test::SameGrid(*now, grid);
        EXPECT_TRUE(isNew || test::SameGrid(*now, stored)) << "the stored report is neither the old nor the new one";
        if (saved) {
            ++completed;
            EXPECT_TRUE(isNew) << "a save reported as done did not store the report";
        } else {
            ++interrupted;
            EXPECT_TRUE(message.startsWith(NothingSavedText())) << message.toStdString();
        }
        if (isNew) {
            stored = grid;
            continue;
        }
        // The user saves again once the server is back: the program reconnects and the save goes through.
        try {
            SaveReport(db, form, grid);
            ++firstTry;
        } catch (const DataError &e) {
            ADD_FAILURE() << "the save after the restart failed: " << e.Message().toStdString();
            continue;
        }
        const std::optional<EntryGrid> again = StoredGrid(profile);
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(test::SameGrid(*again, grid));
        stored = grid;
    }
    std::cout << "[ figures  ] " << Saves << " saves of " << Rows << " x " << Columns << " (a save takes about "
              << saveMs << " ms): " << interrupted << " interrupted by the kill, " << completed
              << " done before it; " << firstTry << " saved again after the restart\n";
    EXPECT_GT(interrupted, 0) << "no kill met a save; the test proved nothing";
}

} // namespace
