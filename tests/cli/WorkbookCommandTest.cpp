// lumir-cli workbook show, run as a separate process on the import's workbook fixtures, with no database.
#include "CliProcess.h"

#include <gtest/gtest.h>

using namespace lumir::test;

namespace {

QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}
QString Fixture(const char *Name)
{
    return QStringLiteral(LUMIR_TEST_DATA "/workbooks/") + QString::fromUtf8(Name);
}

class WorkbookCommand : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(home.isValid());
    }

    CliResult Show(const QStringList &Args)
    {
        return RunCli(home, QStringList{QStringLiteral("workbook"), QStringLiteral("show")} + Args);
    }

    QTemporaryDir home;
};

} // namespace

// The whole sheet of a workbook with a chart and the chart's cached values inside the sheet's records: only
// the sheet's own cells, row by row, numbers exact.
TEST_F(WorkbookCommand, PrintsEveryCellTheImportReads)
{
    const CliResult r = Show({Fixture("chart-cache.xls")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
    QString expected = QStringLiteral("A1\ttext\t\nA3\ttext\t\nB3\ttext\t\nC3\ttext\t\nD3\ttext\t\nE3\ttext\t\n"
                                      "A4\ttext\t\nB4\ttext\t\nC4\tnumber\t1\nD4\tnumber\t2\nE4\tnumber\t3\n");
    const char *values[4][4] = {
        {"1", "125", "40", "165"}, {"2", "12.5", "300", "312.5"}, {"3", "7", "0.25", "7.25"}, {"4", "88", "9", "97"}};
    for (int r = 0; r < 4; ++r) {
        expected += QStringLiteral("A%1\ttext\t\n").arg(r + 5);
        for (int c = 0; c < 4; ++c)
            expected +=
                QStringLiteral("%1%2\tnumber\t%3\n").arg(QChar(u'B' + c)).arg(r + 5).arg(QLatin1String(values[r][c]));
    }
    EXPECT_EQ(r.Out, expected);
}

// A sheet by name or number, a smaller window, and numbers of every sort written to read back exactly.
TEST_F(WorkbookCommand, SheetAndWindowAsAsked)
{
    CliResult r = Show({Fixture("kinds-lo.xlsx"), QStringLiteral("--sheet"), U(u"Шилжсэн"), QStringLiteral("--rows"),
                        QStringLiteral("14"), QStringLiteral("--columns=8")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("A1\ttext\t"));
    EXPECT_EQ(lines.last(), QStringLiteral("H14\tnumber\t202"));

    r = Show({Fixture("kinds-lo.xls"), QStringLiteral("--sheet=1")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    for (const char *line : {"D6\tnumber\t3000000000", "C7\tnumber\t1234567890123456", "E6\tnumber\t3000000012.5",
                             "D10\tnumber\t2999999993.25", "D7\tnumber\t0.25", "D5\tnumber\t-7", "E8\tdate\t",
                             "D8\tboolean\t", "C9\terror\t", "C8\ttext\t"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(r.Out.contains(QStringLiteral("D9\t")));
}

// A workbook whose first tab is a chart sheet (openpyxl wrote it): the first worksheet is shown.
TEST_F(WorkbookCommand, AChartTabFirstShowsTheFirstWorksheet)
{
    const CliResult r = Show({Fixture("chart-first-openpyxl.xlsx")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    for (const char *line : {"C3\tnumber\t125", "D4\tnumber\t300", "B5\tnumber\t3", "D5\tnumber\t0.25"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
}

// Every failure: a Mongolian reason on standard error, nothing on standard output, exit status 2.
TEST_F(WorkbookCommand, FailuresSayWhyAndExitWithTwo)
{
    const struct {
        QStringList Args;
        QString Reason;
    } cases[] = {
        {{Fixture("missing.xlsx")}, U(u"олдсонгүй")},
        {{Fixture("loop-chain.xls")}, U(u"гэмтсэн")},
        {{Fixture("bad-offset-chart.xls")}, U(u"гэмтсэн")},
        {{Fixture("kinds-lo.xls"), QStringLiteral("--sheet"), QStringLiteral("9")},
         U(u"Хуудаснууд: Маягт, Шилжсэн, Тайлбар")},
        {{Fixture("kinds-lo.xls"), QStringLiteral("--rows"), QStringLiteral("0")}, QStringLiteral("--rows")},
        {{Fixture("kinds-lo.xls"), QStringLiteral("--columns=x")}, QStringLiteral("--columns")},
        {{Fixture("kinds-lo.xls"), QStringLiteral("--rows=2000000")}, QStringLiteral("1048576")},
        {{}, U(u"Хэрэглэх нь")},
        {{Fixture("chart-first-openpyxl.xlsx"), QStringLiteral("--sheet=1")}, U(u"«Диаграм» бол диаграмын хуудас")},
        {{Fixture("biff4.xls")}, U(u"хэт хуучин")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Args.join(u' ').toStdString());
        const CliResult r = Show(c.Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
        EXPECT_TRUE(r.Err.contains(c.Reason)) << r.Err.toStdString();
    }
}
