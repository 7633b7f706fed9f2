#pragma once
// Administration of the user table, shared by lumir-cli and the users window: adding, listing, editing,
// disabling and enabling users, setting and resetting passwords, and turning the passwords still kept in
// plain text into hashes. Every statement goes through the data module.

#include "AppDATA.h"
#include "store/StoreTexts.h"
#include "store/StoreTypes.h"

namespace lumir {

// The password rule and the refusals' sentences are the store's (store/StoreTexts.h).

// Whether the logged-in user's password was set by an administrator (a reset): work goes on only after the
// user changes it. False on a database made before the flag's column.
bool MustChangePassword(TAppDB &Db);

// Whether any user holds permission 9. Until one does the database is being set up, and the first
// administrator is added without a login.
bool HasAdministrator(TAppDB &Db);

// Adds the user; throws DataError with a Mongolian sentence for a key, name or password that is not
// acceptable or already taken.
void AddUser(TAppDB &Db, const NewUser &User);
// Sets the password (as a hash) of the user with that login name; false when there is no such user. A
// password that breaks the rule is refused with a DataError. Set by the logged-in user for their own name, it
// counts as the change a reset asked for.
bool SetUserPassword(TAppDB &Db, const QString &Name, const QString &Password);
// Replaces every password still kept in plain text by its hash; returns how many there were. The
// administrator's work (DataError otherwise), one unit of work with one audit row when any was replaced.
int HashPlainPasswords(TAppDB &Db);

// ----- The administrator's work on existing users. Each operation wants a logged-in permission-9 user,
// changes nothing and throws DataError with a Mongolian sentence when refused, and is one unit of work. -----

// AddUser by a logged-in administrator (the users window; the command line has its own set-up rule).
void AddAdministeredUser(TAppDB &Db, const NewUser &User);
QList<UserRecord> ListUsers(TAppDB &Db, const UserFilter &Filter = {});
// Stores the name, full name, unit, owner, organisation, region fields and permission of the user with
// User.Key. An administrator cannot take permission 9 from themselves.
void EditUser(TAppDB &Db, const UserRecord &User);
// A disabled user cannot log in; their reports stay. An administrator cannot disable themselves. Disabling a
// disabled user (enabling an enabled one) is refused: nothing would change.
void SetUserDisabled(TAppDB &Db, const QString &Name, bool Disabled);
// Sets a temporary password that the user must change at the next login.
void ResetUserPassword(TAppDB &Db, const QString &Name, const QString &Temporary);

} // namespace lumir
