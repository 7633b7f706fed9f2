// Consolidated and summary reports over a small hand-checked fixture, on an SQLite file and on MariaDB.
//
// Form 1 has 3 rows x 3 columns. Units (aimag/soum, type, status):
//   u1 61/1 98 correct    row1 (1,2,0)        row2 (-4,5,1)      row3 (10,0,-1)
//   u2 61/2 97 correct    row1 (3,-1,2)       row2 (2,2,2)       row3 (0,7,0)
//   u3 61/0 99 correct    row1 (5,0,0)        row2 (1,1,-2)      row3 (4,4,4)     (registered at the aimag)
//   u4 65/1 97 correct    row1 (100,0,3)      row2 (0,-5,6)      row3 (1,1,1)
//   u5 61/1 98 wrong      every value 1000
//   u6 65/1 95 no status  row1 and row3 7000, row2 (-7000,7000,0)
// The region list gives aimag 61 before its soums and aimag 65 after its soum.
#include "consolidation/Consolidation.h"
#include "consolidation/LastYear.h"
#include "consolidation/ScopeCounts.h"
#include "data/AppDATA.h"
#include "data/StoredReport.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sqlstore/SqlReportStore.h"

#include "TestSupport.h"

#include "TestPlatform.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <array>
#include <future>

using namespace lumir;
using test::Engine;

namespace {

QString S(const char16_t *Text)
{
    return QString::fromUtf16(Text);
}

struct Unit {
    const char *key;
    const char *name;
    int aimag, soum, type, valid;
    double values[3][3];
};

const Unit Units[] = {
    {"61010101001", "u1", 61, 1, 98, 1, {{1, 2, 0}, {-4, 5, 1}, {10, 0, -1}}},
    {"61020101002", "u2", 61, 2, 97, 1, {{3, -1, 2}, {2, 2, 2}, {0, 7, 0}}},
    {"61000101003", "u3", 61, 0, 99, 1, {{5, 0, 0}, {1, 1, -2}, {4, 4, 4}}},
    {"65010101004", "u4", 65, 1, 97, 1, {{100, 0, 3}, {0, -5, 6}, {1, 1, 1}}},
    {"61010101005", "u5", 61, 1, 98, 2, {{1000, 1000, 1000}, {1000, 1000, 1000}, {1000, 1000, 1000}}},
    {"65010101006", "u6", 65, 1, 95, 0, {{7000, 7000, 7000}, {-7000, 7000, 0}, {7000, 7000, 7000}}},
};

class ConsolidationTest : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (NoDatabase())
            return;
        store = std::make_unique<SqlReportStore>(*db);
        TAppDB::Transaction work(*db);

        Insert(QStringLiteral("LUMIRREPORT"),
               {"REPORTKEY", "REPORTYEAR", "REPORTGROUP", "REPORTNAME", "REPORTROW", "REPORTCOL"},
               {1, 2021, 1, S(u"Ор"), 3, 3});
        Insert(QStringLiteral("LUMIRREPORT"),
               {"REPORTKEY", "REPORTYEAR", "REPORTGROUP", "REPORTNAME", "REPORTROW", "REPORTCOL"},
               {2, 2021, 1, S(u"Хоосон маягт"), 2, 2});
        // Row 2 has no title; the columns have all three.
        for (const auto &[type, num, text] : {std::tuple{2, 1, S(u"Нийт")},
                                              {2, 3, S(u"Хүүхэд")},
                                              {1, 1, S(u"Ор")},
                                              {1, 2, S(u"Орлого")},
                                              {1, 3, S(u"Зарлага")}})
            Insert(QStringLiteral("LUMIRTITLE"), {"REPORTKEY", "TITLETYPE", "TITLENUM", "TITLESTR", "TITLEFRML"},
                   {1, type, num, text, QString()});
        for (const auto &[key, aimag, soum, node, name] : {std::tuple{6100, 61, 0, 0, S(u"Орхон")},
                                                           {6101, 61, 1, 1, S(u"Баян-Өндөр")},
                                                           {6102, 61, 2, 2, S(u"Жаргалант")},
                                                           {6501, 65, 1, 1, S(u"Сүмбэр")},
                                                           {6500, 65, 0, 9, S(u"Говьсүмбэр")}})
            Insert(QStringLiteral("LUMIRREGION"), {"REGKEY", "REGIONSA", "REGIONSS", "REGIONNODE", "REGIONNAME"},
                   {key, aimag, soum, node, name});
        for (const auto &[key, group, name, num] : {std::tuple{61, 1, S(u"Орхон"), 1},
                                                    {62, 1, S(u"Архангай"), 2},
                                                    {65, 2, S(u"Говьсүмбэр"), 3},
                                                    {66, 3, S(u"Дорнод"), 4}})
            Insert(QStringLiteral("LUMIRAREA"), {"AREAKEY", "AREAGROUP", "AREANAME", "AREANUM"},
                   {key, group, name, num});

        // A statistics user's address is the title of the consolidated report's total row.
        AddUser(QStringLiteral("61000000001"), QStringLiteral("aimagstat"), 0, 61, 0, 0, 1, QString(), S(u"Аймаг"));
        AddUser(QStringLiteral("00000000001"), QStringLiteral("national"), 0, 0, 0, 0, 0, QString(), S(u"Улс"));
        db->EventSqlRun(ValueTableCreateStatement(ValueTableName(1), 3), false);
        int sheet = 0, status = 0;
        for (const Unit &u : Units) {
            const QString key = QString::fromLatin1(u.key);
            AddUser(key, QString::fromLatin1(u.name), 1, u.aimag, u.soum, u.type, 2,
                    u.aimag == 61 ? QStringLiteral("61000000001") : QString(),
                    S(u"Нэгж ") + QString::fromLatin1(u.name));
            if (u.valid)
                Insert(QStringLiteral("LUMIRSTATUS"),
                       {"STATUSKEY", "USERKEY", "ORGKEY", "REPORTKEY", "REPORTYEAR", "REPORTVALID"},
                       {++status, key, 1, 1, 2021, u.valid});
            for (int r = 0; r < 3; ++r)
                Insert(ValueTableName(1),
                       {"SHEETKEY", "USERKEY", "REPORTYEAR", "TITLENUM", "ORGKEY", "REAGIONSA", "REAGIONSS",
                        "REAGIONSH", "Column0001", "Column0002", "Column0003"},
                       {++sheet, key, 2021, r + 1, 1, u.aimag, u.soum, u.type, u.values[r][0], u.values[r][1],
                        u.values[r][2]});
        }
        work.Commit();
    }

    void AddUser(const QString &Key, const QString &Name, int OrgKey, int Aimag, int Soum, int Type, int Level,
                 const QString &Owner, const QString &Addr)
    {
        Insert(QStringLiteral("LUMIRUSER"),
               {"USERKEY", "USERNAME", "USERPASS", "USERFULL", "USERADDR", "PERMISSION", "USEROWNER", "ORGKEY",
                "REGIONSA", "REGIONSS", "REGIONSH", "REGIONSD", "REGIONSL"},
               {Key, Name, QStringLiteral("pw"), Name, Addr, 0, Owner, OrgKey, Aimag, Soum, Type, 0, Level});
    }
    void Login(const QString &Name) { ASSERT_TRUE(db->ActionUserLog(Name, QStringLiteral("pw"), false)); }
    // The scope as the options dialog reads it.
    ReportScope Scope(int Form)
    {
        ReportScope scope = store->ReadScope(Form);
        EXPECT_TRUE(scope.Listed);
        return scope;
    }
    static ReportInfo Form(int Key, int Rows, int Cols)
    {
        ReportInfo r;
        r.SetKey(Key);
        r.SetRow(Rows);
        r.SetColumn(Cols);
        return r;
    }
    // The consolidation reads through the store, as the windows and commands hand it on.
    std::unique_ptr<SqlReportStore> store;
    // Each row as "label|v1|v2|v3", empty values empty.
    static QStringList Rows(const ResultTable &T)
    {
        QStringList out;
        for (int i = 0; i < T.RowCount(); ++i) {
            QString s = T.At(i).TitleStr.trimmed();
            for (int c = 1; c <= T.ValueFields(); ++c) {
                const auto v = T.At(i).Value(c);
                s += QLatin1Char('|') + (v ? ResultNumberText(*v) : QString());
            }
            out << s;
        }
        return out;
    }
    // The table written as a workbook and read back by another reader: the sheet's rows.
    static QJsonArray WorkbookRows(const ResultTable &Table, const std::vector<GridCaption> &Captions)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("нэгтгэл.xlsx"));
        QString error;
        if (!ExportResultWorkbook(Table, Captions, path, &error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        const std::optional<QJsonObject> sheet = lumir::test::ReadWithOpenpyxl(path, error);
        if (!sheet) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        return sheet->value(QStringLiteral("rows")).toArray();
    }
};

TEST_P(ConsolidationTest, EveryModeAndStyleAddsTheHandCheckedSums)
{
    enum Kind { Consolidated, Summary };
    struct Case {
        const char *name;
        const char *user;
        Kind kind;
        int type, style, look, filter;
        QStringList rows;
    };
    // clang-format off
    const Case cases[] = {
        // Only the whole total adds negative values; u5 (wrong) and u6 (no status) are left out.
        {"whole total", "national", Consolidated, 1, 0, 0, 0,
         {S(u"Нийт|109|1|5"), S(u"2-р мөр|-1|3|7"), S(u"Хүүхэд|15|12|4")}},
        // Each aimag row holds its own units plus its soums, before or after them in the list.
        {"region by row 2", "national", Consolidated, 2, 1, 2, 0,
         {S(u"Орхон|3|8|3"), S(u"Баян-Өндөр||5|1"), S(u"Жаргалант|2|2|2"), S(u"Сүмбэр|||6"), S(u"Говьсүмбэр|0|0|6"),
          S(u"Улс|3|8|9")}},
        {"region by column 3", "national", Consolidated, 2, 2, 3, 0,
         {S(u"Орхон|2|3|4"), S(u"Баян-Өндөр||1|"), S(u"Жаргалант|2|2|"), S(u"Сүмбэр|3|6|1"), S(u"Говьсүмбэр|3|6|1"),
          S(u"Улс|5|9|5")}},
        {"organisations by row 1", "national", Consolidated, 3, 1, 1, 0,
         {S(u"Нэгж u3|5||"), S(u"Нэгж u1|1|2|"), S(u"Нэгж u5|||"), S(u"Нэгж u2|3||2"), S(u"Нэгж u6|||"),
          S(u"Нэгж u4|100||3"), S(u"Улс|109|2|5")}},
        {"pharmacies by row 1", "national", Consolidated, 3, 1, 1, 97,
         {S(u"Нэгж u2|3||2"), S(u"Нэгж u4|100||3"), S(u"Улс|103|0|5")}},
        {"organisations by column 1", "national", Consolidated, 3, 2, 1, 0,
         {S(u"Нэгж u3|5|1|4"), S(u"Нэгж u1|1||10"), S(u"Нэгж u5|||"), S(u"Нэгж u2|3|2|"), S(u"Нэгж u6|||"),
          S(u"Нэгж u4|100||1"), S(u"Улс|109|3|15")}},
        // The aimag user: its own units and its soums only; the aimag-level unit has no row to go to.
        {"aimag whole total", "aimagstat", Consolidated, 1, 0, 0, 0,
         {S(u"Нийт|9|1|2"), S(u"2-р мөр|-1|8|1"), S(u"Хүүхэд|14|11|3")}},
        {"aimag region by row 2", "aimagstat", Consolidated, 2, 1, 2, 0,
         {S(u"Баян-Өндөр||5|1"), S(u"Жаргалант|2|2|2"), S(u"Аймаг|2|7|3")}},
        // The summary adds every stored row, whatever its status.
        {"summary whole total", "national", Summary, 1, 0, 0, 0,
         {S(u"Нийт|8109|8001|8005"), S(u"2-р мөр|-6001|8003|1007"), S(u"Хүүхэд|8015|8012|8004")}},
        {"summary areas by row 2", "national", Summary, 2, 1, 2, 0,
         {S(u"Архангай|||"), S(u"Орхон|999|1008|1001"), S(u"Аймгийн дүн|999|1008|1001"), S(u"Говьсүмбэр||6995|6"),
          S(u"Аймгийн дүн|0|6995|6"), S(u"Дорнод|||"), S(u"Улсын дүн|999|8003|1007")}},
        {"summary areas by column 3", "national", Summary, 2, 2, 3, 0,
         {S(u"Архангай|||"), S(u"Орхон|1002|1001|1003"), S(u"Аймгийн дүн|1002|1001|1003"), S(u"Говьсүмбэр|7003|6|7001"),
          S(u"Аймгийн дүн|7003|6|7001"), S(u"Дорнод|||"), S(u"Улсын дүн|8005|1007|8004")}},
        {"summary pharmacies by row 1", "national", Summary, 3, 1, 1, 97,
         {S(u"Нэгж u2|3||2"), S(u"Нэгж u4|100||3"), S(u"Улсын дүн|103|0|5")}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Login(QString::fromLatin1(c.user));
        const ReportInfo form = Form(1, 3, 3);
        Consolidation calc(*store, form, CalcChoice::Clamped(form, c.type, c.style, c.look, c.filter), Scope(1));
        const auto outcome = c.kind == Consolidated ? calc.RunConsolidated() : calc.RunSummary();
        EXPECT_EQ(outcome, Consolidation::Outcome::Done);
        EXPECT_EQ(Rows(calc.Result()), c.rows);
    }
}

TEST_P(ConsolidationTest, ScopeCountsListTheWrongReports)
{
    Login(QStringLiteral("national"));
    const ScopeCounts counts = CountScope(Scope(1));
    EXPECT_EQ(ScopeCountTexts(counts), QStringList({S(u"Нийт: 6"), S(u"Зөв: 4"), S(u"Буруу: 1"), S(u"Оруулаагүй: 1")}));
    EXPECT_EQ(counts.ErrorLines, QStringList{S(u"61010101005 -> Нэгж u5")});

    Login(QStringLiteral("aimagstat"));
    const ScopeCounts none = CountScope(Scope(2)); // nobody has a status for form 2
    EXPECT_EQ(ScopeCountTexts(none), QStringList({S(u"Нийт: 4"), S(u"Зөв: 0"), S(u"Буруу: 0"), S(u"Оруулаагүй: 4")}));
    EXPECT_TRUE(none.ErrorLines.isEmpty());
}

TEST_P(ConsolidationTest, TheScopeHoldsTheUsersUnitsAndIsWhatIsAddedUp)
{
    const auto keys = [](const ReportScope &Scope) {
        QStringList k;
        for (const ScopeUnit &u : Scope.Units)
            k << u.Key + QLatin1Char(':') + QString::number(u.Valid);
        return k;
    };
    // The aimag's statistician lists the units registered under it as owner, everyone else the region's units.
    Login(QStringLiteral("aimagstat"));
    const ReportScope owned = Scope(1);
    EXPECT_EQ(owned.FormKey, 1);
    EXPECT_EQ(keys(owned),
              QStringList({S(u"61000101003:1"), S(u"61010101001:1"), S(u"61010101005:2"), S(u"61020101002:1")}));
    Login(QStringLiteral("national"));
    const ReportScope region = Scope(1);
    EXPECT_EQ(keys(region), QStringList({S(u"61000101003:1"), S(u"61010101001:1"), S(u"61010101005:2"),
                                         S(u"61020101002:1"), S(u"65010101006:0"), S(u"65010101004:1")}));
    const ScopeUnit &u4 = region.Units.back();
    EXPECT_EQ(u4.Name, S(u"Нэгж u4"));
    EXPECT_EQ(u4.OrgType, 97);
    // The data module's list, which the windows' grids show, holds the same units.
    EXPECT_EQ(db->TViewClient().RecordCount(), int(region.Units.size()));

    // The consolidation adds up the scope it was given, whatever the data module lists afterwards.
    const ReportInfo form = Form(1, 3, 3);
    Consolidation whole(*store, form, CalcChoice::Clamped(form, 1, 0, 0, 0), region);
    ASSERT_TRUE(db->MemReadClientNames(2));
    ASSERT_EQ(whole.RunConsolidated(), Consolidation::Outcome::Done);
    EXPECT_EQ(Rows(whole.Result()), QStringList({S(u"Нийт|109|1|5"), S(u"2-р мөр|-1|3|7"), S(u"Хүүхэд|15|12|4")}));
    ReportScope onlyU4;
    onlyU4.Units = {u4};
    Consolidation one(*store, form, CalcChoice::Clamped(form, 1, 0, 0, 0), onlyU4);
    ASSERT_EQ(one.RunConsolidated(), Consolidation::Outcome::Done);
    EXPECT_EQ(Rows(one.Result()), QStringList({S(u"Нийт|100|0|3"), S(u"2-р мөр|0|-5|6"), S(u"Хүүхэд|1|1|1")}));
}

TEST_P(ConsolidationTest, AFormNobodyEnteredShowsItsRowsAndAZeroTotal)
{
    Login(QStringLiteral("national"));
    const ReportScope scope = Scope(2);
    const ReportInfo form = Form(2, 2, 2);
    Consolidation whole(*store, form, CalcChoice::Clamped(form, 1, 0, 0, 0), scope);
    EXPECT_EQ(whole.RunConsolidated(), Consolidation::Outcome::Done);
    EXPECT_EQ(Rows(whole.Result()), QStringList({S(u"1-р мөр||"), S(u"2-р мөр||")}));
    Consolidation regions(*store, form, CalcChoice::Clamped(form, 2, 2, 9, 0), scope);
    EXPECT_EQ(regions.Choice().Look, 2); // clamped to the form's columns
    EXPECT_EQ(regions.RunSummary(), Consolidation::Outcome::Done);
    EXPECT_EQ(Rows(regions.Result()).last(), S(u"Улсын дүн|0|0"));
    // A region or organisation mode without anything followed computes nothing.
    Consolidation none(*store, form, CalcChoice::Clamped(form, 3, 0, 1, 0), scope);
    EXPECT_EQ(none.RunConsolidated(), Consolidation::Outcome::NotRun);
    EXPECT_EQ(none.Result().RowCount(), 0);
}

TEST_P(ConsolidationTest, ACancelledRunLeavesNothingHalfAdded)
{
    Login(QStringLiteral("national"));
    const ReportScope scope = Scope(1);
    const ReportInfo form = Form(1, 3, 3);
    // On a server the whole total counts the correct units it has added, elsewhere the value rows read.
    const int units = GetParam() == Engine::MariaDB ? 4 : 18;
    for (const auto &[type, style, total] : {std::tuple{1, 0, units}, {3, 1, 18}}) {
        SCOPED_TRACE(type);
        Consolidation calc(*store, form, CalcChoice::Clamped(form, type, style, 1, 0), scope);
        qint64 seenTotal = -1;
        calc.SetProgress([&](qint64 Done, qint64 Total) {
            seenTotal = Total;
            return Done < Total; // stops when everything is read, before the result is given
        });
        EXPECT_EQ(calc.RunConsolidated(), Consolidation::Outcome::Cancelled);
        EXPECT_EQ(seenTotal, total);
        EXPECT_EQ(calc.Result().RowCount(), 0);
    }
}

TEST_P(ConsolidationTest, TheExportIsReadBackByAnotherReader)
{
    Login(QStringLiteral("national"));
    const ReportInfo form = Form(1, 3, 3);
    Consolidation calc(*store, form, CalcChoice::Clamped(form, 2, 2, 3, 0), Scope(1));
    ASSERT_EQ(calc.RunConsolidated(), Consolidation::Outcome::Done);
    // Following a column, the value fields are the form's rows; row 2 has no title.
    const std::vector<GridCaption> captions = ValueCaptions(*store, 1, calc.TitleKind(), calc.ValueFields());
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0].Lower(), QStringLiteral("1"));
    EXPECT_EQ(captions[1].Lower(), QStringLiteral("Column0002"));
    EXPECT_EQ(captions[2].OneLine(), S(u"Хүүхэд 3"));
    if (lumir::test::UnderWine())
        GTEST_SKIP() << lumir::test::OtherReaderUnderWine();
    const QJsonArray rows = WorkbookRows(calc.Result(), captions);
    const QJsonArray expected = QJsonDocument::fromJson(S(uR"([
        ["Тайлан", "№", "Нийт", "Column0002", "Хүүхэд"],
        [null, null, null, null, null],
        [null, null, 1, 2, 3],
        ["Орхон", null, 2, 3, 4],
        ["   Баян-Өндөр", 1, null, 1, null],
        ["   Жаргалант", 2, 2, 2, null],
        ["   Сүмбэр", 1, 3, 6, 1],
        ["Говьсүмбэр", null, 3, 6, 1],
        ["Улс", null, 5, 9, 5]])")
                                                            .toUtf8())
                                    .array();
    EXPECT_EQ(QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
}

// Values stored before entry was bounded can still add up beyond a double: every mode stops with an error
// and an empty table instead of showing or writing an infinite or silently zero sum.
TEST_P(ConsolidationTest, ASumBeyondTheRangeOfADoubleIsAnError)
{
    db->EventSqlChange(QStringLiteral("update ") + ValueTableName(1) +
                       QStringLiteral(" set Column0001 = 1.5e308 where TITLENUM = 1 and USERKEY in "
                                      "('61010101001', '61020101002')"));
    Login(QStringLiteral("national"));
    const ReportInfo form = Form(1, 3, 3);
    for (const auto &[type, style, summary] :
         {std::tuple{1, 0, false}, {1, 0, true}, {2, 1, false}, {2, 1, true}, {3, 1, false}, {3, 2, true}}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " style " << style << " summary " << summary);
        Consolidation calc(*store, form, CalcChoice::Clamped(form, type, style, 1, 0), Scope(1));
        EXPECT_EQ(summary ? calc.RunSummary() : calc.RunConsolidated(), Consolidation::Outcome::Failed);
        EXPECT_EQ(calc.Result().RowCount(), 0);
        EXPECT_TRUE(calc.Error().contains(S(u"хэт их"))) << calc.Error().toStdString();
    }
}

// Cells left empty add as nothing, yet a sum made of nothing but empty cells reads 0 where every other sum of
// the pass is written, as it always did; an area stored without a number keeps an empty number (and, like the
// zone rows, receives its zone's total).
TEST_P(ConsolidationTest, EmptyCellsAndAnAreaWithoutANumberKeepTheirPlace)
{
    // Row 2, column 2 of aimag 65 (u4, u6) and row 3, column 3 of everyone are left empty.
    db->EventSqlChange(QStringLiteral("update ") + ValueTableName(1) +
                       QStringLiteral(" set Column0002 = NULL where TITLENUM = 2 and REAGIONSA = 65"));
    db->EventSqlChange(QStringLiteral("update ") + ValueTableName(1) +
                       QStringLiteral(" set Column0003 = NULL where TITLENUM = 3"));
    Insert(QStringLiteral("LUMIRAREA"), {"AREAKEY", "AREAGROUP", "AREANAME", "AREANUM"},
           {67, 3, S(u"Сэлэнгэ"), QVariant()});
    Login(QStringLiteral("national"));
    const ReportInfo form = Form(1, 3, 3);
    // clang-format off
    const struct {
        const char *name;
        bool summary;
        int type, style, look;
        QStringList rows;
    } cases[] = {
        {"whole total", false, 1, 0, 0,
         {S(u"Нийт|109|1|5"), S(u"2-р мөр|-1|8|7"), S(u"Хүүхэд|15|12|0")}},
        {"summary whole total", true, 1, 0, 0,
         {S(u"Нийт|8109|8001|8005"), S(u"2-р мөр|-6001|1008|1007"), S(u"Хүүхэд|8015|8012|0")}},
        // Following a row only positive sums are added: an empty one is left out like a negative one.
        {"summary areas by row 2", true, 2, 1, 2,
         {S(u"Архангай|||"), S(u"Орхон|999|1008|1001"), S(u"Аймгийн дүн|999|1008|1001"), S(u"Говьсүмбэр|||6"),
          S(u"Аймгийн дүн|0|0|6"), S(u"Дорнод|||"), S(u"Сэлэнгэ|0|0|0"), S(u"Улсын дүн|999|1008|1007")}},
        // Following a column every sum is added, the empty one as 0.
        {"summary areas by column 2", true, 2, 2, 2,
         {S(u"Архангай|||"), S(u"Орхон|1001|1008|1011"), S(u"Аймгийн дүн|1001|1008|1011"),
          S(u"Говьсүмбэр|7000|0|7001"), S(u"Аймгийн дүн|7000|0|7001"), S(u"Дорнод|||"), S(u"Сэлэнгэ|0|0|0"),
          S(u"Улсын дүн|8001|1008|8012")}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Consolidation calc(*store, form, CalcChoice::Clamped(form, c.type, c.style, c.look, 0), Scope(1));
        ASSERT_EQ(c.summary ? calc.RunSummary() : calc.RunConsolidated(), Consolidation::Outcome::Done);
        EXPECT_EQ(Rows(calc.Result()), c.rows);
        if (c.type != 2)
            continue;
        const ResultTable &t = calc.Result();
        ASSERT_EQ(t.RowCount(), 8);
        EXPECT_EQ(t.At(5).TitleNum, std::optional<int>(4)); // Дорнод
        EXPECT_EQ(t.At(6).TitleNum, std::nullopt);          // Сэлэнгэ
        EXPECT_EQ(t.At(6).RowKey, std::optional<int>(67));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConsolidationTest, testing::Values(Engine::SQLite, Engine::MariaDB),
                         test::EngineName);

// Last year (2020) of the same units: u1 correct with every value 10, u2 wrong with every value 500, u4
// correct with row 1 (50, 0, 1) and the rest 0; u3 has no report of last year.
class LastYearTest : public ConsolidationTest {
protected:
    void SetUp() override
    {
        ConsolidationTest::SetUp();
        if (NoDatabase())
            return;
        int sheet = 100, status = 100;
        for (const auto &[key, valid, first, rest] : {std::tuple{"61010101001", 1, std::array{10.0, 10.0, 10.0}, 10.0},
                                                      {"61020101002", 2, std::array{500.0, 500.0, 500.0}, 500.0},
                                                      {"65010101004", 1, std::array{50.0, 0.0, 1.0}, 0.0}}) {
            const Unit &u = *std::find_if(std::begin(Units), std::end(Units),
                                          [&](const Unit &U) { return qstrcmp(U.key, key) == 0; });
            Insert(QStringLiteral("LUMIRSTATUS"),
                   {"STATUSKEY", "USERKEY", "ORGKEY", "REPORTKEY", "REPORTYEAR", "REPORTVALID"},
                   {++status, QString::fromLatin1(key), 1, 1, 2020, valid});
            for (int r = 1; r <= 3; ++r)
                Insert(ValueTableName(1),
                       {"SHEETKEY", "USERKEY", "REPORTYEAR", "TITLENUM", "ORGKEY", "REAGIONSA", "REAGIONSS",
                        "REAGIONSH", "Column0001", "Column0002", "Column0003"},
                       {++sheet, QString::fromLatin1(key), 2020, r, 1, u.aimag, u.soum, u.type,
                        r == 1 ? first[0] : rest, r == 1 ? first[1] : rest, r == 1 ? first[2] : rest});
        }
    }
};

TEST_P(LastYearTest, TheConsolidatedReportShowsLastYearsTotalBesideEachColumn)
{
    Login(QStringLiteral("national"));
    const ReportInfo form = Form(1, 3, 3);
    // clang-format off
    const struct {
        const char *name;
        int type, style, look;
        QStringList rows;
    } cases[] = {
        // Value field 2c - 1 this year's column c, 2c last year's; only last year's correct reports count.
        {"whole total", 1, 0, 0,
         {S(u"Нийт|109|60|1|10|5|11"), S(u"2-р мөр|-1|10|3|10|7|10"), S(u"Хүүхэд|15|10|12|10|4|10")}},
        // A unit's row takes its own report of last year, wherever the unit stands in the list.
        {"organisations by row 1", 3, 1, 1,
         {S(u"Нэгж u3|5|||||"), S(u"Нэгж u1|1|10|2|10||10"), S(u"Нэгж u5||||||"), S(u"Нэгж u2|3||||2|"),
          S(u"Нэгж u6||||||"), S(u"Нэгж u4|100|50|||3|1"), S(u"Улс|109|60|2|10|5|11")}},
        {"region by row 1", 2, 1, 1,
         {S(u"Орхон|9|10|2|10|2|10"), S(u"Баян-Өндөр|1|10|2|10||10"), S(u"Жаргалант|3||||2|"),
          S(u"Сүмбэр|100|50|||3|1"), S(u"Говьсүмбэр|100|50|0|0|3|1"), S(u"Улс|109|60|2|10|5|11")}},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Consolidation calc(*store, form, CalcChoice::Clamped(form, c.type, c.style, c.look, 0), Scope(1));
        calc.SetWithLastYear(true);
        ASSERT_EQ(calc.RunConsolidated(), Consolidation::Outcome::Done) << calc.Error().toStdString();
        EXPECT_EQ(Rows(calc.Result()), c.rows);
        // The working year comes back, and with it the list of this year's statuses.
        EXPECT_EQ(db->Year(), 2021);
        EXPECT_EQ(CountScope(Scope(1)).Wrong, 1);
    }

    // The grid writer takes the doubled table with the doubled captions.
    Consolidation calc(*store, form, CalcChoice::Clamped(form, 1, 0, 0, 0), Scope(1));
    calc.SetWithLastYear(true);
    ASSERT_EQ(calc.RunConsolidated(), Consolidation::Outcome::Done);
    const std::vector<GridCaption> captions =
        CaptionsBesideLastYear(ValueCaptions(*store, 1, calc.TitleKind(), calc.ValueFields()), 2020);
    ASSERT_EQ(captions.size(), 6u);
    EXPECT_EQ(captions[1].OneLine(), S(u"Ор 2020 он 1"));
    if (lumir::test::UnderWine())
        GTEST_SKIP() << lumir::test::OtherReaderUnderWine();
    const QJsonArray rows = WorkbookRows(calc.Result(), captions);
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows.last().toArray(), QJsonArray({S(u"Хүүхэд"), 3, 15, 10, 12, 10, 4, 10}));
}

TEST_P(LastYearTest, AUnitsValuesOfLastYearComeInOneReadSizedByLastYearsForm)
{
    Login(QStringLiteral("u4"));
    const ReportInfo form = Form(1, 3, 3);
    // As in the entry window, this year's sheet has been read first.
    ASSERT_TRUE(ReadStoredReport(*db, form));
    QStringList statements;
    db->SetSqlTrace([&](const QString &Canonical, const QString &) { statements << Canonical; });
    std::optional<EntryGrid> last = db->BasePreviousValues(form);
    db->SetSqlTrace({});
    ASSERT_TRUE(last);
    EXPECT_EQ(statements.size(), 1) << statements.join(QLatin1Char('\n')).toStdString();
    // Last year's catalogue has no row for the form: this year's size.
    EXPECT_EQ(std::pair(last->Rows(), last->Columns()), std::pair(3, 3));
    EXPECT_EQ(last->Cell(1, 1), 50.0);
    EXPECT_EQ(last->Cell(1, 2), 0.0);
    EXPECT_EQ(last->Cell(2, 3), 0.0);

    Insert(QStringLiteral("LUMIRREPORT"),
           {"REPORTKEY", "REPORTYEAR", "REPORTGROUP", "REPORTNAME", "REPORTROW", "REPORTCOL"},
           {1, 2020, 1, S(u"Ор"), 2, 2});
    last = db->BasePreviousValues(form);
    ASSERT_TRUE(last);
    EXPECT_EQ(std::pair(last->Rows(), last->Columns()), std::pair(2, 2));

    // Another unit's name, however written, reads only that unit's rows.
    EXPECT_TRUE(db->BasePreviousValues(form, QStringLiteral("61010101001")));
    EXPECT_FALSE(db->BasePreviousValues(form, QStringLiteral("61000101003"))); // u3: none last year
    EXPECT_FALSE(db->BasePreviousValues(form, QStringLiteral("x' or '1'='1")));
    EXPECT_FALSE(db->BasePreviousValues(Form(2, 2, 2))); // no value table

    // Read apart on another thread and its own connection, the same grid; nothing is sent on this one.
    const auto apart = db->PreviousValuesApart(form);
    ASSERT_TRUE(apart);
    db->SetSqlTrace([&](const QString &Canonical, const QString &) { statements << Canonical; });
    statements.clear();
    std::optional<EntryGrid> there = std::async(std::launch::async, apart).get();
    db->SetSqlTrace({});
    EXPECT_TRUE(statements.isEmpty()) << statements.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(there);
    EXPECT_EQ(std::pair(there->Rows(), there->Columns()), std::pair(2, 2));
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(there->Cell(r, c), last->Cell(r, c)) << r << "," << c;
    EXPECT_FALSE(db->PreviousValuesApart(Form(2, 2, 2))); // no value table: nothing to read apart
}

INSTANTIATE_TEST_SUITE_P(Engines, LastYearTest, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

// ---------------------------------------------------------------------------------------------------------
// Without a database

TEST(CalcOptionsTest, ChoicesFollowTheModeAndKindRules)
{
    const CalcOptions::TitleSource titles = [](int Kind) {
        return Kind == 2 ? QStringList{QStringLiteral("r1"), QStringLiteral("r2")}
                         : QStringList{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    };
    CalcOptions o;
    o.Reset();
    struct Step {
        const char *what;
        std::function<void()> act;
        int type, style, look, filter;
    };
    const Step steps[] = {
        {"fresh", [] {}, 1, 0, 0, 0},
        {"by region", [&] { o.ModeChanging(1, titles); }, 2, 1, 1, 0},
        {"columns, third",
         [&] {
             o.KindChanging(1, titles);
             o.SetTitleIndex(2);
         },
         2, 2, 3, 0},
        {"organisations keep the kind", [&] { o.ModeChanging(2, titles); }, 3, 2, 3, 0},
        {"pharmacies", [&] { o.SetOrgTypeIndex(3); }, 3, 2, 3, 97},
        {"region keeps the filter", [&] { o.ModeChanging(1, titles); }, 2, 2, 3, 97},
        {"whole total clears", [&] { o.ModeChanging(0, titles); }, 1, 0, 0, 97},
        {"reset", [&] { o.Reset(); }, 1, 0, 0, 0},
        {"a form without titles", [&] { o.ModeChanging(1, {}); }, 2, 1, 0, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(o.RType(), s.type);
        EXPECT_EQ(o.RStyle(), s.style);
        EXPECT_EQ(o.RLook(), s.look);
        EXPECT_EQ(o.RFilter(), s.filter);
    }
    EXPECT_EQ(OrgTypeItems().size(), 7);
    EXPECT_EQ(OrgTypeFilter(6), 94);
    EXPECT_EQ(OrgTypeFilter(-1), 0);
}

TEST(ResultTableTest, CsvQuotesTextsAndLeavesEmptyValuesEmpty)
{
    ResultTable t;
    t.Clear(2);
    ResultTable::Row &a = t.Append(6100, QStringLiteral("Нэр, \"хашилттай\""), std::nullopt);
    a.Set(1, 0.1 + 0.2);
    ResultTable::Row &b = t.Append(std::nullopt, QString(200, QLatin1Char('x')), 3, QStringLiteral("61010101001"));
    b.Set(2, -1250000);
    EXPECT_EQ(t.At(1).TitleStr.size(), 120);
    const QStringList lines = t.Csv().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.at(0), QStringLiteral("ROWKEY,TITLESTR,TITLENUM,ROWORG,Column0001,Column0002"));
    EXPECT_EQ(lines.at(1), S(u"6100,\"Нэр, \"\"хашилттай\"\"\",,,0.3,"));
    EXPECT_EQ(lines.at(2),
              QStringLiteral(",") + QString(120, QLatin1Char('x')) + QStringLiteral(",3,61010101001,,-1250000"));
}

// What a grid shows: an empty key, number, unit or value is null, never 0 or an empty text.
TEST(ResultTableTest, RecordsHoldNullsWhereTheTableIsEmpty)
{
    ResultTable t;
    t.Clear(2);
    t.Append(6100, QStringLiteral("Аймаг"), std::nullopt).Set(2, 0);
    t.Append(std::nullopt, QStringLiteral("Нэгж"), 3, QStringLiteral("61010101001")).Set(1, -1.5);
    EXPECT_EQ(t.FieldNames(), QStringList({QStringLiteral("ROWKEY"), QStringLiteral("TITLESTR"),
                                           QStringLiteral("TITLENUM"), QStringLiteral("ROWORG"),
                                           QStringLiteral("Column0001"), QStringLiteral("Column0002")}));
    const QList<QVariantList> rows = t.Records();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QVariantList({6100, QStringLiteral("Аймаг"), QVariant(), QVariant(), QVariant(), 0.0}));
    EXPECT_EQ(rows[1], QVariantList({QVariant(), QStringLiteral("Нэгж"), 3, QStringLiteral("61010101001"), -1.5,
                                     QVariant()}));
    EXPECT_TRUE(rows[0][2].isNull());
    EXPECT_TRUE(rows[1][5].isNull());
    EXPECT_EQ(rows[0][5].typeId(), QMetaType::Double);
}

// A spreadsheet opening the CSV must show these titles as text, not run them; numbers stay numbers.
TEST(ResultTableTest, CsvTitlesThatStartLikeFormulasAreText)
{
    struct Case {
        QString title;
        QString field;
    };
    const Case cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"")},
        {QStringLiteral("+1+2"), QStringLiteral("'+1+2")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\t=1"), QStringLiteral("'\t=1")},
        {QStringLiteral("\r=1"), QStringLiteral("\"'\r=1\"")},
        {QStringLiteral("-5"), QStringLiteral("-5")},
        {QStringLiteral("-1.5"), QStringLiteral("-1.5")},
        {QStringLiteral("Ор-1"), QStringLiteral("Ор-1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ResultTable t;
        t.Clear(1);
        t.Append(1, c.title, 2).Set(1, -7);
        const QString csv = t.Csv();
        EXPECT_EQ(csv.mid(csv.indexOf(QLatin1Char('\n')) + 1), QStringLiteral("1,") + c.field + QStringLiteral(",2,,-7\n"));
    }
}

} // namespace
