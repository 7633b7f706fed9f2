// Deadline day: N reporting units save their own 22 x 12 report on one MariaDB server at the same moment, then
// the same N one after another. Each unit is a process of its own, as each unit is a program of its own: it
// connects, logs in, opens its report and waits; when every process is ready they all save at once. Printed per
// N: the time of each step (median and 99th percentile), errors, the wall time of all N processes at once
// against one after another (the ratio), and whether every unit's stored values are exactly the ones it saved.
// Then 12 units do the same each behind 20 ms of added round-trip latency (a delaying proxy on loopback).
//
//   bench_deadline [N ...]        (needs LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD; bench/run-deadline starts
//                                  a private server and sets them; N defaults to 12 32 64)
//   bench_deadline --client DSN UNIT    one unit's process (started by the bench itself; saves when it reads a
//                                       line on its standard input)
// Exits 1 when any save failed or any stored value differs from what its unit saved.
#include "DelayProxy.h"
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/DbEngine.h"
#include "data/Dsn.h"
#include "data/PasswordHash.h"
#include "data/RowStatements.h"
#include "data/Schema.h"
#include "data/SqlTrace.h"
#include "data/StoredReport.h"
#include "foundation/NolBaseQuery.h"
#include "report/ReportNames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <mysql.h>

using namespace lumir;

namespace {

constexpr int FormKey = 900;
constexpr int Rows = 22;
constexpr int Columns = 12;
const QString Password = QStringLiteral("Deadline-2021");
constexpr int SlowLinkUnits = 12;

QString UnitName(int Unit) { return QStringLiteral("deadline-%1").arg(Unit); }
QString UnitKey(int Unit) { return QStringLiteral("62%1").arg(Unit, 9, 10, QLatin1Char('0')); }

// Unit n's values: its own numbers in every cell, the last column the sum of the others and the last row the sum
// of the rows above, so that the report checks correct and a value of another unit is told apart.
EntryGrid UnitGrid(int Unit)
{
    EntryGrid g(Rows, Columns);
    for (int r = 1; r < Rows; ++r) {
        double sum = 0;
        for (int c = 1; c < Columns; ++c) {
            const double v = Unit * 1000 + r * 20 + c;
            g.SetValue(r, c, v);
            sum += v;
        }
        g.SetValue(r, Columns, sum);
    }
    for (int c = 1; c <= Columns; ++c) {
        double sum = 0;
        for (int r = 1; r < Rows; ++r)
            sum += g.Value(r, c);
        g.SetValue(Rows, c, sum);
    }
    return g;
}

ReportInfo Form()
{
    ReportInfo f;
    f.SetKey(FormKey);
    f.SetRow(Rows);
    f.SetColumn(Columns);
    return f;
}

double Ms(const QElapsedTimer &T) { return double(T.nsecsElapsed()) / 1e6; }

// One unit's process: prints "ready" once logged in with its report open, waits for a line on its standard
// input, saves and prints "times LOGIN OPEN SAVE correct C" (milliseconds). The wait blocks: processes that
// polled while they wait would take the processors from those still logging in.
int Client(const QString &DsnText, int Unit)
{
    QElapsedTimer t;
    t.start();
    DsnResult dsn = ParseDsn(DsnText);
    dsn.Profile.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
    TAppCore core(std::make_unique<NoVault>());
    TAppDB db(core, StartProfile{dsn.Profile, 2021});
    db.SetRememberConnection(false);
    // LUMIR_BENCH_TRACE=FILE: the statements of this process, to see where a step's time goes.
    std::unique_ptr<SqlTraceFile> trace;
    if (qEnvironmentVariableIsSet("LUMIR_BENCH_TRACE")) {
        trace = std::make_unique<SqlTraceFile>(qEnvironmentVariable("LUMIR_BENCH_TRACE"));
        db.SetSqlTrace(trace->Sink());
    }
    if (!db.ActionUserLog(UnitName(Unit), Password, false)) {
        std::fprintf(stderr, "unit %d: login refused\n", Unit);
        return 1;
    }
    const double login = Ms(t);
    t.restart();
    const ReportInfo form = Form();
    // The unit's status rows, as the entry command and the import make them before a report is opened.
    if (!db.ActionUserStatus() || !ReadStoredReport(db, form)) {
        std::fprintf(stderr, "unit %d: the report did not open\n", Unit);
        return 1;
    }
    const double open = Ms(t);
    const EntryGrid values = UnitGrid(Unit);
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    t.restart();
    const SaveOutcome saved = SaveReport(db, form, values);
    const double save = Ms(t);
    std::printf("times %.3f %.3f %.3f correct %d\n", login, open, save, saved.Correct ? 1 : 0);
    return saved.Correct ? 0 : 1;
}

MYSQL *Connect(const NolRecsBaseServer &P, bool WithDatabase)
{
    MYSQL *m = mysql_init(nullptr);
    QString host;
    int port = 3306;
    SplitHostPort(P.rcdServerName, host, port);
    if (!mysql_real_connect(m, host.toUtf8().constData(), P.rcdUsername.toUtf8().constData(),
                            P.rcdPassword.toUtf8().constData(),
                            WithDatabase ? P.rcdDataWare.toUtf8().constData() : nullptr, unsigned(port), nullptr, 0))
        throw std::runtime_error(mysql_error(m));
    return m;
}

// A fresh database with the form (a formula on its last column and its last row) and the units.
void Prepare(const NolRecsBaseServer &Profile, int Units)
{
    MYSQL *m = Connect(Profile, false);
    const QByteArray drop = "drop database if exists " + Profile.rcdDataWare.toUtf8();
    mysql_query(m, drop.constData());
    mysql_close(m);
    TAppCore core(std::make_unique<NoVault>());
    TAppDB db(core, StartProfile{Profile, 2021});
    db.SetRememberConnection(false);
    db.CreateFixedTables();
    TAppDB::Transaction work(db);
    db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                                 QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
                                {FormKey, 2021, 1, QStringLiteral("Эцсийн өдөр"), Rows, Columns}));
    const QStringList title = {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
                               QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")};
    QStringList columnSum, rowSum;
    for (int c = 1; c < Columns; ++c)
        columnSum << QString::number(c);
    for (int r = 1; r < Rows; ++r)
        rowSum << QString::number(r);
    for (int c = 1; c <= Columns; ++c)
        db.Write(RowInsertStatement(QStringLiteral("LUMIRTITLE"), title,
                                    {FormKey, 1, c, QStringLiteral("Багана %1").arg(c),
                                     c == Columns ? columnSum.join(QLatin1Char('+')) : QString()}));
    for (int r = 1; r <= Rows; ++r)
        db.Write(RowInsertStatement(QStringLiteral("LUMIRTITLE"), title,
                                    {FormKey, 2, r, QStringLiteral("Мөр %1").arg(r),
                                     r == Rows ? rowSum.join(QLatin1Char('+')) : QString()}));
    const QString hash = HashPassword(Password);
    const QStringList fields = {QStringLiteral("USERKEY"),  QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                                QStringLiteral("USERFULL"), QStringLiteral("PERMISSION"), QStringLiteral("ORGKEY"),
                                QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"), QStringLiteral("REGIONSH"),
                                QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")};
    for (int n = 1; n <= Units; ++n)
        db.Write(RowInsertStatement(QStringLiteral("LUMIRUSER"), fields,
                                    {UnitKey(n), UnitName(n), hash, UnitName(n), 1, 100 + n, 61, n % 5 + 1, 3,
                                     100 + n, 2}));
    work.Commit();
}

struct Run {
    double wallMs = 0;
    std::vector<double> login, open, save;
    int errors = 0;
};

double Percentile(std::vector<double> V, double P)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    const std::size_t i = std::min(V.size() - 1, std::size_t(P * double(V.size() - 1) + 0.5));
    return V[i];
}

QStringList ClientArguments(const QString &Dsn, int Unit)
{
    return {QStringLiteral("--client"), Dsn, QString::number(Unit)};
}

// Without an event loop a process's input is written only when asked to be: at once means now.
void Go(QProcess &P)
{
    P.write("go\n");
    P.waitForBytesWritten(5000);
    P.closeWriteChannel();
}

void Collect(QProcess &P, int Unit, Run &Into)
{
    P.waitForFinished(-1);
    const QStringList lines = QString::fromUtf8(P.readAllStandardOutput()).split(QLatin1Char('\n'));
    bool timed = false;
    for (const QString &line : lines) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.size() == 6 && w[0] == QLatin1String("times")) {
            Into.login.push_back(w[1].toDouble());
            Into.open.push_back(w[2].toDouble());
            Into.save.push_back(w[3].toDouble());
            timed = true;
        }
    }
    if (P.exitCode() != 0 || !timed) {
        ++Into.errors;
        std::fprintf(stderr, "unit %d: exit %d: %s\n", Unit, P.exitCode(), P.readAllStandardError().constData());
    }
}

// All N processes at once: each starts, logs in and opens; when all are ready, they save together.
Run AtOnce(const QString &Dsn, int Units)
{
    Run run;
    QElapsedTimer wall;
    wall.start();
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int n = 1; n <= Units; ++n) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(), ClientArguments(Dsn, n));
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        while (p->state() != QProcess::NotRunning && !p->canReadLine())
            p->waitForReadyRead(100);
    for (auto &p : procs)
        Go(*p);
    for (int n = 1; n <= Units; ++n)
        Collect(*procs[std::size_t(n - 1)], n, run);
    run.wallMs = Ms(wall);
    return run;
}

Run OneAfterAnother(const QString &Dsn, int Units)
{
    Run run;
    QElapsedTimer wall;
    wall.start();
    for (int n = 1; n <= Units; ++n) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), ClientArguments(Dsn, n));
        Go(p);
        Collect(p, n, run);
    }
    run.wallMs = Ms(wall);
    return run;
}

// Every unit's stored rows hold exactly its own values, once each.
int WrongValues(const NolRecsBaseServer &Profile, int Units)
{
    MYSQL *m = Connect(Profile, true);
    QString select = QStringLiteral("select USERKEY, TITLENUM");
    for (int c = 1; c <= Columns; ++c)
        select += QStringLiteral(", ") + ColumnFieldName(c);
    select += QStringLiteral(" from ") + ValueTableName(FormKey) + QStringLiteral(" where REPORTYEAR = 2021");
    const QByteArray text = select.toUtf8();
    int wrong = 0;
    std::vector<int> rowsSeen(std::size_t(Units) + 1, 0);
    if (mysql_real_query(m, text.constData(), text.size()) != 0)
        throw std::runtime_error(mysql_error(m));
    MYSQL_RES *res = mysql_store_result(m);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const QString key = QString::fromUtf8(row[0]);
        const int unit = key.mid(2).toInt();
        const int r = row[1] ? std::atoi(row[1]) : 0;
        if (unit < 1 || unit > Units || r < 1 || r > Rows || key != UnitKey(unit)) {
            ++wrong;
            continue;
        }
        ++rowsSeen[std::size_t(unit)];
        const EntryGrid expected = UnitGrid(unit);
        for (int c = 1; c <= Columns; ++c)
            if (!row[1 + c] || std::atof(row[1 + c]) != expected.Value(r, c))
                ++wrong;
    }
    mysql_free_result(res);
    mysql_close(m);
    for (int n = 1; n <= Units; ++n)
        wrong += std::abs(rowsSeen[std::size_t(n)] - Rows) * Columns;
    return wrong;
}

void Print(const char *Name, const Run &R)
{
    std::printf("  %-17s wall %8.1f ms | login p50 %7.1f p99 %7.1f | open p50 %6.1f p99 %6.1f | save p50 %6.1f p99 "
                "%6.1f ms | errors %d\n",
                Name, R.wallMs, Percentile(R.login, 0.5), Percentile(R.login, 0.99), Percentile(R.open, 0.5),
                Percentile(R.open, 0.99), Percentile(R.save, 0.5), Percentile(R.save, 0.99), R.errors);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--client")) {
        try {
            return Client(args[2], args[3].toInt());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "unit %s: %s\n", qPrintable(args[3]), e.what());
            return 1;
        }
    }
    std::vector<int> sizes;
    for (int i = 1; i < args.size(); ++i)
        sizes.push_back(args[i].toInt());
    if (sizes.empty())
        sizes = {12, 32, 64};
    try {
        const DsnResult dsn = ParseDsn(qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN"));
        if (!dsn.Ok) {
            std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN); run bench/run-deadline\n");
            return 1;
        }
        NolRecsBaseServer profile = dsn.Profile;
        profile.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        profile.rcdDataWare = QStringLiteral("lumir_bench_deadline");
        const QString dsnText = QStringLiteral("mysql://%1@%2/%3")
                                    .arg(profile.rcdUsername, profile.rcdServerName, profile.rcdDataWare);
        bool failed = false;
        std::printf("Each unit saves its own %d x %d report (a formula on its last row and column) on MariaDB; "
                    "%d core(s)\n",
                    Rows, Columns, QThread::idealThreadCount());
        const auto runSize = [&](const QString &Dsn, int Units, const char *Link) {
            // Each run on a fresh database, so that the first save of every unit makes its rows in both.
            Prepare(profile, Units);
            const Run atOnce = AtOnce(Dsn, Units);
            const int wrongAtOnce = WrongValues(profile, Units);
            Prepare(profile, Units);
            const Run oneByOne = OneAfterAnother(Dsn, Units);
            const int wrongOneByOne = WrongValues(profile, Units);
            std::printf("%d processes%s:\n", Units, Link);
            Print("at once", atOnce);
            Print("one after another", oneByOne);
            std::printf("  at once / one after another = %.2f; save p99 at once %.1f ms; values not as saved: %d at "
                        "once, %d one after another\n",
                        atOnce.wallMs / oneByOne.wallMs, Percentile(atOnce.save, 0.99), wrongAtOnce, wrongOneByOne);
            failed = failed || atOnce.errors || oneByOne.errors || wrongAtOnce || wrongOneByOne;
        };
        for (const int units : sizes)
            runSize(dsnText, units, "");
        std::printf("goals: at once / one after another at most 0.6 with 12; save p99 at once under 250 ms with 64\n");
        // Units reach the server over links slower than loopback: every round trip of a save then lasts longer,
        // and so does every lock a save holds.
        QString host;
        int port = 3306;
        SplitHostPort(profile.rcdServerName, host, port);
        bench::DelayProxy proxy{quint16(port)};
        proxy.start();
        proxy.WaitReady();
        runSize(QStringLiteral("mysql://%1@127.0.0.1:%2/%3").arg(profile.rcdUsername).arg(proxy.Port()).arg(profile.rcdDataWare),
                SlowLinkUnits, ", each over a link of +20 ms a round trip");
        return failed ? 1 : 0;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
