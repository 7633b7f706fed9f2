// lumir-cli confirm | audit: a statistics user's confirmation of a unit's report (and its undoing), and the
// audit trail of changes, as the viewer and the audit window offer them.
#include "CliLogin.h"

#include "data/Audit.h"
#include "data/ReportApproval.h"
#include "foundation/NolCore.h"

namespace lumir::cli {

namespace {

constexpr int RefusedStatus = 1;

// The key of the user whose login name is --unit; empty, with a message, when no single user has it.
QString UnitKey(TAppDB &Db, const QString &Login, QTextStream &Err)
{
    const int found = Db.EventUserFind(TextLower(Login.trimmed()));
    if (found == 1)
        return Db.QueryView().AsString(QStringLiteral("USERKEY"));
    Err << (found == 0 ? QStringLiteral("«%1» нэртэй нэгж алга.").arg(Login)
                       : DuplicateUserNameText(TextLower(Login.trimmed())))
        << "\n";
    return {};
}

} // namespace

int CmdConfirm(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    int form = 0;
    const QString login = Args.Option(QStringLiteral("--unit")).value_or(QString()).trimmed();
    if (Args.Words.size() != 1 || !IntOption(Args, QStringLiteral("--form"), 1, form, Err) || form == 0 ||
        login.isEmpty()) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli confirm --user НЭР --form ТҮЛХҮҮР --unit НЭГЖ [--undo]\n");
        return FailureStatus;
    }
    const bool undo = Args.Flags.contains(QStringLiteral("--undo"));
    return AsUser(Args, false, Err, [&](TAppDB &db) {
        const QString unit = UnitKey(db, login, Err);
        if (unit.isEmpty())
            return RefusedStatus;
        const ApprovalResult result = ConfirmReport(db, form, unit, undo);
        if (!result.Done) {
            Err << result.Why << "\n";
            return RefusedStatus;
        }
        Out << (undo ? QStringLiteral("%1 нэгжийн %2 маягтын %3 оны тайлангийн баталгаажуулалтыг цуцлав.\n")
                     : QStringLiteral("%1 нэгжийн %2 маягтын %3 оны тайланг баталгаажуулав.\n"))
                   .arg(login)
                   .arg(form)
                   .arg(db.Year());
        return 0;
    });
}

int CmdAudit(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    AuditQuery query;
    if (Args.Words.size() != 1 || !IntOption(Args, QStringLiteral("--form"), 1, query.Form, Err)) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli audit --user НЭР [--form ТҮЛХҮҮР] [--unit НЭГЖ]\n");
        return FailureStatus;
    }
    return AsUser(Args, true, Err, [&](TAppDB &db) {
        if (const auto login = Args.Option(QStringLiteral("--unit"))) {
            query.Unit = UnitKey(db, *login, Err);
            if (query.Unit.isEmpty())
                return FailureStatus;
        }
        std::vector<AuditEntry> rows;
        QString why;
        if (!ReadAudit(db, query, rows, why)) {
            Err << why << "\n";
            return RefusedStatus;
        }
        for (const AuditEntry &e : rows)
            Out << AuditLine(e) << "\n";
        return 0;
    });
}

} // namespace lumir::cli
