// The whole-total consolidation of a form of 20 rows x 20 columns entered by 25,000 units (500,000 value
// rows), on an SQLite file and on the MariaDB server, against references measured in the same run:
//   SQLite:  a bare C loop over the SQLite API that steps through the same rows (the same condition, in
//            stored order) and adds up those of the correct units by row number;
//   MariaDB: the server's own GROUP BY TITLENUM sum of the same rows of the correct units, read through the
//            client library.
// Every cell of our total must equal the reference's, or the benchmark fails.
// Peak memory is the process's resident high-water mark, reset before each measured run.
//
//   bench_consolidation     (MariaDB part needs LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD;
//                            bench/run-consolidation starts a private server and sets them)
#include "BenchFill.h"

#include "app/AppCore.h"
#include "consolidation/Consolidation.h"
#include "data/AppDATA.h"
#include "engine/Dsn.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sqlstore/SqlReportStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <mysql.h>
#include <sqlite3.h>
#include <vector>

using namespace lumir;

namespace {

constexpr int Units = 25000;
constexpr int Rows = 20;
constexpr int Columns = 20;
constexpr int Runs = 3;

// Resident high-water mark of this process in MB; ResetPeak starts a new measurement.
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
double PeakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

QString ValueSelect()
{
    QString s = QStringLiteral("select USERKEY, TITLENUM");
    for (int c = 1; c <= Columns; ++c)
        s += QStringLiteral(", ") + ColumnFieldName(c);
    // In stored order: adding up needs no sorting, so the reference pays for none.
    return s + QStringLiteral(" from RF000001 where ORGKEY>0 and REPORTYEAR=2021");
}

// The statements that fill the database on the server itself.
QStringList FillStatements(const bench::Spelling &E)
{
    const auto Key = [&](const QString &N) { return E.Key(N); };
    const auto &Sequence = E.Sequence;
    QString values;
    for (int c = 1; c <= Columns; ++c)
        values += QStringLiteral(", ((n * %1 + %2) % 1000) - 100").arg(31 + c).arg(c * 7);
    QString columns;
    for (int c = 1; c <= Columns; ++c)
        columns += QStringLiteral(", ") + ColumnFieldName(c);
    // Units are numbered from 1; their keys start at 10000001, clear of the statistician's.
    const QString unit = E.Div(QStringLiteral("(n - 1)"), Rows);
    return {
        QStringLiteral("insert into LUMIRREPORT (REPORTKEY, REPORTYEAR, REPORTGROUP, REPORTNAME, REPORTROW, REPORTCOL) "
                       "values (1, 2021, 1, 'bench', %1, %2)")
            .arg(Rows)
            .arg(Columns),
        QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME, USERPASS, USERFULL, USERADDR, PERMISSION, USEROWNER, "
                       "ORGKEY, REGIONSA, REGIONSS, REGIONSH, REGIONSD, REGIONSL) values ('00000000002', 'uls', 'pw', "
                       "'uls', 'uls', 1, '', 0, 0, 0, 0, 0, 0)"),
        QStringLiteral("insert into LUMIRUSER (USERKEY, USERNAME, USERPASS, USERFULL, USERADDR, PERMISSION, USEROWNER, "
                       "ORGKEY, REGIONSA, REGIONSS, REGIONSH, REGIONSD, REGIONSL) select %1, %1, 'pw', 'u', "
                       "'u', 0, '', 1, n % 21 + 1, n % 7 + 1, 99, 0, 2 from %2")
            .arg(Key(QStringLiteral("n + 10000000")), Sequence(Units)),
        // Every tenth unit's report is wrong and left out.
        QStringLiteral("insert into LUMIRSTATUS (STATUSKEY, USERKEY, ORGKEY, REPORTKEY, REPORTYEAR, REPORTVALID) "
                       "select n, %1, 1, 1, 2021, case when n % 10 = 0 then 2 else 1 end from %2")
            .arg(Key(QStringLiteral("n + 10000000")), Sequence(Units)),
        QStringLiteral("insert into RF000001 (SHEETKEY, USERKEY, REPORTYEAR, TITLENUM, ORGKEY, REAGIONSA, REAGIONSS, "
                       "REAGIONSH%1) select n, %2, 2021, (n - 1) % %3 + 1, 1, %4 % 21 + 1, %4 % 7 + 1, 99%5 from %6")
            .arg(columns, Key(unit + QStringLiteral(" + 10000001")), QString::number(Rows), unit, values,
                 Sequence(Units * Rows)),
    };
}

struct Measure {
    double ms = 1e300;
    double peak = 0;
    std::vector<double> sums = std::vector<double>(std::size_t(Rows) * Columns, 0.0); // row by row

    double &Sum(int Row, int Column) { return sums[std::size_t(Row - 1) * Columns + std::size_t(Column - 1)]; }
};

// Our whole total: the scope list and the walk over the value rows, through the store, as the window runs them.
class Ours {
public:
    explicit Ours(const NolRecsBaseServer &Profile)
        : m_core(std::make_unique<NoVault>()), m_store(m_core, StartProfile{Profile, 2021})
    {
        m_store.SetRememberConnection(false);
        if (!m_store.LogIn(QStringLiteral("uls"), QStringLiteral("pw"), false).Done)
            throw std::runtime_error("login failed");
        m_form.SetKey(1);
        m_form.SetRow(Rows);
        m_form.SetColumn(Columns);
    }
    void Run(Measure &M, double &ScopeMs)
    {
        ResetPeak();
        QElapsedTimer t;
        t.start();
        ReportScope scope = m_store.ReadScope(1);
        ScopeMs = std::min(ScopeMs, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        Consolidation calc(m_store, m_form, CalcChoice::Clamped(m_form, 1, 0, 0, 0), std::move(scope));
        calc.RunConsolidated();
        M.ms = std::min(M.ms, double(t.nsecsElapsed()) / 1e6);
        M.peak = std::max(M.peak, PeakMb());
        for (int r = 1; r <= Rows; ++r) {
            const int at = calc.Result().FindTitleNum(r);
            for (int c = 1; c <= Columns; ++c)
                M.Sum(r, c) = at < 0 ? 0 : calc.Result().At(at).Value(c).value_or(0);
        }
    }

private:
    TAppCore m_core;
    SqlReportStore m_store;
    ReportInfo m_form;
};

// The bare SQLite loop on its own connection: the same rows, added by row number; each unit's validity
// from the status rows.
class BareSqlite {
public:
    explicit BareSqlite(const QString &Path)
    {
        sqlite3_open_v2(Path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareSqlite() { sqlite3_close(m_db); }
    void Run(Measure &M)
    {
        ResetPeak();
        QElapsedTimer t;
        t.start();
        // The units whose report counts (status 1): a sorted list of keys.
        std::vector<std::string> valid;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db,
                           "select USERKEY from LUMIRSTATUS where REPORTKEY=1 and REPORTYEAR=2021 and REPORTVALID=1",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            valid.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        std::sort(valid.begin(), valid.end());
        std::vector<double> sums(std::size_t(Rows) * Columns, 0.0);
        const QByteArray select = ValueSelect().toUtf8();
        sqlite3_prepare_v2(m_db, select.constData(), -1, &st, nullptr);
        std::string current;
        bool counts = false;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const char *key = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            if (current != key) {
                current = key;
                counts = std::binary_search(valid.begin(), valid.end(), current);
            }
            const int r = sqlite3_column_int(st, 1);
            if (counts && r >= 1 && r <= Rows)
                for (int c = 0; c < Columns; ++c)
                    sums[std::size_t(r - 1) * Columns + c] += sqlite3_column_double(st, 2 + c);
        }
        sqlite3_finalize(st);
        M.ms = std::min(M.ms, double(t.nsecsElapsed()) / 1e6);
        M.peak = std::max(M.peak, PeakMb());
        M.sums = sums;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The server's GROUP BY sum of the same rows, read with the client library on its own connection.
class ServerGroupBy {
public:
    explicit ServerGroupBy(const NolRecsBaseServer &Profile) : m_mysql(bench::Connect(Profile))
    {
        QString s = QStringLiteral("select TITLENUM");
        for (int c = 1; c <= Columns; ++c)
            s += QStringLiteral(", sum(") + ColumnFieldName(c) + QLatin1Char(')');
        // Only the correct units' rows, as ours adds them.
        s += QStringLiteral(" from RF000001 where ORGKEY>0 and REPORTYEAR=2021 and USERKEY in (select USERKEY from "
                            "LUMIRSTATUS where REPORTKEY=1 and REPORTYEAR=2021 and REPORTVALID=1) group by TITLENUM "
                            "order by TITLENUM");
        m_text = s.toUtf8();
    }
    ~ServerGroupBy() { mysql_close(m_mysql); }
    void Run(Measure &M)
    {
        ResetPeak();
        QElapsedTimer t;
        t.start();
        if (mysql_real_query(m_mysql, m_text.constData(), m_text.size()) != 0)
            throw std::runtime_error(mysql_error(m_mysql));
        MYSQL_RES *res = mysql_store_result(m_mysql);
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const int r = row[0] ? std::atoi(row[0]) : 0;
            if (r >= 1 && r <= Rows)
                for (int c = 1; c <= Columns; ++c)
                    M.Sum(r, c) = row[c] ? std::atof(row[c]) : 0;
        }
        mysql_free_result(res);
        M.ms = std::min(M.ms, double(t.nsecsElapsed()) / 1e6);
        M.peak = std::max(M.peak, PeakMb());
    }

private:
    MYSQL *m_mysql;
    QByteArray m_text;
};

void Report(const char *Name, const Measure &Ours, double ScopeMs, const Measure &Reference, const char *RefName)
{
    std::printf("%-8s ours: %8.1f ms (scope list %6.1f ms more), peak %6.1f MB | %s: %8.1f ms, peak %6.1f MB\n", Name,
                Ours.ms, ScopeMs, Ours.peak, RefName, Reference.ms, Reference.peak);
    std::printf("%-8s ratio ours / reference = %.2f (with the scope list %.2f); peak under 300 MB: %s\n", Name,
                Ours.ms / Reference.ms, (Ours.ms + ScopeMs) / Reference.ms, Ours.peak < 300 ? "yes" : "NO");
}

// The sums are of whole numbers well inside a double's exact range, so any order of adding gives the same.
bool SameSums(const char *Name, Measure &Ours, Measure &Reference)
{
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c)
            if (Ours.Sum(r, c) != Reference.Sum(r, c)) {
                std::printf("%-8s RESULTS DIFFER at row %d, column %d: ours %.17g, reference %.17g\n", Name, r, c,
                            Ours.Sum(r, c), Reference.Sum(r, c));
                return false;
            }
    std::printf("%-8s every one of the %d sums equals the reference's\n", Name, Rows * Columns);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        const NolRecsBaseServer sqlite = ParseDsn(QStringLiteral("file:") + path).Profile;
        {
            TAppCore core(std::make_unique<NoVault>());
            TAppDB db(core, StartProfile{sqlite, 2021});
            db.SetRememberConnection(false);
            db.CreateFixedTables();
            db.EventSqlRun(ValueTableCreateStatement(ValueTableName(1), Columns), false);
            TAppDB::Transaction work(db);
            const bench::Spelling sqliteSpelling = bench::SqliteSpelling();
            for (const QString &s : FillStatements(sqliteSpelling))
                db.EventSqlRun(s, false);
            work.Commit();
        }
        std::printf("%d units x %d rows x %d columns = %d value rows, every tenth report wrong\n", Units, Rows, Columns,
                    Units * Rows);
        // Runs of ours and of the reference take turns, so both meet the same load of a shared machine.
        double scope = 1e300;
        Measure ours, bare;
        {
            Ours o(sqlite);
            BareSqlite b(path);
            for (int run = 0; run < Runs; ++run) {
                o.Run(ours, scope);
                b.Run(bare);
            }
        }
        Report("SQLite", ours, scope, bare, "bare C loop");
        if (!SameSums("SQLite", ours, bare))
            return 1;

        const DsnResult dsn = ParseDsn(qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN"));
        if (!dsn.Ok) {
            std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN); run bench/run-consolidation\n");
            return 0;
        }
        NolRecsBaseServer maria = dsn.Profile;
        maria.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        maria.rcdDataWare = QStringLiteral("lumir_bench_consolidation");
        {
            // A fresh database for every run of the benchmark.
            NolRecsBaseServer server = maria;
            server.rcdDataWare.clear();
            MYSQL *m = bench::Connect(server);
            mysql_query(m, "drop database if exists lumir_bench_consolidation");
            mysql_close(m);
            TAppCore core(std::make_unique<NoVault>());
            TAppDB db(core, StartProfile{maria, 2021});
            db.SetRememberConnection(false);
            db.CreateFixedTables();
            db.EventSqlRun(ValueTableCreateStatement(ValueTableName(1), Columns), false);
            const bench::Spelling mariaSpelling = bench::MariaDbSpelling();
            for (const QString &s : FillStatements(mariaSpelling))
                db.EventSqlRun(s, false);
        }
        scope = 1e300;
        Measure oursMaria, server;
        {
            Ours o(maria);
            ServerGroupBy g(maria);
            for (int run = 0; run < Runs; ++run) {
                o.Run(oursMaria, scope);
                g.Run(server);
            }
        }
        Report("MariaDB", oursMaria, scope, server, "server GROUP BY");
        if (!SameSums("MariaDB", oursMaria, server))
            return 1;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
