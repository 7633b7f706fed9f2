// Test tool: logs in as one reporting unit and opens (so creates and fills) that unit's sheet of several
// forms, one after the other, as the entry command does. Two of these run at once in the concurrency test.
//   lumir_sheet_filler DSN USERNAME PASSWORD FIRSTFORM COUNT
// The database password comes from LUMIR_DB_PASSWORD. Prints "retries N" at the end; exits 1 on any error.
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/Dsn.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6) {
        err << "usage: lumir_sheet_filler DSN USERNAME PASSWORD FIRSTFORM COUNT\n";
        return 2;
    }
    lumir::DsnResult dsn = lumir::ParseDsn(args[1]);
    if (!dsn.Ok) {
        err << dsn.Error << "\n";
        return 2;
    }
    dsn.Profile.rcdPassword = qEnvironmentVariable("LUMIR_DB_PASSWORD");
    try {
        lumir::TAppCore core(std::make_unique<lumir::NoVault>());
        lumir::TAppDB db(core, lumir::StartProfile{dsn.Profile, 2021});
        if (!db.ActionUserLog(args[2], args[3], false)) {
            err << "login refused\n";
            return 1;
        }
        const int first = args[4].toInt();
        const int count = args[5].toInt();
        for (int k = first; k < first + count; ++k) {
            if (!db.ActionUserStatus()) {
                err << "no status rows\n";
                return 1;
            }
            db.TviewSTATUS().Locate(QStringLiteral("REPORTKEY"), k);
            lumir::ReportInfo form;
            form.SetKey(k);
            form.SetTitle(db.TviewSTATUS().AsString(QStringLiteral("REPORTNAME")));
            form.SetRow(db.TviewSTATUS().AsInteger(QStringLiteral("REPORTROW")));
            form.SetColumn(db.TviewSTATUS().AsInteger(QStringLiteral("REPORTCOL")));
            if (!db.BaseReportTitle(k, 1) || !db.BaseReportOpen(form, QString())) {
                err << "sheet " << k << " did not open\n";
                return 1;
            }
            if (db.TviewSheet().RecordCount() != form.Row()) {
                err << "sheet " << k << " has " << db.TviewSheet().RecordCount() << " rows\n";
                return 1;
            }
        }
        QTextStream(stdout) << "retries " << db.AppendRetries() << "\n";
    } catch (const std::exception &e) {
        err << "error: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    return 0;
}
