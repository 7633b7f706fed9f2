// Deadline day through the service: N reporting units save their own 22 x 12 report for the first time at the
// same moment, each a process of its own that works through lumir-server (RemoteReportStore over HTTPS), the
// real service started on 127.0.0.1 beside them on the same processors. Run on a MariaDB database, which the
// service reaches through an account with only the grants docs/deployment.md lists, and on an SQLite file.
// Each unit logs in (timed apart), waits; at the signal they all open their form list and their report and save.
// Printed per N: login, open and save (median and 99th percentile), the wall time from the signal to the last
// save, errors, and whether every stored value, status row and audit row is the one its unit saved (read from
// the database past the service, after it stopped).
//
// Then, on each engine, the reference measured in the same run: one unit's save through the service against the
// same save on a SqlReportStore of its own (the direct mode), alternately, and the open (ReadReport) of the
// largest form (1000 x 200, every value stored) the same way, each compared value by value with what was
// stored. Goals: both ratios at most 1.3, no error, no value that differs.
//
//   bench_service [N ...]     (N defaults to 12 32 64; bench/run-service builds it, makes the certificates,
//                              starts a private MariaDB server and sets the environment below)
//   bench_service --client ADDRESS CA UNIT    one unit's process (started by the bench itself; it saves when
//                                             it reads a line on its standard input)
// LUMIR_SERVER: the lumir-server to run. LUMIR_BENCH_CA: the folder of scripts/test-ca.sh's certificates.
// LUMIR_BENCH_LOGS: a folder that keeps the service's logs (else they go with the run).
// LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD: the MariaDB account that prepares and reads back the database;
// LUMIR_BENCH_SERVICE_USER and LUMIR_BENCH_SERVICE_PASSWORD: the service's own account on it (without them the
// service uses the preparing account). Without LUMIR_TEST_MYSQL_DSN only SQLite runs (under CI=true: a failure).
// Exits 1 on any error, any value not as saved, or a missed goal.
#include "BenchSheet.h"
#include "DeadlineDay.h"
#include "BestOf.h"
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/PasswordHash.h"
#include "engine/DbEngine.h"
#include "engine/Dsn.h"
#include "engine/StartProfile.h"
#include "remote/HttpsTransport.h"
#include "remote/RemoteReportStore.h"
#include "remote/StoreJson.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/RowStatements.h"
#include "sqlstore/SqlReportStore.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace lumir;

namespace {

using namespace bench::deadline;

constexpr int Year = 2021;
const QString ProbeName = QStringLiteral("probe");
const QString ProbeKey = QStringLiteral("63000000001");
constexpr double Goal = 1.3;
constexpr int SaveRounds = 20;
constexpr int OpenRounds = 5;

// The largest form's values, every cell its own (the form has no formulas).
EntryGrid LargeGrid()
{
    EntryGrid g(bench::Rows, bench::Columns);
    for (int r = 1; r <= bench::Rows; ++r)
        for (int c = 1; c <= bench::Columns; ++c)
            g.SetValue(r, c, r * 1000.0 + c + 0.25);
    return g;
}

ReportInfo Info(int Key, int FormRows, int FormColumns)
{
    ReportInfo f;
    f.SetKey(Key);
    f.SetRow(FormRows);
    f.SetColumn(FormColumns);
    return f;
}
ReportInfo Form()
{
    return Info(FormKey, Rows, Columns);
}
ReportInfo LargeForm()
{
    return Info(bench::FormKey, bench::Rows, bench::Columns);
}

double Ms(const QElapsedTimer &T)
{
    return double(T.nsecsElapsed()) / 1e6;
}

int Differences(const EntryGrid &A, const EntryGrid &B)
{
    if (A.Rows() != B.Rows() || A.Columns() != B.Columns())
        return std::max(A.Rows() * A.Columns(), B.Rows() * B.Columns());
    int wrong = 0;
    for (int r = 1; r <= A.Rows(); ++r)
        for (int c = 1; c <= A.Columns(); ++c)
            if (A.Value(r, c) != B.Value(r, c))
                ++wrong;
    return wrong;
}

std::unique_ptr<RemoteReportStore> ServiceStore(const QString &Address, const QString &Ca)
{
    return std::make_unique<RemoteReportStore>(std::make_unique<HttpsTransport>(Address, Ca));
}

// One unit's process: logs in through the service, prints "ready", waits for a line on its standard input, then
// opens its form list (which makes its status rows) and its report and saves, and prints
// "times LOGIN OPEN SAVE correct C" (milliseconds; LOGIN is before the signal).
int Client(const QString &Address, const QString &Ca, int Unit)
{
    QElapsedTimer t;
    t.start();
    const std::unique_ptr<RemoteReportStore> store = ServiceStore(Address, Ca);
    if (!store->LogIn(UnitName(Unit), Password, false).Done) {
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
    store->UnitForms();
    if (!store->ReadReport(form)) {
        std::fprintf(stderr, "unit %d: the report did not open\n", Unit);
        return 1;
    }
    const double open = Ms(t);
    t.restart();
    const SaveOutcome saved = store->SaveReport(form, values);
    const double save = Ms(t);
    std::printf("times %.3f %.3f %.3f correct %d\n", login, open, save, saved.Correct ? 1 : 0);
    return saved.Correct ? 0 : 1;
}

// Where the service's database is: the profile that prepares and reads it back, and what the service is given.
struct Engine {
    QString Name;
    NolRecsBaseServer Admin;  // prepares the database and reads it back
    QString ServiceDsn;       // lumir-server --database
    QString ServicePassword;  // LUMIR_DB_PASSWORD of the service (and of the direct reference)
    NolRecsBaseServer Direct; // the reference's profile: the service's account
    bool MariaDb = false;
};

QSqlDatabase OpenBare(const Engine &E, const QString &Connection, bool WithDatabase)
{
    QSqlDatabase db =
        QSqlDatabase::addDatabase(E.MariaDb ? QStringLiteral("QMYSQL") : QStringLiteral("QSQLITE"), Connection);
    if (E.MariaDb) {
        QString host;
        int port = 3306;
        SplitHostPort(E.Admin.rcdServerName, host, port);
        db.setHostName(host);
        db.setPort(port);
        db.setUserName(E.Admin.rcdUsername);
        db.setPassword(E.Admin.rcdPassword);
        if (WithDatabase)
            db.setDatabaseName(E.Admin.rcdDataWare);
    } else {
        db.setDatabaseName(E.Admin.rcdServerName);
    }
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

void Run(QSqlQuery &Q, const QString &Text)
{
    if (!Q.exec(Text))
        throw std::runtime_error((Text + QStringLiteral(": ") + Q.lastError().text()).toStdString());
}

// A fresh database: the deadline form (a formula on its last row and its last column), the largest form, the
// units and the probe unit (which enters both).
void Prepare(const Engine &E, int Units)
{
    if (E.MariaDb) {
        {
            QSqlDatabase bare = OpenBare(E, QStringLiteral("bench-drop"), false);
            QSqlQuery q(bare);
            Run(q, QStringLiteral("drop database if exists ") + E.Admin.rcdDataWare);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-drop"));
    } else {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(E.Admin.rcdServerName + QLatin1String(suffix));
        // An empty file is an empty SQLite database, which set-up fills as `lumir-cli db init` would.
        QFile empty(E.Admin.rcdServerName);
        if (!empty.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot make " + E.Admin.rcdServerName.toStdString());
    }
    TAppCore core(std::make_unique<NoVault>());
    TAppDB db(core, StartProfile{E.Admin, Year});
    db.SetRememberConnection(false);
    db.CreateFixedTables();
    TAppDB::Transaction work(db);
    const QStringList report = {QStringLiteral("REPORTKEY"),   QStringLiteral("REPORTYEAR"),
                                QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                QStringLiteral("REPORTROW"),   QStringLiteral("REPORTCOL")};
    db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"), report,
                                {FormKey, Year, 1, QStringLiteral("Эцсийн өдөр"), Rows, Columns}));
    db.Write(RowInsertStatement(
        QStringLiteral("LUMIRREPORT"), report,
        {bench::FormKey, Year, 1, QStringLiteral("Их хэмжээний маягт"), bench::Rows, bench::Columns}));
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
        db.Write(RowInsertStatement(
            QStringLiteral("LUMIRTITLE"), title,
            {FormKey, 2, r, QStringLiteral("Мөр %1").arg(r), r == Rows ? rowSum.join(QLatin1Char('+')) : QString()}));
    const QString hash = HashPassword(Password);
    const QStringList fields = {QStringLiteral("USERKEY"),  QStringLiteral("USERNAME"),   QStringLiteral("USERPASS"),
                                QStringLiteral("USERFULL"), QStringLiteral("PERMISSION"), QStringLiteral("ORGKEY"),
                                QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),   QStringLiteral("REGIONSH"),
                                QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")};
    for (int n = 1; n <= Units; ++n)
        db.Write(
            RowInsertStatement(QStringLiteral("LUMIRUSER"), fields,
                               {UnitKey(n), UnitName(n), hash, UnitName(n), 1, 100 + n, 61, n % 5 + 1, 3, 100 + n, 2}));
    db.Write(RowInsertStatement(QStringLiteral("LUMIRUSER"), fields,
                                {ProbeKey, ProbeName, hash, ProbeName, 1, 99, 61, 1, 3, 99, 2}));
    work.Commit();
}

// lumir-server on 127.0.0.1, a port of the system's choice; its log goes to a file (a pipe nobody reads
// would stop it once full).
class Service {
public:
    Service(const Engine &E, const QString &Ca, const QString &LogFile) : m_log(LogFile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LUMIR_DB_PASSWORD"));
        if (E.MariaDb)
            env.insert(QStringLiteral("LUMIR_DB_PASSWORD"), E.ServicePassword);
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(LogFile);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start(qEnvironmentVariable("LUMIR_SERVER"),
                        {QStringLiteral("--database"), E.ServiceDsn, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"), QStringLiteral("--cert"), Ca + QStringLiteral("/server.pem"),
                         QStringLiteral("--key"), Ca + QStringLiteral("/server.key"), QStringLiteral("--year"),
                         QString::number(Year)});
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("lumir-server did not start: " + m_process.errorString().toStdString());
        const QRegularExpression ready(QStringLiteral("lumir-server: listening on 127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            QFile log(LogFile);
            if (log.open(QIODevice::ReadOnly)) {
                const QRegularExpressionMatch m = ready.match(QString::fromUtf8(log.readAll()));
                if (m.hasMatch()) {
                    m_address = QStringLiteral("https://127.0.0.1:") + m.captured(1);
                    return;
                }
            }
            if (m_process.waitForFinished(50))
                break;
        }
        QFile log(LogFile);
        log.open(QIODevice::ReadOnly);
        throw std::runtime_error("lumir-server did not get ready: " + log.readAll().toStdString());
    }
    ~Service()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString Address() const { return m_address; }
    // SIGTERM, as systemd stops it: the service finishes and exits 0. False when it did not.
    bool Stop()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QByteArray Log() const
    {
        QFile log(m_log);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

private:
    QProcess m_process;
    QString m_log;
    QString m_address;
};

AtOnceRun AtOnce(const QString &Address, const QString &Ca, int Units)
{
    AtOnceRun run;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int n = 1; n <= Units; ++n) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), Address, Ca, QString::number(n)});
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        WaitReady(*p);
    QElapsedTimer wall;
    wall.start();
    // Without an event loop a process's input is written only when asked to be: at once means now.
    for (auto &p : procs) {
        p->write("go\n");
        p->waitForBytesWritten(5000);
        p->closeWriteChannel();
    }
    for (int n = 1; n <= Units; ++n) {
        QProcess &p = *procs[std::size_t(n - 1)];
        p.waitForFinished(-1);
        bool timed = false;
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QStringList w = line.split(QLatin1Char(' '));
            if (w.size() == 6 && w[0] == QLatin1String("times")) {
                run.login.push_back(w[1].toDouble());
                run.open.push_back(w[2].toDouble());
                run.save.push_back(w[3].toDouble());
                timed = true;
            }
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !timed) {
            ++run.errors;
            std::fprintf(stderr, "unit %d: exit %d: %s\n", n, p.exitCode(), p.readAllStandardError().constData());
        }
    }
    run.wallMs = Ms(wall);
    return run;
}

// Read from the database itself: every unit's stored rows hold exactly its own values, once each; every unit has
// one status row of the form, checked correct, and one audit row. The result counts what differs.
int WrongValues(const Engine &E, int Units)
{
    int wrong = 0;
    {
        QSqlDatabase db = OpenBare(E, QStringLiteral("bench-read"), true);
        QSqlQuery q(db);
        QString select = QStringLiteral("select USERKEY, TITLENUM");
        for (int c = 1; c <= Columns; ++c)
            select += QStringLiteral(", ") + ColumnFieldName(c);
        Run(q, select + QStringLiteral(" from ") + ValueTableName(FormKey) + QStringLiteral(" where REPORTYEAR = ") +
                   QString::number(Year));
        std::vector<int> rowsSeen(std::size_t(Units) + 1, 0);
        while (q.next()) {
            const QString key = q.value(0).toString();
            const int unit = key.mid(2).toInt();
            const int r = q.value(1).toInt();
            if (unit < 1 || unit > Units || r < 1 || r > Rows || key != UnitKey(unit)) {
                ++wrong;
                continue;
            }
            ++rowsSeen[std::size_t(unit)];
            const EntryGrid expected = UnitGrid(unit);
            for (int c = 1; c <= Columns; ++c)
                if (q.value(1 + c).isNull() || q.value(1 + c).toDouble() != expected.Value(r, c))
                    ++wrong;
        }
        for (int n = 1; n <= Units; ++n)
            wrong += std::abs(rowsSeen[std::size_t(n)] - Rows) * Columns;
        const auto scalar = [&](const QString &Text) {
            Run(q, Text);
            return q.next() ? q.value(0).toInt() : -1;
        };
        const QString form = QString::number(FormKey);
        wrong += std::abs(scalar(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTKEY = ") + form) - Units);
        wrong += std::abs(
            scalar(QStringLiteral("select count(*) from LUMIRSTATUS where REPORTVALID = 1 and REPORTKEY = ") + form) -
            Units);
        wrong += std::abs(scalar(QStringLiteral("select count(*) from LUMIRAUDIT where REPORTKEY = ") + form) - Units);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-read"));
    return wrong;
}

void Print(const char *Name, const AtOnceRun &R)
{
    std::printf("  %-8s wall %8.1f ms | login p50 %7.1f p99 %7.1f | open p50 %6.1f p99 %6.1f | save p50 %6.1f p99 "
                "%6.1f ms | errors %d\n",
                Name, R.wallMs, Percentile(R.login, 0.5), Percentile(R.login, 0.99), Percentile(R.open, 0.5),
                Percentile(R.open, 0.99), Percentile(R.save, 0.5), Percentile(R.save, 0.99), R.errors);
}

struct Ratios {
    double serviceSave = 0, directSave = 0, serviceOpen = 0, directOpen = 0;
    // The largest report's JSON alone, in this process: written as the service writes it, read as the client
    // store reads it (best of three each), and its size.
    double jsonWrite = 0, jsonRead = 0, jsonParse = 0; // jsonParse: the text to a QJsonObject, part of jsonRead
    qint64 jsonBytes = 0;
    int wrong = 0;
    int errors = 0;
};

// The probe unit through the service and on a store of its own, alternately (which goes first changes every
// round), on the service's database while nothing else runs. Each save changes every value (two grids in turn),
// each open reads the whole largest form; what comes back is compared with what was stored.
Ratios Reference(const Engine &E, const QString &Address, const QString &Ca)
{
    Ratios out;
    const std::unique_ptr<RemoteReportStore> service = ServiceStore(Address, Ca);
    TAppCore core(std::make_unique<NoVault>());
    SqlReportStore direct(core, StartProfile{E.Direct, Year});
    direct.SetRememberConnection(false);
    if (!service->LogIn(ProbeName, Password, false).Done || !direct.LogIn(ProbeName, Password, false).Done)
        throw std::runtime_error("the probe unit could not log in");
    service->UnitForms();
    direct.UnitForms();

    // The largest form, stored once (directly: this is the reference's setup, not what is measured).
    const ReportInfo large = LargeForm();
    const EntryGrid largeValues = LargeGrid();
    if (!direct.ReadReport(large) || !direct.SaveReport(large, largeValues, std::nullopt, SaveLines::FirstOnly).Correct)
        throw std::runtime_error("the largest form could not be stored");

    const ReportInfo form = Form();
    const EntryGrid grids[2] = {UnitGrid(9001), UnitGrid(9002)};
    std::vector<double> serviceSaves, directSaves, serviceOpens, directOpens;
    const auto timedSave = [&](ReportStore &Store, const EntryGrid &Values, std::vector<double> *Into) {
        QElapsedTimer t;
        t.start();
        const SaveOutcome saved = Store.SaveReport(form, Values);
        if (Into)
            Into->push_back(Ms(t));
        if (!saved.Correct)
            ++out.errors;
        const std::optional<StoredReport> back = direct.ReadReport(form);
        out.wrong += back ? Differences(back->Values, Values) : Rows * Columns;
    };
    // The first of each warms the connections and the workers; not counted.
    service->ReadReport(form);
    direct.ReadReport(form);
    timedSave(*service, grids[0], nullptr);
    timedSave(direct, grids[1], nullptr);
    for (int round = 0; round < SaveRounds; ++round) {
        const EntryGrid &a = grids[round % 2];
        const EntryGrid &b = grids[(round + 1) % 2];
        if (round % 2 == 0) {
            timedSave(*service, a, &serviceSaves);
            timedSave(direct, b, &directSaves);
        } else {
            timedSave(direct, a, &directSaves);
            timedSave(*service, b, &serviceSaves);
        }
    }
    const auto timedOpen = [&](ReportStore &Store, std::vector<double> *Into) {
        QElapsedTimer t;
        t.start();
        const std::optional<StoredReport> read = Store.ReadReport(large);
        if (Into)
            Into->push_back(Ms(t));
        out.wrong += read ? Differences(read->Values, largeValues) : bench::Rows * bench::Columns;
    };
    timedOpen(*service, nullptr);
    timedOpen(direct, nullptr);
    for (int round = 0; round < OpenRounds; ++round) {
        if (round % 2 == 0) {
            timedOpen(*service, &serviceOpens);
            timedOpen(direct, &directOpens);
        } else {
            timedOpen(direct, &directOpens);
            timedOpen(*service, &serviceOpens);
        }
    }
    if (const std::optional<StoredReport> stored = direct.ReadReport(large)) {
        for (int i = 0; i < bench::Runs; ++i) {
            QElapsedTimer t;
            t.start();
            const QByteArray body = JsonBytes(ToJson(*stored));
            const double write = Ms(t);
            t.restart();
            const QJsonObject parsed = ParseJsonObject(body);
            const double parse = Ms(t);
            const StoredReport back = FromJson<StoredReport>(parsed, JsonPlace{});
            const double read = Ms(t);
            out.jsonParse = i == 0 ? parse : std::min(out.jsonParse, parse);
            out.wrong += Differences(back.Values, largeValues);
            out.jsonWrite = i == 0 ? write : std::min(out.jsonWrite, write);
            out.jsonRead = i == 0 ? read : std::min(out.jsonRead, read);
            out.jsonBytes = body.size();
        }
    }
    service->LogOut();
    out.serviceSave = Percentile(serviceSaves, 0.5);
    out.directSave = Percentile(directSaves, 0.5);
    out.serviceOpen = Percentile(serviceOpens, 0.5);
    out.directOpen = Percentile(directOpens, 0.5);
    return out;
}

// The milliseconds the service's log gives its last Count requests of Method on a report ("... GET ... 123ms"):
// the part of a request's time spent in the service, apart from the transfer and the client.
std::vector<double> ServiceSideMs(const QByteArray &Log, const QString &Method, std::size_t Count)
{
    static const QRegularExpression line(QStringLiteral("^\\S+ \\S+ \\S+ (\\S+) \\d{3} (\\d+)ms$"));
    std::vector<double> out;
    for (const QString &text : QString::fromUtf8(Log).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        const QString operation = m.hasMatch() ? QUrl::fromPercentEncoding(m.captured(1).toUtf8()) : QString();
        if (operation.startsWith(Method + QStringLiteral(" /v1/reports/")))
            out.push_back(m.captured(2).toDouble());
    }
    if (out.size() > Count)
        out.erase(out.begin(), out.end() - std::ptrdiff_t(Count));
    return out;
}

// Whether the service's log holds the units' password anywhere (it must not).
bool LogHoldsPassword(const QByteArray &Log)
{
    return Log.contains(Password.toUtf8());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--client")) {
        try {
            return Client(args[2], args[3], args[4].toInt());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "unit %s: %s\n", qPrintable(args[4]), e.what());
            return 1;
        }
    }
    std::vector<int> sizes;
    for (int i = 1; i < args.size(); ++i)
        sizes.push_back(args[i].toInt());
    if (sizes.empty())
        sizes = {12, 32, 64};
    const QString ca = qEnvironmentVariable("LUMIR_BENCH_CA");
    if (qEnvironmentVariable("LUMIR_SERVER").isEmpty() || !QFile::exists(ca + QStringLiteral("/ca.pem"))) {
        std::printf("LUMIR_SERVER and LUMIR_BENCH_CA must name lumir-server and the certificates; run "
                    "bench/run-service\n");
        return 1;
    }
    const QString caFile = ca + QStringLiteral("/ca.pem");
    QTemporaryDir folder;
    // LUMIR_BENCH_LOGS=FOLDER keeps the service's logs (one line a request, with its milliseconds on the server).
    const QDir logs(qEnvironmentVariableIsSet("LUMIR_BENCH_LOGS") ? qEnvironmentVariable("LUMIR_BENCH_LOGS")
                                                                  : folder.path());
    std::vector<Engine> engines;
    const DsnResult mysql = ParseDsn(qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN"));
    if (mysql.Ok) {
        Engine e;
        e.Name = QStringLiteral("MariaDB");
        e.MariaDb = true;
        e.Admin = mysql.Profile;
        e.Admin.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        e.Admin.rcdDataWare = QStringLiteral("lumir_bench_service");
        e.Direct = e.Admin;
        e.ServicePassword = e.Admin.rcdPassword;
        if (qEnvironmentVariableIsSet("LUMIR_BENCH_SERVICE_USER")) {
            e.Direct.rcdUsername = qEnvironmentVariable("LUMIR_BENCH_SERVICE_USER");
            e.Direct.rcdPassword = qEnvironmentVariable("LUMIR_BENCH_SERVICE_PASSWORD");
            e.ServicePassword = e.Direct.rcdPassword;
        }
        e.ServiceDsn = DsnText(e.Direct);
        engines.push_back(e);
    } else if (qEnvironmentVariable("CI") == QLatin1String("true")) {
        std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN) under CI\n");
        return 1;
    } else {
        std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN): SQLite only\n");
    }
    {
        Engine e;
        e.Name = QStringLiteral("SQLite");
        e.Admin = ParseDsn(QStringLiteral("file:") + folder.filePath(QStringLiteral("service.db"))).Profile;
        e.Direct = e.Admin;
        e.ServiceDsn = DsnText(e.Admin);
        engines.push_back(e);
    }

    std::printf("Each unit saves its own %d x %d report (a formula on its last row and column) for the first time "
                "through lumir-server on 127.0.0.1; %d core(s) for the service and the units together\n",
                Rows, Columns, QThread::idealThreadCount());
    bool failed = false;
    bool missed = false;
    try {
        for (const Engine &e : engines) {
            std::printf("%s: lumir-server --database %s\n", qPrintable(e.Name), qPrintable(e.ServiceDsn));
            for (const int units : sizes) {
                Prepare(e, units);
                const QString log = logs.filePath(QStringLiteral("service-%1-%2.log").arg(e.Name).arg(units));
                AtOnceRun run;
                bool stopped = false;
                QByteArray logText;
                {
                    Service service(e, ca, log);
                    run = AtOnce(service.Address(), caFile, units);
                    stopped = service.Stop();
                    logText = service.Log();
                }
                const int wrong = WrongValues(e, units);
                std::printf("%d units at once (login before the signal, timed apart; form list, open and save after "
                            "it):\n",
                            units);
                Print(qPrintable(e.Name), run);
                std::printf(
                    "  values, status and audit rows not as saved: %d | service stopped on SIGTERM with exit 0: "
                    "%s | log lines %lld%s\n",
                    wrong, stopped ? "yes" : "NO", static_cast<long long>(logText.count('\n')),
                    LogHoldsPassword(logText) ? " | the log holds a PASSWORD" : "");
                failed = failed || run.errors || wrong || !stopped || LogHoldsPassword(logText);
            }
            Prepare(e, 0);
            Ratios r;
            bool stopped = false;
            QByteArray referenceLog;
            {
                Service service(e, ca, logs.filePath(QStringLiteral("service-%1-reference.log").arg(e.Name)));
                r = Reference(e, service.Address(), caFile);
                stopped = service.Stop();
                referenceLog = service.Log();
            }
            const double save = r.serviceSave / r.directSave;
            const double open = r.serviceOpen / r.directOpen;
            std::printf("  reference (%s, one unit, medians of %d saves and %d opens each, alternately):\n",
                        qPrintable(e.Name), SaveRounds, OpenRounds);
            std::printf("    save %d x %d: through the service %.1f ms / direct %.1f ms = %.2f (goal <= %.1f: %s)\n",
                        Rows, Columns, r.serviceSave, r.directSave, save, Goal, save <= Goal ? "met" : "MISSED");
            std::printf("    open of the largest form %d x %d: through the service %.1f ms / direct %.1f ms = %.2f "
                        "(goal <= %.1f: %s)\n",
                        bench::Rows, bench::Columns, r.serviceOpen, r.directOpen, open, Goal,
                        open <= Goal ? "met" : "MISSED");
            // Where the time goes: the service's own milliseconds of the same requests, from its log.
            std::printf(
                "    in the service itself (its log, medians): save %.0f ms, open %.0f ms; the largest report's "
                "JSON alone (%.1f MB): written %.1f ms, read %.1f ms (parsed %.1f, then taken apart)\n",
                Percentile(ServiceSideMs(referenceLog, QStringLiteral("PUT"), SaveRounds), 0.5),
                Percentile(ServiceSideMs(referenceLog, QStringLiteral("GET"), OpenRounds), 0.5),
                double(r.jsonBytes) / 1e6, r.jsonWrite, r.jsonRead, r.jsonParse);
            std::printf("    values read back not as saved: %d | saves not correct: %d | service stopped cleanly: %s\n",
                        r.wrong, r.errors, stopped ? "yes" : "NO");
            failed = failed || r.wrong || r.errors || !stopped;
            missed = missed || save > Goal || open > Goal;
        }
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return failed || missed ? 1 : 0;
}
