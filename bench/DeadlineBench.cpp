// Deadline day: N reporting units save their own 22 x 12 report for the first time on one MariaDB server at
// the same moment, then the same N one after another. Each unit is a process of its own, as each unit is a
// program of its own: it connects and logs in (the password check, timed apart), then waits; when every process
// is ready they all make their status rows, open their report (the first of them makes the form's value table)
// and save, at once. Nothing of the form's value table or status rows exists before the signal. Printed per N:
// the time of each step (median and 99th percentile), errors, the wall time from the signal to the last save
// of all N at once against the sum of the same for one after another (the ratio), and whether every unit's
// stored values are exactly the ones it saved. Then N processes of lumir-cli import each a workbook of their
// unit at once (a fresh database again; the wall time there includes each process's start and login). Last,
// 12 units do the first part each behind 20 ms of added round-trip latency (a delaying proxy on loopback).
//
//   bench_deadline [N ...]        (needs LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD; bench/run-deadline starts
//                                  a private server and sets them; N defaults to 12 32 64)
//   bench_deadline --client DSN UNIT    one unit's process (started by the bench itself; saves when it reads a
//                                       line on its standard input)
// LUMIR_CLI: the lumir-cli to run for the import part (bench/run-deadline sets it).
// Exits 1 when any save failed, any stored value differs from what its unit saved, or a goal was missed.
#include "DeadlineDay.h"
#include "DelayProxy.h"
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/PasswordHash.h"
#include "data/StoredReport.h"
#include "engine/DbEngine.h"
#include "engine/Dsn.h"
#include "engine/SqlTrace.h"
#include "sql/NolBaseQuery.h"
#include "report/ReportNames.h"
#include "report/ReportWorkbook.h"
#include "schema/Schema.h"
#include "sql/RowStatements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mysql.h>

using namespace lumir;

namespace {

using namespace bench::deadline;

constexpr int SlowLinkUnits = 12;

ReportInfo Form()
{
    ReportInfo f;
    f.SetKey(FormKey);
    f.SetRow(Rows);
    f.SetColumn(Columns);
    return f;
}

double Ms(const QElapsedTimer &T) { return double(T.nsecsElapsed()) / 1e6; }

// One unit's process: prints "ready" once logged in, waits for a line on its standard input, then makes its
// status rows, opens its report, saves, and prints "times LOGIN OPEN SAVE correct C" (milliseconds; LOGIN is
// before the signal). The wait blocks: processes that polled while they wait would take the processors from
// those still logging in.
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
    const ReportInfo form = Form();
    const EntryGrid values = UnitGrid(Unit);
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    t.restart();
    // The unit's status rows and its report, as the entry command and the import make and open them: on a first
    // save the status row and the form's sheet rows are made here.
    if (!db.ActionUserStatus() || !ReadStoredReport(db, form)) {
        std::fprintf(stderr, "unit %d: the report did not open\n", Unit);
        return 1;
    }
    const double open = Ms(t);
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

using Run = AtOnceRun;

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

// All N processes at once: each starts and logs in; when all are ready, they make their rows and save
// together. The wall time runs from the signal to the last process's end.
Run AtOnce(const QString &Dsn, int Units)
{
    Run run;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int n = 1; n <= Units; ++n) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(), ClientArguments(Dsn, n));
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        WaitReady(*p);
    QElapsedTimer wall;
    wall.start();
    for (auto &p : procs)
        Go(*p);
    for (int n = 1; n <= Units; ++n)
        Collect(*procs[std::size_t(n - 1)], n, run);
    run.wallMs = Ms(wall);
    return run;
}

// The same N one after another; the wall time adds up each one's time from its signal to its end.
Run OneAfterAnother(const QString &Dsn, int Units)
{
    Run run;
    for (int n = 1; n <= Units; ++n) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), ClientArguments(Dsn, n));
        WaitReady(p);
        QElapsedTimer wall;
        wall.start();
        Go(p);
        Collect(p, n, run);
        run.wallMs += Ms(wall);
    }
    return run;
}

// N lumir-cli import processes started at once, each importing its unit's workbook; the wall time from the
// start of the first to the end of the last (their starts and logins included). Errors are the processes that
// did not end with a correct save; what they said goes to the standard error.
Run ImportsAtOnce(const QString &Cli, const QString &Dsn, int Units, const QString &Folder)
{
    Run run;
    const ReportInfo form = Form();
    QStringList rowTitles, columnTitles;
    for (int r = 1; r <= Rows; ++r)
        rowTitles << QStringLiteral("Мөр %1").arg(r);
    for (int c = 1; c <= Columns; ++c)
        columnTitles << QStringLiteral("Багана %1").arg(c);
    for (int n = 1; n <= Units; ++n) {
        QString error;
        if (!WriteReportWorkbook(QStringLiteral("%1/unit-%2.xlsx").arg(Folder).arg(n), QStringLiteral("Эцсийн өдөр"),
                                 rowTitles, columnTitles, UnitGrid(n), error))
            throw std::runtime_error(error.toStdString());
    }
    std::vector<std::unique_ptr<QProcess>> procs;
    QElapsedTimer wall;
    wall.start();
    for (int n = 1; n <= Units; ++n) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMIR_USER_PASSWORD"), Password);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Folder + QStringLiteral("/data"));
        p->setProcessEnvironment(env);
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(Cli, {QStringLiteral("import"), QStringLiteral("--database=") + Dsn,
                       QStringLiteral("--user=") + UnitName(n), QStringLiteral("--form=%1").arg(FormKey),
                       QStringLiteral("%1/unit-%2.xlsx").arg(Folder).arg(n)});
        procs.push_back(std::move(p));
    }
    for (int n = 1; n <= Units; ++n) {
        QProcess &p = *procs[std::size_t(n - 1)];
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            ++run.errors;
            std::fprintf(stderr, "import of unit %d: exit %d: %s\n", n, p.exitCode(),
                         p.readAllStandardError().constData());
        }
    }
    run.wallMs = Ms(wall);
    return run;
}

// Every unit's stored rows hold exactly its own values, once each; every unit has one status row of the form,
// checked correct, and one audit row. The result counts what differs.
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
    // One status row per unit, checked correct, and one audit row per save.
    const auto scalar = [&](const QString &Text) {
        const QByteArray q = Text.toUtf8();
        if (mysql_real_query(m, q.constData(), q.size()) != 0)
            throw std::runtime_error(mysql_error(m));
        MYSQL_RES *r = mysql_store_result(m);
        MYSQL_ROW row = mysql_fetch_row(r);
        const int v = row && row[0] ? std::atoi(row[0]) : -1;
        mysql_free_result(r);
        return v;
    };
    const QString form = QString::number(FormKey);
    wrong += std::abs(scalar(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = ") + form) - Units);
    wrong += std::abs(
        scalar(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTVALID = 1 and REPORTKEY = ") + form) -
        Units);
    wrong += std::abs(scalar(QStringLiteral("select count(*) from LUMIRAUDIT where REPORTKEY = ") + form) - Units);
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
        std::printf("Each unit saves its own %d x %d report (a formula on its last row and column) on MariaDB for "
                    "the first time; %d core(s)\n",
                    Rows, Columns, QThread::idealThreadCount());
        const QString cli = qEnvironmentVariable("LUMIR_CLI");
        QTemporaryDir folder;
        std::map<int, std::pair<double, double>> ratioAndSaveP99;
        const auto runSize = [&](const QString &Dsn, int Units, const char *Link, bool Imports) {
            // Each run on a fresh database: the form has no value table and no unit a status row before the
            // signal.
            Prepare(profile, Units);
            const Run atOnce = AtOnce(Dsn, Units);
            const int wrongAtOnce = WrongValues(profile, Units);
            Prepare(profile, Units);
            const Run oneByOne = OneAfterAnother(Dsn, Units);
            const int wrongOneByOne = WrongValues(profile, Units);
            std::printf("%d processes%s (login before the signal, timed apart; open and save after it):\n", Units,
                        Link);
            Print("at once", atOnce);
            Print("one after another", oneByOne);
            const double ratio = atOnce.wallMs / oneByOne.wallMs;
            std::printf("  from the signal: at once %.1f ms / one after another (summed) %.1f ms = %.2f; save p99 at "
                        "once %.1f ms; values not as saved: %d at once, %d one after another\n",
                        atOnce.wallMs, oneByOne.wallMs, ratio, Percentile(atOnce.save, 0.99), wrongAtOnce,
                        wrongOneByOne);
            failed = failed || atOnce.errors || oneByOne.errors || wrongAtOnce || wrongOneByOne;
            if (!*Link)
                ratioAndSaveP99[Units] = {ratio, Percentile(atOnce.save, 0.99)};
            if (Imports && !cli.isEmpty()) {
                Prepare(profile, Units);
                const Run imports = ImportsAtOnce(cli, Dsn, Units, folder.path());
                const int wrongImports = WrongValues(profile, Units);
                std::printf("  lumir-cli import, %d at once: wall %.1f ms (process starts and logins included) | "
                            "errors %d | values not as saved %d\n",
                            Units, imports.wallMs, imports.errors, wrongImports);
                failed = failed || imports.errors || wrongImports;
            }
        };
        if (cli.isEmpty())
            std::printf("no LUMIR_CLI: the imports through lumir-cli are not run\n");
        for (const int units : sizes)
            runSize(dsnText, units, "", true);
        // The goals, checked where their sizes were run.
        bool missed = false;
        if (ratioAndSaveP99.count(12)) {
            const double r = ratioAndSaveP99[12].first;
            std::printf("goal: at once / one after another at most 0.60 with 12: %.2f %s\n", r,
                        r <= 0.6 ? "met" : "MISSED");
            missed = missed || r > 0.6;
        }
        if (ratioAndSaveP99.count(64)) {
            const double p = ratioAndSaveP99[64].second;
            std::printf("goal: save p99 at once under 250 ms with 64: %.1f ms %s\n", p, p < 250 ? "met" : "MISSED");
            missed = missed || p >= 250;
        }
        // Units reach the server over links slower than loopback: every round trip of a save then lasts longer,
        // and so does every lock a save holds.
        QString host;
        int port = 3306;
        SplitHostPort(profile.rcdServerName, host, port);
        bench::DelayProxy proxy{quint16(port)};
        proxy.start();
        proxy.WaitReady();
        runSize(QStringLiteral("mysql://%1@127.0.0.1:%2/%3")
                    .arg(profile.rcdUsername)
                    .arg(proxy.Port())
                    .arg(profile.rcdDataWare),
                SlowLinkUnits, ", each over a link of +20 ms a round trip", false);
        return failed || missed ? 1 : 0;
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
}
