// lumir-cli: the program's headless commands.
#include "CliCommands.h"
#include "Terminal.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Runs first, before the application object or any command reads or writes the standard
    // streams.
    lumir::cli::PrepareConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumir-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMIR_VERSION));
    // The command's status becomes the program's exit code.
    return lumir::cli::Run(QCoreApplication::arguments());
}
