// The entry window on the largest form (1000 rows x 200 columns, every value stored), on an SQLite file and,
// when LUMIR_TEST_MYSQL_DSN names one, on a MariaDB server; each figure beside a reference measured in the
// same run, with the ratio printed:
//   open    the window built from the stored sheet (offscreen)   vs a bare fetch of the same rows
//                                                                  (sqlite3 / the MariaDB client library)
//   last yr the window opened with last year's values shown      vs the window opened without them
//   check   the window's check command                           vs the core check on the same values
//   save    the window's save with every value changed           vs the client library's insert-or-update
//                                                                  of the same rows (one transaction)
//   export  the window's export                                  vs a bare libxlsxwriter program writing
//                                                                  the same numbers
// Peak memory is the process's maximum resident size after the window was opened.
//
//   QT_QPA_PLATFORM=offscreen bench_entry_window     (bench/run-entry-window starts a private MariaDB server)
#include "BenchSheet.h"
#include "BestOf.h"
#include "app/AppCore.h"
#include "app/AppStartup.h"
#include "data/AppDATA.h"
#include "data/StoredReport.h"
#include "dialogs/ModalRunner.h"
#include "engine/Dsn.h"
#include "entry/ReportEntry.h"
#include "report/EntryText.h"
#include "report/ReportNames.h"
#include "sqlstore/SqlReportStore.h"
#include "workbook/XlsxWriter.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <mysql.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

using namespace lumir;

namespace {

using namespace bench;

double Ms(const QElapsedTimer &T) { return double(T.nsecsElapsed()) / 1e6; }

double BestTimed(const std::function<void()> &Body)
{
    return Best([&] {
        QElapsedTimer t;
        t.start();
        Body();
        return Ms(t);
    });
}

double PeakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Every tenth column is the sum of the two before it; row 1 sums rows 2 ... 5.
void Fill(TAppDB &Db)
{
    AddFormAndUnit(Db);
    const QStringList titleFields = {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
                                     QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")};
    for (int c = 1; c <= Columns; ++c)
        Insert(Db, QStringLiteral("LUMIRTITLE"), titleFields,
               {FormKey, 1, c, QStringLiteral("Багана %1").arg(c),
                c >= 3 && c % 10 == 0 ? QStringLiteral("%1+%2").arg(c - 2).arg(c - 1) : QString()});
    Insert(Db, QStringLiteral("LUMIRTITLE"), titleFields, {FormKey, 2, 1, QStringLiteral("Бүгд"), QStringLiteral("2+3+4+5")});
}

EntryGrid Values(double Offset)
{
    EntryGrid g(Rows, Columns);
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c)
            g.SetValue(r, c, r * 1000.0 + c + Offset);
    return g;
}

// Values() disagrees with every formula, so a check has a line for each governed cell; Agreeing() agrees with
// all of them, so a check must evaluate every one.
EntryGrid Agreeing(double Offset)
{
    EntryGrid g = Values(Offset);
    for (int c = 1; c <= Columns; ++c)
        g.SetValue(1, c, g.Value(2, c) + g.Value(3, c) + g.Value(4, c) + g.Value(5, c));
    for (int r = 1; r <= Rows; ++r)
        for (int c = 10; c <= Columns; c += 10)
            g.SetValue(r, c, g.Value(r, c - 2) + g.Value(r, c - 1));
    return g;
}

ReportInfo Form()
{
    ReportInfo f;
    f.SetKey(FormKey);
    f.SetTitle(QStringLiteral("Их хэмжээний маягт"));
    f.SetRow(Rows);
    f.SetColumn(Columns);
    return f;
}

// The bare references, on the engine's own client library.
struct Bare {
    std::function<double()> Fetch; // reads the unit's 1000 rows of values, ms
    std::function<double(const EntryGrid &)> Upsert; // writes them as insert-or-update in one transaction, ms
};

Bare SqliteBare(const QString &File)
{
    const auto open = [File] {
        sqlite3 *db = nullptr;
        if (sqlite3_open(File.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
        return db;
    };
    Bare b;
    b.Fetch = [open] {
        sqlite3 *db = open();
        QElapsedTimer t;
        t.start();
        QByteArray sql = "select TITLENUM";
        for (int c = 1; c <= Columns; ++c)
            sql += ", " + ColumnFieldName(c).toLatin1();
        sql += " from RF000004 where USERKEY='61000000011' and REPORTYEAR=2021 order by TITLENUM";
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 1; c <= Columns; ++c)
                sum += sqlite3_column_double(st, c);
        sqlite3_finalize(st);
        const double ms = Ms(t);
        sqlite3_close(db);
        return sum > 0 ? ms : -1;
    };
    b.Upsert = [open](const EntryGrid &G) {
        sqlite3 *db = open();
        QByteArray sql = "update RF000004 set ";
        for (int c = 1; c <= Columns; ++c)
            sql += (c > 1 ? ", " : "") + ColumnFieldName(c).toLatin1() + "=?";
        sql += " where USERKEY='61000000011' and REPORTYEAR=2021 and TITLENUM=?";
        QElapsedTimer t;
        t.start();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        for (int r = 1; r <= Rows; ++r) {
            for (int c = 1; c <= Columns; ++c)
                sqlite3_bind_double(st, c, G.Value(r, c));
            sqlite3_bind_int(st, Columns + 1, r);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        const double ms = Ms(t);
        sqlite3_close(db);
        return ms;
    };
    return b;
}

Bare MariaBare(const NolRecsBaseServer &P)
{
    QString host;
    int port = 3306;
    SplitHostPort(P.rcdServerName, host, port);
    const auto open = [=] {
        MYSQL *m = mysql_init(nullptr);
        if (!mysql_real_connect(m, host.toUtf8().constData(), P.rcdUsername.toUtf8().constData(),
                                P.rcdPassword.toUtf8().constData(), P.rcdDataWare.toUtf8().constData(),
                                unsigned(port), nullptr, 0))
            throw std::runtime_error(mysql_error(m));
        return m;
    };
    Bare b;
    b.Fetch = [open] {
        MYSQL *m = open();
        QByteArray sql = "select TITLENUM";
        for (int c = 1; c <= Columns; ++c)
            sql += ", " + ColumnFieldName(c).toLatin1();
        sql += " from RF000004 where USERKEY='61000000011' and REPORTYEAR=2021 order by TITLENUM";
        QElapsedTimer t;
        t.start();
        if (mysql_query(m, sql.constData()))
            throw std::runtime_error(mysql_error(m));
        MYSQL_RES *res = mysql_store_result(m);
        double sum = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res))
            for (int c = 1; c <= Columns; ++c)
                if (row[c])
                    sum += std::strtod(row[c], nullptr);
        mysql_free_result(res);
        const double ms = Ms(t);
        mysql_close(m);
        return sum > 0 ? ms : -1;
    };
    b.Upsert = [open](const EntryGrid &G) {
        MYSQL *m = open();
        // The sheet's keys of the unit's rows, then every row again by key with array binding.
        mysql_query(m, "select SHEETKEY, TITLENUM from RF000004 where USERKEY='61000000011' and REPORTYEAR=2021 "
                       "order by TITLENUM");
        MYSQL_RES *res = mysql_store_result(m);
        std::vector<int> keys;
        while (MYSQL_ROW row = mysql_fetch_row(res))
            keys.push_back(std::atoi(row[0]));
        mysql_free_result(res);
        QByteArray sql = "insert into RF000004 (SHEETKEY";
        QByteArray marks = "?", update = " on duplicate key update ";
        for (int c = 1; c <= Columns; ++c) {
            const QByteArray f = ColumnFieldName(c).toLatin1();
            sql += ", " + f;
            marks += ",?";
            update += (c > 1 ? ", " : "") + f + " = values(" + f + ")";
        }
        sql += ") values (" + marks + ")" + update;
        std::vector<std::vector<double>> values(Columns, std::vector<double>(keys.size()));
        for (std::size_t r = 0; r < keys.size(); ++r)
            for (int c = 0; c < Columns; ++c)
                values[c][r] = G.Value(int(r) + 1, c + 1);
        std::vector<MYSQL_BIND> bind(Columns + 1);
        std::memset(bind.data(), 0, sizeof(MYSQL_BIND) * bind.size());
        bind[0].buffer_type = MYSQL_TYPE_LONG;
        bind[0].buffer = keys.data();
        for (int c = 0; c < Columns; ++c) {
            bind[c + 1].buffer_type = MYSQL_TYPE_DOUBLE;
            bind[c + 1].buffer = values[c].data();
        }
        QElapsedTimer t;
        t.start();
        mysql_query(m, "start transaction");
        MYSQL_STMT *stmt = mysql_stmt_init(m);
        if (mysql_stmt_prepare(stmt, sql.constData(), sql.size()))
            throw std::runtime_error(mysql_stmt_error(stmt));
        unsigned int size = unsigned(keys.size());
        mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size);
        mysql_stmt_bind_param(stmt, bind.data());
        if (mysql_stmt_execute(stmt))
            throw std::runtime_error(mysql_stmt_error(stmt));
        mysql_stmt_close(stmt);
        mysql_query(m, "commit");
        const double ms = Ms(t);
        mysql_close(m);
        return ms;
    };
    return b;
}

// A bare libxlsxwriter program: the same numbers, three caption rows (the last one the column numbers),
// constant memory.
double BareExport(const QString &Path, const EntryGrid &G)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(Path.toUtf8().constData(), &o);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (int c = 0; c < Columns + 2; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), "Багана", nullptr);
    for (int c = 0; c < Columns + 2; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), QByteArray::number(c).constData(), nullptr);
    for (int c = 2; c < Columns + 2; ++c)
        worksheet_write_number(sheet, 2, lxw_col_t(c), c - 1, nullptr);
    for (int r = 1; r <= Rows; ++r) {
        worksheet_write_string(sheet, lxw_row_t(r + 2), 0, "Мөр", nullptr);
        worksheet_write_number(sheet, lxw_row_t(r + 2), 1, r, nullptr);
        for (int c = 1; c <= Columns; ++c)
            worksheet_write_number(sheet, lxw_row_t(r + 2), lxw_col_t(c + 1), G.Value(r, c), nullptr);
    }
    workbook_close(book);
    return Ms(t);
}

void Ratio(const char *What, double Ms, double Reference, const char *ReferenceName, double Goal)
{
    const double r = Ms / Reference;
    if (Goal <= 0)
        std::printf("  %-8s %9.1f ms | %-34s %9.1f ms | ratio %5.2f\n", What, Ms, ReferenceName, Reference, r);
    else
        std::printf("  %-8s %9.1f ms | %-34s %9.1f ms | ratio %5.2f (goal <= %.1f)%s\n", What, Ms, ReferenceName,
                    Reference, r, Goal, r <= Goal ? "" : "  ABOVE GOAL");
}

// ReadGoal: the goal of reading the sheet against the bare fetch (0: none).
void Run(const char *Where, const NolRecsBaseServer &Profile, const Bare &Reference, const QString &Dir,
         double ReadGoal)
{
    TAppCore core(std::make_unique<NoVault>());
    LumirProgram program(core, StartProfile{Profile, 2021});
    SqlReportStore &store = *program.DatabaseStore();
    TAppDB &db = store.Data(); // the bench's own set-up writes below the seam
    store.SetRememberConnection(false);
    store.Upgrade();
    Fill(db);
    if (!store.LogIn(QStringLiteral("bench"), QStringLiteral("pw"), false).Done || store.UnitForms().empty())
        throw std::runtime_error("login failed");
    SaveReport(db, Form(), Values(0.25)); // every value stored
    // Last year's report: every value of this year's, 10% lower.
    {
        QString fields = QStringLiteral("SHEETKEY, USERKEY, REPORTYEAR, TITLESTR, TITLENUM, ORGKEY");
        QString from = QStringLiteral("SHEETKEY + 100000, USERKEY, 2020, TITLESTR, TITLENUM, ORGKEY");
        for (int c = 1; c <= Columns; ++c) {
            fields += QStringLiteral(", ") + ColumnFieldName(c);
            from += QStringLiteral(", ") + ColumnFieldName(c) + QStringLiteral(" * 0.9");
        }
        db.EventSqlChange(QStringLiteral("insert into RF000004 (") + fields + QStringLiteral(") select ") + from +
                          QStringLiteral(" from RF000004 where REPORTYEAR=2021"));
    }
    std::printf("%s\n", Where);

    const double fetch = Best(Reference.Fetch);
    const double readMs = BestTimed([&] {
        if (!ReadStoredReport(db, Form()))
            throw std::runtime_error("read failed");
    });
    Ratio("read", readMs, fetch, "bare fetch of the same rows", ReadGoal);

    TEntryReportWin *window = nullptr;
    const double openMs = BestTimed([&] {
        delete window;
        window = new TEntryReportWin(store, core, program.Forms());
        if (!window->AssignReport(Form()))
            throw std::runtime_error("window failed");
        window->resize(1200, 700);
        window->show();
        QApplication::processEvents();
    });
    std::printf("  open     %9.1f ms (goal < 1000 ms, %.2f x the bare fetch), peak memory %.0f MB (goal < 200 MB)\n",
                openMs, openMs / fetch, PeakMb());
    {
        // Both ways in turn, so that neither finds the caches warmer than the other.
        const auto open = [&](bool Previous) {
            QElapsedTimer t;
            t.start();
            // As a unit who keeps last year shown opens the next form.
            db.Core().EntryShowsPreviousYear = Previous;
            auto *w = new TEntryReportWin(store, core, program.Forms());
            if (!w->AssignReport(Form()) || (Previous && !w->ShowPrevious(true)))
                throw std::runtime_error("window failed");
            w->resize(1200, 700);
            w->show();
            QApplication::processEvents();
            const double ms = Ms(t);
            if (Previous && w->ValueGrid()->model()->index(0, 2).data().toString().count(QLatin1Char('\n')) != 1)
                throw std::runtime_error("last year's values are not shown");
            delete w;
            return ms;
        };
        double without = open(false), shown = open(true);
        for (int i = 1; i < Runs; ++i) {
            without = std::min(without, open(false));
            shown = std::min(shown, open(true));
        }
        db.Core().EntryShowsPreviousYear = false;
        Ratio("last yr", shown, without, "open without last year (same turns)", 1.3);
    }

    SetModalRunner([](QDialog &D) {
        if (auto *file = qobject_cast<QFileDialog *>(&D)) {
            file->selectFile(QStringLiteral("window.xlsx"));
            return int(QDialog::Accepted);
        }
        return int(ModalOk);
    });
    const std::vector<FormulaTitle> columns = ReadFormulaTitles(db, FormKey, 1), rows = ReadFormulaTitles(db, FormKey, 2);
    const double coreMs = BestTimed([&] {
        EntryCheck check;
        static_cast<void>(check.CheckEntryValues(window->Values(), columns, rows));
    });
    Ratio("check", BestTimed([&] { window->ActionCheckEntryData(); }), coreMs, "core check", 1.3);

    // Every value changed before each save, through the window's paste of the whole block: once with values
    // that have errors (the save's check may stop at the first) and once with values that have none (the
    // check runs through every formula).
    double offset = 0.5;
    const auto save = [&](EntryGrid (*Grid)(double), bool Correct) {
        return Best([&] {
            offset += 0.125;
            window->ValueGrid()->setCurrentIndex(window->ValueGrid()->model()->index(0, 2));
            window->PasteText(CopyBlockText(Grid(offset), 1, 1, Rows, Columns));
            QElapsedTimer t;
            t.start();
            if (!window->ActionSaveToServer() || window->Modified())
                throw std::runtime_error("save failed");
            const double ms = Ms(t);
            const EntryGrid stored = ReadStoredReport(db, Form())->Values;
            for (int r = 1; r <= Rows; ++r)
                for (int c = 1; c <= Columns; ++c)
                    if (stored.Cell(r, c) != window->Values().Cell(r, c))
                        throw std::runtime_error("the stored values are not the ones saved");
            EntryCheck check;
            if (check.CheckEntryValues(stored, columns, rows).Correct() != Correct)
                throw std::runtime_error("the values were meant to be checked otherwise");
            return ms;
        });
    };
    const double saveMs = save(Values, false);
    const double saveCorrectMs = save(Agreeing, true);
    const double upsertMs = Best([&] {
        offset += 0.125;
        return Reference.Upsert(Values(offset));
    });
    Ratio("save", saveMs, upsertMs, "client library insert-or-update", 2.0);
    Ratio("save ok", saveCorrectMs, upsertMs, "(values without errors)", 2.0);

    QDir::setCurrent(Dir);
    const double exportMs = BestTimed([&] { window->ActionExportToFile(); });
    const EntryGrid same = window->Values();
    Ratio("export", exportMs, Best([&] { return BareExport(QDir(Dir).filePath(QStringLiteral("bare.xlsx")), same); }),
          "bare libxlsxwriter", 1.3);
    SetModalRunner({});
    window->setWindowModified(false);
    delete window;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    try {
        const QString file = dir.filePath(QStringLiteral("b.db"));
        Run("SQLite file", ParseDsn(QStringLiteral("file:") + file).Profile, SqliteBare(file), dir.path(), 0);

        const DsnResult dsn = ParseDsn(qEnvironmentVariable("LUMIR_TEST_MYSQL_DSN"));
        if (!dsn.Ok) {
            std::printf("no MariaDB server (LUMIR_TEST_MYSQL_DSN); bench/run-entry-window starts one\n");
            return 1;
        }
        NolRecsBaseServer server = dsn.Profile;
        server.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
        server.rcdDataWare = QStringLiteral("lumirentry_%1").arg(QDateTime::currentMSecsSinceEpoch());
        {
            TAppCore core(std::make_unique<NoVault>());
            TAppDB db(core, StartProfile{server, 2021});
            db.SetRememberConnection(false);
            db.CreateFixedTables(); // the database itself first, so the bare client can connect to it
        }
        Run("MariaDB", server, MariaBare(server), dir.path(), 1.5);
    } catch (const std::exception &e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
