// lumir-cli check | export | import: a reporting unit's stored report of the working year, checked against
// its form's formulas, written to a workbook, or filled from the unit's own workbook and saved, as the
// entry window would.
#include "CliLogin.h"

#include "app/AppMessages.h"
#include "data/ReportApproval.h"
#include "data/StoredReport.h"
#include "report/ExcelImport.h"
#include "report/PreviousYear.h"
#include "report/ReportWorkbook.h"
#include "workbook/XlsxWriter.h"

namespace lumir::cli {

namespace {

// Opens the database, logs in as --user, reads that user's stored report of --form and runs Body on it.
// Usage, login and database failures print their message and give FailureStatus. A reading command
// (ReadOnly) leaves the database as it found it: see TAppDB::SetReadOnly.
int WithStoredReport(const Arguments &Args, int Words, const QString &Usage, bool ReadOnly, QTextStream &Err,
                     const std::function<int(TAppDB &, const StoredReport &)> &Body)
{
    bool keyOk = false;
    const int key = Args.Option(QStringLiteral("--form")).value_or(QString()).trimmed().toInt(&keyOk);
    if (Args.Words.size() != Words || !keyOk || key <= 0) {
        Err << Usage;
        return FailureStatus;
    }
    return AsUser(Args, ReadOnly, Err, [&](TAppDB &db) {
        if (db.Core().LoginOrgKey < 1) {
            Err << AppMessage(130).Text << "\n";
            return FailureStatus;
        }
        ReportInfo form;
        if (db.ActionUserStatus()) {
            Dataset &status = db.TviewSTATUS();
            if (status.Locate(QStringLiteral("REPORTKEY"), key)) {
                form.SetKey(key);
                form.SetTitle(status.AsString(QStringLiteral("REPORTNAME")));
                form.SetRow(status.AsInteger(QStringLiteral("REPORTROW")));
                form.SetColumn(status.AsInteger(QStringLiteral("REPORTCOL")));
            }
        }
        if (form.Key() != key) {
            Err << QStringLiteral("%1 дугаартай маягт %2 оны тайлангуудад алга байна.\n").arg(key).arg(db.Year());
            return FailureStatus;
        }
        const std::optional<StoredReport> report = ReadStoredReport(db, form);
        if (!report) {
            Err << QStringLiteral("Тайлангийн хуудас нээгдсэнгүй.\n");
            return FailureStatus;
        }
        return Body(db, *report);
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
    return WithStoredReport(Args, 1, usage, true, Err, [&](TAppDB &Db, const StoredReport &Report) {
        EntryCheck check;
        const EntryCheckResult result =
            check.CheckEntryValues(Report.Values, Report.ColumnFormulas, Report.RowFormulas);
        for (const QString &line : result.Texts())
            Out << line << "\n";
        if (previous)
            if (const std::optional<EntryGrid> last = Db.BasePreviousValues(Report.Info))
                for (const QString &line : PreviousYearWarningTexts(ComparePreviousYear(Report.Values, *last, ratio)))
                    Out << line << "\n";
        // A formula that could not be applied leaves the report not known to be correct.
        if (result.Failure)
            Err << result.Failure->Message << "\n";
        // Warnings never change the outcome: the status is the formulas' alone.
        return result.Correct() ? 0 : 1;
    });
}

int CmdExport(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString file = WorkbookFileName(Args.Words.value(1));
    return WithStoredReport(
        Args, 2, QStringLiteral("Хэрэглэх нь: lumir-cli export --database DSN --user НЭР --form ДУГААР ФАЙЛ.xlsx\n"),
        true, Err, [&](TAppDB &, const StoredReport &Report) {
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
        true, Err, [&](TAppDB &Db, const StoredReport &Report) {
            // A confirmed report takes no import: refused, as the save would refuse it, before anything is
            // written (the status rows of forms not yet entered among them), and a trial run says so too.
            const ReportLock lock = ReadReportLock(Db, Report.Info.Key(), Db.Core().AppUser().UserKey());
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
                Db.SetReadOnly(false);
                // The status row the save records its check in, made with those of the other forms not yet
                // entered, as the entry window makes them; a unit that has its row already makes none.
                if (!lock.StatusStored)
                    Db.ActionUserStatus();
                SaveOutcome outcome = SaveReport(Db, Report.Info, values, SaveLines::All, AuditAction::Import);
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
