// lumir-cli calc [FORMULA]: evaluates one formula, or every line of standard input, the way the entry check
// does. One line per formula: the value, a tab, then "ok" or "invalid"; an arithmetic error gives an empty
// value and "arithmetic-error", and the next formula goes on.
#include "CliCommands.h"

#include "report/ClassReport.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace lumir::cli {

namespace {
void PrintResult(NuFormulaCalc &Calc, const QString &Formula)
{
    QByteArray line;
    try {
        Calc.Calculate(Formula);
        line = NumberToText(Calc.Value()).toLatin1() + (Calc.Formula() ? "\tok\n" : "\tinvalid\n");
    } catch (const FormulaArithmeticError &) {
        line = "\tarithmetic-error\n";
    }
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
}
} // namespace

int CmdCalc(const QStringList &Arguments)
{
    if (Arguments.size() > 1) {
        std::fputs("lumir-cli calc: give one formula (quoted), or none to read formulas from standard input\n",
                   stderr);
        return 2;
    }
    NuFormulaCalc calc;
    if (Arguments.size() == 1) {
        PrintResult(calc, Arguments.first());
        return 0;
    }
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        PrintResult(calc, QString::fromUtf8(line.data(), qsizetype(line.size())));
    }
    return 0;
}

} // namespace lumir::cli
