#pragma once
// A statistics office's confirmation of a unit's report of the working year. A confirmed report is locked:
// every save of it (the entry window, paste, the window's and the command line's import) is refused with the
// lock's sentence until the confirmation is undone. Confirming and undoing are recorded in the audit trail.

#include "AppDATA.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lumir {

struct ReportLock {
    bool Locked = false;
    QString By;     // the confirming user's key
    QString ByName; // the confirming user's full name, else login name, else key
    QDateTime When; // by the server's clock; invalid for a report confirmed before the time was kept
    // "Тайланг ... баталгаажуулсан ..." — the line the entry window shows and the sentence saves are refused with.
    QString Text() const;
};

// The confirmation of Unit's status row of Form in the working year; not Locked when there is none. With
// ForUpdate (inside a save's unit of work) the row is read under a write lock on a server, so a confirmation
// either waits for the save or is seen by it.
ReportLock ReadReportLock(TAppDB &Db, int FormKey, const QString &Unit, bool ForUpdate = false);

struct ApprovalResult {
    bool Done = false;
    QString Why; // the refusal, in Mongolian, when not Done
};

// Confirms (or, with Undo, releases) Unit's report of Form in the working year as the logged-in user.
// Refused, with the reason, unless the user is a statistics user whose scope holds the unit, the report is
// entered and correct (status 1), and it is not confirmed yet (for Undo: confirmed). The change and its
// audit row are one unit of work. Errors of the database are thrown as DataError.
ApprovalResult ConfirmReport(TAppDB &Db, int FormKey, const QString &Unit, bool Undo);

struct ApprovalBatch {
    int Done = 0;
    QStringList Refused; // one reason for each unit refused; a database error ends the batch with its message
};

// ConfirmReport for each of Units in turn, as the windows do for the units selected in a list.
ApprovalBatch ConfirmReports(TAppDB &Db, int FormKey, const QStringList &Units, bool Undo);
// "Баталгаажуулав: N" (or "Цуцлав: N"), with the number refused when there are any.
QString ApprovalBatchText(const ApprovalBatch &Batch, bool Undo);

} // namespace lumir
