// lumir-cli consolidate | status: what a statistics user does in the consolidation windows, without a
// display. Both log in as the user, list the units of the user's scope for one form, and either show
// their statuses or add up their reports into the result table the windows show.
#include "CliLogin.h"
#include "Terminal.h"
#include "foundation/SafeFile.h"

#include "app/AppMessages.h"
#include "consolidation/Consolidation.h"
#include "consolidation/ScopeCounts.h"
#include "consolidation/SubmissionOverview.h"
#include "store/StoreTexts.h"

#include <QFile>

namespace lumir::cli {

namespace {

// The form of the working year's catalogue with that key; false, with a message, when it has none or it
// cannot be filled in.
bool FindForm(ReportStore &Store, int Key, ReportInfo &Form, QTextStream &Err)
{
    for (const CatalogueEntry &f : Store.Catalogue())
        if (f.Key == Key && f.Rows > 0 && f.Columns > 0) {
            Form = f.Info();
            return true;
        }
    Err << QStringLiteral("Ажлын жилийн маягтуудад ") << Key << QStringLiteral(" түлхүүртэй маягт алга.\n");
    return false;
}

// Logs in, checks that the user may consolidate, finds the form and reads the user's scope: the shared
// start of both commands. Returns 0 when all went well, else the exit status.
int OpenScope(CliDatabase &Cli, const Arguments &Args, ReportInfo &Form, ReportScope &Scope, QTextStream &Err)
{
    int key = 0;
    if (!IntOption(Args, QStringLiteral("--form"), 1, key, Err))
        return 2;
    if (key == 0) {
        Err << QStringLiteral("Маягтын түлхүүрийг --form ТҮЛХҮҮР гэж өгнө үү.\n");
        return 2;
    }
    ReportStore &store = Cli.Store();
    Cli.SetReadOnly(true); // both only read: the results go to files or standard output
    const std::optional<StoreSession> user = LogInUser(store, Args, Err);
    if (!user)
        return 2;
    // Only statistics staff (users without an organisation) look at other units' reports.
    if (user->OrgKey != 0) {
        Err << AppMessage(130).Text << "\n";
        return 2;
    }
    if (!FindForm(store, key, Form, Err))
        return 2;
    Scope = store.ReadScope(key);
    if (!Scope.Listed) {
        Err << QStringLiteral("Нэгжүүдийн жагсаалтыг уншиж чадсангүй.\n");
        return 2;
    }
    return 0;
}

// Runs Body on an open database; a database error ends it with status 2.
int WithDatabase(const Arguments &Args, QTextStream &Err, const std::function<int(CliDatabase &)> &Body)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return 2;
    const int status = Guarded(Err, [&] { return Body(cli); });
    return status == 1 ? 2 : status;
}

bool WriteText(const QString &Path, const QString &Text, QTextStream &Out, QTextStream &Err)
{
    if (Path == QLatin1String("-")) {
        Out << Text;
        return true;
    }
    QString error;
    if (!WriteFileSafely(Path, Text.toUtf8(), error)) {
        Err << error << "\n";
        return false;
    }
    return true;
}

} // namespace

int CmdStatus(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const bool summary = Args.Flags.contains(QStringLiteral("--summary"));
    const std::optional<QString> csv = Args.Option(QStringLiteral("--csv"));
    // The CSV is the summary's; a --csv left without its file would quietly print the table instead.
    if (csv && (!summary || csv->trimmed().isEmpty())) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli status --user НЭР --form ТҮЛХҮҮР [--summary [--csv ФАЙЛ|-]]\n");
        return 2;
    }
    return WithDatabase(Args, Err, [&](CliDatabase &Cli) {
        ReportInfo form;
        ReportScope scope;
        if (const int failed = OpenScope(Cli, Args, form, scope, Err))
            return failed;
        if (summary) {
            // One row per aimag, also for an aimag's user, whose scope is its own aimag.
            const std::vector<RegionSubmission> regions = Cli.Store().RegionSubmissions(form.Key(), false);
            if (csv)
                return WriteText(*csv, RegionSubmissionCsv(regions), Out, Err) ? 0 : 2;
            Out << form.Title() << "\n" << RegionSubmissionTable(regions);
            return 0;
        }
        Out << form.Title() << "\n";
        for (const ScopeUnit &u : scope.Units)
            Out << u.Key << "\t" << SubmissionStatusText(u.Valid)
                << (u.FormChanged ? QStringLiteral(" (") + FormChangedText() + QLatin1Char(')') : QString()) << "\t"
                << u.Name << "\n";
        Out << ScopeCountTexts(CountScope(scope)).join(QStringLiteral(", ")) << "\n";
        return 0;
    });
}

int CmdConsolidate(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString mode = Args.Option(QStringLiteral("--mode")).value_or(QStringLiteral("total"));
    const int type = mode == QLatin1String("total")          ? CalcWholeTotal
                     : mode == QLatin1String("region")       ? CalcByRegion
                     : mode == QLatin1String("organisation") ? CalcByOrganisation
                                                             : 0;
    int row = 0, column = 0, filter = 0;
    if (type == 0)
        Err << QStringLiteral("--mode нь total, region эсвэл organisation байна.\n");
    if (type == 0 || !IntOption(Args, QStringLiteral("--row"), 1, row, Err) ||
        !IntOption(Args, QStringLiteral("--column"), 1, column, Err) ||
        !IntOption(Args, QStringLiteral("--type"), 0, filter, Err))
        return 2;
    if (row > 0 && column > 0) {
        Err << QStringLiteral("--row ба --column хоёрын нэгийг л өгнө.\n");
        return 2;
    }
    const bool summary = Args.Flags.contains(QStringLiteral("--summary"));
    const QString csv = Args.Option(QStringLiteral("--csv")).value_or(QString());
    const QString xlsx = Args.Option(QStringLiteral("--xlsx")).value_or(QString()).trimmed();
    // Without --row or --column the region and organisation modes follow the first row.
    const int style = column > 0 ? CalcFollowColumn : CalcFollowRow;
    const int look = column > 0 ? column : qMax(row, 1);

    return WithDatabase(Args, Err, [&](CliDatabase &Cli) {
        ReportInfo form;
        ReportScope scope;
        if (const int failed = OpenScope(Cli, Args, form, scope, Err))
            return failed;
        // A row or column past the form's edge would quietly be read as its last one.
        if (row > form.Row() || column > form.Column()) {
            Err << QStringLiteral("«%1» маягт %2 мөр, %3 баганатай: %4 %5 байхгүй.\n")
                       .arg(form.Title())
                       .arg(form.Row())
                       .arg(form.Column())
                       .arg(row > form.Row() ? QStringLiteral("--row") : QStringLiteral("--column"))
                       .arg(row > form.Row() ? row : column);
            return 2;
        }
        ReportStore &store = Cli.Store();
        const ScopeCounts counts = CountScope(scope);
        Consolidation calc(store, form,
                           CalcChoice::Clamped(form, type, type == CalcWholeTotal ? CalcNoStyle : style, look, filter),
                           std::move(scope));
        // A progress line for a person watching; nothing when standard error goes to a file or a pipe.
        if (ErrorIsTerminal())
            calc.SetProgress([&](qint64 Done, qint64 Total) {
                Err << "\r" << QStringLiteral("Уншсан мөр: ") << Done << " / " << Total << Qt::flush;
                return true;
            });
        const Consolidation::Outcome outcome = summary ? calc.RunSummary() : calc.RunConsolidated();
        if (ErrorIsTerminal())
            Err << "\n";
        if (outcome == Consolidation::Outcome::Failed) {
            Err << calc.Error() << "\n";
            return 1;
        }
        Err << ScopeCountTexts(counts).join(QStringLiteral(", ")) << "\n";
        if (!summary && !counts.ErrorLines.isEmpty()) {
            Err << LeftOutHeading() << "\n";
            for (const QString &l : counts.ErrorLines)
                Err << "  " << l << "\n";
        }
        // Without a file named the table goes to standard output.
        if ((!csv.isEmpty() || xlsx.isEmpty()) &&
            !WriteText(csv.isEmpty() ? QStringLiteral("-") : csv, calc.Result().Csv(), Out, Err))
            return 2;
        QString error;
        if (!xlsx.isEmpty() &&
            !ExportResultWorkbook(calc.Result(), ValueCaptions(store, form.Key(), calc.TitleKind(), calc.ValueFields()),
                                  xlsx, &error)) {
            Err << error << "\n";
            return 2;
        }
        return 0;
    });
}

} // namespace lumir::cli
