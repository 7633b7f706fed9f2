#pragma once
// Command dispatch of lumir-cli. Each command is a function from its arguments to an exit status;
// output goes to standard output, errors to standard error.

#include <QStringList>

namespace lumir::cli {

int Run(const QStringList &Arguments);

// The commands; Arguments are those after the command's name.
int CmdCalc(const QStringList &Arguments);

} // namespace lumir::cli
