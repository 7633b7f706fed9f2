// Round trips and time of opening, reopening and writing back a sheet of the largest form (1000 rows,
// 200 columns), on an SQLite file, on the MariaDB server, and on the same server behind 20 ms of added
// round-trip latency (a delaying proxy on loopback). As the reference, measured in the same run: one
// prepared insert of the same 1000 x 200 values with array binding through the MariaDB client library.
//
//   bench_sheet_roundtrips            (needs LUMIR_TEST_MYSQL_DSN and LUMIR_DB_PASSWORD; bench/run-roundtrips
//                                      starts a private server and sets them)
#include "BenchSheet.h"
#include "DelayProxy.h"
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "engine/Dsn.h"
#include "report/ReportNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <mysql.h>

using namespace lumir;

namespace {

using namespace bench;
struct Figures {
    int openTrips = 0, reopenTrips = 0, writeTrips = 0, rewriteTrips = 0;
    double openMs = 0, reopenMs = 0, writeMs = 0, rewriteMs = 0;
};

Figures Measure(const NolRecsBaseServer &Profile, bool Setup)
{
    Figures f;
    TAppCore core(std::make_unique<NoVault>());
    TAppDB db(core, StartProfile{Profile, 2021});
    int sent = 0;
    db.SetSqlTrace([&](const QString &, const QString &) { ++sent; });
    if (Setup) {
        db.CreateFixedTables();
        AddFormAndUnit(db);
    }
    if (!db.ActionUserLog(QStringLiteral("bench"), QStringLiteral("pw"), false) || !db.ActionUserStatus() ||
        !db.BaseReportTitle(FormKey, 1))
        throw std::runtime_error("login or status failed");
    ReportInfo form;
    form.SetKey(FormKey);
    form.SetRow(Rows);
    form.SetColumn(Columns);
    QElapsedTimer t;

    sent = 0;
    t.start();
    if (!db.BaseReportOpen(form, QString()))
        throw std::runtime_error("open failed");
    f.openMs = double(t.nsecsElapsed()) / 1e6;
    f.openTrips = sent;

    // Every value typed, then saved; then every value changed and saved again (rows keep their size now).
    const auto typeAndSave = [&](double Offset, double &Ms, int &Trips) {
        Dataset &sheet = db.TviewSheet();
        sheet.SetCachedUpdates(true);
        for (sheet.First(); !sheet.Eof(); sheet.Next()) {
            sheet.Edit();
            const int r = sheet.AsInteger(QStringLiteral("TITLENUM"));
            for (int c = 1; c <= Columns; ++c)
                sheet.SetValue(ColumnFieldName(c), r * 1000.0 + c + Offset);
            sheet.Post();
        }
        sent = 0;
        QElapsedTimer w;
        w.start();
        if (db.BaseSheetWrite() != Rows)
            throw std::runtime_error("write back failed");
        Ms = double(w.nsecsElapsed()) / 1e6;
        Trips = sent;
    };
    typeAndSave(0.25, f.writeMs, f.writeTrips);
    typeAndSave(0.5, f.rewriteMs, f.rewriteTrips);

    sent = 0;
    t.start();
    if (!db.BaseReportOpen(form, QString()) || db.TviewSheet().RecordCount() != Rows)
        throw std::runtime_error("reopen failed");
    f.reopenMs = double(t.nsecsElapsed()) / 1e6;
    f.reopenTrips = sent;
    return f;
}

struct Reference {
    double insertMs = 0; // into an empty table
    double replaceMs = 0; // the same rows once more, each replacing the row it meets (insert ... on duplicate key update)
};

// One prepared insert of Rows x Columns doubles with array binding, on a table of its own; then the same
// rows again as an insert-or-update over the rows now there, which is what a write-back has to do.
Reference ReferenceMs(const NolRecsBaseServer &Server, quint16 Port, const QByteArray &Database)
{
    MYSQL *m = mysql_init(nullptr);
    const QByteArray user = Server.rcdUsername.toUtf8(), pass = Server.rcdPassword.toUtf8();
    if (!mysql_real_connect(m, "127.0.0.1", user.constData(), pass.constData(), Database.constData(), Port, nullptr, 0))
        throw std::runtime_error(mysql_error(m));
    QByteArray create = "create or replace table REFSHEET (SHEETKEY INT NOT NULL PRIMARY KEY";
    QByteArray insert = "insert into REFSHEET values (?";
    QByteArray update = " on duplicate key update ";
    for (int c = 1; c <= Columns; ++c) {
        create += ", C" + QByteArray::number(c) + " DOUBLE";
        insert += ",?";
        update += (c > 1 ? ", C" : "C") + QByteArray::number(c) + " = values(C" + QByteArray::number(c) + ")";
    }
    create += ")";
    insert += ")";
    if (mysql_query(m, create.constData()))
        throw std::runtime_error(mysql_error(m));
    std::vector<int> keys(Rows);
    std::vector<std::vector<double>> values(Columns, std::vector<double>(Rows));
    for (int r = 0; r < Rows; ++r) {
        keys[r] = r + 1;
        for (int c = 0; c < Columns; ++c)
            values[c][r] = (r + 1) * 1000.0 + c + 1.25;
    }
    std::vector<MYSQL_BIND> bind(Columns + 1);
    std::memset(bind.data(), 0, sizeof(MYSQL_BIND) * bind.size());
    bind[0].buffer_type = MYSQL_TYPE_LONG;
    bind[0].buffer = keys.data();
    for (int c = 0; c < Columns; ++c) {
        bind[c + 1].buffer_type = MYSQL_TYPE_DOUBLE;
        bind[c + 1].buffer = values[c].data();
    }
    const auto execute = [&](const QByteArray &Text) {
        MYSQL_STMT *stmt = mysql_stmt_init(m);
        if (mysql_stmt_prepare(stmt, Text.constData(), Text.size()))
            throw std::runtime_error(mysql_stmt_error(stmt));
        unsigned int size = Rows;
        mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size);
        mysql_stmt_bind_param(stmt, bind.data());
        QElapsedTimer t;
        t.start();
        if (mysql_stmt_execute(stmt))
            throw std::runtime_error(mysql_stmt_error(stmt));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        mysql_stmt_close(stmt);
        return ms;
    };
    Reference r;
    r.insertMs = execute(insert);
    for (auto &column : values)
        for (double &v : column)
            v += 1.0;
    r.replaceMs = execute(insert + update);
    mysql_close(m);
    return r;
}

void Print(const char *Where, const Figures &F)
{
    std::printf("%-28s open new: %2d trips %7.1f ms | reopen: %2d trips %7.1f ms | write back: %2d trips %7.1f ms"
                " | again: %2d trips %7.1f ms\n",
                Where, F.openTrips, F.openMs, F.reopenTrips, F.reopenMs, F.writeTrips, F.writeMs, F.rewriteTrips,
                F.rewriteMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    try {
        const Figures sqlite = Measure(ParseDsn(QStringLiteral("file:") + dir.filePath(QStringLiteral("b.db"))).Profile, true);
        Print("SQLite file", sqlite);

        const DsnResult dsn = ParseDsn(qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN"));
        if (!dsn.Ok) {
            std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN); run bench/run-roundtrips\n");
            return 1;
        }
        NolRecsBaseServer server = dsn.Profile;
        server.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        QString host;
        int port = 3306;
        SplitHostPort(server.rcdServerName, host, port);

        DelayProxy proxy{quint16(port)};
        proxy.start();
        proxy.WaitReady();

        for (const bool delayed : {false, true}) {
            NolRecsBaseServer p = server;
            // A database of its own each run, so runs can follow one another on the same server.
            p.rcdDataWare = QStringLiteral("lumirbench%1_%2").arg(delayed ? 1 : 0).arg(QDateTime::currentMSecsSinceEpoch());
            const quint16 usePort = delayed ? proxy.Port() : quint16(port);
            p.rcdServerName = QStringLiteral("127.0.0.1:%1").arg(usePort);
            const Figures f = Measure(p, true);
            const Reference ref = ReferenceMs(p, usePort, p.rcdDataWare.toUtf8());
            Print(delayed ? "MariaDB, +20 ms round trip" : "MariaDB", f);
            std::printf("%-28s client library, array-bound: insert %.1f ms, insert-or-update over the rows %.1f ms\n",
                        "", ref.insertMs, ref.replaceMs);
            std::printf("%-28s write back / insert = %.2f; write back / insert-or-update = %.2f; "
                        "again / insert-or-update = %.2f\n",
                        "", f.writeMs / ref.insertMs, f.writeMs / ref.replaceMs, f.rewriteMs / ref.replaceMs);
        }
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
