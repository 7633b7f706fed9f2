// Opening the submission overview for 3,500 units and 50 forms (status rows for every unit and form but
// every seventh unit's, every tenth report wrong, every thirteenth confirmed), on an SQLite file and on the
// MariaDB server. Ours is what the window reads when it opens: the counts of every form, form 1 by aimag
// and form 1's units still to be chased. The reference, measured in the same run on its own connection
// through the engine's bare client API, is the plain grouped count of the same status rows:
//   select REPORTKEY, REPORTVALID, count(*) from LUMIRSTATUS where REPORTYEAR=2021 group by REPORTKEY, REPORTVALID
// Both must give the same correct and wrong counts per form; the benchmark fails when they do not.
//
//   bench_overview     (MariaDB part needs LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD;
//                       bench/run-overview starts a private server and sets them)
#include "BenchFill.h"
#include "BestOf.h"

#include "app/AppCore.h"
#include "consolidation/SubmissionOverview.h"
#include "data/AppDATA.h"
#include "data/Dsn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace lumir;

namespace {

constexpr int Units = 3500;
constexpr int Forms = 50;
constexpr int Aimags = 21;

// Correct and wrong reports per form.
using FormCounts = QMap<int, QPair<int, int>>;

QStringList FillStatements(const bench::Spelling &E)
{
    const QString unit = E.Div(QStringLiteral("(n - 1)"), Forms) + QStringLiteral(" + 1");
    return {
        QStringLiteral("insert into LUMIRREPORT (REPORTKEY, REPORTYEAR, REPORTGROUP, REPORTNAME, REPORTROW, REPORTCOL) "
                       "select n, 2021, 1, 'bench', 10, 10 from %1")
            .arg(E.Sequence(Forms)),
        QStringLiteral("insert into LUMIRREGION (REGKEY, REGIONSA, REGIONSS, REGIONNODE, REGIONNAME) "
                       "select n * 100, n, 0, 0, 'aimag' from %1")
            .arg(E.Sequence(Aimags)),
        QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME, USERPASS, USERFULL, USERADDR, PERMISSION, USEROWNER, "
                       "ORGKEY, REGIONSA, REGIONSS, REGIONSH, REGIONSD, REGIONSL) values ('00000000002', 'uls', 'pw', "
                       "'uls', 'uls', 1, '', 0, 0, 0, 0, 0, 0)"),
        QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME, USERPASS, USERFULL, USERADDR, PERMISSION, USEROWNER, "
                       "ORGKEY, REGIONSA, REGIONSS, REGIONSH, REGIONSD, REGIONSL) select %1, %1, 'pw', 'contact', "
                       "'unit', 0, '', n, n % %2 + 1, n % 7 + 1, 99, 0, 2 from %3")
            .arg(E.Key(QStringLiteral("n + 10000000")), QString::number(Aimags), E.Sequence(Units)),
        QStringLiteral(
            "insert into LUMIRSTATUS (STATUSKEY, USERKEY, ORGKEY, REPORTKEY, REPORTYEAR, REPORTVALID, CONFIRM) "
            "select n, %1, 1, (n - 1) % %2 + 1, 2021, case when (%4 + n) % 10 = 0 then 2 else 1 end, "
            "case when (%4 + 2 * n) % 13 = 0 then 1 else 0 end from %3 where (%4) % 7 <> 0")
            // One arg() for all: a key's spelling holds a % that a later arg() would take for its own.
            .arg(E.Key(unit + QStringLiteral(" + 10000000")), QString::number(Forms), E.Sequence(Units * Forms), unit),
    };
}

void Fill(const NolRecsBaseServer &Profile, const bench::Spelling &E)
{
    TAppCore core(std::make_unique<NoVault>());
    TAppDB db(core, StartProfile{Profile, 2021});
    db.SetRememberConnection(false);
    db.CreateFixedTables();
    TAppDB::Transaction work(db);
    for (const QString &s : FillStatements(E))
        db.EventSqlRun(s, false);
    work.Commit();
}

// What the window reads when it opens; the per-form counts go to Counts.
class Ours {
public:
    explicit Ours(const NolRecsBaseServer &Profile)
        : m_core(std::make_unique<NoVault>()), m_db(m_core, StartProfile{Profile, 2021})
    {
        m_db.SetRememberConnection(false);
        m_db.SetReadOnly(true);
        if (!m_db.ActionUserLog(QStringLiteral("uls"), QStringLiteral("pw"), false))
            throw std::runtime_error("login failed");
    }
    double Run(FormCounts &Counts, bool &RegionsAgree)
    {
        QElapsedTimer t;
        t.start();
        const std::vector<FormSubmission> forms = ReadFormSubmissions(m_db);
        const double formsMs = double(t.nsecsElapsed()) / 1e6;
        const std::vector<RegionSubmission> regions = ReadRegionSubmissions(m_db, 1, false);
        const double regionsMs = double(t.nsecsElapsed()) / 1e6 - formsMs;
        const std::vector<OpenUnit> open = ReadOpenUnits(m_db, 1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms < m_best) {
            m_best = ms;
            Parts = QStringLiteral("forms %1 ms, by aimag %2 ms, open units %3 ms")
                        .arg(formsMs, 0, 'f', 1)
                        .arg(regionsMs, 0, 'f', 1)
                        .arg(ms - formsMs - regionsMs, 0, 'f', 1);
        }
        Counts.clear();
        for (const FormSubmission &f : forms)
            Counts[f.Key] = {f.Counts.Correct, f.Counts.Wrong};
        RegionsAgree = !forms.empty() && TotalOf(regions) == forms.front().Counts &&
                       int(open.size()) == forms.front().Counts.Units - forms.front().Counts.Correct &&
                       int(regions.size()) == Aimags;
        return ms;
    }

    QString Parts; // the parts of the best run

private:
    TAppCore m_core;
    TAppDB m_db;
    double m_best = 1e300;
};

const char *const ReferenceText =
    "select REPORTKEY, REPORTVALID, count(*) from LUMIRSTATUS where REPORTYEAR=2021 group by REPORTKEY, REPORTVALID";

void Note(FormCounts &Counts, int Form, int Valid, int N)
{
    if (Valid == 1)
        Counts[Form].first += N;
    else if (Valid == 2)
        Counts[Form].second += N;
    else
        Counts[Form]; // a form with status rows but none checked still has its row
}

class BareSqlite {
public:
    explicit BareSqlite(const QString &Path)
    {
        sqlite3_open_v2(Path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareSqlite() { sqlite3_close(m_db); }
    double Run(FormCounts &Counts)
    {
        QElapsedTimer t;
        t.start();
        Counts.clear();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, ReferenceText, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            Note(Counts, sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2));
        sqlite3_finalize(st);
        return double(t.nsecsElapsed()) / 1e6;
    }

private:
    sqlite3 *m_db = nullptr;
};

class BareMariaDb {
public:
    explicit BareMariaDb(const NolRecsBaseServer &Profile) : m_mysql(bench::Connect(Profile)) {}
    ~BareMariaDb() { mysql_close(m_mysql); }
    double Run(FormCounts &Counts)
    {
        QElapsedTimer t;
        t.start();
        Counts.clear();
        if (mysql_query(m_mysql, ReferenceText) != 0)
            throw std::runtime_error(mysql_error(m_mysql));
        MYSQL_RES *res = mysql_store_result(m_mysql);
        while (MYSQL_ROW row = mysql_fetch_row(res))
            Note(Counts, std::atoi(row[0]), row[1] ? std::atoi(row[1]) : 0, std::atoi(row[2]));
        mysql_free_result(res);
        return double(t.nsecsElapsed()) / 1e6;
    }

private:
    MYSQL *m_mysql;
};

// Prints the figures; false when the two disagree.
template <typename Reference> bool Compare(const char *Name, Ours &O, Reference &R, const char *RefName)
{
    FormCounts ours, reference;
    bool regions = false;
    const double oursMs = bench::Best([&] { return O.Run(ours, regions); });
    const double refMs = bench::Best([&] { return R.Run(reference); });
    std::printf("%-8s ours (all forms + form 1 by aimag + its open units): %7.1f ms | %s: %7.1f ms | ratio %.2f | "
                "under 1 s: %s\n",
                Name, oursMs, RefName, refMs, oursMs / refMs, oursMs < 1000 ? "yes" : "NO");
    if (ours != reference || ours.size() != Forms || !regions) {
        std::printf("%-8s RESULTS DIFFER from the reference (forms %lld vs %lld, regions agree: %s)\n", Name,
                    qlonglong(ours.size()), qlonglong(reference.size()), regions ? "yes" : "no");
        return false;
    }
    std::printf("%-8s ours in parts: %s\n", Name, qPrintable(O.Parts));
    std::printf("%-8s form 1: %d correct, %d wrong; same counts as the reference for all %d forms\n", Name,
                ours.value(1).first, ours.value(1).second, Forms);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        std::printf("%d units x %d forms, status rows for six units in seven\n", Units, Forms);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        const NolRecsBaseServer sqlite = ParseDsn(QStringLiteral("file:") + path).Profile;
        Fill(sqlite, bench::SqliteSpelling());
        bool same = true;
        {
            Ours o(sqlite);
            BareSqlite b(path);
            same = Compare("SQLite", o, b, "bare grouped count") && same;
        }

        const DsnResult dsn = ParseDsn(qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN"));
        if (!dsn.Ok) {
            std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN); run bench/run-overview\n");
            return same ? 0 : 1;
        }
        NolRecsBaseServer maria = dsn.Profile;
        maria.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        maria.rcdDataWare = QStringLiteral("lumir_bench_overview");
        {
            NolRecsBaseServer server = maria;
            server.rcdDataWare.clear();
            MYSQL *m = bench::Connect(server);
            mysql_query(m, "drop database if exists lumir_bench_overview");
            mysql_close(m);
        }
        Fill(maria, bench::MariaDbSpelling());
        {
            Ours o(maria);
            BareMariaDb b(maria);
            same = Compare("MariaDB", o, b, "bare grouped count") && same;
        }
        return same ? 0 : 1;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
