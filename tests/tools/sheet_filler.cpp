// Test tool: one reporting unit's program, for the tests that run several of them at once.
//   lumir_sheet_filler DSN USERNAME PASSWORD FIRSTFORM COUNT
//       logs in and opens (so creates and fills) that unit's sheet of several forms, one after the other, as the
//       entry command does. Prints "retries N" at the end.
//   lumir_sheet_filler --first-save DSN USERNAME PASSWORD FORM UNIT
//       logs in, prints "ready" and waits for a line on its standard input (the start signal shared by all the
//       processes); then makes its status rows and saves form FORM with UNIT's values (UnitValue below) as the
//       import does. Prints "saved CORRECT" or, on a refusal, the message the user would read.
//   lumir_sheet_filler --login DSN USERNAME PASSWORD
//       prints "ready", waits for the start signal and logs in once. Prints "login OK PAUSED WAIT" (OK 1 when
//       logged in; PAUSED 1 when refused for the name's pause without a look at the password).
// The database password comes from LUMIR_DB_PASSWORD. Exits 1 on any error, 0 otherwise (a refused login
// too: what it was is printed).
#include "app/AppCore.h"
#include "data/AppDATA.h"
#include "data/StoredReport.h"
#include "engine/Dsn.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

// Unit u's value in row r, column c: told apart from every other unit's and cell's.
double UnitValue(int Unit, int Row, int Column)
{
    return Unit * 10000 + Row * 100 + Column;
}

bool WaitForStart()
{
    QTextStream(stdout) << "ready\n" << Qt::flush;
    char go[8];
    return std::fgets(go, sizeof go, stdin) != nullptr;
}

int FillSheets(lumir::TAppDB &Db, int First, int Count, QTextStream &Err)
{
    for (int k = First; k < First + Count; ++k) {
        if (!Db.ActionUserStatus()) {
            Err << "no status rows\n";
            return 1;
        }
        Db.TviewSTATUS().Locate(QStringLiteral("REPORTKEY"), k);
        lumir::ReportInfo form;
        form.SetKey(k);
        form.SetTitle(Db.TviewSTATUS().AsString(QStringLiteral("REPORTNAME")));
        form.SetRow(Db.TviewSTATUS().AsInteger(QStringLiteral("REPORTROW")));
        form.SetColumn(Db.TviewSTATUS().AsInteger(QStringLiteral("REPORTCOL")));
        if (!Db.BaseReportTitle(k, 1) || !Db.BaseReportOpen(form, QString())) {
            Err << "sheet " << k << " did not open\n";
            return 1;
        }
        if (Db.TviewSheet().RecordCount() != form.Row()) {
            Err << "sheet " << k << " has " << Db.TviewSheet().RecordCount() << " rows\n";
            return 1;
        }
    }
    QTextStream(stdout) << "retries " << Db.AppendRetries() << "\n";
    return 0;
}

int FirstSave(lumir::TAppDB &Db, int FormKey, int Unit, QTextStream &Err)
{
    if (!WaitForStart())
        return 1;
    if (!Db.ActionUserStatus()) {
        Err << "no status rows\n";
        return 1;
    }
    if (!Db.TviewSTATUS().Locate(QStringLiteral("REPORTKEY"), FormKey)) {
        Err << "no status row of form " << FormKey << "\n";
        return 1;
    }
    lumir::ReportInfo form;
    form.SetKey(FormKey);
    form.SetTitle(Db.TviewSTATUS().AsString(QStringLiteral("REPORTNAME")));
    form.SetRow(Db.TviewSTATUS().AsInteger(QStringLiteral("REPORTROW")));
    form.SetColumn(Db.TviewSTATUS().AsInteger(QStringLiteral("REPORTCOL")));
    lumir::EntryGrid values(form.Row(), form.Column());
    for (int r = 1; r <= form.Row(); ++r)
        for (int c = 1; c <= form.Column(); ++c)
            values.SetValue(r, c, UnitValue(Unit, r, c));
    try {
        const lumir::SaveOutcome saved = lumir::SaveReport(Db, form, values);
        QTextStream(stdout) << "saved " << (saved.Correct ? 1 : 0) << "\n";
    } catch (const lumir::DataError &e) {
        // What the user would read, for the test to judge.
        Err << e.Message() << "\n";
        return 1;
    }
    return 0;
}

int LogIn(lumir::TAppDB &Db, const QString &Name, const QString &Password)
{
    if (!WaitForStart())
        return 1;
    const bool ok = Db.ActionUserLog(Name, Password, false);
    QTextStream(stdout) << "login " << (ok ? 1 : 0) << " " << (Db.LastLoginPaused() ? 1 : 0) << " "
                        << Db.LastLoginWait() << "\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    QString mode;
    if (args.size() > 1 && args[1].startsWith(QLatin1String("--")))
        mode = args.takeAt(1);
    const qsizetype expected = mode == QLatin1String("--login") ? 4 : 6;
    if (args.size() != expected ||
        (!mode.isEmpty() && mode != QLatin1String("--first-save") && mode != QLatin1String("--login"))) {
        err << "usage: lumir_sheet_filler [--first-save | --login] DSN USERNAME PASSWORD ...\n";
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
        db.SetRememberConnection(false);
        if (mode == QLatin1String("--login"))
            return LogIn(db, args[2], args[3]);
        if (!db.ActionUserLog(args[2], args[3], false)) {
            err << "login refused\n";
            return 1;
        }
        if (mode == QLatin1String("--first-save"))
            return FirstSave(db, args[4].toInt(), args[5].toInt(), err);
        return FillSheets(db, args[4].toInt(), args[5].toInt(), err);
    } catch (const std::exception &e) {
        err << "error: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}
