// The demo data set: complete, loadable on every engine, and its stored validity agrees with the formulas.
#include "data/DemoData.h"
#include "data/AppDATA.h"
#include "sql/NolBaseQuery.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"

#include "TestSupport.h"

#include <QSet>

using namespace lumir;
using test::Engine;

namespace {

// Runs each test once per engine on a fresh scratch database, with a core holding a memory vault
// and an application database opened for year 2021.
class DemoData : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<test::ScratchDatabase>(GetParam());
        LUMIR_REQUIRE_DATABASE(*scratch);
        core = std::make_unique<TAppCore>(std::make_unique<test::MemoryVault>());
        db = std::make_unique<TAppDB>(*core, StartProfile{scratch->Profile(), 2021});
    }

    // The rows of a statement as lists of texts.
    QList<QStringList> Rows(const QString &Statement)
    {
        QList<QStringList> out;
        // Results are read from QueryView, with every value taken as text, so numbers compare in
        // their text forms such as "11". A failed statement is recorded, but whatever QueryView
        // holds is still read.
        EXPECT_TRUE(db->EventSqlRun(Statement, true)) << Statement.toStdString();
        Dataset &q = db->QueryView();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (int f = 0; f < q.FieldCount(); ++f)
                row << q.AsString(q.FieldName(f));
            out << row;
        }
        return out;
    }

    // Members are destroyed in reverse order, so db is destroyed before the core it was built
    // from, and both before the scratch database.
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<TAppCore> core;
    std::unique_ptr<TAppDB> db;
};

// The value of a formula made of references joined by + and - (the only operators the demo forms use).
double Evaluate(const QString &Formula, const std::function<double(int)> &Ref)
{
    // Digits are collected into run; any other character adds the pending number, scaled by the
    // current sign, and then sets sign to -1 for '-' and +1 otherwise. For example, "1+3-2" with
    // Ref(c) = 10*c gives 10 + 30 - 20 = 20.
    double total = 0;
    int sign = 1;
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty())
            total += sign * Ref(run.toInt());
        run.clear();
    };
    for (const QChar c : Formula) {
        if (c.isDigit()) {
            run += c;
        } else {
            flush();
            sign = c == QLatin1Char('-') ? -1 : 1;
        }
    }
    flush();
    return total;
}

} // namespace

TEST_P(DemoData, LoadsACompleteDataSetOnlyIntoAnEmptyDatabase)
{
    const DemoSummary s = LoadDemoData(*db);
    EXPECT_EQ(s.Users, 16);
    EXPECT_EQ(s.Forms, 3);

    const QList<QStringList> aimags = Rows(QStringLiteral("select REGIONSA, REGIONNAME from LUMIRREGION where "
                                                          "REGIONSS=0 order by REGIONSA"));
    // LUMIRREGION has 22 top-level rows (REGIONSS=0), ordered by code from "11" to "85".
    ASSERT_EQ(aimags.size(), 22);
    EXPECT_EQ(aimags.first(), QStringList({QStringLiteral("11"), QStringLiteral("Улаанбаатар")}));
    EXPECT_EQ(aimags.last(), QStringList({QStringLiteral("85"), QStringLiteral("Увс")}));
    QSet<QString> withSoums;
    for (const QStringList &r : Rows(QStringLiteral("select REGIONSA from LUMIRREGION where REGIONSS>0")))
        withSoums << r[0];
    EXPECT_EQ(withSoums, QSet<QString>({QStringLiteral("11"), QStringLiteral("45"), QStringLiteral("61")}));
    EXPECT_EQ(Rows(QStringLiteral("select distinct AREAGROUP from LUMIRAREA")).size(), 5);
    EXPECT_EQ(Rows(QStringLiteral("select * from LUMIRAREA")).size(), 22);
    EXPECT_EQ(Rows(QStringLiteral("select REPORTKEY from LUMIRREPORT where REPORTCOL>0 and REPORTROW>0")).size(), 3);
    EXPECT_EQ(Rows(QStringLiteral("select REPORTROW, REPORTCOL from LUMIRREPORT where REPORTKEY=3")).first(),
              QStringList({QStringLiteral("1000"), QStringLiteral("200")}));

    // Every role: the administrator, a national and two aimag statistics users, a dozen units of several
    // organisation types in two aimags, owned by their aimag's statistics user.
    EXPECT_EQ(Rows(QStringLiteral("select USERNAME from LUMIRUSER where PERMISSION=9")).size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("select USERNAME from LUMIRUSER where ORGKEY=0 and REGIONSL=0")).size(), 2);
    EXPECT_EQ(Rows(QStringLiteral("select USERNAME from LUMIRUSER where ORGKEY=0 and REGIONSL=1")).size(), 2);
    const QList<QStringList> units =
        Rows(QStringLiteral("select REGIONSA, REGIONSH, USEROWNER from LUMIRUSER where ORGKEY>0"));
    EXPECT_EQ(units.size(), 12);
    QSet<QString> aimagsOfUnits, types;
    for (const QStringList &u : units) {
        aimagsOfUnits << u[0];
        types << u[1];
        // The owner key is the unit's aimag code padded to two digits followed by "000000001"; for
        // aimag 61 this gives "61000000001".
        EXPECT_EQ(u[2], ZeroFill(u[0].toInt(), 2) + QStringLiteral("000000001"));
    }
    EXPECT_EQ(aimagsOfUnits.size(), 2);
    EXPECT_GE(types.size(), 5);

    EXPECT_THROW(LoadDemoData(*db), DataError); // a second load would double everything
    EXPECT_TRUE(DatabaseHasUsers(*db));
}

TEST_P(DemoData, StoredValidityAgreesWithTheFormulas)
{
    LoadDemoData(*db);
    int correct = 0, wrong = 0;
    const QList<QStringList> status = Rows(QStringLiteral(
        "select USERKEY, REPORTKEY, REPORTVALID, REPORTROW, REPORTCOL from LUMIRSTATUS where REPORTVALID>0"));
    for (const QStringList &st : status) {
        const int form = st[1].toInt(), rows = st[3].toInt(), cols = st[4].toInt();
        const QString t = ValueTableName(form);
        ASSERT_TRUE(db->EventQueryOpen(
            db->TviewSheet(), t,
            QuerySelect(t, QString(), QStringLiteral("REPORTYEAR=2021 and USERKEY='") + st[0] + QStringLiteral("'"),
                        QStringLiteral("TITLENUM"))));
        Dataset &sheet = db->TviewSheet();
        // The sheet has one row per title row; TITLENUM, counting from 1, selects the row of v,
        // and column field c+1 fills v column c.
        ASSERT_EQ(sheet.RecordCount(), rows);
        QList<QList<double>> v(rows, QList<double>(cols));
        for (sheet.First(); !sheet.Eof(); sheet.Next())
            for (int c = 0; c < cols; ++c)
                v[sheet.AsInteger(QStringLiteral("TITLENUM")) - 1][c] = sheet.AsFloat(ColumnFieldName(c + 1));

        int mismatches = 0;
        for (const QStringList &title : Rows(QStringLiteral("select TITLETYPE, TITLENUM, TITLEFRML from LUMIRTITLE "
                                                            "where REPORTKEY=") +
                                             st[1])) {
            const int kind = title[0].toInt(), num = title[1].toInt();
            // One TITLEFRML can hold several formulas separated by ';'. A title of type 1 combines
            // columns and is checked in every row against column num. Any other type combines rows
            // and is checked in every column against row num.
            for (const QString &formula : title[2].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                if (kind == 1) {
                    for (int r = 0; r < rows; ++r)
                        mismatches += Evaluate(formula, [&](int c) { return v[r][c - 1]; }) != v[r][num - 1];
                } else {
                    for (int c = 0; c < cols; ++c)
                        mismatches += Evaluate(formula, [&](int r) { return v[r - 1][c]; }) != v[num - 1][c];
                }
            }
        }
        // A form without mismatches must be stored with REPORTVALID "1", and a form with any
        // mismatch must be stored with another value.
        EXPECT_EQ(mismatches == 0, st[2] == QStringLiteral("1")) << "user " << st[0].toStdString() << " form " << form;
        (mismatches == 0 ? correct : wrong)++;
    }
    // The demo data must contain both correct and wrong forms, so both outcomes are exercised.
    EXPECT_GE(correct, 5);
    EXPECT_GE(wrong, 2);
}

TEST_P(DemoData, EveryDemoLoginWorks)
{
    LoadDemoData(*db);
    for (const DemoLogin &l : DemoLogins()) {
        // Each login starts from a logged-out core, so no state is carried over from the previous
        // user.
        core->UserLogout();
        EXPECT_TRUE(db->ActionUserLog(l.Name, l.Password, false)) << l.Name.toStdString();
        if (l.Name == QLatin1String("admin")) {
            EXPECT_EQ(TextToInt(core->AppUser().Permission()), 9);
        }
        if (l.Name == QLatin1String("orkhon")) {
            EXPECT_EQ(core->LoginOrgKey, 0);
            EXPECT_EQ(core->LoginAimag, 61);
            EXPECT_EQ(core->LoginLevel, 1);
        }
        if (l.Name == QLatin1String("erdmin")) {
            EXPECT_GE(core->LoginOrgKey, 1);
        }
    }
}

// Every DemoData test runs once on SQLite and once on MariaDB.
INSTANTIATE_TEST_SUITE_P(Engines, DemoData, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);
