#pragma once
// Reading from the terminal: secrets without echo, and plain lines when the input is not a terminal.

#include <QString>
#include <optional>

namespace lumir::cli {

bool InputIsTerminal();
// Shows the prompt on standard error and reads one line without echoing it; nothing at the end of input.
std::optional<QString> ReadSecret(const QString &Prompt);
// One line of standard input without its line break; nothing at the end of input.
std::optional<QString> ReadLine();

} // namespace lumir::cli
