#pragma once
// Reading from the terminal: secrets without echo, and plain lines when the input is not a terminal.

#include <QString>
#include <optional>

namespace lumir::cli {

// Called once before anything is read or written. On Windows the console is switched to UTF-8 and the
// standard streams to binary, so every byte of output is what the program wrote ("\n" ends a line, as on
// Linux, and a CSV sent to standard output is the same file on both). Elsewhere nothing is needed.
void PrepareConsole();

bool InputIsTerminal();
// True when standard error is a terminal a person watches (progress lines are meant for them).
bool ErrorIsTerminal();
// Shows the prompt on standard error and reads one line without echoing it; nothing at the end of input.
std::optional<QString> ReadSecret(const QString &Prompt);
// One line of standard input without its line break; nothing at the end of input. A Windows console is read
// in UTF-16, so names and passwords in Cyrillic arrive whatever the console's code page.
std::optional<QString> ReadLine();

} // namespace lumir::cli
