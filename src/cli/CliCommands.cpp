#include "CliCommands.h"

#include "app/AppTexts.h"

#include <QTextStream>
#include <cstdio>

namespace lumir::cli {

namespace {
int Usage(QTextStream &err)
{
    err << "Usage: lumir-cli --version | --help\n"
           "       lumir-cli calc [FORMULA]   (without FORMULA: one formula per line of standard input)\n";
    return 2;
}
} // namespace

int Run(const QStringList &Arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = Arguments.mid(1);
    if (args.isEmpty())
        return Usage(err);
    const QString command = args.first();
    if (command == QStringLiteral("--version")) {
        out << texts::ApplicationTitle() << " " << QStringLiteral(LUMIR_VERSION) << "\n";
        return 0;
    }
    if (command == QStringLiteral("--help")) {
        Usage(out);
        return 0;
    }
    if (command == QStringLiteral("calc"))
        return CmdCalc(args.mid(1));
    err << "lumir-cli: unknown command: " << command << "\n";
    return Usage(err);
}

} // namespace lumir::cli
