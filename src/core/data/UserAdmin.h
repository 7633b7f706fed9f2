#pragma once
// Administration of the user table for lumir-cli: adding a user, setting a password, and turning the
// passwords still kept in plain text into hashes. Every statement goes through the data module.

#include "AppDATA.h"

namespace lumir {

struct NewUser {
    QString Key;  // USERKEY: 10 or 11 letters or digits once spaces are removed
    QString Name; // login name, stored lower-cased
    QString Password;
    QString FullName;
    QString Unit; // USERADDR, the unit's name
    int Permission = 0;
    int OrgKey = 0; // 1 or more: enters reports; 0: statistics staff
    int Aimag = 0, Soum = 0, OrgType = 0, UnitNumber = 0, Level = 0;
    QString Owner; // USEROWNER, the supervising user's key (letters and digits)
};

// The rule a new password keeps, as the messages and the README state it.
constexpr int PasswordMinCharacters = 8;
constexpr int PasswordMaxBytes = 1024;
QString PasswordRuleText();
// Why Password may not be set, or empty when it may. Passwords set before the rule keep working: it is
// asked only of a new one.
QString NewPasswordProblem(const QString &Password);

// Whether any user holds permission 9. Until one does the database is being set up, and the first
// administrator is added without a login.
bool HasAdministrator(TAppDB &Db);

// Adds the user; throws DataError with a Mongolian sentence for a key, name or password that is not
// acceptable or already taken.
void AddUser(TAppDB &Db, const NewUser &User);
// Sets the password (as a hash) of the user with that login name; false when there is no such user. A
// password that breaks the rule is refused with a DataError.
bool SetUserPassword(TAppDB &Db, const QString &Name, const QString &Password);
// Replaces every password still kept in plain text by its hash; returns how many there were.
int HashPlainPasswords(TAppDB &Db);

} // namespace lumir
