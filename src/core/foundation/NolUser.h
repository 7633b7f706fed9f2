/*
 * Declares the user record and the class that owns one such record and a logged-in flag. Getters
 * read fields straight from the record. Every setter goes through the private StoreText, and Clear
 * restores GuestDataUser with the flag off.
 */
#pragma once
// Who is logged in. Every field write cleans the value and, when it really changes, clears the
// logged-in flag, so a changed user is never taken for a verified one.

#include <QString>

namespace lumir {

struct NolRecsDataUser {
    QString rcdUserTag;
    QString rcdUsername;
    QString rcdPassword;
    QString rcdName;
    QString rcdTitle;
    QString rcdOrgCode;
    QString rcdPermiss;

    // Defaulted equality compares all seven fields.
    friend bool operator==(const NolRecsDataUser &, const NolRecsDataUser &) = default;
};

NolRecsDataUser GuestDataUser();

class TSarvikDataUser {
public:
    TSarvikDataUser();

    void Clear();

    // The reference points into this object, so later setter calls show through it.
    const NolRecsDataUser &UserRecord() const { return VarUser; }

    QString UserKey() const { return VarUser.rcdUserTag; }
    void SetUserKey(const QString &Value);
    QString UserName() const { return VarUser.rcdUsername; }
    void SetUserName(const QString &Value);
    QString UserPass() const { return VarUser.rcdPassword; }
    void SetUserPass(const QString &Value);
    QString UserOrg() const { return VarUser.rcdOrgCode; }
    void SetUserOrg(const QString &Value);
    QString UserJob() const { return VarUser.rcdTitle; }
    void SetUserJob(const QString &Value);
    QString UserFullname() const { return VarUser.rcdName; }
    void SetUserFullname(const QString &Value);
    QString Permission() const { return VarUser.rcdPermiss; }
    void SetPermission(const QString &Value);
    bool UserLog() const { return VarLog; }
    void SetUserLog(bool Value);

    void Assign(const TSarvikDataUser &Source);
    // Returns the same stored password as UserPass; no separate saved copy exists.
    QString UserSavePass() const { return VarUser.rcdPassword; }
    // Joins title and name with one space even when either is empty, so the guest record, which
    // has no title, gives " GuestUser".
    QString UserInfo() const { return VarUser.rcdTitle + QStringLiteral(" ") + VarUser.rcdName; }

private:
    void StoreText(QString &Field, const QString &Cleaned);

    NolRecsDataUser VarUser;
    bool VarLog = false;
};

} // namespace lumir
