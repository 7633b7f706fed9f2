#pragma once
// User passwords. LUMIRUSER.USERPASS holds either an argon2id hash (libsodium's string form, which carries
// its own salt and parameters) or, in rows written before hashes were introduced, the plain password.
// Every check costs one argon2id verification, whatever the stored form and also for an unknown user, so
// the time a login takes tells nothing about which of them failed.

#include <QString>

namespace lumir {

// argon2id with OWASP's parameters: 19 MiB of memory, two passes, one lane.
QString HashPassword(const QString &Password);
bool IsPasswordHash(const QString &Stored);
// Stored is the column's text (hash or plain); a plain one is compared exactly, in constant time. An empty
// stored text is a locked account: nothing matches it.
bool PasswordMatches(const QString &Stored, const QString &Typed);
// The work of one check against nothing: for a user name that no row has.
void SpendPasswordCheck(const QString &Typed);
// The hash such a check verifies against: a fixed one, made with the parameters of HashPassword, so the
// first failed login of a run computes nothing more than any other and its time tells no names apart.
QString UnknownUserHash();

} // namespace lumir
