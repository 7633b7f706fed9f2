// lumir-cli tour: a walk through the demo database without a display. A reporting unit logs in and its
// forms are listed with their status; one stored report is checked against its formulas; then the aimag
// statistician logs in and the units of the aimag are counted by the status of their report.
#include "CliDatabase.h"

#include "app/AppCore.h"
#include "data/DemoData.h"
#include "data/ReportScope.h"
#include "data/StoredReport.h"
#include "foundation/NolCore.h"
#include "report/EntryCheck.h"

namespace lumir::cli {

namespace {

// The demo logins the tour uses: a unit with a correct and a wrong stored report, and the statistician
// of its aimag.
const QString TourUnit = QStringLiteral("enkh.elit");
const QString TourStatistician = QStringLiteral("orkhon");

QString DemoPassword(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    return {};
}

QString ValidText(int Valid)
{
    switch (Valid) {
    case 1: return QStringLiteral("зөв");
    case 2: return QStringLiteral("алдаатай");
    default: return QStringLiteral("хадгалаагүй");
    }
}

bool LogIn(TAppDB &Db, const QString &Name, QTextStream &Out)
{
    TAppCore &core = Db.Core();
    core.UserLogout();
    if (!Db.ActionUserLog(Name, DemoPassword(Name), false)) {
        Out << QStringLiteral("  Нэвтэрч чадсангүй: ") << Name << QStringLiteral(" (туршилтын өгөгдөл ачаалсан уу?)\n");
        return false;
    }
    Out << "  " << core.ServerStatusText() << "  " << core.UserStatusText() << "\n";
    Out << "  " << core.MainTitleText() << "\n";
    return true;
}

// The logged-in unit's stored report of Form, checked against its formulas.
void CheckStoredReport(TAppDB &Db, const ReportInfo &Form, QTextStream &Out)
{
    const std::optional<StoredReport> report = ReadStoredReport(Db, Form);
    if (!report) {
        Out << QStringLiteral("  Тайлангийн хуудас нээгдсэнгүй.\n");
        return;
    }
    EntryCheck check;
    const EntryCheckResult result = check.CheckEntryValues(report->Values, report->ColumnFormulas, report->RowFormulas);
    if (result.Failure)
        Out << "  " << result.Failure->Message << "\n";
    const QStringList lines = result.Texts();
    if (result.Correct())
        Out << QStringLiteral("  Алдаагүй.\n");
    for (const QString &l : lines)
        Out << "    " << l << "\n";
}

} // namespace

int CmdTour(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return 1;
    return Guarded(Err, [&] {
        TAppDB &db = cli.Db();
        TAppCore &core = db.Core();
        Out << QStringLiteral("Өгөгдлийн сан: ") << cli.Where() << "\n";
        Out << "  " << core.ServerStatusText() << "  " << core.UserStatusText() << "\n";

        Out << QStringLiteral("1. Тайлан оруулах нэгж нэвтэрлээ: ") << TourUnit << "\n";
        if (!LogIn(db, TourUnit, Out))
            return 1;
        ReportInfo stored;
        if (db.ActionUserStatus()) {
            Dataset &status = db.TviewSTATUS();
            for (status.First(); !status.Eof(); status.Next()) {
                const int valid = status.AsInteger(QStringLiteral("REPORTVALID"));
                Out << "    " << status.AsString(QStringLiteral("REPORTNAME")) << " ("
                    << status.AsInteger(QStringLiteral("REPORTROW")) << " x "
                    << status.AsInteger(QStringLiteral("REPORTCOL")) << "): " << ValidText(valid)
                    << (status.AsInteger(QStringLiteral("CONFIRM")) == 1 ? QStringLiteral(", баталгаажсан") : QString())
                    << "\n";
                // The report to check: a stored one, one with errors when there is such.
                if (valid != 0 && (stored.Key() == 0 || valid == 2)) {
                    stored.SetKey(status.AsInteger(QStringLiteral("REPORTKEY")));
                    stored.SetTitle(status.AsString(QStringLiteral("REPORTNAME")));
                    stored.SetRow(status.AsInteger(QStringLiteral("REPORTROW")));
                    stored.SetColumn(status.AsInteger(QStringLiteral("REPORTCOL")));
                }
            }
        }

        Out << QStringLiteral("2. Хадгалсан тайланг шалгалаа")
            << (stored.Key() ? QStringLiteral(": ") + stored.Title() : QString()) << "\n";
        if (stored.Key() > 0)
            CheckStoredReport(db, stored, Out);
        else
            Out << QStringLiteral("  (хадгалсан тайлан олдсонгүй)\n");

        Out << QStringLiteral("3. Аймгийн статистикч нэвтэрлээ: ") << TourStatistician << "\n";
        if (!LogIn(db, TourStatistician, Out))
            return 1;
        if (db.ActionBaseReport()) {
            Dataset &forms = db.TviewReport();
            for (forms.First(); !forms.Eof(); forms.Next()) {
                if (forms.AsInteger(QStringLiteral("REPORTCOL")) <= 0 ||
                    forms.AsInteger(QStringLiteral("REPORTROW")) <= 0)
                    continue;
                const int key = forms.AsInteger(QStringLiteral("REPORTKEY"));
                const QString name = forms.AsString(QStringLiteral("REPORTNAME"));
                const ReportScope scope = ReadReportScope(db, key);
                int counts[3] = {0, 0, 0};
                for (const ScopeUnit &u : scope.Units)
                    ++counts[RangeLimit(u.Valid, 0, 2)];
                Out << "    " << name << QStringLiteral(": зөв ") << counts[1] << QStringLiteral(", алдаатай ")
                    << counts[2] << QStringLiteral(", ирээгүй ") << counts[0] << "\n";
                break; // one form is enough for the tour
            }
        }
        return 0;
    });
}

} // namespace lumir::cli
