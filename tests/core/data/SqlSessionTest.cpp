// The SQL session on its own, without a data module: the units of work, the error context and the reopen
// that the data module relies on hold for any caller of the session.

#include "engine/SqlSession.h"
#include "sql/BulkStatements.h"

#include "TestSupport.h"

#include <QSqlQuery>

namespace lumir {
namespace {

using test::Engine;

class SqlSessionTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<test::ScratchDatabase>(GetParam());
        LUMIR_REQUIRE_DATABASE(*scratch);
        session.SetTrace([this](const QString &Canonical, const QString &) { sent << Canonical; });
        session.CreateDatabase(scratch->Profile());
        session.Open(scratch->Profile());
        ASSERT_TRUE(session.IsOpen());
        session.Send(QStringLiteral("create table T (K int not null primary key, V varchar(20))"), {}, false);
    }

    int Count()
    {
        Dataset rows(QStringLiteral("rows"));
        session.Fetch(QStringLiteral("select count(*) as N from T"), rows);
        rows.First();
        return rows.AsInteger(QStringLiteral("N"));
    }

    std::unique_ptr<test::ScratchDatabase> scratch;
    SqlSession session;
    QStringList sent;
};

// Rows of a unit arrive only with its commit; a unit begun inside another joins it, and the outer one decides.
TEST_P(SqlSessionTest, UnitsOfWorkArriveWholeOrNotAtAll)
{
    {
        SqlSession::Transaction outer(session);
        session.Send(QStringLiteral("insert into T (K, V) values (1, 'a')"), {}, false);
        {
            SqlSession::Transaction inner(session);
            session.Send(QStringLiteral("insert into T (K, V) values (2, 'b')"), {}, false);
            inner.Commit();
        }
        EXPECT_TRUE(session.InTransaction());
    } // never committed
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(Count(), 0);
    {
        SqlSession::Transaction unit(session);
        session.SendBulk([](SqlEngine E) {
            return MultiRowInsert(E, QStringLiteral("T"), {QStringLiteral("K"), QStringLiteral("V")},
                                  {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}});
        });
        unit.Commit();
    }
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(sent.contains(QStringLiteral("commit")));
    EXPECT_TRUE(sent.contains(QStringLiteral("rollback")));
}

// A refused statement carries the operation that ran it and its text; the retry on a duplicate key runs the
// append again after the refresh and gives up on any other error.
TEST_P(SqlSessionTest, ErrorsCarryTheirContextAndOnlyDuplicateKeysAreRetried)
{
    session.Send(QStringLiteral("insert into T (K, V) values (1, 'a')"), {}, false);
    int key = 1, refreshed = 0;
    {
        const SqlSession::OperationScope operation(session, "Outer");
        const SqlSession::OperationScope inner(session, "Inner"); // the outermost one names the errors
        session.RetryOnDuplicateKey(
            [&] { session.Send(QStringLiteral("insert into T (K, V) values (%1, 'b')").arg(key), {}, false); },
            [&] {
                ++refreshed;
                ++key;
            });
        try {
            session.Send(QStringLiteral("insert into T (K, V) values (1, 'c')"), {}, false);
            ADD_FAILURE() << "a duplicate key was accepted";
        } catch (const DataError &e) {
            EXPECT_EQ(e.ErrorKind(), DataError::Kind::DuplicateKey);
            EXPECT_EQ(e.Operation(), QStringLiteral("Outer"));
            EXPECT_TRUE(e.Statement().contains(QStringLiteral("values (1, 'c')")));
        }
        int runs = 0;
        EXPECT_THROW(session.RetryOnDuplicateKey(
                         [&] {
                             ++runs;
                             session.Send(QStringLiteral("select * from MISSING"), {}, true);
                         },
                         [] {}),
                     DataError);
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(session.AppendRetries(), 1);
    EXPECT_EQ(Count(), 2);
    try {
        session.Send(QStringLiteral("select * from MISSING"), {}, true);
        ADD_FAILURE() << "a missing table was read";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Operation().isEmpty()); // the scope is over
    }
}

// A reopen goes to the profile the connection was opened with and tells the listener; a closed session
// refuses statements with a connection error instead of sending them anywhere.
TEST_P(SqlSessionTest, AReopenTellsItsListenerAndAClosedSessionSendsNothing)
{
    QList<bool> told;
    session.SetReopenListener([&](bool Open) { told << Open; });
    session.Send(QStringLiteral("insert into T (K, V) values (1, 'a')"), {}, false);
    ASSERT_TRUE(session.Reopen());
    EXPECT_EQ(told, QList<bool>{true});
    EXPECT_FALSE(session.ReopenPendingFor(scratch->Profile()));
    EXPECT_EQ(Count(), 1);
    session.Close();
    try {
        session.Send(QStringLiteral("select * from T"), {}, true);
        ADD_FAILURE() << "a closed session sent a statement";
    } catch (const DataError &e) {
        EXPECT_EQ(e.ErrorKind(), DataError::Kind::Connection);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlSessionTest, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace
} // namespace lumir
