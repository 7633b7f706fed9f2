// The workbook writer's files read back by another reader: the system python3 with openpyxl.
#include "workbook/XlsxWriter.h"

#include "TestPlatform.h"
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <limits>

using namespace lumir;

namespace {
// Builds a QString from a UTF-16 literal, which keeps the Cyrillic captions, titles and file names
// in these tests exact.
QString U(const char16_t *s) { return QString::fromUtf16(s); }

// The sheet as openpyxl sees it; an empty object when the reader fails.
QJsonObject ReadBack(const QString &Path)
{
    // ReadWithOpenpyxl either gives the sheet or fills error. A failed read is recorded as a
    // non-fatal failure, and an empty object is returned, so later lookups give empty values and
    // the comparisons fail instead of the test stopping here.
    QString error;
    const std::optional<QJsonObject> sheet = lumir::test::ReadWithOpenpyxl(Path, error);
    if (!sheet)
        ADD_FAILURE() << error.toStdString();
    return sheet.value_or(QJsonObject());
}
} // namespace

// Each caption is a band, a caption text, a column number and a width. The expected sheet shows
// the number as a third row, blank where it is 0. A width of 0 sets no width. A band with no
// caption (Сувилагч over E) fills both caption rows of its column without a merge.
TEST(XlsxWriter, WritesBandsCaptionsAColumnNumberRowAndEmptyCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("тайлан.xlsx"));
    XlsxWriter w(path, U(u"Тайлан"));
    ASSERT_TRUE(w.WriteCaptions({{QString(), U(u"Тайлан"), 0, 40},
                                 {QString(), U(u"№"), 0, 4},
                                 {U(u"Эмч"), U(u"Эрэгтэй"), 1, 14},
                                 {U(u"Эмч"), U(u"Эмэгтэй"), 2, 14},
                                 {U(u"Сувилагч"), QString(), 3, 0},
                                 {QString(), QStringLiteral("Column0004"), 4, 0}},
                                2));
    // The first data row starts only after NextRow, so the cells below land in row 4, under the
    // two caption rows and the number row.
    w.NextRow();
    w.Text(U(u"Нийт"));
    w.Number(1);
    w.Number(12.5);
    w.Empty();
    // A tiny negative value must come back as written, not rounded to zero or shown as a string.
    w.Number(-1e-7);
    w.Empty();
    w.NextRow();
    // An empty text reads back as null, the same as Empty(), as the expected second data row
    // shows.
    w.Text(QString());
    w.Number(2);
    w.Empty();
    // A 15-digit whole number must come back exactly.
    w.Number(123456789012345.0);
    w.Empty();
    w.Number(7);
    // Close is the one point where a write failure shows up, through its result and Error().
    ASSERT_TRUE(w.Close()) << w.Error().toStdString();

    // Under Wine the Linux python3 with openpyxl is not at hand, so only the writing side is
    // checked there.
    if (lumir::test::UnderWine())
        GTEST_SKIP() << lumir::test::OtherReaderUnderWine();
    const QJsonObject sheet = ReadBack(path);
    EXPECT_EQ(sheet[QStringLiteral("title")].toString(), U(u"Тайлан"));
    const QJsonArray expected = QJsonDocument::fromJson(QStringLiteral(R"([
        ["Тайлан", "№", "Эмч", null, "Сувилагч", "Column0004"],
        [null, null, "Эрэгтэй", "Эмэгтэй", null, null],
        [null, null, 1, 2, 3, 4],
        ["Нийт", 1, 12.5, null, -1e-7, null],
        [null, 2, null, 123456789012345, null, 7]])").toUtf8()).array();
    const QJsonArray rows = sheet[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), expected.size());
    for (int r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const QJsonArray got = rows[r].toArray(), want = expected[r].toArray();
        ASSERT_EQ(got.size(), want.size());
        for (int c = 0; c < got.size(); ++c) {
            SCOPED_TRACE(c);
            // Numbers go through EXPECT_DOUBLE_EQ, so a value openpyxl gives as an int still
            // matches. Texts and nulls must match exactly.
            if (want[c].isDouble())
                EXPECT_DOUBLE_EQ(got[c].toDouble(), want[c].toDouble());
            else
                EXPECT_EQ(got[c], want[c]);
        }
    }
    // A band spans its columns; a caption without a band stands over both caption rows.
    EXPECT_EQ(sheet[QStringLiteral("merged")].toArray(),
              QJsonArray({QStringLiteral("A1:A2"), QStringLiteral("B1:B2"), QStringLiteral("C1:D1"),
                          QStringLiteral("F1:F2")}));
    // C4 freezes the three header rows (two caption rows and the number row) and the two leading
    // columns given by the 2 passed to WriteCaptions.
    EXPECT_EQ(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("C4"));
    const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
    EXPECT_NEAR(widths[QStringLiteral("A")].toDouble(), 40, 1);
    EXPECT_NEAR(widths[QStringLiteral("C")].toDouble(), 14, 1);
    // Column E was given width 0, so the file must carry no width for it at all.
    EXPECT_FALSE(widths.contains(QStringLiteral("E")));
}

// A file whose folder does not exist must fail, with a Mongolian message that names the path, and
// must leave nothing behind.
TEST(XlsxWriter, AFileThatCannotBeWrittenIsReportedInMongolian)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-such-folder/a.xlsx"));
    XlsxWriter w(path);
    // The temporary file beside the target cannot be made, so the failure is known from the start.
    EXPECT_FALSE(w.WriteCaptions({{QString(), QStringLiteral("A"), 0}}, 0));
    // Cells written after the failed start are still accepted without harm; the failure is
    // reported again by Close.
    w.NextRow();
    w.Number(1);
    EXPECT_FALSE(w.Close());
    EXPECT_TRUE(w.Error().startsWith(U(u"Excel файл бичиж чадсангүй: "))) << w.Error().toStdString();
    EXPECT_TRUE(w.Error().contains(path));
    EXPECT_FALSE(QFile::exists(path));
}

// Destroying the writer without Close must not leave a finished workbook at the path.
TEST(XlsxWriter, AWorkbookGivenUpBeforeCloseWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    {
        XlsxWriter w(path);
        w.WriteCaptions({{QString(), QStringLiteral("A"), 0}}, 0);
        w.NextRow();
        w.Number(1);
    }
    EXPECT_FALSE(QFile::exists(path));
}

// Control characters cannot stand in the workbook's XML: they are left out and the file opens elsewhere.
TEST(XlsxWriter, TextsWithControlCharactersGiveAWorkbookOthersRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xlsx"));
    // The control character in the sheet title is dropped too: the expected title below is the
    // same text without it.
    XlsxWriter w(path, U(u"Ма\u0001ягт"));
    // Codes U+0001, U+0002 and U+001F are dropped from band and caption, and so is the
    // noncharacter U+FFFF, as the expected texts show.
    ASSERT_TRUE(w.WriteCaptions({{U(u"Эм\u0002ч"), U(u"Эрэг\u001Fтэй"), 1, 0}, {QString(), U(u"Нийт\uFFFF"), 2, 0}}, 0));
    w.NextRow();
    // Backspace and U+0001 are dropped. Tab, newline and DEL are kept, as the expected cell shows.
    w.Text(U(u"\u0001Ор\u0008\tхоёр\nмөр\u007F"));
    w.Number(5);
    ASSERT_TRUE(w.Close()) << w.Error().toStdString();
    if (lumir::test::UnderWine())
        GTEST_SKIP() << lumir::test::OtherReaderUnderWine();
    const QJsonObject sheet = ReadBack(path);
    const QJsonArray rows = sheet[QStringLiteral("rows")].toArray();
    // Four rows: two caption rows, the number row (both captions carry a nonzero column number)
    // and the one data row.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(sheet[QStringLiteral("title")].toString(), U(u"Маягт"));
    EXPECT_EQ(rows[0].toArray()[0].toString(), U(u"Эмч"));
    EXPECT_EQ(rows[1].toArray()[0].toString(), U(u"Эрэгтэй"));
    EXPECT_EQ(rows[0].toArray()[1].toString(), U(u"Нийт"));
    EXPECT_EQ(rows[3].toArray()[0].toString(), U(u"Ор\tхоёр\nмөр\u007F"));
    EXPECT_EQ(rows[3].toArray()[1].toDouble(), 5);
}

// A value that is no finite number fails the export instead of making a file that will not open.
TEST(XlsxWriter, ANumberThatIsNotFiniteFailsTheExport)
{
    // Infinity and NaN are each tried in a directory of their own, so a file left by one cannot
    // hide the other.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xlsx"));
        XlsxWriter w(path);
        ASSERT_TRUE(w.WriteCaptions({{QString(), QStringLiteral("A"), 1}}, 0));
        w.NextRow();
        w.Number(bad);
        // Number itself reports nothing. The bad value only turns into a failed Close, and no file
        // is made.
        EXPECT_FALSE(w.Close());
        EXPECT_TRUE(w.Error().startsWith(U(u"Excel файл бичиж чадсангүй: "))) << w.Error().toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// Surrounding blanks are trimmed. ".xlsx" is appended unless the name already ends with it in any
// letter case. ".xls" or ".xlsx.bak" still get it, and a name that is blank after trimming gives
// an empty result.
TEST(WorkbookFileName, AppendsTheExtensionOnlyWhenMissing)
{
    const struct {
        const char16_t *Given, *Expected;
    } cases[] = {
        {u"тайлан", u"тайлан.xlsx"},        {u"тайлан.xlsx", u"тайлан.xlsx"}, {u"ТАЙЛАН.XLSX", u"ТАЙЛАН.XLSX"},
        {u"  a.XlSx \t", u"a.XlSx"},         {u"a.xls", u"a.xls.xlsx"},        {u"a.xlsx.bak", u"a.xlsx.bak.xlsx"},
        {u"   ", u""},                      {u"", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Given).toStdString());
        EXPECT_EQ(WorkbookFileName(QString::fromUtf16(c.Given)), QString::fromUtf16(c.Expected));
    }
}

TEST(SuggestedWorkbookName, KeepsTheTitleButNothingAFileSystemRefuses)
{
    const struct {
        const char16_t *Title, *Expected;
    } cases[] = {
        {u"ЭМ-1 Эмнэлгийн тайлан", u"ЭМ-1 Эмнэлгийн тайлан.xlsx"},
        {u"Орлого/зарлага: 2021", u"Орлого_зарлага_ 2021.xlsx"},
        {u"a\\b*c?d\"e<f>g|h", u"a_b_c_d_e_f_g_h.xlsx"},
        {u"мөр\tба\nмөр", u"мөр ба мөр.xlsx"},
        {u"ctrl\x01x", u"ctrl_x.xlsx"},
        {u"  ..тайлан..  ", u"тайлан.xlsx"},
        {u"тайлан.xlsx", u"тайлан.xlsx"},
        {u"..", u""},
        {u"   ", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Title).toStdString());
        EXPECT_EQ(SuggestedWorkbookName(QString::fromUtf16(c.Title)), QString::fromUtf16(c.Expected));
    }
}
