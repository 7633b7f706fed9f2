// Every statement of five operations made to fail in turn, on SQLite and on MariaDB: opening a sheet (which
// makes the form's value table and the unit's rows), saving a report, storing a check result, adding a form
// to the catalogue, and logging in (which turns a plain password into a hash). After each failure the database
// holds exactly what it held before the operation or exactly what a clean run leaves, the user has a
// Mongolian message, and running the operation again ends in the clean run's state.
#include "data/StoredReport.h"

#include "ReliabilitySupport.h"

#include <functional>
#include <iostream>

using namespace lumir;
using test::Engine;

namespace {

struct Outcome {
    bool Ok = false;
    QString Message;
};

struct Operation {
    const char *Name;
    QString Login;                          // logged in before the statements are counted; empty: nobody
    QString Password;
    std::function<void(TAppDB &)> Prepare;  // brings the seeded database to the state before the operation
    std::function<Outcome(TAppDB &)> Run;
    // A server may give the operation up for a deadlock at any statement; it then runs again by itself.
    bool SurvivesDeadlocks = false;
};

Outcome Attempt(const std::function<Outcome(TAppDB &)> &Run, TAppDB &Db)
{
    try {
        return Run(Db);
    } catch (const DataError &e) {
        return {false, e.Message()};
    } catch (const std::exception &e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

EntryGrid Grid(int Rows, int Columns, double Base)
{
    EntryGrid g(Rows, Columns);
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c)
            if ((r + c) % 3 != 0)
                g.SetValue(r, c, Base + r * 10 + c);
    return g;
}

Outcome OpenSheet(TAppDB &Db, int Form, int Rows, int Columns)
{
    const std::optional<StoredReport> report = ReadStoredReport(Db, test::FormInfo(Form, Rows, Columns));
    if (!report)
        return {false, QString()};
    return {report->Values.Rows() == Rows, QString()};
}

std::vector<Operation> Operations()
{
    const auto status = [](TAppDB &Db) { ASSERT_TRUE(Db.ActionUserStatus()); };
    return {
        {"open a sheet", test::UnitB, test::UnitPassword, status,
         [](TAppDB &Db) { return OpenSheet(Db, test::WideForm, 3, 2); }},
        {"save a report", test::UnitB, test::UnitPassword,
         [status](TAppDB &Db) {
             status(Db);
             SaveReport(Db, test::FormInfo(test::SmallForm, 4, 3), Grid(4, 3, 1));
         },
         [](TAppDB &Db) {
             SaveReport(Db, test::FormInfo(test::SmallForm, 4, 3), Grid(4, 3, 500));
             return Outcome{true, QString()};
         },
         true},
        {"store a check result", test::UnitB, test::UnitPassword,
         [status](TAppDB &Db) {
             status(Db);
             ASSERT_TRUE(Db.BaseReportStatus(test::SmallForm, 1));
         },
         [](TAppDB &Db) { return Outcome{Db.BaseReportStatus(test::SmallForm, 2), QString()}; }},
        {"add a form", test::Editor, test::EditorPassword, nullptr,
         [](TAppDB &Db) {
             FormDefinition form;
             form.Group = 2;
             form.Name = QStringLiteral("Шинэ маягт");
             form.Resize(2, 2);
             form.Title(FormulaOf::Column, 1).Text = QStringLiteral("Нэг");
             form.Title(FormulaOf::Column, 2).Text = QStringLiteral("Хоёр");
             form.Title(FormulaOf::Row, 1).Text = QStringLiteral("Мөр");
             form.Title(FormulaOf::Row, 2).Text = QStringLiteral("Дүн");
             form.Title(FormulaOf::Row, 2).Formula = QStringLiteral("1");
             QString why;
             const bool ok = Db.ActionFormCreate(form, why);
             return Outcome{ok, why};
         }},
        {"log in", QString(), QString(), nullptr,
         [](TAppDB &Db) { return Outcome{Db.ActionUserLog(test::UnitA, test::UnitPassword, false), QString()}; }},
    };
}

// What one state has that the other lacks, for a readable failure.
std::string Difference(const QStringList &State, const QStringList &Expected)
{
    std::string r;
    for (const QString &l : State)
        if (!Expected.contains(l))
            r += "  + " + l.toStdString() + "\n";
    for (const QString &l : Expected)
        if (!State.contains(l))
            r += "  - " + l.toStdString() + "\n";
    return r;
}

class FaultInjection : public testing::TestWithParam<Engine> {};

TEST_P(FaultInjection, EveryStatementOfAnOperationMayFail)
{
    int injected = 0;
    for (const Operation &op : Operations()) {
        SCOPED_TRACE(op.Name);
        test::ScratchDatabase base(GetParam());
        LUMIR_REQUIRE_DATABASE(base);
        {
            TAppCore core(std::make_unique<test::MemoryVault>());
            TAppDB db(core, StartProfile{base.Profile(), 2021});
            test::SeedDatabase(db);
            if (!op.Login.isEmpty()) {
                ASSERT_TRUE(db.ActionUserLog(op.Login, op.Password, false));
            }
            if (op.Prepare)
                op.Prepare(db);
        }
        QStringList before;
        {
            QSqlDatabase direct = base.Direct();
            ASSERT_TRUE(direct.open());
            before = test::Snapshot(direct, GetParam());
            direct.close();
        }

        int beginAt = 0;
        int commitAt = 0;
        // One copy of the database per run: runs and their snapshots never meet.
        const auto run = [&](int FailAt, Outcome &Result, QStringList &State, Outcome *Again,
                             DataError::Kind As = DataError::Kind::Statement) {
            test::ScratchDatabase copy(GetParam());
            ASSERT_TRUE(test::CopyDatabase(base.Profile(), copy));
            TAppCore core(std::make_unique<test::MemoryVault>());
            TAppDB db(core, StartProfile{copy.Profile(), 2021});
            if (!op.Login.isEmpty()) {
                ASSERT_TRUE(db.ActionUserLog(op.Login, op.Password, false));
            }
            // Where the operation's unit of work begins and commits, by the statement count (clean run only).
            if (FailAt == 0)
                db.SetSqlTrace([&](const QString &Canonical, const QString &) {
                    if (Canonical == QLatin1String("begin transaction"))
                        beginAt = StatementFaults::Counted() + 1;
                    else if (Canonical == QLatin1String("commit"))
                        commitAt = StatementFaults::Counted() + 1;
                });
            test::StatementFaultsArmed armed(FailAt, As);
            Result = Attempt(op.Run, db);
            armed.Release();
            QSqlDatabase direct = copy.Direct();
            ASSERT_TRUE(direct.open());
            State = test::Snapshot(direct, GetParam());
            if (Again && State == before) {
                *Again = Attempt(op.Run, db);
                State = test::Snapshot(direct, GetParam());
            }
            direct.close();
        };

        Outcome clean;
        QStringList after;
        int statements = 0;
        {
            run(0, clean, after, nullptr);
            statements = StatementFaults::Counted();
        }
        ASSERT_TRUE(clean.Ok) << clean.Message.toStdString();
        ASSERT_NE(after, before) << "the operation changes nothing; the test would prove nothing";
        ASSERT_GT(statements, 0);

        for (int k = 1; k <= statements; ++k) {
            SCOPED_TRACE("statement " + std::to_string(k) + " of " + std::to_string(statements) + " fails");
            Outcome result;
            Outcome again{true, QString()};
            QStringList state;
            QStringList recovered;
            run(k, result, state, nullptr);
            ++injected;
            if (result.Ok) {
                EXPECT_TRUE(state == after) << "a failed statement was reported as success:\n" << Difference(state, after);
                continue;
            }
            EXPECT_TRUE(state == before || state == after)
                << "a mixture of before and after; against before:\n" << Difference(state, before)
                << "against after:\n" << Difference(state, after);
            EXPECT_TRUE(test::HasMongolian(result.Message)) << "message: " << result.Message.toStdString();
            if (state == before) {
                run(k, result, recovered, &again); // the same failure, then the operation once more
                EXPECT_TRUE(again.Ok) << again.Message.toStdString();
                EXPECT_TRUE(recovered == after) << "running the operation again did not end in the clean state:\n"
                                                << Difference(recovered, after);
            }
        }
        // Deadlocks are the server's own (SQLite has none of this kind), and only a statement that takes locks
        // inside the unit of work meets one.
        if (!op.SurvivesDeadlocks || GetParam() != Engine::MariaDB)
            continue;
        ASSERT_GT(beginAt, 0);
        ASSERT_GT(commitAt, beginAt + 1);
        for (int k = beginAt + 1; k < commitAt; ++k) {
            SCOPED_TRACE("statement " + std::to_string(k) + " of " + std::to_string(statements) + " meets a deadlock");
            Outcome result;
            QStringList state;
            run(k, result, state, nullptr, DataError::Kind::Deadlock);
            ++injected;
            EXPECT_TRUE(result.Ok) << result.Message.toStdString();
            EXPECT_TRUE(state == after) << Difference(state, after);
        }
    }
    std::cout << "[ figures  ] " << test::EngineName({GetParam(), 0}) << ": " << injected << " faults injected\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, FaultInjection, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace
