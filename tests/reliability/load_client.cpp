// One client of the load test: logs in as reporting unit n and as the statistician, then runs its rounds of
// open, save, check and consolidate on the shared forms, and reports what it did. Each step checks its result
// against what the round's values must give, known from how they are made; filling the grid is no operation.
//   lumir_load_client DSN CLIENT
// The database password comes from LUMIR_DB_PASSWORD. Prints on standard output
//   ops N errors E slowest MS KIND total MS
// and every error on standard error; exits 1 when any operation failed.
#include "LoadShared.h"
#include "app/AppCore.h"
#include "consolidation/Consolidation.h"
#include "data/AppDATA.h"
#include "data/StoredReport.h"
#include "engine/Dsn.h"
#include "sqlstore/SqlReportStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>
#include <functional>
#include <map>

using namespace lumir;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        err << "usage: lumir_load_client DSN CLIENT\n";
        return 2;
    }
    DsnResult dsn = ParseDsn(args[1]);
    if (!dsn.Ok) {
        err << dsn.Error << "\n";
        return 2;
    }
    dsn.Profile.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
    const int client = args[2].toInt();

    int ops = 0;
    int errors = 0;
    qint64 slowest = 0;
    QString slowestKind;
    QElapsedTimer total;
    total.start();
    // Runs one operation, timed; an error is counted and told, and the rounds go on.
    const auto op = [&](const QString &Kind, const std::function<bool()> &Body) {
        QElapsedTimer t;
        t.start();
        bool ok = false;
        try {
            ok = Body();
        } catch (const std::exception &e) {
            err << Kind << ": " << QString::fromUtf8(e.what()) << "\n";
        }
        if (!ok) {
            ++errors;
            err << Kind << " failed\n";
        }
        ++ops;
        if (t.elapsed() > slowest) {
            slowest = t.elapsed();
            slowestKind = Kind;
        }
        return ok;
    };

    try {
        TAppCore unitCore(std::make_unique<NoVault>());
        TAppDB unit(unitCore, StartProfile{dsn.Profile, 2021});
        unit.SetRememberConnection(false);
        TAppCore statCore(std::make_unique<NoVault>());
        TAppDB stat(statCore, StartProfile{dsn.Profile, 2021});
        stat.SetRememberConnection(false);
        SqlReportStore statStore(stat); // the statistician consolidates through the store, as the window does
        // Every client logs in as the one statistician at the same moment: each login claims its look at the
        // password, so the sixth at once finds the name paused for a second, and tries again as a user would.
        const auto logIn = [](TAppDB &Db, const QString &Name) {
            for (int attempt = 0; attempt < 20; ++attempt) {
                if (Db.ActionUserLog(Name, test::LoadPassword, false))
                    return true;
                if (!Db.LastLoginPaused())
                    return false;
                QThread::sleep(static_cast<unsigned long>(Db.LastLoginWait()));
            }
            return false;
        };
        if (!logIn(unit, test::LoadUser(client)) || !logIn(stat, test::LoadStatistician)) {
            err << "login refused\n";
            return 1;
        }
        // The unit's status rows, as the entry command makes them before a sheet is opened.
        if (!unit.ActionUserStatus()) {
            err << "no status rows\n";
            return 1;
        }
        std::map<int, EntryGrid> bounds;
        for (const test::LoadForm &f : test::LoadForms)
            bounds.emplace(f.Key, test::LoadTotalBounds(f));
        for (int round = 0; round < test::LoadRounds; ++round) {
            const test::LoadForm &f = test::LoadFormOf(round);
            const EntryGrid &bound = bounds.at(f.Key);
            ReportInfo form;
            form.SetKey(f.Key);
            form.SetRow(f.Rows);
            form.SetColumn(f.Columns);
            std::optional<StoredReport> report;
            op(QStringLiteral("open"), [&] {
                report = ReadStoredReport(unit, form);
                return report.has_value();
            });
            const EntryGrid grid = test::LoadGrid(client, round);
            const bool correct = test::LoadCorrect(round);
            op(QStringLiteral("save"), [&] {
                const SaveOutcome saved = SaveReport(unit, form, grid);
                if (saved.Correct != correct)
                    err << "round " << round << ": saved as " << (saved.Correct ? "correct" : "wrong") << "\n";
                return saved.Correct == correct;
            });
            op(QStringLiteral("check"), [&] {
                const std::optional<StoredReport> back = ReadStoredReport(unit, form);
                if (!back || !test::SameGrid(back->Values, grid)) {
                    err << "round " << round << ": the stored report is not the one saved\n";
                    return false;
                }
                EntryCheck check;
                return check.CheckEntryValues(back->Values, back->ColumnFormulas, back->RowFormulas).Correct() ==
                       correct;
            });
            op(QStringLiteral("consolidate"), [&] {
                ReportScope scope = statStore.ReadScope(f.Key);
                if (!scope.Listed)
                    return false;
                Consolidation calc(statStore, form, CalcChoice::Clamped(form, CalcWholeTotal, CalcNoStyle, 0, 0),
                                   std::move(scope));
                if (calc.RunConsolidated() != Consolidation::Outcome::Done)
                    return false;
                // Values are positive: the total holds this unit's own correct report, saved before, and no more
                // than every unit's largest.
                for (int r = 1; r <= f.Rows; ++r) {
                    const int at = calc.Result().FindTitleNum(r);
                    for (int c = 1; c <= f.Columns; ++c) {
                        const double total = at < 0 ? 0 : calc.Result().At(at).Value(c).value_or(0);
                        const double own = correct ? grid.Value(r, c) : 0;
                        if (total < own || total > bound.Value(r, c)) {
                            err << "round " << round << ": total " << total << " of row " << r << ", column " << c
                                << " outside [" << own << ", " << bound.Value(r, c) << "]\n";
                            return false;
                        }
                    }
                }
                return true;
            });
        }
    } catch (const std::exception &e) {
        err << "error: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    QTextStream(stdout) << "ops " << ops << " errors " << errors << " slowest " << slowest << " " << slowestKind
                        << " total " << total.elapsed() << "\n";
    return errors == 0 ? 0 : 1;
}
