#pragma once
// The sentences and rules that belong to the data but not to one place it is kept: the password rule, the
// refusals of the administrator's work, the login pause, the mark a form change leaves on confirmed reports,
// and the words an audit row is shown in. Every store words its refusals with them and every window and
// command shows them, so they live here, below both, and say the same wherever the data comes from.

#include "StoreTypes.h"

#include <QString>
#include <QStringList>

namespace lumir {

// ----- Passwords and the administrator's work -----

// The rule a new password keeps, as the messages and the README state it.
constexpr int PasswordMinCharacters = 8;
constexpr int PasswordMaxBytes = 1024;
QString PasswordRuleText();
// Why Password may not be set, or empty when it may. Passwords set before the rule keep working: it is
// asked only of a new one.
QString NewPasswordProblem(const QString &Password);

// The refusal of the administrator's work to anyone else.
QString AdministratorOnlyText();
// The refusal of work by a user who must first change the password an administrator set.
QString MustChangePasswordText();
// The sentence for a disabled user who gave the right password (the login refuses with it).
QString DisabledUserText();

// The answer to a login of a name paused for Seconds after too many failures.
QString LoginWaitText(int Seconds);

// ----- Confirmed reports and form changes -----

// The text a list shows beside a report its form's change has marked.
QString FormChangedText();
// What the administrator is told after a form change that marked Marked (> 0) confirmed reports.
QString FormChangeMarkedText(int Marked);
// "Баталгаажуулав: N" (or "Цуцлав: N"), with the number refused when there are any: what the lists say after
// confirming (or releasing) the reports of the units selected in them.
QString ApprovalBatchText(const ApprovalBatch &Batch, bool Undo);
// The refusal of another unit's report to a reader whose scope does not hold the unit.
QString OutOfScopeText(const QString &Unit);

// ----- The audit trail -----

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
