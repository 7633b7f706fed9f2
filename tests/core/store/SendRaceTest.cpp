// A send from a unit's copy and a save of the same report on another machine, at the same moment, on the
// database server: the status row's lock puts one after the other. Either the send comes first and is stored,
// and the save then stores over it (as any later save does); or the save comes first and the send, made from
// the version before it, is kept apart as a conflict. Never is the save's value lost, nor the send reported as
// stored when it was not. Each round's two stores run on threads of their own (each its own connection); the
// rounds are few and end by themselves.
#include "TestSupport.h"
#include "data/DemoData.h"
#include "sqlstore/SqlReportStore.h"

#include <barrier>
#include <gtest/gtest.h>
#include <thread>

namespace lumir {
namespace {

using test::Engine;

constexpr int Rounds = 12;
const QString Unit = QStringLiteral("enkh.elit");

QString PasswordOf(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    return {};
}

EntryGrid Values(double Mark)
{
    EntryGrid g(6, 5);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 5; ++c)
            g.SetValue(r, c, r * 10 + c);
    g.SetValue(2, 5, Mark);
    return g;
}

// A store of its own connection, logged in as the unit; made, used and ended on one thread.
struct UnitStore {
    explicit UnitStore(const NolRecsBaseServer &Profile)
        : Core(std::make_unique<test::MemoryVault>()), Store(Core, StartProfile{Profile, 2021})
    {
        Store.SetRememberConnection(false);
        Store.Data().SetLoginTimeout(5);
    }
    TAppCore Core;
    SqlReportStore Store;
};

ReportInfo FormOne(ReportStore &Store)
{
    for (const UnitForm &f : Store.UnitForms())
        if (f.Info.Key() == 1)
            return f.Info;
    ADD_FAILURE() << "the unit has no form 1";
    return {};
}

TEST(SendRace, ASendAndASaveAtOnceEndInOneStoreAndOneConflictOrTheSaveAfterTheSend)
{
    test::EnsureApp();
    test::ScratchDatabase scratch(Engine::MariaDB);
    if (!scratch.Ready()) {
        if (test::MariaDbRequired())
            FAIL() << "the MariaDB server is required (CI=true) but none answers";
        GTEST_SKIP() << "no MariaDB server for the tests";
    }
    const NolRecsBaseServer profile = scratch.Profile();
    {
        UnitStore loader(profile);
        LoadDemoData(loader.Store.Data());
    }
    UnitStore checker(profile);
    ASSERT_TRUE(checker.Store.LogIn(Unit, PasswordOf(Unit), false).Done);
    const ReportInfo form = FormOne(checker.Store);

    // Each round: the checker reads the version; both threads go at once; the checker judges what they did.
    std::barrier start(3), done(3);
    std::vector<SendResult> sends(Rounds);
    std::vector<QString> failures(2 * Rounds);
    std::vector<int> bases(Rounds);
    const auto sender = [&] {
        UnitStore mine(profile);
        const bool in = mine.Store.LogIn(Unit, PasswordOf(Unit), false).Done;
        for (int round = 0; round < Rounds; ++round) {
            start.arrive_and_wait();
            try {
                if (!in)
                    throw StoreError(StoreErrorKind::Refused, QStringLiteral("no login"));
                ReportSend send;
                send.FormKey = 1;
                send.Values = Values(1000 + round);
                send.Base = bases[std::size_t(round)];
                send.CopyId = QStringLiteral("copy-race-0000000001");
                send.CopyVersion = round + 1;
                sends[std::size_t(round)] = mine.Store.SendReport(send);
            } catch (const StoreError &e) {
                failures[std::size_t(2 * round)] = e.Message();
            }
            done.arrive_and_wait();
        }
    };
    const auto saver = [&] {
        UnitStore mine(profile);
        const bool in = mine.Store.LogIn(Unit, PasswordOf(Unit), false).Done;
        for (int round = 0; round < Rounds; ++round) {
            start.arrive_and_wait();
            try {
                if (!in)
                    throw StoreError(StoreErrorKind::Refused, QStringLiteral("no login"));
                mine.Store.SaveReport(form, Values(2000 + round));
            } catch (const StoreError &e) {
                failures[std::size_t(2 * round + 1)] = e.Message();
            }
            done.arrive_and_wait();
        }
    };
    std::thread a(sender), b(saver);
    int stored = 0, conflicts = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(round);
        const int before = checker.Store.ReadReport(form)->Version;
        bases[std::size_t(round)] = before;
        start.arrive_and_wait();
        done.arrive_and_wait();
        EXPECT_TRUE(failures[std::size_t(2 * round)].isEmpty()) << failures[std::size_t(2 * round)].toStdString();
        EXPECT_TRUE(failures[std::size_t(2 * round + 1)].isEmpty())
            << failures[std::size_t(2 * round + 1)].toStdString();
        const SendResult &send = sends[std::size_t(round)];
        const StoredReport after = *checker.Store.ReadReport(form);
        // The save always stores, whatever the send did: its value is the one kept.
        EXPECT_EQ(after.Values.Cell(2, 5), 2000.0 + round);
        if (send.State == SendState::Sent) {
            ++stored;
            EXPECT_FALSE(send.AlreadyStored);
            EXPECT_EQ(send.Version, before + 1);
            EXPECT_EQ(after.Version, before + 2) << "the send and then the save";
        } else {
            ++conflicts;
            ASSERT_EQ(send.State, SendState::Conflict) << send.Why.toStdString();
            EXPECT_EQ(after.Version, before + 1) << "only the save";
            ASSERT_TRUE(send.Server.has_value());
            EXPECT_EQ(send.Server->Cell(2, 5), 2000.0 + round);
            // The conflict keeps the copy's value beside the server's.
            ConflictQuery open;
            open.Form = 1;
            const std::vector<ConflictRecord> recorded = checker.Store.Conflicts(open);
            ASSERT_EQ(recorded.size(), 1u);
            bool kept = false;
            for (const ConflictCell &c : recorded.front().Cells)
                kept = kept || (c.Row == 2 && c.Column == 5 && c.Unit == 1000.0 + round && c.Server == 2000.0 + round);
            EXPECT_TRUE(kept);
            checker.Store.TakeServerVersion(1);
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(stored + conflicts, Rounds);
    RecordProperty("stored", stored);
    RecordProperty("conflicts", conflicts);
    std::printf("sends stored first: %d, sends kept as conflicts: %d\n", stored, conflicts);
}

} // namespace
} // namespace lumir
