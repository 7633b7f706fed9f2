#pragma once
// The audit trail: one row in LUMIRAUDIT for every change a statistics office must be able to trace (a
// report saved or imported, confirmed or released, the form catalogue or a user changed), stamped by the
// server's clock with the acting user's key. The row is written in the unit of work of the change itself,
// so a change never arrives without its row and a failed change leaves no row behind.
//
// Every path that changes such data calls WriteAudit once, inside its transaction:
//
//     TAppDB::Transaction unit(Db);
//     ... the change ...
//     WriteAudit(Db, AuditAction::User, 0, 0, QString(), QStringLiteral("disable erdmin"));
//     unit.Commit();
//
// and refuses before it starts when the database has no audit table yet (RequireAudit).

#include "AppDATA.h"
#include "store/StoreTexts.h"
#include "store/StoreTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace lumir {

// Whether the database has the audit table (set up by db init of this version or later).
bool AuditReady(TAppDB &Db);
// The sentence that refuses a change on a database that has not been upgraded yet.
QString AuditMissingText();
// Throws DataError (Usage) with AuditMissingText when the database has no audit table.
void RequireAudit(TAppDB &Db);

// Records a change by the logged-in user: FormKey and Year of the form concerned (0 when none), Unit the
// reporting unit's key (empty when none), Detail a short text (cut to the column's 250 characters). Joins
// the caller's open unit of work; alone it is a unit of its own. Errors are thrown as DataError, which undoes
// the caller's unit with it.
void WriteAudit(TAppDB &Db, AuditAction Action, int FormKey, int Year, const QString &Unit, const QString &Detail);
// The same, naming User as the acting user (a statistics user receiving a unit's pack, while the values are
// stored as the unit's).
void WriteAuditBy(TAppDB &Db, const QString &User, AuditAction Action, int FormKey, int Year, const QString &Unit,
                  const QString &Detail);

// The audit rows the logged-in user may read, newest first: the administrator (permission 9) every row, a
// statistics user (no organisation) the rows of the units of the user's scope, anybody else none (Why then
// says so and false is returned).
bool ReadAudit(TAppDB &Db, const AuditQuery &Query, std::vector<AuditEntry> &Rows, QString &Why);

} // namespace lumir
