/*
 * Keeps one user record plus a logged-in flag. Each setter passes its input through a cleaning
 * helper and may reject the result by length. It then hands the value to StoreText, which clears
 * the flag only when the stored text really differs. SetUserLog is the only way to turn the flag
 * on, and it needs a non-empty tag and username.
 */
#include "NolUser.h"

#include "NolCore.h"

namespace lumir {

// The guest record leaves rcdTitle and rcdOrgCode empty.
NolRecsDataUser GuestDataUser()
{
    NolRecsDataUser r;
    r.rcdUserTag = QStringLiteral("000000000000");
    r.rcdUsername = QStringLiteral("GuestUser");
    r.rcdPassword = QStringLiteral("pond5678");
    r.rcdName = QStringLiteral("GuestUser");
    r.rcdPermiss = QStringLiteral("000000");
    return r;
}

TSarvikDataUser::TSarvikDataUser() { Clear(); }

void TSarvikDataUser::Clear()
{
    VarUser = GuestDataUser();
    VarLog = false;
}

void TSarvikDataUser::StoreText(QString &Field, const QString &Cleaned)
{
    // Storing the same text again leaves the flag as it was, so repeating a setter with an
    // unchanged value does not log the user out.
    if (Field == Cleaned)
        return;
    Field = Cleaned;
    VarLog = false;
}

void TSarvikDataUser::SetUserKey(const QString &Value)
{
    const QString cleaned = PackUpper(Value);
    // Cleaned keys shorter than 10 characters are dropped silently; the old tag and the flag stay
    // as they were.
    if (cleaned.size() >= 10)
        StoreText(VarUser.rcdUserTag, cleaned);
}

void TSarvikDataUser::SetUserName(const QString &Value) { StoreText(VarUser.rcdUsername, TrimLower(Value)); }
void TSarvikDataUser::SetUserPass(const QString &Value) { StoreText(VarUser.rcdPassword, Value); }

void TSarvikDataUser::SetUserOrg(const QString &Value)
{
    const QString cleaned = PackUpper(Value);
    // Only a cleaned code of exactly 8 characters is stored; any other length is ignored.
    if (cleaned.size() == 8)
        StoreText(VarUser.rcdOrgCode, cleaned);
}

void TSarvikDataUser::SetUserJob(const QString &Value) { StoreText(VarUser.rcdTitle, SentenceCase(Value)); }
void TSarvikDataUser::SetUserFullname(const QString &Value) { StoreText(VarUser.rcdName, TitleCase(Value)); }

void TSarvikDataUser::SetPermission(const QString &Value)
{
    const QString cleaned = TextTrim(Value);
    if (cleaned.size() >= 5)
        StoreText(VarUser.rcdPermiss, cleaned);
}

void TSarvikDataUser::SetUserLog(bool Value)
{
    if (Value == VarLog)
        return;
    // The guest record passes this check, since it has both a tag and a username. A username
    // cleaned down to empty forces the flag to false.
    const bool identified = !VarUser.rcdUserTag.isEmpty() && !VarUser.rcdUsername.isEmpty();
    VarLog = identified ? Value : false;
}

void TSarvikDataUser::Assign(const TSarvikDataUser &Source)
{
    // The flag is copied as-is rather than through StoreText, so a logged-in source gives a
    // logged-in copy.
    VarUser = Source.VarUser;
    VarLog = Source.VarLog;
}

} // namespace lumir
