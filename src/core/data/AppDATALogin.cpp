// The data module's login operations: logging in with the throttle, the login's stamp, and the change of a
// user's own password. Passwords are checked against their stored hash, and a password still kept in plain
// text is replaced by its hash at the first login that proves it.

#include "AppDATA.h"

#include "PasswordHash.h"
#include "SqlText.h"
#include "foundation/NolBaseQuery.h"
#include "foundation/NolCore.h"

#include <optional>

namespace lumir {

QString DuplicateUserNameText(const QString &Name)
{
    return QStringLiteral("\"%1\" нэвтрэх нэр хэд хэдэн хэрэглэгчид давхардсан байна. Администратор давхардлыг "
                          "арилгах хүртэл энэ нэрээр нэвтрэх, нууц үг солих боломжгүй.")
        .arg(Name);
}

bool TAppDB::ActionUserLog(const QString &ValueName, const QString &ValuePass, bool ValueSave)
{
    const OperationScope operation(m_session, "ActionUserLog");
    TSarvikDataUser &user = m_core.AppUser();
    const QString n = TextLower(ValueName);
    // Before anything is asked, so the wait tells nothing about the name or the password.
    m_lastLoginWait = m_throttle.Wait(n);
    struct Outcome {
        LoginThrottle &Throttle;
        const QString &Name;
        bool Succeeded = false;
        ~Outcome()
        {
            if (Succeeded)
                Throttle.Succeeded(Name);
            else
                Throttle.Failed(Name);
        }
    } outcome{m_throttle, n};
    if (!EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), n)) {
        SpendPasswordCheck(ValuePass);
        return user.UserLog();
    }
    Dataset &row = m_queryView;
    // A name on several rows decides for none of them: whichever came first would be a matter of chance.
    if (row.RecordCount() > 1)
        throw DataError(DataError::Kind::Usage, DuplicateUserNameText(n));
    row.First();
    const QString stored = row.AsString(QStringLiteral("USERPASS"));
    if (!PasswordMatches(stored, ValuePass))
        return user.UserLog();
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
    const bool upgrade = !IsPasswordHash(stored) && !m_keepPlainPasswords;
    {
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
    outcome.Succeeded = true;
    m_core.SaveUserSettings(ValueSave);
    return user.UserLog();
}

bool TAppDB::ActionUserPass(const QString &ValueOld, const QString &ValueNew)
{
    const OperationScope operation(m_session, "ActionUserPass");
    if (!EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"),
                         TextLower(m_core.AppUser().UserName())))
        return false;
    Dataset &row = m_queryView;
    if (row.RecordCount() > 1)
        throw DataError(DataError::Kind::Usage, DuplicateUserNameText(TextLower(m_core.AppUser().UserName())));
    row.First();
    if (!PasswordMatches(row.AsString(QStringLiteral("USERPASS")), ValueOld))
        return false;
    row.Edit();
    row.SetValue(QStringLiteral("USERPASS"), HashPassword(ValueNew));
    row.Post();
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
