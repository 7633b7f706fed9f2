#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {
struct Outcome {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

Outcome RunCli(const QStringList &Arguments, const QByteArray &Input = {})
{
    QProcess cli;
    cli.start(QStringLiteral(LUMIR_CLI_PATH), Arguments);
    EXPECT_TRUE(cli.waitForStarted(10000));
    cli.write(Input);
    cli.closeWriteChannel();
    EXPECT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    return {cli.exitCode(), cli.readAllStandardOutput(), cli.readAllStandardError()};
}
} // namespace

TEST(CliCalc, EvaluatesTheFormulaGivenOnTheCommandLine)
{
    struct Case {
        const char16_t *Formula;
        const char *Line;
    };
    const Case cases[] = {
        {u"10 - 2 * 3", "4\tok\n"},
        {u"2/3", "0.666666666666667\tok\n"},
        {u"1/3*3", "0.999999999999999\tok\n"},
        {u"-5+1e20", "1E20\tok\n"},
        {u"", "0\tok\n"},
        {u"3+4^2", "7\tinvalid\n"},
        {u"(1+2", "0\tinvalid\n"},
        {u"1+ө", "1\tinvalid\n"},
        {u"2/0", "\tarithmetic-error\n"},
        {u"1E4000*1E4000", "\tarithmetic-error\n"},
        // Beyond what a cell can hold is an overflow, though the evaluation itself could still carry it.
        {u"1e308*10", "\tarithmetic-error\n"},
        {u"1e308+1e308", "\tarithmetic-error\n"},
        {u"-1E400", "\tarithmetic-error\n"},
        {u"1.7e308", "1.7E308\tok\n"},
        // Blanks are dropped and a value right after a number joins its digits, as stored formulas expect.
        {u"2 3", "23\tok\n"},
        {u"(1+2)(3)", "33\tok\n"},
    };
    for (const Case &c : cases) {
        const QString formula = QString::fromUtf16(c.Formula);
        const Outcome run = RunCli({QStringLiteral("calc"), formula});
        EXPECT_EQ(run.Status, 0) << formula.toStdString();
        EXPECT_EQ(run.Out, QByteArray(c.Line)) << formula.toStdString();
    }
}

TEST(CliCalc, ReadsOneFormulaPerLineUntilTheEndOfInput)
{
    const Outcome run = RunCli({QStringLiteral("calc")}, QByteArray("1+1\r\n2/0\n\n(1+2\n2*-(3)\n1.2.3+1\n1e3"));
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, QByteArray("2\tok\n\tarithmetic-error\n0\tok\n0\tinvalid\n-6\tok\n1\tinvalid\n1000\tok\n"));
    EXPECT_TRUE(run.Err.isEmpty());

    const Outcome none = RunCli({QStringLiteral("calc")});
    EXPECT_EQ(none.Status, 0);
    EXPECT_TRUE(none.Out.isEmpty());
}

TEST(CliCalc, AWrongCommandLineFails)
{
    const Outcome run = RunCli({QStringLiteral("calc"), QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_FALSE(run.Err.isEmpty());
}
