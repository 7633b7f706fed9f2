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

// Adds the user; throws DataError with a Mongolian sentence for a key or name that is not acceptable or
// already taken.
void AddUser(TAppDB &Db, const NewUser &User);
// Sets the password (as a hash) of the user with that login name; false when there is no such user.
bool SetUserPassword(TAppDB &Db, const QString &Name, const QString &Password);
// Replaces every password still kept in plain text by its hash; returns how many there were.
int HashPlainPasswords(TAppDB &Db);

} // namespace lumir
