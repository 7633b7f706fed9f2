// lumir-cli tour: a walk through the demo database without a display. A reporting unit logs in and its
// forms are listed with their status; one stored report is checked against its formulas; then the aimag
// statistician logs in and the units of the aimag are counted by the status of their report.
#include "CliDatabase.h"

#include "app/AppCore.h"
#include "foundation/NolCore.h"
#include "report/EntryCheck.h"
#include "store/DemoSet.h"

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

bool LogIn(CliDatabase &Cli, const QString &Name, QTextStream &Out)
{
    ReportStore &store = Cli.Store();
    store.LogOut();
    if (!store.LogIn(Name, DemoPassword(Name), false).Done) {
        Out << QStringLiteral("  Нэвтэрч чадсангүй: ") << Name << QStringLiteral(" (туршилтын өгөгдөл ачаалсан уу?)\n");
        return false;
    }
    // Asked after the login: through the service the program's state follows the session when it is asked.
    const TAppCore &core = Cli.Core();
    Out << "  " << core.ServerStatusText() << "  " << core.UserStatusText() << "\n";
    Out << "  " << core.MainTitleText() << "\n";
    return true;
}

// The logged-in unit's stored report of Form, checked against its formulas.
void CheckStoredReport(ReportStore &Store, const ReportInfo &Form, QTextStream &Out)
{
    const std::optional<StoredReport> report = Store.ReadReport(Form);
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
        ReportStore &store = cli.Store();
        const TAppCore &core = cli.Core();
        Out << QStringLiteral("Өгөгдлийн сан: ") << cli.Where() << "\n";
        Out << "  " << core.ServerStatusText() << "  " << core.UserStatusText() << "\n";

        Out << QStringLiteral("1. Тайлан оруулах нэгж нэвтэрлээ: ") << TourUnit << "\n";
        if (!LogIn(cli, TourUnit, Out))
            return 1;
        ReportInfo stored;
        for (const UnitForm &f : store.UnitForms()) {
            Out << "    " << f.Info.Title() << " (" << f.Info.Row() << " x " << f.Info.Column()
                << "): " << ValidText(f.Valid) << (f.Confirmed ? QStringLiteral(", баталгаажсан") : QString()) << "\n";
            // The report to check: a stored one, one with errors when there is such.
            if (f.Valid != 0 && (stored.Key() == 0 || f.Valid == 2))
                stored = f.Info;
        }

        Out << QStringLiteral("2. Хадгалсан тайланг шалгалаа")
            << (stored.Key() ? QStringLiteral(": ") + stored.Title() : QString()) << "\n";
        if (stored.Key() > 0)
            CheckStoredReport(store, stored, Out);
        else
            Out << QStringLiteral("  (хадгалсан тайлан олдсонгүй)\n");

        Out << QStringLiteral("3. Аймгийн статистикч нэвтэрлээ: ") << TourStatistician << "\n";
        if (!LogIn(cli, TourStatistician, Out))
            return 1;
        for (const CatalogueEntry &f : store.Catalogue()) {
            if (f.Columns <= 0 || f.Rows <= 0)
                continue;
            const ReportScope scope = store.ReadScope(f.Key);
            int counts[3] = {0, 0, 0};
            for (const ScopeUnit &u : scope.Units)
                ++counts[RangeLimit(u.Valid, 0, 2)];
            Out << "    " << f.Name << QStringLiteral(": зөв ") << counts[1] << QStringLiteral(", алдаатай ")
                << counts[2] << QStringLiteral(", ирээгүй ") << counts[0] << "\n";
            break; // one form is enough for the tour
        }
        return 0;
    });
}

} // namespace lumir::cli
