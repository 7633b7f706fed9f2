#include "Terminal.h"

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace lumir::cli {

void PrepareConsole()
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

namespace {
// Whether standard input (0) or standard error (2) is a terminal a person types into or watches. On Windows
// a console, not merely a character device: _isatty is true for NUL too, where nobody could answer.
bool IsTerminal(int Stream)
{
#ifdef Q_OS_WIN
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(Stream == 0 ? STD_INPUT_HANDLE : STD_ERROR_HANDLE), &mode) != 0;
#else
    return isatty(Stream) != 0;
#endif
}
} // namespace

bool InputIsTerminal() { return IsTerminal(0); }

bool ErrorIsTerminal() { return IsTerminal(2); }

namespace {
#ifdef Q_OS_WIN
// A line typed into the console, read as UTF-16; nothing when the console ends the input (Ctrl+Z).
std::optional<QString> ReadConsoleLine(HANDLE In)
{
    std::wstring line;
    wchar_t chunk[256];
    for (;;) {
        DWORD got = 0;
        if (!ReadConsoleW(In, chunk, DWORD(std::size(chunk)), &got, nullptr) || got == 0)
            break;
        line.append(chunk, got);
        if (line.back() == L'\n')
            break;
    }
    if (line.empty() || line.front() == L'\x1A')
        return std::nullopt;
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r'))
        line.pop_back();
    return QString::fromStdWString(line);
}
#endif
} // namespace

std::optional<QString> ReadLine()
{
#ifdef Q_OS_WIN
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode))
        return ReadConsoleLine(in);
#endif
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

std::optional<QString> ReadSecret(const QString &Prompt)
{
    std::fputs(Prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode);
    if (console)
        SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
    std::optional<QString> line = ReadLine();
    if (console)
        SetConsoleMode(in, mode);
#else
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::optional<QString> line = ReadLine();
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
    std::fputs("\n", stderr);
    return line;
}

} // namespace lumir::cli
