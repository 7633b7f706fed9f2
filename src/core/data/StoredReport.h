#pragma once
// A user's stored report of one form, as every part of the program sees it: the entry window, the command
// line's check and export, the tour, the import and the consolidation viewer all read it through
// ReadStoredReport, and everything that stores a user's values goes through SaveReport.

#include "AppDATA.h"
#include "Audit.h"
#include "report/EntryCheck.h"
#include "store/StoreTypes.h"

#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumir {

// The form's column (Type 1) or row (Type 2) titles with their formulas, in title number order.
std::vector<FormulaTitle> ReadFormulaTitles(TAppDB &Db, int FormKey, int Type);

// Reads User's sheet of Form in the working year (an empty User: the logged-in user, whose sheet is
// completed with a record for every row first) with the form's titles and formulas. Nothing when the
// sheet cannot be opened (nobody logged in). Errors of the database are thrown as DataError.
std::optional<StoredReport> ReadStoredReport(TAppDB &Db, const ReportInfo &Form, const QString &User = QString());

// Stores Values as the logged-in user's report of Form and its check result (status 1 or 2), with its audit
// row (Action: a save or an import), all in one transaction: when anything fails, the stored report stays
// exactly as it was and a DataError is thrown whose message says that nothing was saved. Empty cells are
// stored empty. A confirmed report is refused with its lock's sentence (see ReportLock), and so is any save
// on a database without the audit table.
SaveOutcome SaveReport(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values, SaveLines Lines = SaveLines::All,
                       AuditAction Action = AuditAction::Save);
// The same, checked against the formulas the caller has already shown the check of (an open window's), so
// that its check and its save cannot judge the same values differently.
SaveOutcome SaveReport(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values,
                       const std::vector<FormulaTitle> &ColumnFormulas, const std::vector<FormulaTitle> &RowFormulas,
                       SaveLines Lines = SaveLines::All, AuditAction Action = AuditAction::Save);

// What a send from a unit's copy records beside its values: the copy and its own version of the report (kept in
// the status row, so that the same send arriving again is known), and the user its audit row names (the
// statistics user who received a pack; empty: the logged-in user).
struct SendMark {
    QString CopyId;
    int CopyVersion = 0;
    QString AuditUser;
};
// Stores Values as SaveReport does, with the copy's mark instead of clearing it; meant to run inside the send's
// own unit of work, which has read the status row under its lock and decided to store.
SaveOutcome SaveSentReport(TAppDB &Db, const ReportInfo &Form, const EntryGrid &Values,
                           const std::vector<FormulaTitle> &ColumnFormulas,
                           const std::vector<FormulaTitle> &RowFormulas, const SendMark &Mark, AuditAction Action);

// Whether the database keeps the reports' versions and the copies' conflicts and keys (db init adds them to an
// older one). Without them saves still work, but count nothing, and the copies' operations are refused.
bool VersionsReady(TAppDB &Db);
QString VersionsMissingText();
// The stored version of Unit's report of FormKey in the working year; 0 when none is kept.
int ReadReportVersion(TAppDB &Db, int FormKey, const QString &Unit);

// The first words of the message of a save that failed.
QString NothingSavedText();

} // namespace lumir
