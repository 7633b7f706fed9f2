// The store's contract (store/ReportStore.h), run on every store of ContractStores(): the login and the
// session value, the refusals (kind Refused, or Locked for a confirmed report) that change nothing, the save and
// its read back, another unit's report read within the reader's scope only, the confirmation, the form
// catalogue, the scope and its counts, what a consolidation reads, the administration of users and regions, the
// audit row each change writes, and a store that cannot reach its data. The demo data set is the ground: its
// users, its three forms and its reports (erdmin's report of form 1 is confirmed, enkh.elit's is correct and
// open, uurkhaichin's has errors, and narlag reports in another aimag). A store that keeps no administration
// (the store in memory) runs the tests of the login, the forms and the reports, and the others skip it.
#include "StoreContract.h"

#include "TestSupport.h"
#include "data/DemoData.h"
#include "pack/PackFile.h"

#include <QSet>
#include <algorithm>

using namespace lumir;
using lumir::test::StoreMaker;

namespace {

const QString Admin = QStringLiteral("admin");
const QString Orkhon = QStringLiteral("orkhon");       // the statistics user of aimag 61
const QString Darkhan = QStringLiteral("darkhan");     // the statistics user of aimag 45
const QString Erdmin = QStringLiteral("erdmin");       // a unit of aimag 61: form 1 confirmed
const QString Enkh = QStringLiteral("enkh.elit");      // a unit of aimag 61: form 1 correct, not confirmed
const QString Uurkhai = QStringLiteral("uurkhaichin"); // a unit of aimag 61: form 1 with errors
const QString Narlag = QStringLiteral("narlag");       // a unit of aimag 45: form 1 correct
const QString Nobody;                                  // nobody logged in

QString DemoPassword(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    ADD_FAILURE() << "no demo login " << Name.toStdString();
    return {};
}

// The kind of the StoreError Run throws; nothing when it throws none. Any other exception fails the test: no
// other may leave a store.
std::optional<StoreErrorKind> ErrorOf(const std::function<void()> &Run, QString *Message = nullptr)
{
    try {
        Run();
    } catch (const StoreError &e) {
        if (Message)
            *Message = e.Message();
        return e.Kind();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "not a StoreError: " << e.what();
        return StoreErrorKind::ProgramFault;
    }
    return std::nullopt;
}

const char *KindName(std::optional<StoreErrorKind> Kind)
{
    if (!Kind)
        return "none";
    switch (*Kind) {
    case StoreErrorKind::Refused: return "Refused";
    case StoreErrorKind::NotFound: return "NotFound";
    case StoreErrorKind::Locked: return "Locked";
    case StoreErrorKind::Conflict: return "Conflict";
    case StoreErrorKind::Unavailable: return "Unavailable";
    case StoreErrorKind::Server: return "Server";
    case StoreErrorKind::ProgramFault: return "ProgramFault";
    }
    return "?";
}

// A correct report of form 1 (6 rows, 5 columns: row 1 the sum of rows 2-6, column 4 the sum of columns 2 and
// 3), with one cell left empty; Spoiled breaks the column formula in row 3.
EntryGrid FormOneValues(bool Spoiled = false)
{
    EntryGrid g(6, 5);
    for (int r = 2; r <= 6; ++r) {
        g.SetValue(r, 1, 10 * r);
        g.SetValue(r, 2, 3 * r);
        g.SetValue(r, 3, r + 0.5);
        g.SetValue(r, 4, 4 * r + 0.5);
        g.SetValue(r, 5, 100 * r);
    }
    g.SetEmpty(6, 5);
    for (int c = 1; c <= 5; ++c) {
        double sum = 0;
        for (int r = 2; r <= 6; ++r)
            sum += g.Value(r, c);
        g.SetValue(1, c, sum);
    }
    if (Spoiled)
        g.SetValue(3, 4, g.Value(3, 4) + 1);
    return g;
}

// The cells as text, empty ones as "-", for comparing two grids with a readable difference.
QStringList Cells(const EntryGrid &G)
{
    QStringList out;
    for (int r = 1; r <= G.Rows(); ++r) {
        QStringList row;
        for (int c = 1; c <= G.Columns(); ++c)
            row << (G.IsEmpty(r, c) ? QStringLiteral("-") : QString::number(G.Value(r, c), 'g', 15));
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

// What two pictures do not share, for the message of a failure.
std::string Difference(const QStringList &Before, const QStringList &After)
{
    QStringList gone = Before, came = After;
    for (const QString &l : Before)
        came.removeOne(l);
    for (const QString &l : After)
        gone.removeOne(l);
    for (qsizetype i = 0; i < std::min(Before.size(), After.size()); ++i)
        if (Before[i] != After[i])
            return "first change at " + std::to_string(i) + ": " + Before[i].toStdString() + " -> " +
                   After[i].toStdString();
    return "gone: " + gone.join(QStringLiteral(" / ")).toStdString() +
           "\ncame: " + came.join(QStringLiteral(" / ")).toStdString();
}

QString Line(const AuditEntry &E)
{
    return QStringList{E.When.toString(Qt::ISODateWithMs),
                       E.User,
                       E.Action,
                       QString::number(E.Form),
                       QString::number(E.Year),
                       E.Unit,
                       E.Detail}
        .join(QLatin1Char('|'));
}

class StoreContract : public testing::TestWithParam<StoreMaker> {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        held = GetParam().Make();
        if (!held) {
            if (GetParam().NeedsServer && test::MariaDbRequired())
                FAIL() << GetParam().Name << ": the server is required (CI=true) but the store could not be made";
            GTEST_SKIP() << GetParam().Name << ": no server for this store here";
        }
    }

    ReportStore &Store() { return *held; }

    // Logs Name in with its demo password (Nobody: logs out).
    void As(const QString &Name)
    {
        Store().LogOut();
        if (Name.isEmpty())
            return;
        const LoginOutcome in = Store().LogIn(Name, DemoPassword(Name), false);
        ASSERT_TRUE(in.Done) << Name.toStdString();
    }

    ReportInfo Form(int Key)
    {
        for (const CatalogueEntry &e : Store().Catalogue())
            if (e.Key == Key)
                return e.Info();
        ADD_FAILURE() << "form " << Key << " is not in the catalogue";
        return {};
    }

    // The user's key, as the administrator's list holds it (leaves the administrator logged in).
    QString KeyOf(const QString &Name)
    {
        As(Admin);
        for (const UserRecord &u : Store().Users())
            if (u.Name == Name)
                return u.Key;
        ADD_FAILURE() << "no user " << Name.toStdString();
        return {};
    }

    std::optional<UserRecord> UserNamed(const QString &Name)
    {
        for (const UserRecord &u : Store().Users())
            if (u.Name == Name)
                return u;
        return std::nullopt;
    }

    // The whole trail as the administrator reads it (leaves the administrator logged in).
    QStringList AuditLines()
    {
        As(Admin);
        QStringList lines;
        for (const AuditEntry &e : Store().Audit({}))
            lines << Line(e);
        lines.sort();
        return lines;
    }

    // Everything a change could touch, as the administrator and the units see it. The administrator's login
    // proves the administrator's password is the demo's still.
    QStringList Picture()
    {
        QStringList p;
        As(Admin);
        for (const UserRecord &u : Store().Users())
            p << QStringList{u.Key,
                             u.Name,
                             u.FullName,
                             u.Unit,
                             u.Owner,
                             QString::number(u.Permission),
                             QString::number(u.OrgKey),
                             QString::number(u.Aimag),
                             QString::number(u.Soum),
                             QString::number(u.Disabled),
                             QString::number(u.MustChange)}
                     .join(QLatin1Char('|'));
        for (const int year : {2021, 2022})
            for (const CatalogueEntry &e : Store().Catalogue(year))
                p << QStringLiteral("form %1 %2 %3 %4x%5")
                         .arg(e.Key)
                         .arg(e.Year)
                         .arg(e.Name)
                         .arg(e.Rows)
                         .arg(e.Columns);
        for (const int key : {1, 2}) {
            const std::optional<FormDefinition> f = Store().ReadForm(key);
            if (f)
                for (const FormTitle &t : f->ColumnTitles)
                    p << t.Text + QLatin1Char('=') + t.Formula;
        }
        if (!GetParam().KeepsAdministration) {
            p << UnitsPicture();
            p.sort();
            return p;
        }
        for (const RegionEntry &r : Store().Regions())
            p << QStringLiteral("region %1 %2 %3 %4").arg(r.Aimag).arg(r.Soum).arg(r.Node).arg(r.Name);
        for (const AreaRecord &a : Store().Areas())
            p << QStringLiteral("area %1 %2 %3 %4").arg(a.Key).arg(a.Group).arg(a.Name).arg(a.Number);
        p << AuditLines();
        p << UnitsPicture();
        // Compared as a whole: a list may come in another order (a unit's first form list puts the status rows
        // it has just made last).
        p.sort();
        return p;
    }

    // The locks, the form lists and the report of form 1 of two units, as they see them.
    QStringList UnitsPicture()
    {
        QStringList p;
        for (const QString &unit : {Erdmin, Enkh}) {
            const ReportLock lock = Store().ReadLock(1, KeyOf(unit));
            p << QStringLiteral("lock %1 %2 %3").arg(unit).arg(lock.Locked).arg(lock.By);
        }
        for (const QString &unit : {Erdmin, Enkh}) {
            As(unit);
            for (const UnitForm &f : Store().UnitForms())
                p << QStringLiteral("status %1 %2 %3 %4").arg(unit).arg(f.Info.Key()).arg(f.Valid).arg(f.Confirmed);
            if (const std::optional<StoredReport> r = Store().ReadReport(Form(1)))
                for (const QString &row : Cells(r->Values))
                    p << unit + QStringLiteral(" values ") + row;
        }
        return p;
    }

    std::shared_ptr<ReportStore> held;
};

// ----- The login and the session -----

// What a store keeps only when it administers users, regions, confirmation and the audit trail: run on those
// stores alone (see StoreMaker::KeepsAdministration).
class StoreAdminContract : public StoreContract {};

TEST_P(StoreContract, LogInAdmitsTheRightPasswordOnlyAndTellsTheSession)
{
    struct Case {
        QString name, password;
        bool done;
        int orgKey; // -1: a unit (1 or more)
        int aimag, soum, permission;
    };
    const Case cases[] = {
        {Admin, QStringLiteral("Admin-2021"), true, 0, 0, 0, 9},
        {Orkhon, QStringLiteral("Orkhon-2021"), true, 0, 61, 0, 1},
        {QStringLiteral("uls"), QStringLiteral("Uls-2021"), true, 0, 0, 0, 1},
        {Erdmin, QStringLiteral("Demo-2021"), true, -1, 61, 1, 0},
        {Enkh, QStringLiteral("Demo-2021"), true, -1, 61, 4, 0},
        {QStringLiteral("ERDMIN"), QStringLiteral("Demo-2021"), true, -1, 61, 1, 0}, // names are lower-cased
        {Admin, QStringLiteral("admin-2021"), false, 0, 0, 0, 0},                    // passwords are not
        {Erdmin, QStringLiteral("Admin-2021"), false, 0, 0, 0, 0},
        {QStringLiteral("nobody"), QStringLiteral("Demo-2021"), false, 0, 0, 0, 0},
        {QString(), QString(), false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.password.toStdString());
        Store().LogOut();
        const LoginOutcome in = Store().LogIn(c.name, c.password, false);
        EXPECT_EQ(in.Done, c.done);
        EXPECT_FALSE(in.Paused);
        const StoreSession s = Store().Session();
        EXPECT_EQ(s.LoggedIn, c.done);
        if (!c.done)
            continue;
        EXPECT_GE(s.UserKey.size(), 10) << s.UserKey.toStdString();
        EXPECT_EQ(s.Name.toLower(), c.name.toLower());
        if (c.orgKey < 0) {
            EXPECT_GE(s.OrgKey, 1);
        } else {
            EXPECT_EQ(s.OrgKey, c.orgKey);
        }
        EXPECT_EQ(s.Aimag, c.aimag);
        EXPECT_EQ(s.Soum, c.soum);
        EXPECT_EQ(s.Permission, c.permission);
        EXPECT_EQ(s.Administrator(), c.permission == 9);
        EXPECT_EQ(s.StatisticsUser(), c.orgKey == 0);
        EXPECT_FALSE(s.MustChangePassword);
        EXPECT_FALSE(s.FullName.isEmpty());
    }
    Store().LogOut();
    EXPECT_FALSE(Store().Session().LoggedIn);
    EXPECT_FALSE(Store().Session().Administrator());
}

// After five wrong passwords the name is paused: the right one is then refused without a look, and says how
// long to wait. Another name is not paused.
TEST_P(StoreContract, RepeatedFailuresPauseTheName)
{
    LoginOutcome last;
    for (int i = 0; i < 5; ++i)
        last = Store().LogIn(Enkh, QStringLiteral("guess-%1").arg(i), false);
    EXPECT_FALSE(last.Done);
    EXPECT_GT(last.Wait, 0);
    const LoginOutcome paused = Store().LogIn(Enkh, DemoPassword(Enkh), false);
    EXPECT_FALSE(paused.Done);
    EXPECT_TRUE(paused.Paused);
    EXPECT_GT(paused.Wait, 0);
    EXPECT_FALSE(Store().Session().LoggedIn);
    const LoginOutcome other = Store().LogIn(Erdmin, DemoPassword(Erdmin), false);
    EXPECT_TRUE(other.Done);
    EXPECT_FALSE(other.Paused);
}

// A disabled user who gives the right password is told so (Refused); a wrong password learns nothing more
// than any wrong password does. Enabled again, the user gets in.
TEST_P(StoreAdminContract, ADisabledUserIsRefusedOnlyOnceThePasswordIsRight)
{
    As(Admin);
    Store().ChangeUser({UserChange::Kind::Disable, {}, {}, Enkh, {}});
    Store().LogOut();
    EXPECT_EQ(ErrorOf([&] { Store().LogIn(Enkh, DemoPassword(Enkh), false); }), StoreErrorKind::Refused);
    EXPECT_FALSE(Store().Session().LoggedIn);
    LoginOutcome wrong;
    EXPECT_EQ(ErrorOf([&] { wrong = Store().LogIn(Enkh, QStringLiteral("not-the-one"), false); }), std::nullopt);
    EXPECT_FALSE(wrong.Done);
    As(Admin);
    Store().ChangeUser({UserChange::Kind::Enable, {}, {}, Enkh, {}});
    As(Enkh);
    EXPECT_TRUE(Store().Session().LoggedIn);
}

// A reset password works once and asks for a change; the user's own SetPassword is that change.
TEST_P(StoreAdminContract, AResetPasswordMustBeChangedByItsUser)
{
    As(Admin);
    const QString temporary = QStringLiteral("Temporary-77");
    Store().ChangeUser({UserChange::Kind::ResetPassword, {}, {}, Erdmin, temporary});
    ASSERT_TRUE(UserNamed(Erdmin).has_value());
    EXPECT_TRUE(UserNamed(Erdmin)->MustChange);
    Store().LogOut();
    EXPECT_FALSE(Store().LogIn(Erdmin, DemoPassword(Erdmin), false).Done);
    ASSERT_TRUE(Store().LogIn(Erdmin, temporary, false).Done);
    EXPECT_TRUE(Store().Session().MustChangePassword);
    EXPECT_TRUE(Store().SetPassword(Erdmin, QStringLiteral("Own-choice-2021")));
    EXPECT_FALSE(Store().Session().MustChangePassword);
    Store().LogOut();
    EXPECT_FALSE(Store().LogIn(Erdmin, temporary, false).Done);
    EXPECT_TRUE(Store().LogIn(Erdmin, QStringLiteral("Own-choice-2021"), false).Done);
    // The own change with the old password: false when the old one is wrong, Refused when the new one is weak.
    EXPECT_FALSE(Store().ChangePassword(QStringLiteral("wrong-old-pw"), QStringLiteral("Another-2021")));
    EXPECT_EQ(ErrorOf([&] { Store().ChangePassword(QStringLiteral("Own-choice-2021"), QStringLiteral("short")); }),
              StoreErrorKind::Refused);
    EXPECT_TRUE(Store().ChangePassword(QStringLiteral("Own-choice-2021"), QStringLiteral("Another-2021")));
    Store().LogOut();
    EXPECT_TRUE(Store().LogIn(Erdmin, QStringLiteral("Another-2021"), false).Done);
}

// A user whose password an administrator reset changes nothing before changing it: a save, a confirmation, a
// form are refused and leave everything as it was; once the password is the user's own, they go through.
TEST_P(StoreAdminContract, AWaitingResetChangesNothingButThePassword)
{
    const QString uurkhai = KeyOf(Uurkhai);
    for (const QString &name : {Uurkhai, Orkhon})
        Store().ChangeUser({UserChange::Kind::ResetPassword, {}, {}, name, QStringLiteral("Temporary-55")});
    const auto logIn = [&](const QString &Name, const QString &Password) {
        Store().LogOut();
        ASSERT_TRUE(Store().LogIn(Name, Password, false).Done);
    };
    // The unit's report as the administrator sees it, and the trail.
    const auto picture = [&] {
        QStringList p = AuditLines();
        const ReportLock lock = Store().ReadLock(1, uurkhai);
        p << QStringLiteral("lock %1 %2").arg(lock.Locked).arg(lock.By);
        if (const std::optional<StoredReport> r = Store().ReadReport(Form(1), uurkhai))
            p << Cells(r->Values);
        return p;
    };

    struct Case {
        const char *label;
        QString who;
        std::function<void(ReportStore &)> run;
    };
    const Case cases[] = {
        {"a save", Uurkhai, [&](ReportStore &S) { S.SaveReport(Form(1), FormOneValues()); }},
        {"a confirmation", Orkhon, [&](ReportStore &S) { S.Confirm(1, {uurkhai}, false); }},
    };
    const QStringList before = picture();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        logIn(c.who, QStringLiteral("Temporary-55"));
        EXPECT_TRUE(Store().Session().MustChangePassword);
        const std::optional<StoreErrorKind> kind = ErrorOf([&] { c.run(Store()); });
        EXPECT_EQ(kind, StoreErrorKind::Refused) << KindName(kind);
    }
    const QStringList after = picture();
    EXPECT_EQ(after, before) << Difference(before, after);
    // Once the password is the user's own, the same work goes through: the save makes the report correct, and
    // the confirmation locks it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        logIn(c.who, QStringLiteral("Temporary-55"));
        EXPECT_TRUE(Store().ChangePassword(QStringLiteral("Temporary-55"), QStringLiteral("Own-choice-2021")));
        EXPECT_FALSE(Store().Session().MustChangePassword);
        const std::optional<StoreErrorKind> kind = ErrorOf([&] { c.run(Store()); });
        EXPECT_EQ(kind, std::nullopt) << KindName(kind);
    }
    EXPECT_TRUE(Store().ReadLock(1, uurkhai).Locked);
}

// ----- Refusals: each is a StoreError of its kind and changes nothing -----

struct Refusal {
    const char *label;
    bool administration; // asks for what only a store that keeps the administration has
    QString who;
    StoreErrorKind kind;
    std::function<void(ReportStore &)> run;
};

NewUser SomeUnit()
{
    NewUser u;
    u.Key = QStringLiteral("61049899001");
    u.Name = QStringLiteral("shine.unit");
    u.Password = QStringLiteral("Shine-unit-2021");
    u.FullName = QStringLiteral("Шинэ Нэгж");
    u.Unit = QStringLiteral("Шинэ өрхийн эмнэлэг");
    u.OrgKey = 1;
    u.Aimag = 61;
    u.Soum = 4;
    u.OrgType = 98;
    u.UnitNumber = 99;
    u.Owner = QStringLiteral("61000000001");
    return u;
}

FormDefinition SomeForm()
{
    FormDefinition f;
    f.Group = 1;
    f.Name = QStringLiteral("Туршилтын маягт");
    f.Resize(3, 2);
    f.ColumnTitles[0].Text = QStringLiteral("Бүгд");
    f.ColumnTitles[1].Text = QStringLiteral("Үүнээс");
    f.RowTitles[0] = {QStringLiteral("Нийт"), QStringLiteral("2+3")};
    return f;
}

const std::vector<Refusal> &Refusals()
{
    static const std::vector<Refusal> rows = [] {
        using K = StoreErrorKind;
        const auto addUser = [](ReportStore &S) { S.ChangeUser({UserChange::Kind::Add, SomeUnit(), {}, {}, {}}); };
        const auto disable = [](ReportStore &S) { S.ChangeUser({UserChange::Kind::Disable, {}, {}, Enkh, {}}); };
        const auto reset = [](ReportStore &S) {
            S.ChangeUser({UserChange::Kind::ResetPassword, {}, {}, Enkh, QStringLiteral("Temporary-77")});
        };
        const auto hash = [](ReportStore &S) { S.ChangeUser({UserChange::Kind::HashPlainPasswords, {}, {}, {}, {}}); };
        const auto addSoum = [](ReportStore &S) {
            S.ChangeRegion({RegionChange::Kind::AddSoum, 61, 50, 0, 0, QStringLiteral("Шинэ сум"), {}});
        };
        const auto rename = [](ReportStore &S) {
            S.ChangeRegion({RegionChange::Kind::Rename, 61, 0, 0, 0, QStringLiteral("Өөр нэр"), {}});
        };
        const auto editArea = [](ReportStore &S) {
            S.ChangeRegion({RegionChange::Kind::EditArea, 0, 0, 0, 0, {}, AreaRecord{61, 1, QStringLiteral("Бүс"), 1}});
        };
        const auto createForm = [](ReportStore &S) {
            FormDefinition f = SomeForm();
            S.CreateForm(f);
        };
        const auto renameForm = [](ReportStore &S) {
            FormDefinition f = S.ReadForm(1).value_or(SomeForm());
            f.Name = QStringLiteral("Өөр нэр");
            S.SaveForm(f);
        };
        const auto copyYear = [](ReportStore &S) { S.CopyYear(2021, 2022); };
        const auto audit = [](ReportStore &S) { S.Audit({}); };
        const auto users = [](ReportStore &S) { S.Users(); };
        const auto takeAdmin = [](ReportStore &S) { S.SetPassword(Admin, QStringLiteral("Taken-over-2021")); };
        const auto saveOne = [](ReportStore &S) {
            ReportInfo one;
            one.SetKey(1);
            one.SetRow(6);
            one.SetColumn(5);
            one.SetTitle(QStringLiteral("Эмнэлгийн ор, хэвтэн эмчлүүлэгч"));
            S.SaveReport(one, FormOneValues());
        };
        return std::vector<Refusal>{
            // A unit may do none of the administrator's or the statistics office's work.
            {"UnitListsUsers", false, Erdmin, K::Refused, users},
            {"UnitAddsUser", true, Erdmin, K::Refused, addUser},
            {"UnitDisablesUser", true, Erdmin, K::Refused, disable},
            {"UnitResetsPassword", true, Erdmin, K::Refused, reset},
            {"UnitHashesPasswords", true, Erdmin, K::Refused, hash},
            {"UnitSetsAdministratorsPassword", false, Erdmin, K::Refused, takeAdmin},
            // Without a reset waiting, the own password changes only with the old one (ChangePassword).
            {"UnitSetsOwnPasswordWithoutReset", false, Erdmin, K::Refused,
             [](ReportStore &S) { S.SetPassword(Erdmin, QStringLiteral("Erdmin-new-2021")); }},
            {"UnitAddsSoum", true, Erdmin, K::Refused, addSoum},
            {"UnitRenamesAimag", true, Erdmin, K::Refused, rename},
            {"UnitEditsArea", true, Erdmin, K::Refused, editArea},
            {"UnitCreatesForm", false, Erdmin, K::Refused, createForm},
            {"UnitChangesForm", false, Erdmin, K::Refused, renameForm},
            {"UnitCopiesYear", false, Erdmin, K::Refused, copyYear},
            {"UnitReadsAudit", true, Erdmin, K::Refused, audit},
            // A statistics user reads and confirms, and changes no user, region or form.
            {"StatisticianListsUsers", false, Orkhon, K::Refused, users},
            {"StatisticianAddsUser", true, Orkhon, K::Refused, addUser},
            {"StatisticianSetsAdministratorsPassword", false, Orkhon, K::Refused, takeAdmin},
            {"StatisticianAddsSoum", true, Orkhon, K::Refused, addSoum},
            {"StatisticianCreatesForm", false, Orkhon, K::Refused, createForm},
            {"StatisticianChangesForm", false, Orkhon, K::Refused, renameForm},
            {"StatisticianCopiesYear", false, Orkhon, K::Refused, copyYear},
            // Nobody logged in does nothing.
            {"NobodyListsUsers", false, Nobody, K::Refused, users},
            {"NobodyAddsUser", true, Nobody, K::Refused, addUser},
            {"NobodySetsAdministratorsPassword", false, Nobody, K::Refused, takeAdmin},
            // The first administrator is added without a login only while the database has none.
            {"NobodyAddsAnotherFirstAdministrator", true, Nobody, K::Refused,
             [](ReportStore &S) {
                 NewUser u = SomeUnit();
                 u.Permission = 9;
                 u.OrgKey = 0;
                 S.ChangeUser({UserChange::Kind::AddFirstAdministrator, u, {}, {}, {}});
             }},
            {"NobodyCreatesForm", false, Nobody, K::Refused, createForm},
            {"NobodyReadsAudit", true, Nobody, K::Refused, audit},
            {"NobodySavesReport", false, Nobody, K::Refused, saveOne},
            // The administrator is refused what would break the data or lock everyone out.
            {"AdministratorDisablesSelf", true, Admin, K::Refused,
             [](ReportStore &S) {
                 S.ChangeUser({UserChange::Kind::Disable, {}, {}, Admin, {}});
             }},
            {"AdministratorDropsOwnPermission", true, Admin, K::Refused,
             [](ReportStore &S) {
                 for (UserRecord u : S.Users())
                     if (u.Name == Admin) {
                         u.Permission = 1;
                         S.ChangeUser({UserChange::Kind::Edit, {}, u, {}, {}});
                     }
             }},
            {"AdministratorAddsTakenName", true, Admin, K::Refused,
             [](ReportStore &S) {
                 NewUser u = SomeUnit();
                 u.Name = Erdmin;
                 S.ChangeUser({UserChange::Kind::Add, u, {}, {}, {}});
             }},
            {"AdministratorAddsWeakPassword", true, Admin, K::Refused,
             [](ReportStore &S) {
                 NewUser u = SomeUnit();
                 u.Password = QStringLiteral("short");
                 S.ChangeUser({UserChange::Kind::Add, u, {}, {}, {}});
             }},
            {"AdministratorEnablesEnabledUser", true, Admin, K::Refused,
             [](ReportStore &S) {
                 S.ChangeUser({UserChange::Kind::Enable, {}, {}, Enkh, {}});
             }},
            {"AdministratorResetsToWeakPassword", true, Admin, K::Refused,
             [](ReportStore &S) {
                 S.ChangeUser({UserChange::Kind::ResetPassword, {}, {}, Enkh, QStringLiteral("short")});
             }},
            {"AdministratorAddsSoumToMissingAimag", true, Admin, K::Refused,
             [](ReportStore &S) {
                 S.ChangeRegion({RegionChange::Kind::AddSoum, 99, 1, 0, 0, QStringLiteral("Сум"), {}});
             }},
            {"AdministratorMovesSoumUsersHold", true, Admin, K::Refused,
             [](ReportStore &S) {
                 S.ChangeRegion({RegionChange::Kind::MoveSoum, 61, 1, 61, 60, {}, {}});
             }},
            {"AdministratorAddsSecondAreaOfAimag", true, Admin, K::Refused,
             [](ReportStore &S) {
                 S.ChangeRegion(
                     {RegionChange::Kind::AddArea, 0, 0, 0, 0, {}, AreaRecord{61, 2, QStringLiteral("Бүс"), 9}});
             }},
            {"AdministratorCreatesFormWithBadFormula", false, Admin, K::Refused,
             [](ReportStore &S) {
                 FormDefinition f = SomeForm();
                 f.RowTitles[0].Formula = QStringLiteral("2++9");
                 S.CreateForm(f);
             }},
            {"AdministratorCutsStoredValues", false, Admin, K::Refused,
             [](ReportStore &S) {
                 FormDefinition f = S.ReadForm(1).value_or(SomeForm());
                 f.Rows = 2;
                 f.Resize(2, f.Columns);
                 f.RowTitles[0].Formula = QStringLiteral("2");
                 S.SaveForm(f);
             }},
            {"AdministratorCopiesYearOntoItself", false, Admin, K::Refused,
             [](ReportStore &S) { S.CopyYear(2021, 2021); }},
            // A confirmed report is locked for its unit.
            {"UnitSavesConfirmedReport", false, Erdmin, K::Locked, saveOne},
            {"UnitSavesConfirmedReportAsItsWindowChecked", false, Erdmin, K::Locked,
             [](ReportStore &S) {
                 ReportInfo one;
                 one.SetKey(1);
                 one.SetRow(6);
                 one.SetColumn(5);
                 S.SaveReport(one, FormOneValues(), ReportStore::SaveFormulas{{}, {}});
             }},
            {"UnitImportsIntoConfirmedReport", false, Erdmin, K::Locked,
             [](ReportStore &S) {
                 ReportInfo one;
                 one.SetKey(1);
                 one.SetRow(6);
                 one.SetColumn(5);
                 S.SaveReport(one, FormOneValues(true), std::nullopt, SaveLines::All, AuditAction::Import);
             }},
        };
    }();
    return rows;
}

TEST_P(StoreContract, EveryRefusalHasItsKindAMessageAndChangesNothing)
{
    const QStringList before = Picture();
    for (const Refusal &r : Refusals()) {
        if (r.administration && !GetParam().KeepsAdministration)
            continue;
        SCOPED_TRACE(r.label);
        As(r.who);
        QString message;
        const std::optional<StoreErrorKind> kind = ErrorOf([&] { r.run(Store()); }, &message);
        EXPECT_EQ(kind, r.kind) << "got " << KindName(kind);
        if (kind) {
            EXPECT_FALSE(message.trimmed().isEmpty());
        }
        // The refused user's session is as it was.
        EXPECT_EQ(Store().Session().Name.toLower(), r.who);
        const QStringList after = Picture();
        EXPECT_EQ(after, before) << Difference(before, after);
        if (after != before)
            break; // what follows would be measured against another picture
    }
}

// ----- Reports: the save, its read back and the lock -----

TEST_P(StoreContract, ASaveIsReadBackWithItsCheckAndStatus)
{
    struct Case {
        const char *label;
        bool spoiled;
        SaveLines lines;
        int valid;
    };
    const Case cases[] = {
        {"correct", false, SaveLines::All, 1},
        {"with errors", true, SaveLines::All, 2},
        {"with errors, first line only", true, SaveLines::FirstOnly, 2},
        {"correct again", false, SaveLines::FirstOnly, 1},
    };
    As(Enkh);
    const ReportInfo one = Form(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const EntryGrid values = FormOneValues(c.spoiled);
        const SaveOutcome saved = Store().SaveReport(one, values, std::nullopt, c.lines);
        EXPECT_EQ(saved.Correct, !c.spoiled);
        EXPECT_EQ(saved.Lines.isEmpty(), !c.spoiled);
        if (c.lines == SaveLines::FirstOnly) {
            EXPECT_LE(saved.Lines.size(), 1);
        } else if (c.spoiled) {
            EXPECT_GE(saved.Lines.size(), 2); // the column's formula and the total row's
        }
        const std::optional<StoredReport> read = Store().ReadReport(one);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(Cells(read->Values), Cells(values));
        EXPECT_EQ(read->RowTitles.size(), 6);
        EXPECT_EQ(read->ColumnTitles.size(), 5);
        EXPECT_FALSE(read->ColumnFormulas.empty());
        EXPECT_FALSE(read->RowFormulas.empty());
        const std::vector<UnitForm> forms = Store().UnitForms();
        const auto f = std::find_if(forms.begin(), forms.end(), [](const UnitForm &u) { return u.Info.Key() == 1; });
        ASSERT_NE(f, forms.end());
        EXPECT_EQ(f->Valid, c.valid);
        EXPECT_FALSE(f->Confirmed);
    }
    // The statistics user of the aimag reads the same values under the unit's key.
    const QString key = KeyOf(Enkh);
    As(Orkhon);
    const std::optional<StoredReport> seen = Store().ReadReport(one, key);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(Cells(seen->Values), Cells(FormOneValues()));
    // Nobody logged in reads nothing.
    Store().LogOut();
    EXPECT_FALSE(Store().ReadReport(one).has_value());
}

// The formulas an open window showed decide the check of its save, not the stored ones.
TEST_P(StoreContract, ASaveChecksByTheFormulasItIsGiven)
{
    As(Enkh);
    const ReportInfo one = Form(1);
    const EntryGrid spoiled = FormOneValues(true);
    const SaveOutcome lenient = Store().SaveReport(one, spoiled, ReportStore::SaveFormulas{{}, {}});
    EXPECT_TRUE(lenient.Correct);
    const SaveOutcome strict =
        Store().SaveReport(one, FormOneValues(), ReportStore::SaveFormulas{{{1, QStringLiteral("2")}}, {}});
    EXPECT_FALSE(strict.Correct); // column 1 is not column 2 in these values
    const std::vector<UnitForm> forms = Store().UnitForms();
    const auto f = std::find_if(forms.begin(), forms.end(), [](const UnitForm &u) { return u.Info.Key() == 1; });
    ASSERT_NE(f, forms.end());
    EXPECT_EQ(f->Valid, 2);
}

TEST_P(StoreAdminContract, AConfirmationLocksTheReportUntilItIsUndone)
{
    const QString enkh = KeyOf(Enkh);
    const QString orkhon = KeyOf(Orkhon);
    As(Enkh);
    const ReportInfo one = Form(1);
    EXPECT_FALSE(Store().ReadLock(1, enkh).Locked);
    EXPECT_TRUE(Store().ReadLock(1, enkh).StatusStored);

    As(Orkhon);
    const ApprovalBatch confirmed = Store().Confirm(1, {enkh}, false);
    EXPECT_EQ(confirmed.Done, 1);
    EXPECT_TRUE(confirmed.Refused.isEmpty());
    const ReportLock lock = Store().ReadLock(1, enkh);
    EXPECT_TRUE(lock.Locked);
    EXPECT_EQ(lock.By, orkhon);
    EXPECT_FALSE(lock.ByName.isEmpty());
    EXPECT_TRUE(lock.When.isValid());

    As(Enkh);
    const std::vector<UnitForm> forms = Store().UnitForms();
    const auto f = std::find_if(forms.begin(), forms.end(), [](const UnitForm &u) { return u.Info.Key() == 1; });
    ASSERT_NE(f, forms.end());
    EXPECT_TRUE(f->Confirmed);
    const std::optional<StoredReport> kept = Store().ReadReport(one);
    ASSERT_TRUE(kept.has_value());
    QString message;
    EXPECT_EQ(ErrorOf([&] { Store().SaveReport(one, FormOneValues(true)); }, &message), StoreErrorKind::Locked);
    EXPECT_TRUE(message.contains(lock.ByName)) << message.toStdString();
    EXPECT_EQ(Cells(Store().ReadReport(one)->Values), Cells(kept->Values));

    As(Orkhon);
    EXPECT_EQ(Store().Confirm(1, {enkh}, true).Done, 1);
    EXPECT_FALSE(Store().ReadLock(1, enkh).Locked);
    As(Enkh);
    EXPECT_FALSE(Store().SaveReport(one, FormOneValues(true)).Correct);
    EXPECT_EQ(Cells(Store().ReadReport(one)->Values), Cells(FormOneValues(true)));
}

// Confirm refuses unit by unit, with a reason for each, and confirms nothing it refused.
TEST_P(StoreAdminContract, AConfirmationIsRefusedOutsideItsRules)
{
    struct Case {
        const char *label;
        QString who, unit;
        bool undo;
    };
    const Case cases[] = {
        {"a unit confirms", Erdmin, Enkh, false},         {"another aimag's statistician", Darkhan, Enkh, false},
        {"a report with errors", Orkhon, Uurkhai, false}, {"a confirmed report", Orkhon, Erdmin, false},
        {"undo of an open report", Orkhon, Enkh, true},   {"a unit undoes", Enkh, Erdmin, true},
    };
    QHash<QString, QString> keys;
    for (const QString &u : {Enkh, Erdmin, Uurkhai})
        keys[u] = KeyOf(u);
    const QStringList before = Picture();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        As(c.who);
        const ApprovalBatch batch = Store().Confirm(1, {keys[c.unit]}, c.undo);
        EXPECT_EQ(batch.Done, 0);
        ASSERT_EQ(batch.Refused.size(), 1);
        EXPECT_FALSE(batch.Refused.first().trimmed().isEmpty());
    }
    const QStringList after = Picture();
    EXPECT_EQ(after, before) << Difference(before, after);
    // A batch confirms what it may and says why for the rest.
    As(Orkhon);
    const ApprovalBatch mixed = Store().Confirm(1, {keys[Enkh], keys[Uurkhai], keys[Erdmin]}, false);
    EXPECT_EQ(mixed.Done, 1);
    EXPECT_EQ(mixed.Refused.size(), 2);
    EXPECT_TRUE(Store().ReadLock(1, keys[Enkh]).Locked);
    EXPECT_FALSE(Store().ReadLock(1, keys[Uurkhai]).Locked);
}

// Another unit's report (this year's or last year's) is read by those whose scope holds the unit only.
TEST_P(StoreContract, AnotherUnitsReportIsReadWithinTheReadersScopeOnly)
{
    struct Case {
        QString who;
        bool readable;
    };
    const Case cases[] = {
        {Enkh, true},                  // the unit's own key
        {Orkhon, true},                // the aimag's statistics user
        {QStringLiteral("uls"), true}, // the national one
        {Admin, true},
        {Erdmin, false},  // another unit of the same aimag
        {Darkhan, false}, // another aimag's statistics user
    };
    const QString enkh = KeyOf(Enkh);
    const ReportInfo one = Form(1);
    As(Enkh);
    const QStringList own = Cells(Store().ReadReport(one)->Values);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who.toStdString());
        As(c.who);
        std::optional<StoredReport> read;
        const std::optional<StoreErrorKind> kind = ErrorOf([&] { read = Store().ReadReport(one, enkh); });
        const std::optional<StoreErrorKind> lastYear = ErrorOf([&] { Store().ReadLastYear(one, enkh); });
        if (c.readable) {
            EXPECT_EQ(kind, std::nullopt) << KindName(kind);
            EXPECT_EQ(lastYear, std::nullopt) << KindName(lastYear);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(Cells(read->Values), own);
        } else {
            EXPECT_EQ(kind, StoreErrorKind::Refused) << KindName(kind);
            EXPECT_EQ(lastYear, StoreErrorKind::Refused) << KindName(lastYear);
            EXPECT_FALSE(read.has_value());
        }
    }
}

// ----- Forms -----

TEST_P(StoreContract, FormsAreCreatedChangedAndCopiedByTheAdministrator)
{
    As(Admin);
    const std::vector<CatalogueEntry> before = Store().Catalogue();
    FormDefinition made = SomeForm();
    Store().CreateForm(made);
    EXPECT_GT(made.Key, 0);
    EXPECT_EQ(made.Year, 2021);
    for (const CatalogueEntry &e : before)
        EXPECT_NE(e.Key, made.Key) << "a new form takes a key of its own";

    const std::vector<CatalogueEntry> after = Store().Catalogue();
    EXPECT_EQ(after.size(), before.size() + 1);
    const auto listed =
        std::find_if(after.begin(), after.end(), [&](const CatalogueEntry &e) { return e.Key == made.Key; });
    ASSERT_NE(listed, after.end());
    EXPECT_EQ(listed->Name, made.Name);
    EXPECT_EQ(listed->Rows, 3);
    EXPECT_EQ(listed->Columns, 2);
    std::optional<FormDefinition> read = Store().ReadForm(made.Key);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Name, made.Name);
    EXPECT_EQ(read->RowTitles[0].Formula, QStringLiteral("2+3"));
    EXPECT_EQ(read->ColumnTitles[1].Text, QStringLiteral("Үүнээс"));
    const std::vector<FormTitleRow> rows = Store().Titles(made.Key, 2);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().Number, 1);
    EXPECT_EQ(rows.front().Formula, QStringLiteral("2+3"));

    // Grown by a row and renamed: the catalogue and the units' forms show it.
    read->Name = QStringLiteral("Туршилтын маягт 2");
    read->Rows = 4;
    read->Resize(4, 2);
    read->RowTitles[0].Formula = QStringLiteral("2+3+4");
    EXPECT_EQ(Store().SaveForm(*read), 0);
    const std::optional<FormDefinition> changed = Store().ReadForm(made.Key);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->Name, read->Name);
    EXPECT_EQ(changed->Rows, 4);
    EXPECT_EQ(changed->RowTitles[0].Formula, QStringLiteral("2+3+4"));
    EXPECT_FALSE(Store().ReadForm(made.Key, 2022).has_value());
    EXPECT_FALSE(Store().ReadForm(999999).has_value());
    As(Enkh);
    bool offered = false;
    for (const UnitForm &f : Store().UnitForms())
        offered |= f.Info.Key() == made.Key && f.Info.Row() == 4 && f.Info.Title() == read->Name;
    EXPECT_TRUE(offered);

    // The year's catalogue copied to the next: once, then everything is there already.
    As(Admin);
    EXPECT_TRUE(Store().Catalogue(2022).empty());
    const YearCopyResult copied = Store().CopyYear(2021, 2022);
    EXPECT_EQ(copied.Copied.size(), qsizetype(after.size()));
    EXPECT_TRUE(copied.Present.isEmpty());
    const std::vector<CatalogueEntry> next = Store().Catalogue(2022);
    ASSERT_EQ(next.size(), after.size());
    for (const CatalogueEntry &e : next)
        EXPECT_EQ(e.Year, 2022);
    const YearCopyResult again = Store().CopyYear(2021, 2022);
    EXPECT_TRUE(again.Copied.isEmpty());
    EXPECT_EQ(again.Present.size(), qsizetype(after.size()));
    EXPECT_EQ(Store().Catalogue(2022).size(), after.size());
}

// A changed formula that a confirmed report fails is counted for the administrator; the report keeps its lock.
TEST_P(StoreAdminContract, AFormChangeCountsTheConfirmedReportsItFails)
{
    const QString erdmin = KeyOf(Erdmin);
    std::optional<FormDefinition> one = Store().ReadForm(1);
    ASSERT_TRUE(one.has_value());
    one->ColumnTitles[4].Formula = QStringLiteral("1"); // bed days equal to beds: no report keeps that
    EXPECT_GE(Store().SaveForm(*one), 1);
    EXPECT_TRUE(Store().ReadLock(1, erdmin).Locked);
    As(Orkhon);
    const auto state = [&]() -> std::optional<ScopeUnit> {
        for (const ScopeUnit &u : Store().ReadScope(1).Units)
            if (u.Key == erdmin)
                return u;
        return std::nullopt;
    };
    ASSERT_TRUE(state().has_value());
    EXPECT_TRUE(state()->FormChanged);
    EXPECT_EQ(state()->Valid, 1);
    // Released, the marked report goes back to its unit as one with errors, which cannot be confirmed again.
    EXPECT_EQ(Store().Confirm(1, {erdmin}, true).Done, 1);
    EXPECT_FALSE(state()->FormChanged);
    EXPECT_EQ(state()->Valid, 2);
    EXPECT_FALSE(Store().ReadLock(1, erdmin).Locked);
    EXPECT_EQ(Store().Confirm(1, {erdmin}, false).Done, 0);
}

// ----- The scope and its counts -----

TEST_P(StoreAdminContract, TheScopeAndItsCountsFollowTheSaves)
{
    const QString enkh = KeyOf(Enkh), uurkhai = KeyOf(Uurkhai), narlag = KeyOf(Narlag);
    const auto counts = [&](const QString &Who) {
        As(Who);
        for (const FormSubmission &f : Store().FormSubmissions())
            if (f.Key == 1)
                return f.Counts;
        ADD_FAILURE() << "form 1 not in the overview";
        return SubmissionCounts{};
    };
    const auto validOf = [&](const QString &Unit) {
        As(Orkhon);
        const ReportScope scope = Store().ReadScope(1);
        EXPECT_TRUE(scope.Listed);
        for (const ScopeUnit &u : scope.Units)
            if (u.Key == Unit)
                return u.Valid;
        return -1;
    };
    // The aimag's statistics user sees the aimag's units only.
    EXPECT_EQ(validOf(enkh), 1);
    EXPECT_EQ(validOf(uurkhai), 2);
    EXPECT_EQ(validOf(narlag), -1);

    const SubmissionCounts aimag = counts(Orkhon), nation = counts(QStringLiteral("uls"));
    EXPECT_GT(nation.Units, aimag.Units);
    EXPECT_EQ(aimag.Units, 6);

    As(Enkh);
    Store().SaveReport(Form(1), FormOneValues(true));
    As(Uurkhai);
    Store().SaveReport(Form(1), FormOneValues());
    EXPECT_EQ(validOf(enkh), 2);
    EXPECT_EQ(validOf(uurkhai), 1);
    // One correct report turned wrong and one wrong turned correct: the counts stay, as the overview adds them.
    EXPECT_EQ(counts(Orkhon), aimag);

    As(Narlag);
    Store().SaveReport(Form(1), FormOneValues(true));
    SubmissionCounts expected = nation;
    expected.Correct -= 1;
    expected.Wrong += 1;
    EXPECT_EQ(counts(QStringLiteral("uls")), expected);
    EXPECT_EQ(counts(Orkhon), aimag); // another aimag's save is not counted here

    // A unit that never entered form 2 gets its first status with its first save.
    const auto formTwo = [&](const QString &Who) {
        As(Who);
        for (const FormSubmission &f : Store().FormSubmissions())
            if (f.Key == 2)
                return f.Counts;
        return SubmissionCounts{};
    };
    const SubmissionCounts before = formTwo(Orkhon);
    As(Uurkhai);
    EntryGrid empty(22, 12);
    EXPECT_TRUE(Store().SaveReport(Form(2), empty).Correct);
    SubmissionCounts after = before;
    after.Correct += 1;
    EXPECT_EQ(formTwo(Orkhon), after);
}

// What a consolidation and the overview read sees what was saved: the unit's rows, their sums by row, the units
// still open, the counts by region adding up to the form's.
TEST_P(StoreAdminContract, TheConsolidationReadsSeeTheSavedValues)
{
    const QString enkh = KeyOf(Enkh), uurkhai = KeyOf(Uurkhai);
    As(Enkh);
    const EntryGrid saved = FormOneValues();
    Store().SaveReport(Form(1), saved);
    const auto cell = [&](int Row, int Column) { return saved.IsEmpty(Row, Column) ? 0.0 : saved.Value(Row, Column); };

    As(Orkhon);
    qint64 announced = -1, visited = 0;
    QSet<int> rowsOfEnkh;
    const bool read = Store().StreamRows(
        1, 5,
        [&](const StreamRow &Row) {
            ++visited;
            if (QString::fromUtf8(Row.Bytes(0).data(), qsizetype(Row.Bytes(0).size())) != enkh)
                return true;
            const int r = int(Row.Number(1));
            rowsOfEnkh << r;
            for (int c = 1; c <= 5; ++c)
                EXPECT_EQ(Row.Number(3 + c), cell(r, c)) << "row " << r << " column " << c;
            EXPECT_EQ(Row.IsNull(3 + 5), r == 6);
            return true;
        },
        &announced);
    EXPECT_TRUE(read);
    EXPECT_EQ(announced, visited);
    EXPECT_EQ(rowsOfEnkh, QSet<int>({1, 2, 3, 4, 5, 6}));

    const std::optional<std::vector<SumRow>> sums = Store().SumsByRow(1, 5, {enkh});
    ASSERT_TRUE(sums.has_value());
    ASSERT_EQ(sums->size(), 6u);
    for (const SumRow &r : *sums) {
        ASSERT_EQ(r.Values.size(), 5u);
        for (int c = 1; c <= 5; ++c)
            EXPECT_EQ(r.Values[std::size_t(c - 1)], cell(r.Key, c)) << "row " << r.Key << " column " << c;
    }
    EXPECT_FALSE(Store().SumsByRow(1, 5, {}).has_value());
    EXPECT_FALSE(Store().SumsMayOverflow(1, 5));

    const auto open = [&] {
        QSet<QString> keys;
        for (const OpenUnit &u : Store().OpenUnits(1))
            keys << u.Key;
        return keys;
    };
    EXPECT_TRUE(open().contains(uurkhai));
    EXPECT_FALSE(open().contains(enkh));
    SubmissionCounts byRegion;
    for (const RegionSubmission &r : Store().RegionSubmissions(1, true)) {
        EXPECT_EQ(r.Aimag, 61);
        byRegion += r.Counts;
    }
    for (const FormSubmission &f : Store().FormSubmissions()) {
        if (f.Key == 1) {
            EXPECT_EQ(byRegion, f.Counts);
        }
    }

    As(Uurkhai);
    Store().SaveReport(Form(1), saved);
    As(Orkhon);
    EXPECT_FALSE(open().contains(uurkhai));
}

// ----- Users and regions -----

TEST_P(StoreAdminContract, UsersAreAddedEditedDisabledAndResetByTheAdministrator)
{
    As(Admin);
    const NewUser added = SomeUnit();
    Store().ChangeUser({UserChange::Kind::Add, added, {}, {}, {}});
    std::optional<UserRecord> u = UserNamed(added.Name);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->Key, added.Key);
    EXPECT_EQ(u->FullName, added.FullName);
    EXPECT_EQ(u->Unit, added.Unit);
    EXPECT_EQ(u->OrgKey, 1);
    EXPECT_EQ(u->Aimag, 61);
    EXPECT_FALSE(u->Disabled);
    EXPECT_FALSE(u->MustChange);
    // The filter finds by text and by aimag.
    UserFilter byText;
    byText.Text = QStringLiteral("Шинэ Нэгж");
    EXPECT_EQ(Store().Users(byText).size(), 1);
    UserFilter byAimag;
    byAimag.Aimag = 45;
    for (const UserRecord &r : Store().Users(byAimag))
        EXPECT_EQ(r.Aimag, 45);

    Store().LogOut();
    ASSERT_TRUE(Store().LogIn(added.Name, added.Password, false).Done);
    EXPECT_GE(Store().Session().OrgKey, 1);

    As(Admin);
    u->FullName = QStringLiteral("Өөр Нэр");
    u->Permission = 2;
    Store().ChangeUser({UserChange::Kind::Edit, {}, *u, {}, {}});
    EXPECT_EQ(UserNamed(added.Name)->FullName, QStringLiteral("Өөр Нэр"));
    EXPECT_EQ(UserNamed(added.Name)->Permission, 2);

    Store().ChangeUser({UserChange::Kind::Disable, {}, {}, added.Name, {}});
    EXPECT_TRUE(UserNamed(added.Name)->Disabled);
    Store().LogOut();
    EXPECT_EQ(ErrorOf([&] { Store().LogIn(added.Name, added.Password, false); }), StoreErrorKind::Refused);

    As(Admin);
    Store().ChangeUser({UserChange::Kind::Enable, {}, {}, added.Name, {}});
    Store().ChangeUser({UserChange::Kind::ResetPassword, {}, {}, added.Name, QStringLiteral("Temporary-88")});
    EXPECT_FALSE(UserNamed(added.Name)->Disabled);
    EXPECT_TRUE(UserNamed(added.Name)->MustChange);
    // Passwords still kept plain are hashed once; they keep working.
    EXPECT_GE(Store().ChangeUser({UserChange::Kind::HashPlainPasswords, {}, {}, {}, {}}), 0);
    EXPECT_EQ(Store().ChangeUser({UserChange::Kind::HashPlainPasswords, {}, {}, {}, {}}), 0);
    As(Erdmin);
    Store().LogOut();
    EXPECT_FALSE(Store().LogIn(added.Name, added.Password, false).Done);
    EXPECT_TRUE(Store().LogIn(added.Name, QStringLiteral("Temporary-88"), false).Done);
    EXPECT_TRUE(Store().Session().MustChangePassword);
    EXPECT_TRUE(Store().HasAdministrator());
}

TEST_P(StoreAdminContract, RegionsAndAreasAreChangedByTheAdministrator)
{
    As(Admin);
    const auto named = [&](int Aimag, int Soum) -> std::optional<QString> {
        for (const RegionEntry &r : Store().Regions())
            if (r.Aimag == Aimag && r.Soum == Soum)
                return r.Name;
        return std::nullopt;
    };
    const int soum = Store().NextFreeSoum(61);
    ASSERT_GT(soum, 0);
    EXPECT_FALSE(named(61, soum).has_value());
    Store().ChangeRegion({RegionChange::Kind::AddSoum, 61, soum, 0, 0, QStringLiteral("Шинэ сум"), {}});
    EXPECT_EQ(named(61, soum), QStringLiteral("Шинэ сум"));
    EXPECT_NE(Store().NextFreeSoum(61), soum);
    Store().ChangeRegion({RegionChange::Kind::Rename, 61, soum, 0, 0, QStringLiteral("Нэрээ сольсон сум"), {}});
    EXPECT_EQ(named(61, soum), QStringLiteral("Нэрээ сольсон сум"));
    // Nobody holds the new soum's code, so it may move.
    Store().ChangeRegion({RegionChange::Kind::MoveSoum, 61, soum, 45, 60, {}, {}});
    EXPECT_FALSE(named(61, soum).has_value());
    EXPECT_EQ(named(45, 60), QStringLiteral("Нэрээ сольсон сум"));
    EXPECT_EQ(Store().NextFreeSoum(99), 0);

    std::vector<AreaRecord> areas = Store().Areas();
    const auto area = std::find_if(areas.begin(), areas.end(), [](const AreaRecord &a) { return a.Key == 61; });
    ASSERT_NE(area, areas.end());
    const AreaRecord was = *area;
    AreaRecord edited = was;
    edited.Name = QStringLiteral("Орхоны бүс");
    edited.Number = 77;
    Store().ChangeRegion({RegionChange::Kind::EditArea, 0, 0, 0, 0, {}, edited});
    areas = Store().Areas();
    const auto now = std::find_if(areas.begin(), areas.end(), [](const AreaRecord &a) { return a.Key == 61; });
    ASSERT_NE(now, areas.end());
    EXPECT_EQ(now->Name, QStringLiteral("Орхоны бүс"));
    EXPECT_EQ(now->Number, 77);
    EXPECT_EQ(now->Group, was.Group);
}

// ----- The audit trail -----

// Each change writes exactly one row, by its user, of its kind, about its form and unit.
TEST_P(StoreAdminContract, EachChangeWritesOneAuditRow)
{
    struct Change {
        const char *label;
        QString who;
        const char *action;
        int form;       // -1: any
        QString unitOf; // the unit the row names: a user's name whose key it is; empty: no check
        std::function<void(ReportStore &)> run;
    };
    const QString enkh = KeyOf(Enkh), erdmin = KeyOf(Erdmin);
    const auto formOne = [&] { return Form(1); };
    const std::vector<Change> changes = {
        {"a save", Enkh, "save", 1, Enkh, [&](ReportStore &S) { S.SaveReport(formOne(), FormOneValues()); }},
        {"an import", Enkh, "import", 1, Enkh,
         [&](ReportStore &S) {
             S.SaveReport(formOne(), FormOneValues(true), std::nullopt, SaveLines::All, AuditAction::Import);
         }},
        {"an undo", Orkhon, "undo", 1, Erdmin, [&](ReportStore &S) { S.Confirm(1, {erdmin}, true); }},
        {"a confirmation", Orkhon, "confirm", 1, Erdmin,
         [&](ReportStore &S) {
             S.Confirm(1, {enkh}, true); // the import above left it with errors: nothing to undo, refused
             S.Confirm(1, {erdmin}, false);
         }},
        {"a user added", Admin, "user", 0, QStringLiteral("shine.unit"),
         [](ReportStore &S) {
             S.ChangeUser({UserChange::Kind::Add, SomeUnit(), {}, {}, {}});
         }},
        {"a user disabled", Admin, "user", 0, Enkh,
         [](ReportStore &S) {
             S.ChangeUser({UserChange::Kind::Disable, {}, {}, Enkh, {}});
         }},
        {"a password reset", Admin, "user", 0, Uurkhai,
         [](ReportStore &S) {
             S.ChangeUser({UserChange::Kind::ResetPassword, {}, {}, Uurkhai, QStringLiteral("Temporary-99")});
         }},
        {"a password set", Admin, "user", 0, Narlag,
         [](ReportStore &S) { S.SetPassword(Narlag, QStringLiteral("Narlag-new-2021")); }},
        {"an own password changed", Erdmin, "user", 0, Erdmin,
         [](ReportStore &S) { S.ChangePassword(DemoPassword(Erdmin), QStringLiteral("Erdmin-new-2021")); }},
        {"a form created", Admin, "form", -1, QString(),
         [](ReportStore &S) {
             FormDefinition f = SomeForm();
             S.CreateForm(f);
         }},
        {"a form changed", Admin, "form", 2, QString(),
         [](ReportStore &S) {
             FormDefinition f = S.ReadForm(2).value();
             f.Name += QStringLiteral(" (засвар)");
             S.SaveForm(f);
         }},
        {"a year copied", Admin, "form", 0, QString(), [](ReportStore &S) { S.CopyYear(2021, 2022); }},
    };
    QHash<QString, QString> keys;
    for (const QString &n : {Enkh, Erdmin, Uurkhai, Narlag, Orkhon, Admin})
        keys[n] = KeyOf(n);
    for (const Change &c : changes) {
        SCOPED_TRACE(c.label);
        const QStringList before = AuditLines();
        As(c.who);
        const QString actor = Store().Session().UserKey;
        EXPECT_EQ(ErrorOf([&] { c.run(Store()); }), std::nullopt);
        QStringList added = AuditLines();
        for (const QString &line : before)
            added.removeOne(line);
        ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char('\n')).toStdString();
        const QStringList f = added.first().split(QLatin1Char('|'));
        EXPECT_EQ(f[1], actor);
        EXPECT_EQ(f[2], QString::fromLatin1(c.action));
        if (c.form >= 0) {
            EXPECT_EQ(f[3].toInt(), c.form);
        }
        if (!c.unitOf.isEmpty()) {
            EXPECT_EQ(f[5], c.unitOf == QStringLiteral("shine.unit") ? SomeUnit().Key : keys[c.unitOf]);
        }
    }
}

// The administrator reads every row; an aimag's statistics user those of the aimag's units only.
TEST_P(StoreAdminContract, TheAuditIsReadWithinTheReadersScope)
{
    const QString enkh = KeyOf(Enkh), narlag = KeyOf(Narlag);
    As(Enkh);
    Store().SaveReport(Form(1), FormOneValues());
    As(Narlag);
    Store().SaveReport(Form(1), FormOneValues());
    const auto units = [&](const AuditQuery &Query) {
        QSet<QString> seen;
        for (const AuditEntry &e : Store().Audit(Query))
            seen << e.Unit;
        return seen;
    };
    As(Admin);
    EXPECT_EQ(units({}), QSet<QString>({enkh, narlag}));
    EXPECT_EQ(units({1, narlag}), QSet<QString>({narlag}));
    EXPECT_TRUE(units({2, QString()}).isEmpty());
    const std::vector<AuditEntry> rows = Store().Audit({});
    const AuditNames names = Store().AuditNamesOf(rows);
    for (const AuditEntry &e : rows) {
        EXPECT_NE(names.Unit(e.Unit), e.Unit) << "the unit's name is found";
        EXPECT_NE(names.Person(e.User), e.User) << "the person's name is found";
    }
    As(Orkhon);
    EXPECT_EQ(units({}), QSet<QString>({enkh}));
    As(Darkhan);
    EXPECT_EQ(units({}), QSet<QString>({narlag}));
}

// ----- A store that cannot reach its data -----

// ----- The unit's offline copy -----

// Form 1's correct values with cell (2, 5) set to Mark, so that two versions differ in a known place.
EntryGrid MarkedValues(double Mark)
{
    EntryGrid g = FormOneValues();
    g.SetValue(1, 5, g.Value(1, 5) - g.Value(2, 5) + Mark);
    g.SetValue(2, 5, Mark);
    return g;
}

ReportSend SendOf(const EntryGrid &Values, int Base, int CopyVersion,
                  const QString &CopyId = QStringLiteral("copy-enkh-0000000001"))
{
    ReportSend s;
    s.FormKey = 1;
    s.Values = Values;
    s.Base = Base;
    s.CopyId = CopyId;
    s.CopyVersion = CopyVersion;
    return s;
}

const char *StateName(SendState State)
{
    switch (State) {
    case SendState::Sent: return "Sent";
    case SendState::Conflict: return "Conflict";
    case SendState::Refused: return "Refused";
    }
    return "?";
}

// Every store of a report's values counts once: a save and an import each; a refused save does not.
TEST_P(StoreContract, EveryStoreOfAReportsValuesCountsItsVersion)
{
    As(Enkh);
    const ReportInfo one = Form(1);
    // The demo's reports were written before any save counted (as in a database upgraded with stored reports).
    const int start = Store().ReadReport(one)->Version;
    Store().SaveReport(one, MarkedValues(1));
    EXPECT_EQ(Store().ReadReport(one)->Version, start + 1);
    Store().SaveReport(one, MarkedValues(2), std::nullopt, SaveLines::All, AuditAction::Import);
    EXPECT_EQ(Store().ReadReport(one)->Version, start + 2);
    const QString enkh = Store().Session().UserKey;

    As(Erdmin); // confirmed: the save is refused and counts nothing
    const int locked = Store().ReadReport(one)->Version;
    EXPECT_EQ(ErrorOf([&] { Store().SaveReport(one, MarkedValues(3)); }), StoreErrorKind::Locked);
    EXPECT_EQ(Store().ReadReport(one)->Version, locked);

    As(Orkhon); // the statistics user reads the same version under the unit's key
    EXPECT_EQ(Store().ReadReport(one, enkh)->Version, start + 2);
}

// A send from a copy, step by step: each step sees what the ones before it did. The copy's own sends follow
// one another; the unit also saves on another machine between them.
TEST_P(StoreContract, ASendIsStoredRepeatedOrKeptApartAsAConflict)
{
    As(Enkh);
    const ReportInfo one = Form(1);
    const int v = Store().ReadReport(one)->Version;
    struct Step {
        const char *label;
        std::function<std::optional<SendResult>()> run; // nothing: a step that is not a send
        SendState state;
        bool alreadyStored;
        int version;       // the server's version after the step, from v
        double stored;     // cell (2, 5) as stored after it
        int openConflicts; // the unit's open conflicts of form 1 after it
    };
    const Step steps[] = {
        {"a send from the version the copy took is stored",
         [&] { return Store().SendReport(SendOf(MarkedValues(11), v, 1)); }, SendState::Sent, false, 1, 11, 0},
        {"the same send again changes nothing", [&] { return Store().SendReport(SendOf(MarkedValues(11), v, 1)); },
         SendState::Sent, true, 1, 11, 0},
        {"the copy's next state, whose answer was lost, is stored over its earlier one",
         [&] { return Store().SendReport(SendOf(MarkedValues(12), v, 2)); }, SendState::Sent, false, 2, 12, 0},
        {"the unit saves on another machine",
         [&] {
             Store().SaveReport(one, MarkedValues(20));
             return std::optional<SendResult>();
         },
         SendState::Sent, false, 3, 20, 0},
        {"the copy's last send arriving again after the save is no repeat: the save cleared the copy's mark",
         [&] { return Store().SendReport(SendOf(MarkedValues(12), v, 2)); }, SendState::Conflict, false, 3, 20, 1},
        {"a send from the version before that is a conflict and stores nothing",
         [&] { return Store().SendReport(SendOf(MarkedValues(13), v + 2, 3)); }, SendState::Conflict, false, 3, 20, 1},
        {"another conflicting send replaces the open conflict",
         [&] { return Store().SendReport(SendOf(MarkedValues(14), v + 2, 4)); }, SendState::Conflict, false, 3, 20, 1},
        {"a stale send of the very values stored finds nothing to choose",
         [&] { return Store().SendReport(SendOf(MarkedValues(20), v + 2, 5)); }, SendState::Sent, true, 3, 20, 1},
        {"a send from the server's version now is stored and closes the conflict",
         [&] { return Store().SendReport(SendOf(MarkedValues(15), v + 3, 6)); }, SendState::Sent, false, 4, 15, 0},
    };
    int conflictKey = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        const std::optional<SendResult> result = step.run();
        if (result) {
            EXPECT_EQ(result->FormKey, 1);
            EXPECT_STREQ(StateName(result->State), StateName(step.state)) << result->Why.toStdString();
            EXPECT_EQ(result->AlreadyStored, step.alreadyStored);
            EXPECT_EQ(result->Version, v + step.version);
            if (result->State == SendState::Conflict) {
                EXPECT_GT(result->ConflictKey, 0);
                if (conflictKey != 0) {
                    EXPECT_EQ(result->ConflictKey, conflictKey) << "one open conflict per report";
                }
                conflictKey = result->ConflictKey;
                ASSERT_TRUE(result->Server.has_value());
                EXPECT_EQ(Cells(*result->Server), Cells(MarkedValues(20)));
                EXPECT_TRUE(result->Why.contains(QStringLiteral("2 нүд"))) << result->Why.toStdString();
            } else if (!result->AlreadyStored) {
                EXPECT_TRUE(result->Check.Correct);
            }
        }
        const std::optional<StoredReport> read = Store().ReadReport(one);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Version, v + step.version);
        EXPECT_EQ(read->Values.Cell(2, 5), step.stored);
        ConflictQuery open;
        open.Form = 1;
        EXPECT_EQ(int(Store().Conflicts(open).size()), step.openConflicts);
    }
    // The closed conflict keeps both versions of the cells that differed, and who chose.
    ConflictQuery all;
    all.Form = 1;
    all.OpenOnly = false;
    const std::vector<ConflictRecord> conflicts = Store().Conflicts(all);
    ASSERT_EQ(conflicts.size(), 1u);
    const ConflictRecord &c = conflicts.front();
    EXPECT_EQ(c.Key, conflictKey);
    EXPECT_EQ(c.Unit, Store().Session().UserKey);
    EXPECT_EQ(c.Choice, ConflictChoice::Unit);
    EXPECT_EQ(c.Base, v + 2);
    EXPECT_EQ(c.ServerVersion, v + 3);
    EXPECT_EQ(c.Origin, QStringLiteral("push"));
    ASSERT_EQ(c.Cells.size(), 2u); // (1, 5) the total and (2, 5)
    EXPECT_EQ(c.Cells[1].Row, 2);
    EXPECT_EQ(c.Cells[1].Column, 5);
    EXPECT_EQ(c.Cells[1].Server, 20.0);
    EXPECT_EQ(c.Cells[1].Unit, 14.0);
    all.Cells = false;
    EXPECT_TRUE(Store().Conflicts(all).front().Cells.empty());
}

// The unit takes the server's values: its open conflict is closed so, and nothing is stored.
TEST_P(StoreContract, TakingTheServersValuesClosesTheConflict)
{
    As(Enkh);
    const ReportInfo one = Form(1);
    const int v = Store().ReadReport(one)->Version;
    Store().SaveReport(one, MarkedValues(30));
    const SendResult sent = Store().SendReport(SendOf(MarkedValues(31), v, 1));
    ASSERT_EQ(sent.State, SendState::Conflict) << sent.Why.toStdString();
    Store().TakeServerVersion(1);
    EXPECT_TRUE(Store().Conflicts({}).empty());
    ConflictQuery all;
    all.OpenOnly = false;
    const std::vector<ConflictRecord> closed = Store().Conflicts(all);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed.front().Choice, ConflictChoice::Server);
    EXPECT_EQ(closed.front().ChosenBy, Store().Session().UserKey);
    EXPECT_EQ(Store().ReadReport(one)->Values.Cell(2, 5), 30.0);
    EXPECT_EQ(Store().ReadReport(one)->Version, v + 1);
}

// A confirmed report is refused as a result naming who confirmed it; a send that is not a report of the unit's
// form is refused as an error. Neither changes anything.
TEST_P(StoreContract, ASendIsRefusedForAConfirmedReportAndForWhatIsNotTheUnitsReport)
{
    As(Erdmin);
    const ReportInfo one = Form(1);
    const StoredReport before = *Store().ReadReport(one);
    const SendResult locked = Store().SendReport(SendOf(MarkedValues(40), before.Version, 1));
    EXPECT_EQ(locked.State, SendState::Refused);
    EXPECT_EQ(locked.Why, Store().ReadLock(1, Store().Session().UserKey).Text());
    EXPECT_FALSE(locked.Why.isEmpty());

    // A malformed send never leaves a well-made client: through the service it may be the program's fault (400).
    struct Bad {
        const char *label;
        const char *user;
        ReportSend send;
        bool malformed;
    };
    ReportSend wrongShape = SendOf(EntryGrid(5, 5), before.Version, 2);
    ReportSend noSuchForm = SendOf(MarkedValues(41), 0, 3);
    noSuchForm.FormKey = 999;
    const Bad bad[] = {
        {"a grid of another size", "erdmin", wrongShape, false},
        {"a form the catalogue does not have", "erdmin", noSuchForm, false},
        {"a statistics user has no report to send", "orkhon", SendOf(MarkedValues(42), before.Version, 4), false},
        {"a copy id that is not one", "erdmin", SendOf(MarkedValues(43), before.Version, 5, QStringLiteral("x'")),
         true},
        {"a copy id too long for its column", "erdmin",
         SendOf(MarkedValues(44), before.Version, 6, QString(65, QLatin1Char('c'))), true},
    };
    const bool throughService = std::string(GetParam().Name).find("Service") != std::string::npos;
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.label);
        As(QString::fromLatin1(b.user));
        QString message;
        const std::optional<StoreErrorKind> kind = ErrorOf([&] { Store().SendReport(b.send); }, &message);
        if (b.malformed && throughService && kind == StoreErrorKind::ProgramFault)
            continue;
        EXPECT_STREQ(KindName(kind), KindName(StoreErrorKind::Refused));
        EXPECT_FALSE(message.isEmpty());
    }
    As(Erdmin);
    const StoredReport after = *Store().ReadReport(one);
    EXPECT_EQ(after.Version, before.Version);
    EXPECT_EQ(Cells(after.Values), Cells(before.Values));
}

// A pull takes the unit's own forms and reports, and registers the copy's key for the unit alone.
TEST_P(StoreAdminContract, APullHoldsTheUnitsOwnAndRegistersItsCopy)
{
    As(Enkh);
    const QString enkh = Store().Session().UserKey;
    const PackKeys keys = NewPackKeys();
    const QString id = QStringLiteral("copy-enkh-pull-000001");
    const UnitCopy copy = Store().PullCopy({id, keys.Public});
    EXPECT_EQ(copy.Year, 2021);
    EXPECT_EQ(copy.CopyId, id);
    EXPECT_EQ(copy.User.Key, enkh);
    EXPECT_TRUE(copy.Taken.isValid());
    const std::vector<UnitForm> forms = Store().UnitForms();
    ASSERT_EQ(copy.Forms.size(), forms.size());
    ASSERT_EQ(copy.Reports.size(), forms.size());
    for (std::size_t i = 0; i < copy.Reports.size(); ++i) {
        const CopyReport &r = copy.Reports[i];
        SCOPED_TRACE(r.Form.Info.Key());
        EXPECT_EQ(copy.Forms[i].Key, r.Form.Info.Key());
        const std::optional<StoredReport> read = Store().ReadReport(r.Form.Info);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(r.Version, read->Version);
        if (r.Values) {
            EXPECT_EQ(Cells(*r.Values), Cells(read->Values));
        } else {
            EXPECT_EQ(r.Version, 0);
        }
    }
    const auto first = std::find_if(copy.Reports.begin(), copy.Reports.end(),
                                    [](const CopyReport &r) { return r.Form.Info.Key() == 1; });
    ASSERT_NE(first, copy.Reports.end());
    ASSERT_TRUE(first->Values.has_value()) << "the demo's report of form 1 is stored";

    // The same copy pulls again with its key; another key, another unit or a malformed id are refused.
    EXPECT_EQ(Store().PullCopy({id, keys.Public}).CopyId, id);
    // A malformed id or key is refused alike by every store: the client of the service refuses it before sending
    // (the service itself would answer 400).
    struct Refusal {
        const char *label;
        const QString &user;
        CopyRegistration copy;
    };
    const Refusal refusals[] = {
        {"the same id with another key", Enkh, {id, NewPackKeys().Public}},
        {"another unit's copy id", Uurkhai, {id, keys.Public}},
        {"an id too short", Enkh, {QStringLiteral("short"), keys.Public}},
        {"an id with a quote", Enkh, {QStringLiteral("copy-enkh-pull-00000'1"), keys.Public}},
        {"a key of the wrong size", Enkh, {QStringLiteral("copy-enkh-pull-000002"), QByteArray(31, 'k')}},
        {"a statistics user has no copy", Orkhon, {QStringLiteral("copy-orkhon-00000001"), keys.Public}},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.label);
        As(r.user);
        QString message;
        const std::optional<StoreErrorKind> kind = ErrorOf([&] { Store().PullCopy(r.copy); }, &message);
        EXPECT_STREQ(KindName(kind), KindName(StoreErrorKind::Refused));
        EXPECT_FALSE(message.isEmpty());
    }
}

// A pack is received by a statistics user over the unit: stored as the unit's push would be, with an audit row
// naming the receiver; a file altered after it was packed, or a receiver outside the unit's aimag, is refused whole.
TEST_P(StoreAdminContract, APackIsReceivedWithinTheReceiversScopeOnly)
{
    As(Enkh);
    const QString enkh = Store().Session().UserKey;
    const PackKeys keys = NewPackKeys();
    const QString id = QStringLiteral("copy-enkh-pack-000001");
    const int v = Store().PullCopy({id, keys.Public}).Reports.front().Version;
    const int base = Store().ReadReport(Form(1))->Version;
    (void)v;
    Pack pack;
    pack.CopyId = id;
    pack.Unit = enkh;
    pack.UserName = Enkh;
    pack.Year = 2021;
    pack.Packed = QDateTime::currentDateTimeUtc();
    pack.Reports = {SendOf(MarkedValues(50), base, 1, id)};
    const QByteArray file = WritePack(pack, keys.Secret);
    QByteArray altered = file;
    const qsizetype at = altered.indexOf("\"payload\"") + 30;
    altered[at] = altered[at] == 'A' ? 'B' : 'A';
    Pack otherYear = pack;
    otherYear.Year = 2022;
    Pack empty = pack;
    empty.Reports.clear();

    struct Refusal {
        const char *label;
        const QString &user;
        QByteArray file;
    };
    const Refusal refusals[] = {
        {"altered after it was packed", Orkhon, altered},
        {"not a pack at all", Orkhon, QByteArray("{\"hello\": 1}")},
        {"signed by a key the copy did not register", Orkhon, WritePack(pack, NewPackKeys().Secret)},
        {"of another year", Orkhon, WritePack(otherYear, keys.Secret)},
        {"a statistics user of another aimag", Darkhan, file},
        {"an empty pack to a statistics user of another aimag", Darkhan, WritePack(empty, keys.Secret)},
        {"a unit receives nothing", Uurkhai, file},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.label);
        As(r.user);
        QString message;
        EXPECT_EQ(ErrorOf([&] { Store().ReceivePack(r.file); }, &message), StoreErrorKind::Refused);
        EXPECT_FALSE(message.isEmpty());
    }
    As(Enkh);
    EXPECT_EQ(Store().ReadReport(Form(1))->Version, base) << "a refused pack stored something";

    As(Orkhon);
    const QString orkhon = Store().Session().UserKey;
    const std::vector<SendResult> received = Store().ReceivePack(file);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].State, SendState::Sent) << received[0].Why.toStdString();
    EXPECT_FALSE(received[0].AlreadyStored);
    EXPECT_EQ(received[0].Version, base + 1);
    const std::optional<StoredReport> stored = Store().ReadReport(Form(1), enkh);
    EXPECT_EQ(stored->Values.Cell(2, 5), 50.0);
    AuditQuery trail;
    trail.Form = 1;
    bool audited = false;
    for (const AuditEntry &e : Store().Audit(trail))
        audited = audited || (e.Action == QStringLiteral("receive") && e.User == orkhon && e.Unit == enkh);
    EXPECT_TRUE(audited) << "no receive row by the statistics user for the unit";
    // Received again: harmless.
    const std::vector<SendResult> again = Store().ReceivePack(file);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].State == SendState::Sent && again[0].AlreadyStored);

    // A pack from the version before the unit's own save is a conflict, seen by the aimag's statistics user only.
    As(Enkh);
    Store().SaveReport(Form(1), MarkedValues(60));
    pack.Reports = {SendOf(MarkedValues(51), base + 1, 2, id)};
    As(Orkhon);
    const std::vector<SendResult> late = Store().ReceivePack(WritePack(pack, keys.Secret));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].State, SendState::Conflict);
    ConflictQuery ofUnit;
    ofUnit.Unit = enkh;
    const std::vector<ConflictRecord> seen = Store().Conflicts(ofUnit);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Origin, QStringLiteral("pack"));
    EXPECT_EQ(seen[0].SentBy, orkhon);
    As(Darkhan);
    EXPECT_TRUE(Store().Conflicts(ofUnit).empty());
    As(Enkh);
    EXPECT_EQ(Store().Conflicts({}).size(), 1u);

    // A confirmed report in a pack is refused with who confirmed it, a form the unit does not report is refused,
    // and neither keeps the pack's other reports from being judged.
    As(Erdmin);
    const QString erdmin = Store().Session().UserKey;
    const PackKeys erdminKeys = NewPackKeys();
    const QString erdminCopy = QStringLiteral("copy-erdmin-pack-0001");
    Store().PullCopy({erdminCopy, erdminKeys.Public});
    const StoredReport confirmed = *Store().ReadReport(Form(1));
    const QString lockText = Store().ReadLock(1, erdmin).Text();
    ReportSend unknownForm = SendOf(MarkedValues(70), 0, 1, erdminCopy);
    unknownForm.FormKey = 999;
    Pack mixed;
    mixed.CopyId = erdminCopy;
    mixed.Unit = erdmin;
    mixed.UserName = Erdmin;
    mixed.Year = 2021;
    mixed.Packed = QDateTime::currentDateTimeUtc();
    mixed.Reports = {SendOf(MarkedValues(71), confirmed.Version, 1, erdminCopy), unknownForm};
    As(Orkhon);
    const std::vector<SendResult> judged = Store().ReceivePack(WritePack(mixed, erdminKeys.Secret));
    ASSERT_EQ(judged.size(), 2u);
    EXPECT_EQ(judged[0].State, SendState::Refused);
    EXPECT_EQ(judged[0].Why, lockText);
    EXPECT_EQ(judged[1].State, SendState::Refused);
    EXPECT_EQ(judged[1].FormKey, 999);
    EXPECT_FALSE(judged[1].Why.isEmpty());
    As(Erdmin);
    EXPECT_EQ(Cells(Store().ReadReport(Form(1))->Values), Cells(confirmed.Values));
}

// It says so: Available is false, and what needs the data fails as Unavailable rather than answering as if
// there were nothing.
TEST_P(StoreContract, AStoreThatCannotReachItsDataSaysUnavailable)
{
    const std::shared_ptr<ReportStore> away = GetParam().MakeUnreachable();
    ASSERT_TRUE(away);
    bool available = true;
    const std::optional<StoreErrorKind> asked = ErrorOf([&] { available = away->Available(); });
    EXPECT_EQ(asked, std::nullopt) << "Available: " << KindName(asked);
    EXPECT_FALSE(available);
    struct Probe {
        const char *label;
        std::function<void()> run;
    };
    const Probe probes[] = {
        {"Connect", [&] { away->Connect(); }},     {"LogIn", [&] { away->LogIn(Admin, DemoPassword(Admin), false); }},
        {"Catalogue", [&] { away->Catalogue(); }}, {"ReadForm", [&] { away->ReadForm(1); }},
        {"Regions", [&] { away->Regions(); }},     {"HasAdministrator", [&] { away->HasAdministrator(); }},
    };
    for (const Probe &p : probes) {
        const std::optional<StoreErrorKind> kind = ErrorOf(p.run);
        EXPECT_EQ(kind, StoreErrorKind::Unavailable) << p.label << ": " << KindName(kind);
    }
    const std::optional<StoreErrorKind> session = ErrorOf([&] { EXPECT_FALSE(away->Session().LoggedIn); });
    EXPECT_EQ(session, std::nullopt) << "Session: " << KindName(session);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, testing::ValuesIn(test::ContractStores()),
                         [](const testing::TestParamInfo<StoreMaker> &Info) { return std::string(Info.param.Name); });

std::vector<StoreMaker> AdministeringStores()
{
    std::vector<StoreMaker> stores;
    for (const StoreMaker &m : test::ContractStores())
        if (m.KeepsAdministration)
            stores.push_back(m);
    return stores;
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreAdminContract, testing::ValuesIn(AdministeringStores()),
                         [](const testing::TestParamInfo<StoreMaker> &Info) { return std::string(Info.param.Name); });

} // namespace
