#include "StoredReport.h"

#include "Audit.h"
#include "ReportApproval.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace lumir {

std::vector<FormulaTitle> ReadFormulaTitles(TAppDB &Db, int FormKey, int Type)
{
    std::vector<FormulaTitle> titles;
    if (!Db.BaseReportTitle(FormKey, Type))
        return titles;
    Dataset &d = Db.TviewTitle();
    for (d.First(); !d.Eof(); d.Next())
        titles.push_back({d.AsInteger(QStringLiteral("TITLENUM")), d.AsString(QStringLiteral("TITLEFRML"))});
    return titles;
}

std::optional<StoredReport> ReadStoredReport(TAppDB &Db, const ReportInfo &Form, const QString &User)
{
    StoredReport report;
    report.Info.Assign(&Form);
    const int rows = report.Info.Row(), columns = report.Info.Column();
    report.Values = EntryGrid(rows, columns);

    report.ColumnTitles = QStringList(columns);
    if (Db.BaseReportTitle(Form.Key(), 1)) {
        Dataset &d = Db.TviewTitle();
        for (d.First(); !d.Eof(); d.Next()) {
            const int n = d.AsInteger(QStringLiteral("TITLENUM"));
            report.ColumnFormulas.push_back({n, d.AsString(QStringLiteral("TITLEFRML"))});
            // Titles of columns the form does not have name nothing.
            if (n >= 1 && n <= columns)
                report.ColumnTitles[n - 1] = d.AsString(QStringLiteral("TITLESTR"));
        }
    }
    report.RowFormulas = ReadFormulaTitles(Db, Form.Key(), 2);
    if (!Db.BaseReportOpen(report.Info, User))
        return std::nullopt;
    report.Version = ReadReportVersion(Db, Form.Key(), User.isEmpty() ? Db.Core().AppUser().UserKey() : User);

    report.RowTitles.reserve(rows);
    for (int r = 1; r <= rows; ++r)
        report.RowTitles << GeneratedRowTitle(r);
    // Each row takes the first record stored for its number, wherever it stands in the sheet: a sheet
    // with a gap, or with rows appended behind the others, still shows every stored row. Records whose
    // number is not a row of the form are not shown.
    Dataset &sheet = Db.TviewSheet();
    const int num = sheet.FieldIndex(QStringLiteral("TITLENUM"));
    const int str = sheet.FieldIndex(QStringLiteral("TITLESTR"));
    std::vector<int> valueField(columns + 1, -1);
    for (int c = 1; c <= columns; ++c)
        valueField[c] = sheet.FieldIndex(ColumnFieldName(c));
    std::vector<bool> seen(rows + 1, false);
    for (int i = 0; i < sheet.RecordCount(); ++i) {
        const int r = sheet.ValueAt(i, num).toInt();
        if (r < 1 || r > rows || seen[r])
            continue;
        seen[r] = true;
        report.RowTitles[r - 1] = sheet.ValueAt(i, str).toString();
        for (int c = 1; c <= columns; ++c) {
            if (valueField[c] < 0)
                continue;
            const QVariant v = sheet.ValueAt(i, valueField[c]);
            if (!v.isNull())
                report.Values.SetValue(r, c, v.toDouble());
        }
    }
    sheet.First();
    return report;
}

bool VersionsReady(TAppDB &Db)
{
    // The copies' key table is declared after the status row's new columns, so set-up adds those first.
    return Db.TableFind(QStringLiteral("LUMIRCOPYKEY"));
}

QString VersionsMissingText()
{
    return QStringLiteral("Өгөгдлийн сан шинэчлэгдээгүй байна (тайлангийн хувилбар, хуулбарын хүснэгт алга). "
                          "Администратор «lumir-cli db init» ажиллуулна уу.");
}

int ReadReportVersion(TAppDB &Db, int FormKey, const QString &Unit)
{
    if (!VersionsReady(Db) || Unit.isEmpty())
        return 0;
    if (!Db.EventSqlRun(QuerySelect(QStringLiteral("LUMIRSTATUS"), QStringLiteral("VERSION"),
                                    QStringLiteral("USERKEY = '") + SqlEscape(Unit) +
                                        QStringLiteral("' and REPORTKEY = ") + QString::number(FormKey) +
                                        QStringLiteral(" and REPORTYEAR = ") + QString::number(Db.Year()),
                                    QString()),
                        true) ||
        Db.QueryView().IsEmpty())
        return 0;
    Db.QueryView().First();
    return Db.QueryView().AsInteger(QStringLiteral("VERSION")); // NULL reads 0
}

QString NothingSavedText()
{
    return QStringLiteral("Тайланг хадгалж чадсангүй, юу ч хадгалагдаагүй.");
}

namespace {

// Units saving a form for the first time at once all take the next row keys from the same largest key: each
// round one of them stores its rows and the others run again, so the attempts allow for a deadline's crowd.
constexpr int MaxSaveAttempts = 40;

// One attempt of a save: every row of the sheet and the status in one transaction.
// Correct is asked for just before the status, so that the check can run while the rows are written.
void StoreSheet(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values, const std::function<bool()> &Correct,
                AuditAction Action, const SendMark *Mark)
{
    RequireAudit(Db);
    TAppDB::Transaction transaction(Db);
    // Read again inside the unit of work (under the row's lock on a server): a confirmation that lands while
    // the unit saves either waits for this save or stops it, and is never overwritten.
    const QString unit = Db.Core().AppUser().UserKey();
    if (const ReportLock lock = ReadReportLock(Db, Form.Key(), unit, true); lock.Locked)
        throw DataError(DataError::Kind::Locked, lock.Text());
    if (Db.BaseSheetSave(Form, Values) < 0)
        throw DataError(DataError::Kind::Usage, QStringLiteral("Хэрэглэгч нэвтрээгүй байна."));
    const bool correct = Correct();
    if (!Db.BaseReportStatus(Form.Key(), correct ? 1 : 2))
        throw DataError(DataError::Kind::Connection, QStringLiteral("Өгөгдлийн сантай холбогдоогүй байна."));
    // Every store of the values counts, in the store's own unit of work; a save or an import forgets the copy
    // a send left, a send leaves its own.
    if (VersionsReady(Db))
        Db.EventSqlChange(QueryUpdate(
            QStringLiteral("LUMIRSTATUS"),
            QStringLiteral("VERSION = COALESCE(VERSION, 0) + 1, ") +
                (Mark ? QStringLiteral("COPYID = '") + SqlEscape(Mark->CopyId) + QStringLiteral("', COPYVERSION = ") +
                            QString::number(Mark->CopyVersion)
                      : QStringLiteral("COPYID = NULL, COPYVERSION = NULL")),
            QStringLiteral("USERKEY = '") + SqlEscape(unit) + QStringLiteral("' and REPORTKEY = ") +
                QString::number(Form.Key()) + QStringLiteral(" and REPORTYEAR = ") + QString::number(Db.Year())));
    else if (Mark)
        throw DataError(DataError::Kind::Usage, VersionsMissingText());
    WriteAuditBy(Db, Mark && !Mark->AuditUser.isEmpty() ? Mark->AuditUser : unit, Action, Form.Key(), Db.Year(), unit,
                 (correct ? QStringLiteral("зөв: ") : QStringLiteral("алдаатай: ")) + Form.Title());
    transaction.Commit();
}

// A failed save's error says first that nothing was saved.
[[noreturn]] void ThrowNothingSaved(const DataError &e)
{
    DataError error(e.ErrorKind(),
                    NothingSavedText() + (e.Message().isEmpty() ? QString() : QLatin1Char(' ') + e.Message()));
    error.SetContext(e.Operation(), e.Statement());
    throw error;
}

} // namespace

SaveOutcome SaveReport(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values, SaveLines Lines, AuditAction Action)
{
    std::vector<FormulaTitle> columnFormulas, rowFormulas;
    try {
        columnFormulas = ReadFormulaTitles(Db, Form.Key(), 1);
        rowFormulas = ReadFormulaTitles(Db, Form.Key(), 2);
    } catch (const DataError &e) {
        ThrowNothingSaved(e);
    }
    return SaveReport(Db, Form, Values, columnFormulas, rowFormulas, Lines, Action);
}

namespace {

SaveOutcome SaveMarked(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values,
                       const std::vector<FormulaTitle> &ColumnFormulas, const std::vector<FormulaTitle> &RowFormulas,
                       SaveLines Lines, AuditAction Action, const SendMark *Mark)
{
    SaveOutcome outcome;
    ReportInfo info;
    info.Assign(&Form);
    try {
        // The check needs nothing from the database but the formulas: it runs on a second thread while the
        // rows are written, and its outcome is awaited before the status. A form whose formula cannot be
        // applied stores the values as a report with errors.
        const std::shared_future<SaveOutcome> checked =
            std::async(std::launch::async, [&] {
                EntryCheck check;
                check.SetFirstErrorOnly(Lines == SaveLines::FirstOnly);
                EntryCheckResult result = check.CheckEntryValues(Values, ColumnFormulas, RowFormulas);
                return SaveOutcome{result.Correct(), result.Texts(), std::move(result.Failure)};
            }).share();

        // A server that gives this save up to let another client's transaction through (a deadlock, or row keys
        // another unit took a moment before) has undone all of it; the save then runs again in a new
        // transaction, up to a limit, before the user is told.
        const bool outermost = !Db.InTransaction();
        if (outermost)
            Db.EnsureValueTable(info);
        for (int attempt = 1;; ++attempt) {
            try {
                StoreSheet(
                    Db, info, Values, [&] { return checked.get().Correct; }, Action, Mark);
                break;
            } catch (const DataError &e) {
                if (e.ErrorKind() != DataError::Kind::Deadlock || !outermost || attempt >= MaxSaveAttempts)
                    throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 10) * (5 + std::rand() % 20)));
        }
        outcome = checked.get();
    } catch (const DataError &e) {
        if (e.Message().startsWith(NothingSavedText()))
            throw;
        ThrowNothingSaved(e);
    }
    return outcome;
}

} // namespace

SaveOutcome SaveReport(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values,
                       const std::vector<FormulaTitle> &ColumnFormulas, const std::vector<FormulaTitle> &RowFormulas,
                       SaveLines Lines, AuditAction Action)
{
    return SaveMarked(Db, Form, Values, ColumnFormulas, RowFormulas, Lines, Action, nullptr);
}

SaveOutcome SaveSentReport(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values,
                           const std::vector<FormulaTitle> &ColumnFormulas,
                           const std::vector<FormulaTitle> &RowFormulas, const SendMark &Mark, AuditAction Action)
{
    return SaveMarked(Db, Form, Values, ColumnFormulas, RowFormulas, SaveLines::All, Action, &Mark);
}

} // namespace lumir
