// The data module's login operations: logging in with the throttle, the login's stamp, and the change of a
// user's own password. Passwords are checked against their stored hash, and a password still kept in plain
// text is replaced by its hash at the first login that proves it.

#include "AppDATA.h"

#include "Audit.h"
#include "PasswordHash.h"
#include "UserAdmin.h"
#include "foundation/NolCore.h"
#include "sql/NolBaseQuery.h"
#include "sql/SqlText.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace lumir {

QString DuplicateUserNameText(const QString &Name)
{
    return QStringLiteral("\"%1\" нэвтрэх нэр хэд хэдэн хэрэглэгчид давхардсан байна. Администратор давхардлыг "
                          "арилгах хүртэл энэ нэрээр нэвтрэх, нууц үг солих боломжгүй.")
        .arg(Name);
}

namespace {

// What a user's row says of the user, as a login takes it.
struct UserRowFacts {
    QString Key;
    int Aimag = 0, Soum = 0, OrgType = 0, UnitNum = 0, Level = 0, OrgKey = 0;
    QString Job, FullName, Permission;
    bool MustChange = false;
};

// Read from the current row of Row before any other statement replaces the shared query's rows.
UserRowFacts ReadUserRow(Dataset &Row)
{
    UserRowFacts f;
    f.Key = Row.AsString(QStringLiteral("USERKEY"));
    f.Aimag = Row.AsInteger(QStringLiteral("REGIONSA"));
    f.Soum = Row.AsInteger(QStringLiteral("REGIONSS"));
    f.OrgType = Row.AsInteger(QStringLiteral("REGIONSH"));
    f.UnitNum = Row.AsInteger(QStringLiteral("REGIONSD"));
    f.Level = Row.AsInteger(QStringLiteral("REGIONSL"));
    f.OrgKey = Row.AsInteger(QStringLiteral("ORGKEY"));
    f.Job = Row.AsString(QStringLiteral("USERADDR"));
    f.FullName = Row.AsString(QStringLiteral("USERFULL"));
    f.Permission = Row.AsString(QStringLiteral("PERMISSION"));
    f.MustChange = Row.FindField(QStringLiteral("MUSTCHANGE")) && Row.AsInteger(QStringLiteral("MUSTCHANGE")) != 0;
    return f;
}

bool RowDisabled(Dataset &Row)
{
    // A database made before the column has none: everyone there is enabled.
    return Row.FindField(QStringLiteral("USERDISABLED")) && Row.AsInteger(QStringLiteral("USERDISABLED")) != 0;
}

// Makes the row's user the logged-in user of Core, known by Name.
void TakeUserRow(TAppCore &Core, const UserRowFacts &F, const QString &Name)
{
    TSarvikDataUser &user = Core.AppUser();
    user.SetUserKey(F.Key);
    user.SetUserName(Name);
    user.SetUserOrg(ZeroFill(F.Aimag, 2) + ZeroFill(F.Soum, 2) + ZeroFill(F.OrgType, 2) + ZeroFill(F.UnitNum, 2));
    user.SetUserJob(F.Job);
    user.SetUserFullname(F.FullName);
    user.SetPermission(QStringLiteral("00000") + F.Permission);

    Core.LoginOrgKey = F.OrgKey;
    Core.LoginAimag = F.Aimag;
    Core.LoginSoum = F.Soum;
    Core.LoginUnitNum = F.UnitNum;
    Core.LoginLevel = F.Level;

    user.SetUserLog(true);
}

} // namespace

int TAppDB::EventUserFind(const QString &Name)
{
    // The engine's own comparison may call "admín" or a full-width "ａｄｍｉｎ" the same as "admin" (a server's
    // collation), so the rows it finds are narrowed to those whose name is the same text.
    if (!EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), Name))
        return 0;
    Dataset &rows = m_queryView;
    int exact = 0, first = 0;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.AsString(QStringLiteral("USERNAME")) == Name && ++exact == 1)
            first = rows.RecNo();
    if (first > 0)
        rows.SetRecNo(first);
    return exact;
}

bool TAppDB::ActionUserLog(const QString &ValueName, const QString &ValuePass, bool ValueSave)
{
    const OperationScope operation(m_session, "ActionUserLog");
    TSarvikDataUser &user = m_core.AppUser();
    const QString n = TextLower(ValueName);
    // Before anything is asked, so that a paused name tells nothing about the password. The attempt is claimed
    // in one conditional statement that counts it as a failure in advance: logins sent at the same moment are
    // looked at one claim each, and those that find the name paused are refused without a look and not counted,
    // or the pause would grow while the user waits it out.
    m_lastLoginPaused = false;
    m_lastLoginMustChange = false;
    m_lastLoginWait = LoginClaim(n);
    if (m_lastLoginWait > 0) {
        m_lastLoginPaused = true;
        return user.UserLog();
    }
    // A login that ends in an error (a fault of the database, a disabled user, a name on several rows) is no
    // failed guess: its claim is given back. A refusal keeps it (the failure is counted), a login forgets it.
    struct ClaimKeeper {
        TAppDB &Db;
        const QString &Name;
        bool Armed;
        ~ClaimKeeper()
        {
            if (Armed)
                Db.LoginClaimReturn(Name);
        }
    } claim{*this, n, m_loginClaimed};
    const auto refused = [&] {
        claim.Armed = false;
        if (!m_loginClaimed)
            LoginFailed(n);
        m_lastLoginWait = LoginPause(n); // the pause this failure began, for the caller's message
        return user.UserLog();
    };
    const int found = EventUserFind(n);
    if (found == 0) {
        SpendPasswordCheck(ValuePass);
        return refused();
    }
    Dataset &row = m_queryView;
    // A name on several rows decides for none of them: whichever came first would be a matter of chance.
    if (found > 1)
        throw DataError(DataError::Kind::Usage, DuplicateUserNameText(n));
    const QString stored = row.AsString(QStringLiteral("USERPASS"));
    if (!PasswordMatches(stored, ValuePass))
        return refused();
    // Said only once the password has proved who asks, so a stranger learns nothing of the account. A
    // database made before the two columns has neither: everyone there is enabled and keeps their password.
    if (RowDisabled(row))
        throw DataError(DataError::Kind::Usage, DisabledUserText());
    // What the row says, taken before any other statement replaces the shared query's rows.
    const UserRowFacts facts = ReadUserRow(row);
    const bool mustChange = facts.MustChange;
    m_lastLoginMustChange = mustChange;
    // The stamp names the key the user is known by once logged in: a key shorter than ten characters leaves
    // the one the user holder has.
    const QString cleanKey = PackUpper(facts.Key);
    const QString stampKey = cleanKey.size() >= 10 ? cleanKey : user.UserKey();
    // A password still kept in plain text is replaced by its hash at the first login that proves it, unless
    // the site keeps them plain for older clients.
    const bool upgrade = !IsPasswordHash(stored) && !m_keepPlainPasswords && !m_readOnly;
    if (!m_readOnly) {
        // The hash, the login's stamp and the forgetting of the name's failures arrive together or not at all,
        // and the user counts as logged in only once they have.
        Transaction unit(*this);
        if (upgrade) {
            row.Edit();
            row.SetValue(QStringLiteral("USERPASS"), HashPassword(ValuePass));
            row.Post();
        }
        // A login that must set a new password first is not yet a login: it is stamped when the password is set.
        if (!mustChange)
            EventSqlRun(QueryUpdate(QStringLiteral("LUMIRUSER"), QStringLiteral("LASTLOGIN = SYSDATETIME()"),
                                    QStringLiteral("USERKEY = '") + SqlEscape(stampKey) + QStringLiteral("'")),
                        false);
        LoginForget(n);
        unit.Commit();
    } else {
        try {
            LoginForget(n);
        } catch (const DataError &e) {
            // A database this user may only read keeps no count to forget.
            if (e.ErrorKind() == DataError::Kind::ConnectionLost || e.ErrorKind() == DataError::Kind::Connection)
                throw;
        }
    }
    claim.Armed = false;

    TakeUserRow(m_core, facts, ValueName);
    m_throttle.Succeeded(n);
    m_core.SaveUserSettings(ValueSave);
    return user.UserLog();
}

bool TAppDB::ActionUserActAs(const QString &Key)
{
    const OperationScope operation(m_session, "ActionUserActAs");
    m_core.UserLogout();
    m_lastLoginPaused = false;
    m_lastLoginMustChange = false;
    m_lastLoginWait = 0;
    if (PackUpper(Key).isEmpty() || !EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERKEY"), Key))
        return false;
    Dataset &row = m_queryView;
    if (row.RecordCount() > 1)
        throw DataError(DataError::Kind::Usage,
                        QStringLiteral("\"%1\" түлхүүр хэд хэдэн хэрэглэгчид давхардсан байна.").arg(Key));
    if (RowDisabled(row))
        throw DataError(DataError::Kind::Usage, DisabledUserText());
    const UserRowFacts facts = ReadUserRow(row);
    m_lastLoginMustChange = facts.MustChange;
    TakeUserRow(m_core, facts, row.AsString(QStringLiteral("USERNAME")));
    return true;
}

namespace {

const QString LoginTable = QStringLiteral("LUMIRLOGIN");

// The row key of a name's failures: its exact text, whatever the server's collation holds equal.
QString LoginKey(const QString &Name)
{
    return QString::fromLatin1(QCryptographicHash::hash(Name.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// The name's failures within the window and the milliseconds since the last of them, by the database's clock
// (on an embedded file: the clock of the client that asks); nothing when it has none that count. A last failure
// that lies in the asking clock's future (the clients of a shared file disagree, or a clock was wrong) counts as
// having just happened: a pause is never longer than its limit, whatever the clocks say.
std::optional<TAppDB::LoginRow> TAppDB::LoginRead(const QString &Name)
{
    const QList<QVariantList> rows =
        ReadRows(QStringLiteral("select FAILURES, LASTFAIL, SYSDATETIME() as SYSDT from LUMIRLOGIN where LOGINKEY = ?"),
                 {LoginKey(Name)});
    if (rows.isEmpty())
        return std::nullopt;
    LoginRow row;
    row.Failures = rows.first().value(0).toInt();
    row.LastFail = rows.first().value(1);
    const QDateTime last = DatabaseDateTime(row.LastFail);
    const QDateTime now = DatabaseDateTime(rows.first().value(2));
    row.Since = last.isValid() && now.isValid() ? last.msecsTo(now) : LoginThrottle::WindowMs + 1;
    return row;
}

std::optional<std::pair<int, qint64>> TAppDB::LoginFailures(const QString &Name)
{
    const std::optional<LoginRow> row = LoginRead(Name);
    m_loginRowSeen = row.has_value();
    if (!row || row->Since > LoginThrottle::WindowMs)
        return std::nullopt;
    return std::pair{row->Failures, std::max<qint64>(row->Since, 0)};
}

namespace {

int SecondsLeft(int Failures, qint64 Since)
{
    const qint64 left = LoginThrottle::PauseAfter(Failures) * qint64(1000) - std::max<qint64>(Since, 0);
    return left > 0 ? int((left + 999) / 1000) : 0;
}

} // namespace

int TAppDB::LoginPause(const QString &Name)
{
    if (!TableFind(LoginTable))
        return m_throttle.Remaining(Name);
    const auto failures = LoginFailures(Name);
    return failures ? SecondsLeft(failures->first, failures->second) : 0;
}

int TAppDB::LoginClaim(const QString &Name)
{
    m_loginClaimed = m_claimInserted = false;
    if (!TableFind(LoginTable)) {
        if (const int left = m_throttle.Remaining(Name); left > 0)
            return left;
        m_throttle.Failed(Name);
        m_loginClaimed = true;
        return 0;
    }
    const QString key = LoginKey(Name);
    try {
        // Each round reads the row and changes it only if nobody changed it since (its count and time are
        // those read); another client's claim in between makes the round start again with what it wrote.
        std::optional<LoginRow> seen;
        for (int round = 0; round < 100; ++round) {
            const std::optional<LoginRow> row = LoginRead(Name);
            m_loginRowSeen = row.has_value();
            if (!row) {
                try {
                    EventSqlRun(QStringLiteral("insert into LUMIRLOGIN (LOGINKEY, FAILURES, LASTFAIL) values ('") +
                                    SqlEscape(key) + QStringLiteral("', 1, SYSDATETIME())"),
                                false);
                    m_loginRowSeen = m_loginClaimed = m_claimInserted = true;
                    return 0;
                } catch (const DataError &e) {
                    if (e.ErrorKind() != DataError::Kind::DuplicateKey) // another client's first claim came first
                        throw;
                    continue;
                }
            }
            const bool expired = row->Since > LoginThrottle::WindowMs;
            const int failures = expired ? 0 : row->Failures;
            // A time in the future is brought to the present once, so that the pause it sets ends.
            const bool future = !expired && row->Since < 0;
            const int left = SecondsLeft(failures, row->Since);
            if (left > 0 && !future)
                return left;
            const QString count = left > 0 ? QString::number(failures) : QString::number(failures + 1);
            QString where = QStringLiteral("LOGINKEY = ? and FAILURES = ?");
            QVariantList binds = {key, row->Failures};
            // The time is compared too, so that a count started again from one is not taken for an older one;
            // should an engine give the time back in a form that never compares equal, the count alone decides.
            const bool sameAsBefore = seen && seen->Failures == row->Failures && seen->LastFail == row->LastFail;
            if (!row->LastFail.isNull() && !sameAsBefore) {
                where += QStringLiteral(" and LASTFAIL = ?");
                binds << row->LastFail;
            }
            seen = row;
            RequireServer();
            const qint64 claimed = m_session
                                       .Send(QStringLiteral("update LUMIRLOGIN set FAILURES = ") + count +
                                                 QStringLiteral(", LASTFAIL = SYSDATETIME() where ") + where,
                                             binds, false)
                                       ->numRowsAffected();
            if (claimed > 0) {
                if (left > 0)
                    return left;
                m_loginClaimed = true;
                return 0;
            }
        }
        // Claims kept overtaken by others for the whole time: a crowd of logins of this name; this one waits.
        return LoginThrottle::LongestWait;
    } catch (const DataError &e) {
        // A database this user may only read keeps no count: its logins are looked at as they come.
        if (!m_readOnly || e.ErrorKind() == DataError::Kind::ConnectionLost ||
            e.ErrorKind() == DataError::Kind::Connection)
            throw;
        return LoginPause(Name);
    }
}

void TAppDB::LoginFailed(const QString &Name)
{
    if (!TableFind(LoginTable)) {
        m_throttle.Failed(Name);
        return;
    }
    const QString where = QStringLiteral("LOGINKEY = '") + SqlEscape(LoginKey(Name)) + QLatin1Char('\'');
    // Counted in the statement, so that two clients failing at once both count; failures older than the
    // window are forgotten, and the count starts again at one.
    const QString count = LoginFailures(Name) ? QStringLiteral("FAILURES + 1") : QStringLiteral("1");
    if (EventSqlChange(QStringLiteral("update LUMIRLOGIN set FAILURES = ") + count +
                       QStringLiteral(", LASTFAIL = SYSDATETIME() where ") + where) > 0)
        return;
    try {
        EventSqlRun(QStringLiteral("insert into LUMIRLOGIN (LOGINKEY, FAILURES, LASTFAIL) values ('") +
                        SqlEscape(LoginKey(Name)) + QStringLiteral("', 1, SYSDATETIME())"),
                    false);
    } catch (const DataError &e) {
        // Another client's first failure of the name came a moment before.
        if (e.ErrorKind() != DataError::Kind::DuplicateKey)
            throw;
        EventSqlChange(
            QStringLiteral("update LUMIRLOGIN set FAILURES = FAILURES + 1, LASTFAIL = SYSDATETIME() where ") + where);
    }
}

void TAppDB::LoginForget(const QString &Name)
{
    // The attempt counted in advance, and what came before it, is forgotten with the row.
    if ((m_loginRowSeen || m_loginClaimed) && TableFind(LoginTable))
        EventSqlChange(QStringLiteral("delete from LUMIRLOGIN where LOGINKEY = '") + SqlEscape(LoginKey(Name)) +
                       QLatin1Char('\''));
}

void TAppDB::LoginClaimReturn(const QString &Name) noexcept
{
    try {
        if (!TableFind(LoginTable)) {
            m_throttle.ForgetLast(Name);
            return;
        }
        const QString where = QStringLiteral(" where LOGINKEY = '") + SqlEscape(LoginKey(Name)) + QLatin1Char('\'');
        // The row this claim made goes again unless another claim has counted since; else one count less.
        if (m_claimInserted)
            EventSqlChange(QStringLiteral("delete from LUMIRLOGIN") + where + QStringLiteral(" and FAILURES = 1"));
        EventSqlChange(QStringLiteral("update LUMIRLOGIN set FAILURES = FAILURES - 1") + where +
                       QStringLiteral(" and FAILURES > 0"));
    } catch (...) {
        // Given back only where it can be: a count left behind can only make a pause likelier.
    }
}

bool TAppDB::ActionUserPass(const QString &ValueOld, const QString &ValueNew)
{
    const OperationScope operation(m_session, "ActionUserPass");
    RequireAudit(*this);
    Transaction work(*this);
    const int found = EventUserFind(TextLower(m_core.AppUser().UserName()));
    if (found == 0)
        return false;
    Dataset &row = m_queryView;
    if (found > 1)
        throw DataError(DataError::Kind::Usage, DuplicateUserNameText(TextLower(m_core.AppUser().UserName())));
    if (!PasswordMatches(row.AsString(QStringLiteral("USERPASS")), ValueOld))
        return false;
    row.Edit();
    row.SetValue(QStringLiteral("USERPASS"), HashPassword(ValueNew));
    const bool wasPending =
        row.FindField(QStringLiteral("MUSTCHANGE")) && row.AsInteger(QStringLiteral("MUSTCHANGE")) != 0;
    if (row.FindField(QStringLiteral("MUSTCHANGE")))
        row.SetValue(QStringLiteral("MUSTCHANGE"), 0);
    row.Post();
    // The login that waited for this new password counts from now (it left no stamp of its own).
    if (wasPending)
        EventLastLogin();
    WriteAudit(*this, AuditAction::User, 0, 0, m_core.AppUser().UserKey(), QStringLiteral("өөрийн нууц үгийг солисон"));
    work.Commit();
    return true;
}

bool TAppDB::EventLastLogin()
{
    if (!ServerActive())
        return false;
    EventSqlRun(
        QueryUpdate(QStringLiteral("LUMIRUSER"), QStringLiteral("LASTLOGIN = SYSDATETIME()"),
                    QStringLiteral("USERKEY = '") + SqlEscape(m_core.AppUser().UserKey()) + QStringLiteral("'")),
        false);
    return ServerActive();
}

} // namespace lumir
