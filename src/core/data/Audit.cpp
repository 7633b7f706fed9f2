/*
 * Records each change as one row of the audit table and reads those rows back for display. Writing
 * first checks that the table exists, then inserts a single row in its own transaction, stamped
 * with the server's clock. Reading refuses any user who is not logged in, and any user who is
 * neither a catalogue editor nor has an organisation key of zero. It also refuses when the table
 * is missing. For users who are not catalogue editors, it keeps only rows whose unit lies in their
 * report scope.
 */
#include "Audit.h"

#include "ReportScope.h"
#include "foundation/NolCore.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <QSet>

namespace lumir {

namespace {

const QString AuditTable = QStringLiteral("LUMIRAUDIT");
// The detail text is cut to this many characters before it is stored.
constexpr int DetailWidth = 250;

} // namespace

bool AuditReady(TAppDB &Db)
{
    return Db.TableFind(AuditTable);
}

QString AuditMissingText()
{
    return QStringLiteral("Өгөгдлийн сан шинэчлэгдээгүй байна (өөрчлөлтийн бүртгэлийн хүснэгт алга) тул өөрчлөлтийг "
                          "хадгалсангүй. Администратор «lumir-cli db init» ажиллуулна уу.");
}

void RequireAudit(TAppDB &Db)
{
    if (!AuditReady(Db))
        throw DataError(DataError::Kind::Usage, AuditMissingText());
}

void WriteAudit(TAppDB &Db, AuditAction Action, int FormKey, int Year, const QString &Unit, const QString &Detail)
{
    // Attributes the change to the logged-in user's key.
    WriteAuditBy(Db, Db.Core().AppUser().UserKey(), Action, FormKey, Year, Unit, Detail);
}

void WriteAuditBy(TAppDB &Db, const QString &User, AuditAction Action, int FormKey, int Year, const QString &Unit,
                  const QString &Detail)
{
    // The missing-table error is thrown before any transaction is opened.
    RequireAudit(Db);
    TAppDB::Transaction unit(Db);
    const auto text = [](const QString &Value) {
        // Empty text is stored as SQL NULL rather than an empty string.
        return Value.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + SqlEscape(Value) + QLatin1Char('\'');
    };
    // Zero is stored as NULL. For example, FormKey 0 gives a row that carries no form key.
    const auto number = [](int Value) { return Value == 0 ? QStringLiteral("NULL") : QString::number(Value); };
    // SYSDATETIME() is the server's clock on every engine (the adapter spells it for its engine).
    Db.EventSqlChange(QStringLiteral("insert into LUMIRAUDIT (AUDITTIME, USERKEY, AUDITACTION, REPORTKEY, REPORTYEAR, "
                                     "UNITKEY, AUDITDETAIL) values (SYSDATETIME(), ") +
                      text(User) + QStringLiteral(", ") + text(AuditCode(Action)) + QStringLiteral(", ") +
                      number(FormKey) + QStringLiteral(", ") + number(Year) + QStringLiteral(", ") + text(Unit) +
                      QStringLiteral(", ") + text(Detail.left(DetailWidth)) + QLatin1Char(')'));
    unit.Commit();
}

bool ReadAudit(TAppDB &Db, const AuditQuery &Query, std::vector<AuditEntry> &Rows, QString &Why)
{
    // Cleared first, so every false return leaves Rows empty.
    Rows.clear();
    const TSarvikDataUser &user = Db.Core().AppUser();
    if (!user.UserLog()) {
        Why = QStringLiteral("Хэрэглэгч нэвтрээгүй байна.");
        return false;
    }
    const bool administrator = Db.CatalogueEditor();
    // A user who is not a catalogue editor but has organisation key 0 passes this check and is
    // filtered by scope below.
    if (!administrator && Db.Core().LoginOrgKey != 0) {
        Why = QStringLiteral("Өөрчлөлтийн бүртгэлийг зөвхөн статистикч болон администратор үзнэ.");
        return false;
    }
    if (!AuditReady(Db)) {
        Why = QStringLiteral("Өгөгдлийн санд өөрчлөлтийн бүртгэлийн хүснэгт алга. Администратор «lumir-cli db init» "
                             "ажиллуулна уу.");
        return false;
    }
    // The scope is the same for every form: the units under the user, whatever they report.
    QSet<QString> scope;
    if (!administrator) {
        const ReportScope units = ReadReportScope(Db, Query.Form);
        for (const ScopeUnit &u : units.Units)
            scope.insert(u.Key);
    }
    QStringList where;
    // Form 0 and an empty Unit each mean no condition on that column. With neither set, every row
    // is read, newest first.
    if (Query.Form != 0)
        where << QStringLiteral("REPORTKEY = ") + QString::number(Query.Form);
    if (!Query.Unit.isEmpty())
        where << QStringLiteral("UNITKEY = '") + SqlEscape(Query.Unit) + QLatin1Char('\'');
    if (!Db.EventSqlRun(
            QuerySelect(AuditTable, QString(), where.join(QStringLiteral(" and ")), QStringLiteral("AUDITTIME desc")),
            true)) {
        Why = QStringLiteral("Өөрчлөлтийн бүртгэлийг уншиж чадсангүй.");
        return false;
    }
    Dataset &d = Db.QueryView();
    for (d.First(); !d.Eof(); d.Next()) {
        AuditEntry e{DatabaseDateTime(d.Value(QStringLiteral("AUDITTIME"))),
                     d.AsString(QStringLiteral("USERKEY")),
                     d.AsString(QStringLiteral("AUDITACTION")),
                     d.AsInteger(QStringLiteral("REPORTKEY")),
                     d.AsInteger(QStringLiteral("REPORTYEAR")),
                     d.AsString(QStringLiteral("UNITKEY")),
                     d.AsString(QStringLiteral("AUDITDETAIL"))};
        // Scope is applied after the read, so a restricted user may receive fewer rows than the
        // server returned.
        if (administrator || scope.contains(e.Unit))
            Rows.push_back(std::move(e));
    }
    return true;
}

} // namespace lumir
