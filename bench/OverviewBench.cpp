// Opening the submission overview for 3,500 units and 50 forms (status rows for every unit and form but
// every seventh unit's, every tenth report wrong, every thirteenth confirmed, and a statistics user's status
// rows that lie outside every unit's scope), on an SQLite file and on the MariaDB server. Ours is what the
// window reads when it opens: the counts of every form, form 1 by aimag and form 1's units still to be chased.
// The reference, measured in the same run on its own connection through the engine's bare client API, is the
// plain grouped count of the status rows of the scope's units:
//   select s.REPORTKEY, s.REPORTVALID, s.CONFIRM, count(*) from LUMIRSTATUS s join LUMIRUSER u on ... where
//   u.ORGKEY > 0 and s.REPORTYEAR = 2021 group by s.REPORTKEY, s.REPORTVALID, s.CONFIRM
// Both must give the same correct, wrong and confirmed counts per form, the same number of units, and form 1's
// list of units still to be chased must be exactly the units the bare client finds without a correct report;
// the benchmark fails when they do not.
//
//   bench_overview     (MariaDB part needs LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD;
//                       bench/run-overview starts a private server and sets them; without them the MariaDB
//                       part is skipped, and under CI=true that fails)
#include "BenchFill.h"
#include "BestOf.h"

#include "app/AppCore.h"
#include "consolidation/SubmissionOverview.h"
#include "data/AppDATA.h"
#include "engine/Dsn.h"
#include "sqlstore/SqlReportStore.h"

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

// Units, correct, wrong and confirmed reports per form.
using FormCounts = QMap<int, SubmissionCounts>;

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
        // A statistics user's status rows (no unit: ORGKEY 0), correct and confirmed: no unit's report, so no
        // count may hold them.
        QStringLiteral(
            "insert into LUMIRSTATUS (STATUSKEY, USERKEY, ORGKEY, REPORTKEY, REPORTYEAR, REPORTVALID, CONFIRM) "
            "select %1 + n, '00000000002', 0, n, 2021, 1, 1 from %2")
            .arg(QString::number(Units * Forms), E.Sequence(Forms)),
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

// What the window reads through the store when it opens; the per-form counts go to Counts.
class Ours {
public:
    explicit Ours(const NolRecsBaseServer &Profile)
        : m_core(std::make_unique<NoVault>()), m_store(m_core, StartProfile{Profile, 2021})
    {
        m_store.SetRememberConnection(false);
        m_store.SetReadOnly(true);
        if (!m_store.LogIn(QStringLiteral("uls"), QStringLiteral("pw"), false).Done)
            throw std::runtime_error("login failed");
    }
    double Run(FormCounts &Counts, bool &RegionsAgree, QStringList &Open)
    {
        QElapsedTimer t;
        t.start();
        const std::vector<FormSubmission> forms = m_store.FormSubmissions();
        const double formsMs = double(t.nsecsElapsed()) / 1e6;
        const std::vector<RegionSubmission> regions = m_store.RegionSubmissions(1, false);
        const double regionsMs = double(t.nsecsElapsed()) / 1e6 - formsMs;
        const std::vector<OpenUnit> open = m_store.OpenUnits(1);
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
            Counts[f.Key] = f.Counts;
        RegionsAgree = !forms.empty() && TotalOf(regions) == forms.front().Counts && int(regions.size()) == Aimags;
        Open.clear();
        for (const OpenUnit &u : open)
            Open << u.Key;
        Open.sort();
        return ms;
    }

    QString Parts; // the parts of the best run

private:
    TAppCore m_core;
    SqlReportStore m_store;
    double m_best = 1e300;
};

const char *const ReferenceText =
    "select s.REPORTKEY, s.REPORTVALID, s.CONFIRM, count(*) from LUMIRSTATUS s join LUMIRUSER u on u.USERKEY = "
    "s.USERKEY where u.ORGKEY > 0 and s.REPORTYEAR = 2021 group by s.REPORTKEY, s.REPORTVALID, s.CONFIRM";
// Not timed: the units of the scope, and form 1's units without a correct report.
const char *const UnitsText = "select count(*) from LUMIRUSER where ORGKEY > 0";
const char *const OpenText = "select u.USERKEY from LUMIRUSER u where u.ORGKEY > 0 and not exists (select 1 from "
                             "LUMIRSTATUS s where s.USERKEY = u.USERKEY and s.REPORTKEY = 1 and s.REPORTYEAR = 2021 "
                             "and s.REPORTVALID = 1) order by u.USERKEY";

void Note(FormCounts &Counts, int Form, int Valid, int Confirm, int N)
{
    SubmissionCounts &c = Counts[Form]; // a form with status rows but none checked still has its row
    if (Valid == 1)
        c.Correct += N;
    else if (Valid == 2)
        c.Wrong += N;
    if (Confirm == 1)
        c.Confirmed += N;
}

// Every form of the catalogue counts all the scope's units, with a status row or without.
void SetUnits(FormCounts &Counts, int UnitsInScope)
{
    for (int f = 1; f <= Forms; ++f)
        Counts[f].Units = UnitsInScope;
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
            Note(Counts, sqlite3_column_int(st, 0), sqlite3_column_int(st, 1), sqlite3_column_int(st, 2),
                 sqlite3_column_int(st, 3));
        sqlite3_finalize(st);
        return double(t.nsecsElapsed()) / 1e6;
    }
    void Scope(FormCounts &Counts, QStringList &Open)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, UnitsText, -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            SetUnits(Counts, sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        Open.clear();
        sqlite3_prepare_v2(m_db, OpenText, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            Open << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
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
            Note(Counts, std::atoi(row[0]), row[1] ? std::atoi(row[1]) : 0, row[2] ? std::atoi(row[2]) : 0,
                 std::atoi(row[3]));
        mysql_free_result(res);
        return double(t.nsecsElapsed()) / 1e6;
    }
    void Scope(FormCounts &Counts, QStringList &Open)
    {
        if (mysql_query(m_mysql, UnitsText) != 0)
            throw std::runtime_error(mysql_error(m_mysql));
        MYSQL_RES *res = mysql_store_result(m_mysql);
        if (MYSQL_ROW row = mysql_fetch_row(res))
            SetUnits(Counts, std::atoi(row[0]));
        mysql_free_result(res);
        if (mysql_query(m_mysql, OpenText) != 0)
            throw std::runtime_error(mysql_error(m_mysql));
        res = mysql_store_result(m_mysql);
        Open.clear();
        while (MYSQL_ROW row = mysql_fetch_row(res))
            Open << QString::fromUtf8(row[0]);
        mysql_free_result(res);
    }

private:
    MYSQL *m_mysql;
};

// Prints the figures; false when the two disagree.
template <typename Reference> bool Compare(const char *Name, Ours &O, Reference &R, const char *RefName)
{
    FormCounts ours, reference;
    QStringList ourOpen, referenceOpen;
    bool regions = false;
    const double oursMs = bench::Best([&] { return O.Run(ours, regions, ourOpen); });
    const double refMs = bench::Best([&] { return R.Run(reference); });
    R.Scope(reference, referenceOpen);
    std::printf("%-8s ours (all forms + form 1 by aimag + its open units): %7.1f ms | %s: %7.1f ms | ratio %.2f | "
                "under 1 s: %s\n",
                Name, oursMs, RefName, refMs, oursMs / refMs, oursMs < 1000 ? "yes" : "NO");
    int differ = 0;
    for (int f = 1; f <= Forms; ++f)
        if (!(ours.value(f) == reference.value(f))) {
            if (++differ <= 3) {
                const SubmissionCounts a = ours.value(f), b = reference.value(f);
                std::printf("%-8s form %d: units %d/%d correct %d/%d wrong %d/%d confirmed %d/%d (ours/reference)\n",
                            Name, f, a.Units, b.Units, a.Correct, b.Correct, a.Wrong, b.Wrong, a.Confirmed,
                            b.Confirmed);
            }
        }
    const bool sameOpen = ourOpen == referenceOpen;
    if (differ || ours.size() != Forms || !regions || !sameOpen) {
        std::printf("%-8s RESULTS DIFFER from the reference (forms %lld vs %lld, %d forms' counts differ, regions "
                    "agree: %s, open units of form 1: %lld vs %lld, same list: %s)\n",
                    Name, qlonglong(ours.size()), qlonglong(reference.size()), differ, regions ? "yes" : "no",
                    qlonglong(ourOpen.size()), qlonglong(referenceOpen.size()), sameOpen ? "yes" : "no");
        return false;
    }
    std::printf("%-8s ours in parts: %s\n", Name, qPrintable(O.Parts));
    const SubmissionCounts first = ours.value(1);
    std::printf("%-8s form 1: %d units, %d correct, %d wrong, %d confirmed, %lld to chase; the same units, counts "
                "and list as the reference for all %d forms\n",
                Name, first.Units, first.Correct, first.Wrong, first.Confirmed, qlonglong(ourOpen.size()), Forms);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        std::printf("%d units x %d forms, status rows for six units in seven (and a statistics user's, out of "
                    "scope)\n",
                    Units, Forms);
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
            const bool required = qEnvironmentVariable("CI") == QLatin1String("true");
            std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN); run bench/run-overview%s\n",
                        required ? " (CI=true: the MariaDB part is required, failing)" : "");
            return same && !required ? 0 : 1;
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
