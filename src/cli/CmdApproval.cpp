// lumir-cli confirm | audit: a statistics user's confirmation of a unit's report (and its undoing), and the
// audit trail of changes, as the viewer and the audit window offer them.
#include "CliLogin.h"
#include "store/StoreTexts.h"

namespace lumir::cli {

namespace {

constexpr int RefusedStatus = 1;

// The key of the user whose login name is --unit; empty, with a message, when no single user has it.
QString UnitKey(ReportStore &Store, const QString &Login, QTextStream &Err)
{
    try {
        return Store.UserKeyOf(Login);
    } catch (const StoreError &e) {
        if (e.Kind() == StoreErrorKind::NotFound)
            Err << QStringLiteral("«%1» нэртэй нэгж алга.").arg(Login) << "\n";
        else if (e.Kind() == StoreErrorKind::Refused)
            Err << StoreErrorText(e) << "\n"; // the name is doubled
        else
            throw;
    }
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
    return AsUser(Args, false, Err, [&](ReportStore &Store, const StoreSession &) {
        const QString unit = UnitKey(Store, login, Err);
        if (unit.isEmpty())
            return RefusedStatus;
        const ApprovalResult result = Store.ConfirmReport(form, unit, undo);
        if (!result.Done) {
            Err << result.Why << "\n";
            return RefusedStatus;
        }
        Out << (undo ? QStringLiteral("%1 нэгжийн %2 маягтын %3 оны тайлангийн баталгаажуулалтыг цуцлав.\n")
                     : QStringLiteral("%1 нэгжийн %2 маягтын %3 оны тайланг баталгаажуулав.\n"))
                   .arg(login)
                   .arg(form)
                   .arg(Store.WorkingYear());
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
    return AsUser(Args, true, Err, [&](ReportStore &Store, const StoreSession &) {
        if (const auto login = Args.Option(QStringLiteral("--unit"))) {
            query.Unit = UnitKey(Store, *login, Err);
            if (query.Unit.isEmpty())
                return FailureStatus;
        }
        std::vector<AuditEntry> rows;
        try {
            rows = Store.Audit(query);
        } catch (const StoreError &e) {
            // The user may read none of the trail.
            if (e.Kind() != StoreErrorKind::Refused)
                throw;
            Err << StoreErrorText(e) << "\n";
            return RefusedStatus;
        }
        for (const AuditEntry &e : rows)
            Out << AuditLine(e) << "\n";
        return 0;
    });
}

} // namespace lumir::cli
