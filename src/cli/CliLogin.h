#pragma once
// The login of the commands that act as a user (--user NAME). The password comes from the environment
// variable LUMIR_USER_PASSWORD, so that scripts need no terminal, else it is asked on the terminal without
// echo. Such commands exit with status 2 when the login fails.

#include "CliDatabase.h"

#include <functional>
#include <optional>

namespace lumir::cli {

// The exit status of a usage, login or database failure of a command that acts as a user.
constexpr int FailureStatus = 2;

// Logs the user named by --user in to Store and returns the session as the login left it. Nothing, with a
// Mongolian message on Err, when no user is named, no password can be had or the name and password do not
// match. Errors of the store are thrown. Password, when given, receives the password the login took (the
// offline copy keeps its hash and seals its signing key with it).
std::optional<StoreSession> LogInUser(ReportStore &Store, const Arguments &Args, QTextStream &Err,
                                      QString *Password = nullptr);

// Opens the database, logs the user of --user in and runs Body with the store and the user's session; a
// store error is a failure of the command (FailureStatus, with its message). A reading command (ReadOnly)
// leaves the database as it found it: see SqlReportStore::SetReadOnly.
int AsUser(const Arguments &Args, bool ReadOnly, QTextStream &Err,
           const std::function<int(ReportStore &, const StoreSession &)> &Body);
// AsUser for a command that begins by reading and may go on to write: Body gets the opened database, whose
// SetReadOnly(false) ends the reading.
int AsUserOn(const Arguments &Args, bool ReadOnly, QTextStream &Err,
             const std::function<int(CliDatabase &, const StoreSession &)> &Body);

// A whole number option; Value keeps its default when the option is absent. False, with a message, when
// the option's text is not a whole number at least Minimum.
bool IntOption(const Arguments &Args, const QString &Name, int Minimum, int &Value, QTextStream &Err);

} // namespace lumir::cli
