#pragma once
// Logging in as a user for the commands that act as one (--user NAME): the password comes from
// LUMIR_USER_PASSWORD, else it is asked on the terminal without echo.

#include "CliDatabase.h"

namespace lumir::cli {

// True when the user is logged in; otherwise a Mongolian message is on Err.
bool LogInUser(TAppDB &Db, const Arguments &Args, QTextStream &Err);

// A whole number option; Value keeps its default when the option is absent. False, with a message, when
// the option's text is not a whole number at least Minimum.
bool IntOption(const Arguments &Args, const QString &Name, int Minimum, int &Value, QTextStream &Err);

} // namespace lumir::cli
