#pragma once
// How a row of the audit trail reads: the fixed code an action is stored under, the Mongolian word the lists
// show for it, and the row as the window's table and `lumir-cli audit` show it. Words only, no reading or
// writing: the audit window and the command word the rows a store gives them (ReportStore::Audit), the data
// module stores the codes.

#include "StoreTypes.h"

#include <QString>
#include <QStringList>

namespace lumir {

// The fixed code stored in AUDITACTION ("save", "import", "confirm", "undo", "form", "user").
QString AuditCode(AuditAction Action);
// The Mongolian word the lists show for a stored code; an unknown code is shown as it is.
QString AuditWord(const QString &Code);

// The row as the listings show it: time, user, action word, form, year, unit and detail, each on one line with
// what could break or disguise a line written as an escape (OneLineText). Whatever a stored row holds, it is
// one line of the command's output and one row of the window's table.
QStringList AuditCells(const AuditEntry &Entry);
// The cells joined by tabs: one row of `lumir-cli audit`.
QString AuditLine(const AuditEntry &Entry);

} // namespace lumir
