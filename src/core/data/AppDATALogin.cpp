// The data module's login operations: logging in with the throttle, the login's stamp, and the change of a
// user's own password. Passwords are checked against their stored hash, and a password still kept in plain
// text is replaced by its hash at the first login that proves it.

#include "AppDATA.h"

#include "Audit.h"
#include "PasswordHash.h"
#include "SqlText.h"
#include "UserAdmin.h"
#include "foundation/NolBaseQuery.h"
#include "foundation/NolCore.h"

#include <QCryptographicHash>
#include <optional>

namespace lumir {

QString DuplicateUserNameText(const QString &Name)
{
    return QStringLiteral("\"%1\" нэвтрэх нэр хэд хэдэн хэрэглэгчид давхардсан байна. Администратор давхардлыг "
                          "арилгах хүртэл энэ нэрээр нэвтрэх, нууц үг солих боломжгүй.")
        .arg(Name);
}

QString DisabledUserText()
{
    return QStringLiteral("Энэ хэрэглэгчийн эрхийг администратор хаасан тул нэвтрэх боломжгүй. Администратортаа "
                          "хандана уу.");
}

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
    // Before anything is asked, so that a paused name tells nothing about the password; the refusal itself
    // is not counted, or the pause would grow while the user waits it out.
    m_lastLoginWait = LoginPause(n);
    if (m_lastLoginWait > 0)
        return user.UserLog();
    const auto refused = [&] {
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
    if (row.FindField(QStringLiteral("USERDISABLED")) && row.AsInteger(QStringLiteral("USERDISABLED")) != 0)
        throw DataError(DataError::Kind::Usage, DisabledUserText());
    // What the row says, taken before any other statement replaces the shared query's rows.
    const QString key = row.AsString(QStringLiteral("USERKEY"));
    const int aimag = row.AsInteger(QStringLiteral("REGIONSA"));
    const int soum = row.AsInteger(QStringLiteral("REGIONSS"));
    const int orgType = row.AsInteger(QStringLiteral("REGIONSH"));
    const int unitNum = row.AsInteger(QStringLiteral("REGIONSD"));
    const int level = row.AsInteger(QStringLiteral("REGIONSL"));
    const int orgKey = row.AsInteger(QStringLiteral("ORGKEY"));
    const QString job = row.AsString(QStringLiteral("USERADDR"));
    const QString fullName = row.AsString(QStringLiteral("USERFULL"));
    const QString permission = row.AsString(QStringLiteral("PERMISSION"));
    // The stamp names the key the user is known by once logged in: a key shorter than ten characters leaves
    // the one the user holder has.
    const QString cleanKey = PackUpper(key);
    const QString stampKey = cleanKey.size() >= 10 ? cleanKey : user.UserKey();
    // A password still kept in plain text is replaced by its hash at the first login that proves it, unless
    // the site keeps them plain for older clients.
    const bool upgrade = !IsPasswordHash(stored) && !m_keepPlainPasswords && !m_readOnly;
    if (!m_readOnly) {
        // The hash and the login's stamp arrive together or not at all, and the user counts as logged in
        // only once they have.
        std::optional<Transaction> unit;
        if (upgrade) {
            unit.emplace(*this);
            row.Edit();
            row.SetValue(QStringLiteral("USERPASS"), HashPassword(ValuePass));
            row.Post();
        }
        EventSqlRun(QueryUpdate(QStringLiteral("LUMIRUSER"), QStringLiteral("LASTLOGIN = SYSDATETIME()"),
                                QStringLiteral("USERKEY = '") + SqlEscape(stampKey) + QStringLiteral("'")),
                    false);
        if (unit)
            unit->Commit();
    }

    user.SetUserKey(key);
    user.SetUserName(ValueName);
    user.SetUserOrg(ZeroFill(aimag, 2) + ZeroFill(soum, 2) + ZeroFill(orgType, 2) + ZeroFill(unitNum, 2));
    user.SetUserJob(job);
    user.SetUserFullname(fullName);
    user.SetPermission(QStringLiteral("00000") + permission);

    m_core.LoginOrgKey = orgKey;
    m_core.LoginAimag = aimag;
    m_core.LoginSoum = soum;
    m_core.LoginUnitNum = unitNum;
    m_core.LoginLevel = level;

    user.SetUserLog(true);
    LoginSucceeded(n);
    m_core.SaveUserSettings(ValueSave);
    return user.UserLog();
}

namespace {

const QString LoginTable = QStringLiteral("LUMIRLOGIN");

// The row key of a name's failures: its exact text, whatever the server's collation holds equal.
QString LoginKey(const QString &Name)
{
    return QString::fromLatin1(QCryptographicHash::hash(Name.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// The name's failures within the window and the milliseconds since the last of them, by the server's
// clock; nothing when it has none that count.
std::optional<std::pair<int, qint64>> TAppDB::LoginFailures(const QString &Name)
{
    if (!EventSqlRun(QStringLiteral("select FAILURES, LASTFAIL, SYSDATETIME() as SYSDT from LUMIRLOGIN where "
                                    "LOGINKEY = '") +
                         SqlEscape(LoginKey(Name)) + QLatin1Char('\''),
                     true) ||
        m_queryView.IsEmpty()) {
        m_loginRowSeen = false;
        return std::nullopt;
    }
    m_loginRowSeen = true;
    const QDateTime last = DatabaseDateTime(m_queryView.Value(QStringLiteral("LASTFAIL")));
    const QDateTime now = DatabaseDateTime(m_queryView.Value(QStringLiteral("SYSDT")));
    const qint64 since = last.isValid() && now.isValid() ? last.msecsTo(now) : LoginThrottle::WindowMs + 1;
    if (since > LoginThrottle::WindowMs)
        return std::nullopt;
    return std::pair{m_queryView.AsInteger(QStringLiteral("FAILURES")), since};
}

int TAppDB::LoginPause(const QString &Name)
{
    if (!TableFind(LoginTable))
        return m_throttle.Remaining(Name);
    const auto failures = LoginFailures(Name);
    if (!failures)
        return 0;
    const qint64 left = LoginThrottle::PauseAfter(failures->first) * qint64(1000) - failures->second;
    return left > 0 ? int((left + 999) / 1000) : 0;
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

void TAppDB::LoginSucceeded(const QString &Name)
{
    m_throttle.Succeeded(Name);
    // A failure another client counted since the look before the login stays: it only makes a pause likelier.
    if (m_loginRowSeen && TableFind(LoginTable))
        EventSqlChange(QStringLiteral("delete from LUMIRLOGIN where LOGINKEY = '") + SqlEscape(LoginKey(Name)) +
                       QLatin1Char('\''));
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
    if (row.FindField(QStringLiteral("MUSTCHANGE")))
        row.SetValue(QStringLiteral("MUSTCHANGE"), 0);
    row.Post();
    WriteAudit(*this, AuditAction::User, 0, 0, m_core.AppUser().UserKey(),
               QStringLiteral("өөрийн нууц үгийг солисон"));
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
