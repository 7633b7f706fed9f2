// lumir-cli check | export | import: a reporting unit's stored report of the working year, checked against
// its form's formulas, written to a workbook, or filled from the unit's own workbook and saved, as the
// entry window would.
#include "CliLogin.h"

#include "app/AppMessages.h"
#include "report/ExcelImport.h"
#include "report/PreviousYear.h"
#include "report/ReportWorkbook.h"
#include "workbook/XlsxWriter.h"

namespace lumir::cli {

namespace {

// Opens the database, logs in as --user, reads that user's stored report of --form and runs Body on it.
// Usage, login and database failures print their message and give FailureStatus. A reading command
// (ReadOnly) leaves the database as it found it: see SqlReportStore::SetReadOnly.
int WithStoredReport(const Arguments &Args, int Words, const QString &Usage, bool ReadOnly, QTextStream &Err,
                     const std::function<int(CliDatabase &, const StoreSession &, const StoredReport &)> &Body)
{
    bool keyOk = false;
    const int key = Args.Option(QStringLiteral("--form")).value_or(QString()).trimmed().toInt(&keyOk);
    if (Args.Words.size() != Words || !keyOk || key <= 0) {
        Err << Usage;
        return FailureStatus;
    }
    return AsUserOn(Args, ReadOnly, Err, [&](CliDatabase &Cli, const StoreSession &User) {
        ReportStore &store = Cli.Store();
        if (User.OrgKey < 1) {
            Err << AppMessage(130).Text << "\n";
            return FailureStatus;
        }
        ReportInfo form;
        for (const UnitForm &f : store.UnitForms())
            if (f.Info.Key() == key) {
                form = f.Info;
                break;
            }
        if (form.Key() != key) {
            Err << QStringLiteral("%1 дугаартай маягт %2 оны тайлангуудад алга байна.\n")
                       .arg(key)
                       .arg(store.WorkingYear());
            return FailureStatus;
        }
        const std::optional<StoredReport> report = store.ReadReport(form);
        if (!report) {
            Err << QStringLiteral("Тайлангийн хуудас нээгдсэнгүй.\n");
            return FailureStatus;
        }
        return Body(Cli, User, *report);
    });
}

} // namespace

int CmdCheck(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString usage = QStringLiteral(
        "Хэрэглэх нь: lumir-cli check --database DSN --user НЭР --form ДУГААР [--previous [--ratio ХУВЬ]]\n");
    const bool previous = Args.Flags.contains(QStringLiteral("--previous"));
    double ratio = DefaultChangeRatio;
    if (const std::optional<QString> text = Args.Option(QStringLiteral("--ratio"))) {
        const std::optional<double> read = ReadChangeRatio(*text);
        // A ratio compares with last year, so it means nothing without --previous.
        if (!read || !previous) {
            Err << usage;
            return FailureStatus;
        }
        ratio = *read;
    }
    const auto checkReport = [&](CliDatabase &Cli, const StoreSession &, const StoredReport &Report) {
        EntryCheck check;
        const EntryCheckResult result =
            check.CheckEntryValues(Report.Values, Report.ColumnFormulas, Report.RowFormulas);
        for (const QString &line : result.Texts())
            Out << line << "\n";
        if (previous)
            if (const std::optional<EntryGrid> last = Cli.Store().ReadLastYear(Report.Info))
                for (const QString &line : PreviousYearWarningTexts(ComparePreviousYear(Report.Values, *last, ratio)))
                    Out << line << "\n";
        // A formula that could not be applied leaves the report not known to be correct.
        if (result.Failure)
            Err << result.Failure->Message << "\n";
        // Warnings never change the outcome: the status is the formulas' alone.
        return result.Correct() ? 0 : 1;
    };
    return WithStoredReport(Args, 1, usage, true, Err, checkReport);
}

int CmdExport(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString file = WorkbookFileName(Args.Words.value(1));
    return WithStoredReport(
        Args, 2, QStringLiteral("Хэрэглэх нь: lumir-cli export --database DSN --user НЭР --form ДУГААР ФАЙЛ.xlsx\n"),
        true, Err, [&](CliDatabase &, const StoreSession &, const StoredReport &Report) {
            QString error;
            if (file.isEmpty() || !WriteReportWorkbook(file, Report.Info.Title(), Report.RowTitles, Report.ColumnTitles,
                                                       Report.Values, error)) {
                Err << (error.isEmpty() ? QStringLiteral("Файлын нэр хоосон байна.") : error) << "\n";
                return FailureStatus;
            }
            Out << QStringLiteral("Бичив: ") << file << "\n";
            return 0;
        });
}

int CmdImport(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString file = Args.Words.value(1);
    const QString sheet = Args.Option(QStringLiteral("--sheet")).value_or(QString());
    const bool dryRun = Args.Flags.contains(QStringLiteral("--dry-run"));
    // The report is read as a reading command reads it: a workbook refused below leaves the database as it was
    // (no status or value rows made for a form never entered). Only the save writes.
    return WithStoredReport(
        Args, 2,
        QStringLiteral("Хэрэглэх нь: lumir-cli import --database DSN --user НЭР --form ДУГААР ФАЙЛ.xls|ФАЙЛ.xlsx "
                       "[--sheet ДУГААР|НЭР] [--dry-run]\n"),
        true, Err, [&](CliDatabase &Cli, const StoreSession &User, const StoredReport &Report) {
            ReportStore &store = Cli.Store();
            // A confirmed report takes no import: refused, as the save would refuse it, before anything is
            // written (the status rows of forms not yet entered among them), and a trial run says so too.
            const ReportLock lock = store.ReadLock(Report.Info.Key(), User.UserKey);
            if (lock.Locked) {
                Err << lock.Text() << "\n";
                if (dryRun)
                    Out << QStringLiteral("Туршилт: юу ч хадгалсангүй.\n");
                return FailureStatus;
            }
            EntryGrid values = Report.Values;
            ImportResult found;
            QString error;
            if (!ImportWorkbook(file, sheet, values, found, error)) {
                Err << error << "\n";
                return FailureStatus;
            }
            Out << QStringLiteral("«%1» хуудас: мөрийн дугаар %2 баганад, баганын дугаар %3-р мөрөнд.\n")
                       .arg(found.SheetName, ColumnLetters(found.Column))
                       .arg(found.Row)
                << QStringLiteral("Тоогоор бөглөсөн нүд: %1 / %2.\n")
                       .arg(found.Filled)
                       .arg(values.Rows() * values.Columns());
            QStringList lines;
            std::optional<EntryCheckFailure> failure;
            if (dryRun) {
                EntryCheck check;
                EntryCheckResult result = check.CheckEntryValues(values, Report.ColumnFormulas, Report.RowFormulas);
                lines = result.Texts();
                failure = std::move(result.Failure);
            } else {
                Cli.SetReadOnly(false);
                // The status row the save records its check in, made with those of the other forms not yet
                // entered, as the entry window makes them; a unit that has its row already makes none.
                if (!lock.StatusStored)
                    store.UnitForms();
                SaveOutcome outcome =
                    store.SaveReport(Report.Info, values, std::nullopt, SaveLines::All, AuditAction::Import);
                lines = std::move(outcome.Lines);
                failure = std::move(outcome.CheckFailure);
            }
            for (const QString &line : lines)
                Out << line << "\n";
            if (failure)
                Err << failure->Message << "\n";
            const bool correct = lines.isEmpty() && !failure;
            if (dryRun)
                Out << (correct ? QStringLiteral("Алдаагүй. ") : QStringLiteral("Алдаатай. "))
                    << QStringLiteral("Туршилт: юу ч хадгалсангүй.\n");
            else
                Out << (correct ? QStringLiteral("Хадгалав.\n") : QStringLiteral("Хадгалав. Алдааг засна уу.\n"));
            return correct ? 0 : 1;
        });
}

} // namespace lumir::cli
