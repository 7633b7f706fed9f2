#pragma once
// A statistics office's confirmation of a unit's report of the working year. A confirmed report is locked:
// every save of it (the entry window, paste, the window's and the command line's import) is refused with the
// lock's sentence until the confirmation is undone. Confirming and undoing are recorded in the audit trail.
//
// A confirmed report was correct by the formulas of its day. When an administrator changes the form, the
// confirmed reports are checked again; one that no longer passes keeps its confirmation (what was confirmed
// stays what it was, and a consolidation still counts it) but is marked "маягт өөрчлөгдсөн" (FORMCHANGED in
// its status row) for the statistics user, whose undo then hands it back to the unit as a report with errors.

#include "AppDATA.h"
#include "store/StoreTexts.h"
#include "store/StoreTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lumir {

// The confirmation of Unit's status row of Form in the working year; not Locked when there is none. With
// ForUpdate (inside a save's unit of work) the row is read under a write lock on a server, so a confirmation
// either waits for the save or is seen by it.
ReportLock ReadReportLock(TAppDB &Db, int FormKey, const QString &Unit, bool ForUpdate = false);

// Confirms (or, with Undo, releases) Unit's report of Form in the working year as the logged-in user.
// Refused, with the reason, unless the user is a statistics user whose scope holds the unit, the report is
// entered and correct (status 1), and it is not confirmed yet (for Undo: confirmed). Undoing a report marked
// by a change of its form clears the mark and sets the report's status to "with errors", so that it cannot
// be confirmed again before the unit has corrected and saved it. The change and its audit row are one unit
// of work. Errors of the database are thrown as DataError.
ApprovalResult ConfirmReport(TAppDB &Db, int FormKey, const QString &Unit, bool Undo);

// Whether the database keeps the marks (db init adds the column to an older database).
bool FormChangeMarksReady(TAppDB &Db);

// Checks the reports of form FormKey that are confirmed, or marked already, against the form's formulas as
// stored now (every year of the key: the years share the formulas), each with its year's size, and marks
// those that fail (a formula that cannot be applied fails too) and unmarks those that pass. Call it within
// the unit of work that changed the form. Returns the number of reports marked after it. Nothing is done
// (0) on a database without the marks' column.
int RecheckConfirmedReports(TAppDB &Db, int FormKey);

// ConfirmReport for each of Units in turn, as the windows do for the units selected in a list.
ApprovalBatch ConfirmReports(TAppDB &Db, int FormKey, const QStringList &Units, bool Undo);

} // namespace lumir
