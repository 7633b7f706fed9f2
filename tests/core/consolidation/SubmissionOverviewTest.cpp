// The submission overview's counts over a small fixture, on an SQLite file and on MariaDB.
//
// Forms of 2021: 1 and 2 (fillable), 3 a heading; form 4 belongs to 2020. Units (aimag/soum, owner, status):
//   u1 61/1 aimag   form 1 correct, form 2 wrong and confirmed
//   u2 61/2 aimag   form 1 wrong
//   u3 61/1 aimag   no status of 2021 (a correct one of 2020)
//   u4 65/1 -       form 1 correct and confirmed
//   u5 65/1 -       form 1 status row never checked (REPORTVALID 0)
// The aimag statistician (owner of u1-u3) also has a status row of form 1 of its own, which counts nowhere.
#include "consolidation/SubmissionOverview.h"
#include "consolidation/ScopeCounts.h"
#include "data/AppDATA.h"
#include "sqlstore/SqlReportStore.h"

#include "TestSupport.h"

using namespace lumir;
using test::Engine;

namespace {

QString S(const char16_t *Text)
{
    return QString::fromUtf16(Text);
}

QString Counts(const SubmissionCounts &C)
{
    return QStringLiteral("%1/%2/%3/%4 c%5").arg(C.Units).arg(C.Correct).arg(C.Wrong).arg(C.Missing()).arg(C.Confirmed);
}

class SubmissionOverviewTest : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (NoDatabase())
            return;
        store = std::make_unique<SqlReportStore>(*db);
        TAppDB::Transaction work(*db);
        for (const auto &[key, year, name, rows] : {std::tuple{1, 2021, S(u"Ор"), 3},
                                                    {2, 2021, S(u"Эм"), 2},
                                                    {3, 2021, S(u"Гарчиг"), 0},
                                                    {4, 2020, S(u"Хуучин"), 2}})
            Insert(QStringLiteral("LUMIRREPORT"),
                   {"REPORTKEY", "REPORTYEAR", "REPORTGROUP", "REPORTNAME", "REPORTROW", "REPORTCOL"},
                   {key, year, 1, name, rows, rows});
        for (const auto &[key, aimag, soum, name] : {std::tuple{6100, 61, 0, S(u"Орхон")},
                                                     {6101, 61, 1, S(u"Баян-Өндөр")},
                                                     {6102, 61, 2, S(u"Жаргалант")},
                                                     {6500, 65, 0, S(u"Говьсүмбэр")}})
            Insert(QStringLiteral("LUMIRREGION"), {"REGKEY", "REGIONSA", "REGIONSS", "REGIONNODE", "REGIONNAME"},
                   {key, aimag, soum, 0, name});
        const QString owner = QStringLiteral("61000000001");
        AddUser(owner, QStringLiteral("aimagstat"), 0, 61, 0, 1, QString(), QString());
        AddUser(QStringLiteral("00000000001"), QStringLiteral("national"), 0, 0, 0, 0, QString(), QString());
        AddUser(QStringLiteral("61010101001"), QStringLiteral("u1"), 1, 61, 1, 2, owner, S(u"Дорж, 99112233"));
        AddUser(QStringLiteral("61020101002"), QStringLiteral("u2"), 2, 61, 2, 2, owner, S(u"Сараа"));
        AddUser(QStringLiteral("61010101003"), QStringLiteral("u3"), 3, 61, 1, 2, owner, S(u"Бат"));
        AddUser(QStringLiteral("65010101004"), QStringLiteral("u4"), 4, 65, 1, 2, QString(), S(u"Туяа"));
        AddUser(QStringLiteral("65010101005"), QStringLiteral("u5"), 5, 65, 1, 2, QString(), S(u"Нараа"));
        int status = 0;
        for (const auto &[user, form, year, valid, confirm] : {std::tuple{"61010101001", 1, 2021, 1, 0},
                                                               {"61010101001", 2, 2021, 2, 1},
                                                               {"61020101002", 1, 2021, 2, 0},
                                                               {"61010101003", 1, 2020, 1, 0},
                                                               {"65010101004", 1, 2021, 1, 1},
                                                               {"65010101005", 1, 2021, 0, 0},
                                                               {"61000000001", 1, 2021, 1, 1}})
            Insert(QStringLiteral("LUMIRSTATUS"),
                   {"STATUSKEY", "USERKEY", "ORGKEY", "REPORTKEY", "REPORTYEAR", "REPORTVALID", "CONFIRM"},
                   {++status, QString::fromLatin1(user), 1, form, year, valid, confirm});
        work.Commit();
    }

    void AddUser(const QString &Key, const QString &Name, int OrgKey, int Aimag, int Soum, int Level,
                 const QString &Owner, const QString &Contact)
    {
        Insert(
            QStringLiteral("LUMIRUSER"),
            {"USERKEY", "USERNAME", "USERPASS", "USERFULL", "USERADDR", "PERMISSION", "USEROWNER", "ORGKEY", "REGIONSA",
             "REGIONSS", "REGIONSH", "REGIONSD", "REGIONSL"},
            {Key, Name, QStringLiteral("pw"), Contact, S(u"Нэгж ") + Name, 0, Owner, OrgKey, Aimag, Soum, 1, 0, Level});
    }
    void Login(const QString &Name) { ASSERT_TRUE(db->ActionUserLog(Name, QStringLiteral("pw"), false)); }

    // The overview reads through the store, as the window and the command hand it on.
    std::unique_ptr<SqlReportStore> store;

    QStringList Forms()
    {
        QStringList out;
        for (const FormSubmission &f : store->FormSubmissions())
            out << QString::number(f.Key) + QLatin1Char(' ') + f.Name + QLatin1Char(' ') + Counts(f.Counts);
        return out;
    }
    QStringList Regions(int Form, bool BySoum)
    {
        QStringList out;
        for (const RegionSubmission &r : store->RegionSubmissions(Form, BySoum))
            out << QStringLiteral("%1.%2 %3 ").arg(r.Aimag).arg(r.Soum).arg(r.Name) + Counts(r.Counts);
        return out;
    }
};

TEST_P(SubmissionOverviewTest, NationalUserCountsEveryReportingUnitOfTheWorkingYear)
{
    Login(QStringLiteral("national"));
    EXPECT_FALSE(OverviewBySoum(store->Session()));
    // Form 1: u3 has only last year's row and u5 a row never checked, so both count as not entered; the
    // statistician's own row counts nowhere. Form 3 is a heading, form 4 another year's.
    EXPECT_EQ(Forms(), QStringList({S(u"1 Ор 5/2/1/2 c1"), S(u"2 Эм 5/0/1/4 c1")}));
    EXPECT_EQ(Regions(1, false), QStringList({S(u"61.0 Орхон 3/1/1/1 c0"), S(u"65.0 Говьсүмбэр 2/1/0/1 c1")}));
    // A form nobody has a status row of still lists every unit as not entered.
    EXPECT_EQ(Regions(4, false), QStringList({S(u"61.0 Орхон 3/0/0/3 c0"), S(u"65.0 Говьсүмбэр 2/0/0/2 c0")}));

    QStringList open;
    for (const OpenUnit &u : store->OpenUnits(1))
        open << QStringList{u.Key, u.Name, u.Contact, u.Region, SubmissionStatusText(u.Valid)}.join(QLatin1Char('|'));
    EXPECT_EQ(open, QStringList({S(u"61010101003|Нэгж u3|Бат|Орхон, Баян-Өндөр|оруулаагүй"),
                                 S(u"61020101002|Нэгж u2|Сараа|Орхон, Жаргалант|буруу"),
                                 S(u"65010101005|Нэгж u5|Нараа|Говьсүмбэр|оруулаагүй")}));

    EXPECT_EQ(RegionSubmissionCsv(store->RegionSubmissions(1, false)),
              S(u"aimag,name,total,correct,wrong,missing\n61,Орхон,3,1,1,1\n65,Говьсүмбэр,2,1,0,1\n0,Нийт,5,2,1,2\n"));
}

TEST_P(SubmissionOverviewTest, AimagUserSeesOnlyItsOwnUnitsBySoum)
{
    Login(QStringLiteral("aimagstat"));
    EXPECT_TRUE(OverviewBySoum(store->Session()));
    EXPECT_EQ(Forms(), QStringList({S(u"1 Ор 3/1/1/1 c0"), S(u"2 Эм 3/0/1/2 c1")}));
    EXPECT_EQ(Regions(1, true), QStringList({S(u"61.1 Баян-Өндөр 2/1/0/1 c0"), S(u"61.2 Жаргалант 1/0/1/0 c0")}));
    EXPECT_EQ(Regions(1, false), QStringList({S(u"61.0 Орхон 3/1/1/1 c0")}));
    std::vector<QString> keys;
    for (const OpenUnit &u : store->OpenUnits(1))
        keys.push_back(u.Key);
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("61010101003"), QStringLiteral("61020101002")}));
}

// The overview counts on the server what the calculation dialog counts unit by unit; both must agree.
TEST_P(SubmissionOverviewTest, AgreesWithTheScopeListOfTheCalculationDialog)
{
    for (const QString &user : {QStringLiteral("national"), QStringLiteral("aimagstat")}) {
        Login(user);
        for (const FormSubmission &f : store->FormSubmissions()) {
            const ScopeCounts listed = CountScope(store->ReadScope(f.Key));
            const SubmissionCounts byRegion =
                TotalOf(store->RegionSubmissions(f.Key, OverviewBySoum(store->Session())));
            SCOPED_TRACE((user + QLatin1Char(' ') + f.Name).toStdString());
            EXPECT_EQ(f.Counts.Units, listed.Total);
            EXPECT_EQ(f.Counts.Correct, listed.Entry);
            EXPECT_EQ(f.Counts.Wrong, listed.Wrong);
            EXPECT_EQ(byRegion, f.Counts);
            EXPECT_EQ(int(store->OpenUnits(f.Key).size()), listed.Total - listed.Entry);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SubmissionOverviewTest, testing::Values(Engine::SQLite, Engine::MariaDB),
                         test::EngineName);

// Names go out as text a spreadsheet will not run, quoted where they hold a comma.
TEST(RegionSubmissionCsvTest, NeutralisesNamesAndAddsTheTotalRow)
{
    const std::vector<RegionSubmission> rows = {{12, 0, QStringLiteral("=HYPERLINK(\"x\")"), {4, 1, 2, 1}},
                                                {13, 0, QStringLiteral("A, B"), {1, 0, 0, 0}}};
    EXPECT_EQ(RegionSubmissionCsv(rows), S(u"aimag,name,total,correct,wrong,missing\n"
                                           u"12,\"'=HYPERLINK(\"\"x\"\")\",4,1,2,1\n"
                                           u"13,\"A, B\",1,0,0,1\n"
                                           u"0,Нийт,5,1,2,2\n"));
}

} // namespace
