// The catalogue operations on an SQLite file and on the MariaDB server: new forms and headings, edits read
// back through the entry check, a value table that grows with its form, the refused cut, a new year, and the
// permission they all demand.
#include "data/AppDATA.h"
#include "report/EntryCheck.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"

#include "TestSupport.h"

#include <QSqlQuery>

using namespace lumir;
using test::Engine;

namespace {

QString S(const char16_t *Text)
{
    return QString::fromUtf16(Text);
}

class FormCatalogue : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (NoDatabase())
            return;
        AddUser(QStringLiteral("00000000009"), QStringLiteral("admin"), 9, 0);
        AddUser(QStringLiteral("00000000008"), QStringLiteral("stat"), 8, 0);
        AddUser(QStringLiteral("61010101001"), QStringLiteral("clinic"), 0, 1);
        // A form of another year whose key is the largest so far.
        Insert(QStringLiteral("LUMIRREPORT"),
               {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
               {40, 2020, 1, S(u"Өмнөх оны маягт"), 2, 2});
    }

    void AddUser(const QString &Key, const QString &Name, int Permission, int OrgKey)
    {
        Insert(QStringLiteral("LUMIRUSER"),
               {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                QStringLiteral("USERADDR"), QStringLiteral("PERMISSION"), QStringLiteral("ORGKEY"),
                QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"), QStringLiteral("REGIONSD")},
               {Key, Name, QStringLiteral("pw"), Name, Permission, OrgKey, 61, 1, 1});
    }
    void Login(const QString &Name)
    {
        core->UserLogout();
        ASSERT_TRUE(db->ActionUserLog(Name, QStringLiteral("pw"), false));
    }
    int Count(const QString &Statement)
    {
        QSqlDatabase direct = scratch->Direct();
        EXPECT_TRUE(direct.open());
        QSqlQuery q(direct);
        EXPECT_TRUE(q.exec(Statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A form of Rows x Columns whose column 3 (when it has one) adds columns 1 and 2, and row 1 rows 2 and 3.
    static FormDefinition Form(const QString &Name, int Rows, int Columns)
    {
        FormDefinition f;
        f.Name = Name;
        f.Group = 2;
        f.Resize(Rows, Columns);
        for (int c = 1; c <= Columns; ++c)
            f.Title(FormulaOf::Column, c).Text = S(u"Багана ") + QString::number(c);
        for (int r = 1; r <= Rows; ++r)
            f.Title(FormulaOf::Row, r).Text = S(u"Мөр ") + QString::number(r);
        if (Columns >= 3)
            f.Title(FormulaOf::Column, 3).Formula = QStringLiteral("1+2");
        if (Rows >= 3)
            f.Title(FormulaOf::Row, 1).Formula = QStringLiteral("2+3");
        return f;
    }
    // The unit opens the form, types Values (row by row) and saves.
    void StoreReport(int Key, int Rows, int Columns, const std::vector<std::vector<double>> &Values)
    {
        Login(QStringLiteral("clinic"));
        ReportInfo info;
        info.SetKey(Key);
        info.SetRow(Rows);
        info.SetColumn(Columns);
        ASSERT_TRUE(db->BaseReportOpen(info, QString()));
        Dataset &sheet = db->TviewSheet();
        sheet.SetCachedUpdates(true);
        for (sheet.First(); !sheet.Eof(); sheet.Next()) {
            sheet.Edit();
            const int r = sheet.AsInteger(QStringLiteral("TITLENUM"));
            for (int c = 1; c <= Columns; ++c)
                sheet.SetValue(ColumnFieldName(c), Values.at(std::size_t(r - 1)).at(std::size_t(c - 1)));
            sheet.Post();
        }
        db->BaseSheetWrite();
        Login(QStringLiteral("admin"));
    }
};

} // namespace

TEST_P(FormCatalogue, NewFormsAndHeadingsAreStoredWithTheNextKey)
{
    Login(QStringLiteral("admin"));
    FormDefinition form = Form(S(u"  Эмнэлгийн ор  "), 3, 3);
    QString why;
    ASSERT_TRUE(db->ActionFormCreate(form, why)) << why.toStdString();
    EXPECT_EQ(form.Key, 41); // the largest key of every year plus one
    EXPECT_EQ(form.Year, 2021);

    FormDefinition heading;
    heading.Name = S(u"Бүлэг: хүн ам");
    ASSERT_TRUE(db->ActionFormCreate(heading, why)) << why.toStdString();
    EXPECT_EQ(heading.Key, 42);
    EXPECT_EQ(Count(QStringLiteral("select REPORTROW + REPORTCOL from LUMIRREPORT where REPORTKEY=42")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRTITLE where REPORTKEY=42")), 0);

    FormDefinition back;
    ASSERT_TRUE(db->BaseFormRead(41, 0, back));
    EXPECT_EQ(back.Name, S(u"Эмнэлгийн ор"));
    EXPECT_EQ(back.Group, 2);
    EXPECT_EQ(back.Rows, 3);
    EXPECT_EQ(back.Columns, 3);
    EXPECT_EQ(back.Title(FormulaOf::Column, 2).Text, S(u"Багана 2"));
    EXPECT_EQ(back.Title(FormulaOf::Column, 3).Formula, QStringLiteral("1+2"));
    EXPECT_EQ(back.Title(FormulaOf::Row, 1).Formula, QStringLiteral("2+3"));
    EXPECT_FALSE(db->BaseFormRead(41, 2020, back));

    // A value table left behind under the next key is skipped, so the new form starts empty.
    QSqlDatabase direct = scratch->Direct();
    ASSERT_TRUE(direct.open());
    QSqlQuery(direct).exec(QStringLiteral("create table RF000043 (SHEETKEY INT)"));
    FormDefinition next = Form(S(u"Дараагийн"), 1, 1);
    ASSERT_TRUE(db->ActionFormCreate(next, why)) << why.toStdString();
    EXPECT_EQ(next.Key, 44);
}

TEST_P(FormCatalogue, RefusedChangesWriteNothing)
{
    const auto catalogue = [&] {
        return Count(QStringLiteral("select count(*) from LUMIRREPORT")) * 1000 +
               Count(QStringLiteral("select count(*) from LUMIRTITLE"));
    };
    const int before = catalogue();
    FormDefinition form = Form(S(u"Маягт"), 2, 2);
    QString why;
    Login(QStringLiteral("stat")); // permission 8
    EXPECT_FALSE(db->ActionFormCreate(form, why));
    EXPECT_TRUE(why.contains(S(u"9-р түвшний эрхтэй"))) << why.toStdString();
    EXPECT_FALSE(db->BaseFormSave(Form(S(u"Маягт"), 2, 2), why));
    Login(QStringLiteral("clinic"));
    TAppDB::YearCopyResult copied;
    EXPECT_FALSE(db->ActionYearCopy(2020, 2021, copied, why));

    Login(QStringLiteral("admin"));
    form.Title(FormulaOf::Column, 2).Formula = QStringLiteral("1+(2");
    EXPECT_FALSE(db->ActionFormCreate(form, why));
    EXPECT_TRUE(why.startsWith(S(u"2-р багана: «1+(2»: хаалт тэнцүү биш"))) << why.toStdString();
    EXPECT_EQ(catalogue(), before);
}

TEST_P(FormCatalogue, AStoreThatFailsHalfWayLeavesNothing)
{
    Login(QStringLiteral("admin"));
    // The titles cannot be written: the catalogue row written before them must not stay.
    QSqlDatabase direct = scratch->Direct();
    ASSERT_TRUE(direct.open());
    ASSERT_TRUE(QSqlQuery(direct).exec(QStringLiteral("drop table LUMIRTITLE")));
    FormDefinition form = Form(S(u"Маягт"), 2, 2);
    QString why;
    EXPECT_THROW(db->ActionFormCreate(form, why), DataError);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREPORT")), 1);
}

TEST_P(FormCatalogue, EditedFormulasReachTheEntryCheck)
{
    Login(QStringLiteral("admin"));
    FormDefinition form = Form(S(u"Маягт"), 3, 3);
    QString why;
    ASSERT_TRUE(db->ActionFormCreate(form, why)) << why.toStdString();
    form.Name = S(u"Засварласан маягт");
    form.Title(FormulaOf::Column, 3).Formula = QStringLiteral("1-2");
    form.Title(FormulaOf::Row, 1).Formula.clear();
    form.Title(FormulaOf::Row, 3).Formula = QStringLiteral("1*2");
    form.Title(FormulaOf::Row, 2).Text = S(u"Үүнээс: 'хүүхэд'");
    ASSERT_TRUE(db->BaseFormSave(form, why)) << why.toStdString();

    const auto titles = [&](int Type) {
        std::vector<FormulaTitle> t;
        EXPECT_TRUE(db->BaseReportTitle(form.Key, Type));
        Dataset &d = db->TviewTitle();
        for (d.First(); !d.Eof(); d.Next())
            t.push_back({d.AsInteger(QStringLiteral("TITLENUM")), d.AsString(QStringLiteral("TITLEFRML"))});
        return t;
    };
    EntryGrid grid(3, 3);
    const double values[3][3] = {{5, 2, 3}, {2, 1, 1}, {10, 2, 9}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            grid.SetValue(r, c, values[r - 1][c - 1]);
    EntryCheck check;
    const EntryCheckResult result = check.CheckEntryValues(grid, titles(1), titles(2));
    EXPECT_FALSE(result.Correct());
    EXPECT_EQ(result.Texts(), (QStringList{S(u"3-р багана, 3-р мөр = 8"), S(u"3-р мөр, 3-р багана = 3")}));

    FormDefinition back;
    ASSERT_TRUE(db->BaseFormRead(form.Key, 2021, back));
    EXPECT_EQ(back.Name, S(u"Засварласан маягт"));
    EXPECT_EQ(back.Title(FormulaOf::Row, 2).Text, S(u"Үүнээс: 'хүүхэд'"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRTITLE where REPORTKEY=") + QString::number(form.Key)), 6);
}

TEST_P(FormCatalogue, ColumnsGrowUnderStoredValuesAndCutsThatLoseValuesAreRefused)
{
    Login(QStringLiteral("admin"));
    FormDefinition form = Form(S(u"Маягт"), 2, 2);
    QString why;
    ASSERT_TRUE(db->ActionFormCreate(form, why)) << why.toStdString();
    const QString table = ValueTableName(form.Key);
    StoreReport(form.Key, 2, 2, {{1.5, 0}, {3, 0}});
    ASSERT_TRUE(db->ActionUserStatus()); // the admin's status rows carry the size too

    form.Resize(3, 4);
    ASSERT_TRUE(db->BaseFormSave(form, why)) << why.toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where Column0004 is null")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where Column0001 = 1.5")), 1);
    EXPECT_EQ(Count(QStringLiteral("select REPORTCOL * 10 + REPORTROW from LUMIRSTATUS where USERKEY='00000000009'")),
              43);
    StoreReport(form.Key, 3, 4, {{1.5, 0, 0, 7}, {3, 0, 0, 0}, {0, 0, 0, 0}}); // the grown form can be filled

    // Column 2 and row 3 hold only zeros: nothing is lost by cutting them. Column 4 holds a 7.
    form.Resize(2, 3);
    EXPECT_FALSE(db->BaseFormSave(form, why));
    EXPECT_EQ(why, S(u"Маягтыг 2 мөр, 3 багана болгож багасгавал 1 хадгалсан тайлангийн утга алдагдана. "
                     u"Хэмжээг өөрчилсөнгүй."));
    EXPECT_EQ(Count(QStringLiteral("select REPORTCOL from LUMIRREPORT where REPORTKEY=") + QString::number(form.Key)),
              4);
    EXPECT_EQ(db->BaseFormReportsBeyond(form.Key, 2, 3), 1);
    EXPECT_EQ(db->BaseFormReportsBeyond(form.Key, 1, 4), 1); // row 2 holds a 3
    EXPECT_EQ(db->BaseFormReportsBeyond(form.Key, 2, 4), 0);
    form.Resize(2, 4);
    EXPECT_TRUE(db->BaseFormSave(form, why)) << why.toStdString();
    form.Resize(2, 1);
    EXPECT_FALSE(db->BaseFormSave(form, why)); // column 4 still holds the 7
}

// A refused cut changes nothing, also on a connection that meets the value table for the first time: a table
// that lost its row index gets it back when a change is saved, not when one is refused.
TEST_P(FormCatalogue, ARefusedCutLeavesTheValueTableAsItWas)
{
    Login(QStringLiteral("admin"));
    FormDefinition form = Form(S(u"Маягт"), 2, 2);
    QString why;
    ASSERT_TRUE(db->ActionFormCreate(form, why)) << why.toStdString();
    const QString table = ValueTableName(form.Key), index = ValueTableIndexName(table);
    StoreReport(form.Key, 2, 2, {{1, 2}, {3, 4}});
    const QString indexes =
        GetParam() == Engine::MariaDB
            ? QStringLiteral("select count(*) from INFORMATION_SCHEMA.STATISTICS where TABLE_SCHEMA = database() "
                             "and TABLE_NAME = '%1' and INDEX_NAME = '%2'")
                  .arg(table, index)
            : QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = '%1'").arg(index);
    ASSERT_GE(Count(indexes), 1);
    {
        QSqlDatabase direct = scratch->Direct();
        ASSERT_TRUE(direct.open());
        QSqlQuery q(direct);
        ASSERT_TRUE(q.exec(GetParam() == Engine::MariaDB ? QStringLiteral("drop index %1 on %2").arg(index, table)
                                                         : QStringLiteral("drop index %1").arg(index)))
            << q.lastError().text().toStdString();
    }
    ASSERT_EQ(Count(indexes), 0);
    db->SetServerActive(false); // the program's next run
    Login(QStringLiteral("admin"));
    form.Resize(1, 2);
    EXPECT_FALSE(db->BaseFormSave(form, why));
    EXPECT_TRUE(why.contains(S(u"Хэмжээг өөрчилсөнгүй"))) << why.toStdString();
    EXPECT_EQ(Count(indexes), 0);
    form.Resize(2, 3);
    ASSERT_TRUE(db->BaseFormSave(form, why)) << why.toStdString();
    EXPECT_GE(Count(indexes), 1);
}

TEST_P(FormCatalogue, ANewYearKeepsKeysAndLeavesPresentFormsAlone)
{
    Login(QStringLiteral("admin"));
    FormDefinition a = Form(S(u"А маягт"), 2, 2);
    FormDefinition b = Form(S(u"Б маягт"), 1, 1);
    FormDefinition heading;
    heading.Name = S(u"Бүлэг");
    QString why;
    for (FormDefinition *f : {&a, &b, &heading})
        ASSERT_TRUE(db->ActionFormCreate(*f, why)) << why.toStdString();
    // 2022 already has its own version of form b.
    FormDefinition b2022 = Form(S(u"Б маягт 2022"), 1, 1);
    b2022.Key = b.Key;
    b2022.Year = 2022;
    ASSERT_TRUE(db->BaseFormSave(b2022, why)) << why.toStdString();

    TAppDB::YearCopyResult result;
    ASSERT_TRUE(db->ActionYearCopy(2021, 2022, result, why)) << why.toStdString();
    EXPECT_EQ(result.Copied.size(), 2);
    EXPECT_EQ(result.Present, QStringList{QString::number(b.Key) + S(u" Б маягт")});
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREPORT where REPORTYEAR=2022")), 3);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREPORT where REPORTYEAR=2021")), 3);
    FormDefinition copied;
    ASSERT_TRUE(db->BaseFormRead(a.Key, 2022, copied));
    EXPECT_EQ(copied.Name, a.Name);
    EXPECT_EQ(copied.Title(FormulaOf::Column, 2).Text, S(u"Багана 2")); // the titles go with the key
    ASSERT_TRUE(db->BaseFormRead(b.Key, 2022, copied));
    EXPECT_EQ(copied.Name, S(u"Б маягт 2022"));

    ASSERT_TRUE(db->ActionYearCopy(2021, 2022, result, why));
    EXPECT_TRUE(result.Copied.isEmpty());
    EXPECT_EQ(result.Present.size(), 3);
    EXPECT_FALSE(db->ActionYearCopy(2021, 2021, result, why));

    // Years no catalogue could be meant for are refused for what they are, and nothing is copied.
    for (const auto &[from, to, bad] : std::initializer_list<std::tuple<int, int, int>>{{2021, 0, 0},
                                                                                        {2021, 99999, 99999},
                                                                                        {2021, 2147483647, 2147483647},
                                                                                        {1899, 2021, 1899},
                                                                                        {2021, 2101, 2101}}) {
        EXPECT_FALSE(db->ActionYearCopy(from, to, result, why)) << to;
        EXPECT_TRUE(why.contains(QString::number(bad)) && why.contains(QStringLiteral("1900-2100")))
            << why.toStdString();
        EXPECT_TRUE(result.Copied.isEmpty());
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREPORT where REPORTYEAR not in (2020, 2021, 2022)")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FormCatalogue, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);
