// The administrator's work on users and on the region and area lists, and what it does to logins, on an
// SQLite file and on the MariaDB server.
#include "data/AppDATA.h"
#include "data/RegionAdmin.h"
#include "data/UserAdmin.h"
#include "sql/NolBaseQuery.h"
#include "schema/Schema.h"

#include "TestSupport.h"

#include <functional>

using namespace lumir;
using test::Engine;

namespace {

// Each test logs in with these same texts that SetUp stored. The unit's password is Cyrillic, so
// logins with non-Latin passwords are tested as well.
const QString AdminPass = QStringLiteral("Admin-2021");
const QString UnitPass = QStringLiteral("Нэгж-2021-он");
const QString StatPass = QStringLiteral("Stat-2021");

// The fixture runs once per engine (see the instantiation below). Each test gets a database from
// DataModuleTest that holds four users, four region rows (aimags 61 and 45, soums 61-01 and 61-02)
// and one area row.
class Administration : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // With no database for the engine, SetUp stops here. Each test then returns at its own
        // NoDatabase check.
        if (NoDatabase())
            return;
        // Users are stored through AddUser, the administration's own call, so their rows hold what
        // that code writes. Inserting LUMIRUSER rows by hand would not give that.
        const auto add = [&](const char *Key, const char *Name, const QString &Pass, int Permission, int Org, int Aimag,
                             int Soum, int Type) {
            NewUser u;
            u.Key = QString::fromLatin1(Key);
            u.Name = QString::fromUtf8(Name);
            u.Password = Pass;
            u.Permission = Permission;
            u.OrgKey = Org;
            u.Aimag = Aimag;
            u.Soum = Soum;
            u.OrgType = Type;
            u.FullName = QStringLiteral("Бат Болд");
            AddUser(*db, u);
        };
        // Only admin has permission 9. эрдмин is a unit holding code 61-01, which the orphan test
        // expects in its refusal. orkhon is a permission-1 user of aimag 61 with soum 0.
        // darkhan.ne belongs to aimag 45 with soum 0.
        add("00000000001", "admin", AdminPass, 9, 0, 0, 0, 0);
        add("61010301001", "эрдмин", UnitPass, 1, 3, 61, 1, 3);
        add("61000000001", "orkhon", StatPass, 1, 0, 61, 0, 0);
        add("45010101001", "darkhan.ne", UnitPass, 1, 1, 45, 0, 1);
        // Aimag rows carry soum and node 0. Aimag 45 has no soum row, which is why NextFreeSoum
        // proposes 1 for it.
        for (const auto &[key, aimag, soum, node, name] :
             {std::tuple{6100, 61, 0, 0, "Орхон"}, std::tuple{6101, 61, 1, 1, "Баян-Өндөр"},
              std::tuple{6102, 61, 2, 2, "Жаргалант"}, std::tuple{4500, 45, 0, 0, "Дархан-Уул"}})
            Insert(QStringLiteral("LUMIRREGION"),
                   {QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
                    QStringLiteral("REGIONNODE"), QStringLiteral("REGIONNAME")},
                   {key, aimag, soum, node, QString::fromUtf8(name)});
        // This is the one area row, aimag 61 in group 2. The area test counts it among its two
        // rows.
        Insert(QStringLiteral("LUMIRAREA"),
               {QStringLiteral("AREAKEY"), QStringLiteral("AREAGROUP"), QStringLiteral("AREANAME"),
                QStringLiteral("AREANUM")},
               {61, 2, QStringLiteral("Орхон"), 1});
    }

    // Logging out first means a failed login cannot leave the previous user's session in place.
    // The result is ActionUserLog's own.
    bool LogIn(const QString &Name, const QString &Password)
    {
        core->UserLogout();
        return db->ActionUserLog(Name, Password, false);
    }

    // The DataError's sentence of Action; empty (and a failure) when nothing was thrown.
    static QString Refusal(const std::function<void()> &Action)
    {
        try {
            Action();
        } catch (const DataError &e) {
            return e.Message();
        }
        // This line is reached only when Action returned normally. Exceptions of other types are
        // not caught here and reach the test framework.
        ADD_FAILURE() << "not refused";
        return {};
    }

    QString UserField(const QString &Name, const QString &Field)
    {
        // The name must match exactly one user row. Field is then read from the row that
        // EventUserFind left in the query view.
        EXPECT_EQ(db->EventUserFind(Name), 1);
        return db->QueryView().AsString(Field);
    }

    int Count(const QString &Statement)
    {
        // The statement must yield a single row whose first column is the count. That column is
        // read by the name the view reports for it.
        EXPECT_TRUE(db->EventSqlRun(Statement, true));
        return db->QueryView().AsInteger(db->QueryView().FieldName(0));
    }
};

// A disabled user is told so only after the right password, and gets in again once enabled.
TEST_P(Administration, DisabledUserCannotLogInUntilEnabled)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // The account is disabled while admin is logged in. The logouts that follow make every check a
    // fresh login.
    SetUserDisabled(*db, QStringLiteral("эрдмин"), true);

    core->UserLogout();
    // A wrong password gives only the plain false result, not the disabled sentence. The disabled
    // state is therefore not shown to someone without the password.
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("эрдмин"), QStringLiteral("wrong password"), false));
    core->UserLogout();
    // With the right password, the refusal comes as a DataError carrying DisabledUserText. The
    // next line checks that no session was left logged in.
    EXPECT_EQ(Refusal([&] { db->ActionUserLog(QStringLiteral("эрдмин"), UnitPass, false); }), DisabledUserText());
    EXPECT_FALSE(core->AppUser().UserLog());

    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // The third field of the filter matches a user name; zeros in the first two fields filter
    // nothing.
    const QList<UserRecord> listed = ListUsers(*db, {0, 0, QStringLiteral("эрдмин")});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].Disabled);
    SetUserDisabled(*db, QStringLiteral("эрдмин"), false);
    EXPECT_TRUE(LogIn(QStringLiteral("эрдмин"), UnitPass));
    EXPECT_EQ(core->AppUser().UserKey(), QStringLiteral("61010301001"));
}

// After a reset the temporary password logs in, but the session is marked until the user changes it.
TEST_P(Administration, ResetPasswordMustBeChangedAtNextLogin)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // A password too short is refused with a sentence. The real reset follows, and the old
    // password stops working.
    EXPECT_NE(Refusal([&] { ResetUserPassword(*db, QStringLiteral("эрдмин"), QStringLiteral("short")); }), QString());
    ResetUserPassword(*db, QStringLiteral("эрдмин"), QStringLiteral("Түр-нууц-үг"));
    EXPECT_FALSE(LogIn(QStringLiteral("эрдмин"), UnitPass));
    ASSERT_TRUE(LogIn(QStringLiteral("эрдмин"), QStringLiteral("Түр-нууц-үг")));
    // The flag is read for the session now logged in, the one that used the temporary password.
    EXPECT_TRUE(MustChangePassword(*db));
    // Not a login yet (the command line refuses it, the window asks for the new password first): no stamp.
    EXPECT_EQ(UserField(QStringLiteral("эрдмин"), QStringLiteral("LASTLOGIN")), QString());
    // The temporary password is given as the old one. This change is what clears the flag and sets
    // LASTLOGIN.
    ASSERT_TRUE(db->ActionUserPass(QStringLiteral("Түр-нууц-үг"), QStringLiteral("Өөрийн-нууц-үг")));
    EXPECT_FALSE(MustChangePassword(*db));
    EXPECT_NE(UserField(QStringLiteral("эрдмин"), QStringLiteral("LASTLOGIN")), QString());
    ASSERT_TRUE(LogIn(QStringLiteral("эрдмин"), QStringLiteral("Өөрийн-нууц-үг")));
    EXPECT_FALSE(MustChangePassword(*db));
    // The column stays present and is set back to "0" rather than left empty.
    EXPECT_EQ(UserField(QStringLiteral("эрдмин"), QStringLiteral("MUSTCHANGE")), QStringLiteral("0"));
}

// Each change the administrator makes leaves one audit row by the administrator about the user; a refused one
// leaves none.
TEST_P(Administration, EveryChangeOfAUserIsAudited)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // This counts 'user' audit rows written by admin (USERKEY) about эрдмин (UNITKEY). It is
    // compared with the before value, since SetUp's own calls may already have written rows.
    const QString about = QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'user' and USERKEY = "
                                         "'00000000001' and UNITKEY = '61010301001'");
    const int before = Count(about);
    UserRecord edited = ListUsers(*db, {0, 0, QStringLiteral("эрдмин")}).value(0);
    edited.FullName = QStringLiteral("Эрдмин өрхийн эмнэлэг");
    EditUser(*db, edited);
    SetUserDisabled(*db, QStringLiteral("эрдмин"), true);
    SetUserDisabled(*db, QStringLiteral("эрдмин"), false);
    ResetUserPassword(*db, QStringLiteral("эрдмин"), QStringLiteral("Түр-нууц-үг"));
    // Edit, disable, enable and reset give four rows. Disabling and then enabling counts twice;
    // the two are not netted out.
    EXPECT_EQ(Count(about), before + 4);
    EXPECT_NE(Refusal([&] { ResetUserPassword(*db, QStringLiteral("эрдмин"), QStringLiteral("short")); }), QString());
    EXPECT_EQ(Count(about), before + 4);
}

// Neither a unit nor a statistics user may do any of it, and nothing changes when they try.
TEST_P(Administration, OnlyAnAdministratorAdministers)
{
    if (NoDatabase())
        return;
    // Each entry pairs a label, printed when an expectation fails, with a change a
    // non-administrator tries to make.
    const QList<std::pair<const char *, std::function<void()>>> actions = {
        {"list", [&] { ListUsers(*db); }},
        {"add",
         [&] {
             NewUser u;
             u.Key = QStringLiteral("61010301009");
             u.Name = QStringLiteral("mallory");
             u.Password = QStringLiteral("Mallory-2021");
             // Permission 9 is asked for, so a success would add an administrator and change the
             // middle count of the snapshot.
             u.Permission = 9;
             AddAdministeredUser(*db, u);
         }},
        {"edit",
         [&] {
             UserRecord u;
             u.Key = QStringLiteral("61000000001");
             u.Name = QStringLiteral("orkhon");
             u.Permission = 9;
             EditUser(*db, u);
         }},
        {"disable", [&] { SetUserDisabled(*db, QStringLiteral("admin"), true); }},
        {"reset", [&] { ResetUserPassword(*db, QStringLiteral("admin"), QStringLiteral("Taken-over-2021")); }},
        {"add soum", [&] { AddSoum(*db, 61, 9, QStringLiteral("Шинэ сум")); }},
        {"rename", [&] { RenameRegion(*db, 61, 1, QStringLiteral("Өөр нэр")); }},
        {"move", [&] { MoveSoum(*db, 61, 2, 45, 5); }},
        {"area",
         [&] {
             EditArea(*db, {61, 3, QStringLiteral("Өөр"), 4});
         }},
    };
    // The snapshot holds the user count, the administrator count and aimag 61's region count. It
    // is compared after the attempts, so a partial write by any refused action shows.
    const QString before = QStringLiteral("%1 %2 %3")
                               .arg(Count(QStringLiteral("select count(*) from LUMIRUSER")))
                               .arg(Count(QStringLiteral("select count(*) from LUMIRUSER where PERMISSION = 9")))
                               .arg(Count(QStringLiteral("select count(*) from LUMIRREGION where REGIONSA = 61")));
    // Both users have permission 1: one is a unit, one has aimag scope. Every action must fail for
    // each, with a sentence holding the permission-9 phrase.
    for (const auto &[who, password] : {std::pair{"эрдмин", UnitPass}, std::pair{"orkhon", StatPass}}) {
        ASSERT_TRUE(LogIn(QString::fromUtf8(who), password));
        for (const auto &[what, action] : actions)
            EXPECT_TRUE(Refusal(action).contains(QStringLiteral("9-р эрхтэй"))) << who << " " << what;
    }
    EXPECT_EQ(QStringLiteral("%1 %2 %3")
                  .arg(Count(QStringLiteral("select count(*) from LUMIRUSER")))
                  .arg(Count(QStringLiteral("select count(*) from LUMIRUSER where PERMISSION = 9")))
                  .arg(Count(QStringLiteral("select count(*) from LUMIRREGION where REGIONSA = 61"))),
              before);
    // The disable attempt left admin's USERDISABLED unset, and the edit left orkhon at permission
    // 1. The reset attempt set no must-change flag on admin.
    EXPECT_EQ(UserField(QStringLiteral("admin"), QStringLiteral("USERDISABLED")), QString());
    EXPECT_EQ(UserField(QStringLiteral("orkhon"), QStringLiteral("PERMISSION")), QStringLiteral("1"));
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    EXPECT_FALSE(MustChangePassword(*db));
}

TEST_P(Administration, AdministratorKeepsTheirOwnAccess)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // An administrator cannot disable their own account. The refusal is recognised by its phrase.
    EXPECT_TRUE(
        Refusal([&] { SetUserDisabled(*db, QStringLiteral("admin"), true); }).contains(QStringLiteral("Өөрийгөө")));
    UserRecord self = ListUsers(*db, {0, 0, QStringLiteral("admin")}).value(0);
    ASSERT_EQ(self.Key, QStringLiteral("00000000001"));
    // Lowering one's own permission below 9 is refused. The stored value stays "9" and the login
    // still works.
    self.Permission = 1;
    EXPECT_TRUE(Refusal([&] { EditUser(*db, self); }).contains(QStringLiteral("9-р эрхийг хасах")));
    EXPECT_EQ(UserField(QStringLiteral("admin"), QStringLiteral("PERMISSION")), QStringLiteral("9"));
    EXPECT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
}

TEST_P(Administration, ListFiltersAndEditStores)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // The names come back joined by spaces in the order ListUsers returns. The expected strings
    // show Latin names sorted before Cyrillic ones.
    const auto names = [&](const UserFilter &F) {
        QStringList n;
        for (const UserRecord &u : ListUsers(*db, F))
            n << u.Name;
        return n.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names({}), QStringLiteral("admin darkhan.ne orkhon эрдмин"));
    // Aimag 61 matches orkhon and эрдмин. A second field of 3 matches only эрдмин, whose org key
    // and org type are both 3.
    EXPECT_EQ(names({61, 0, {}}), QStringLiteral("orkhon эрдмин"));
    EXPECT_EQ(names({0, 3, {}}), QStringLiteral("эрдмин"));
    EXPECT_EQ(names({0, 0, QStringLiteral("DARKHAN")}), QStringLiteral("darkhan.ne"));
    EXPECT_EQ(names({0, 0, QStringLiteral("ЭРДМИН")}), QStringLiteral("эрдмин")); // Cyrillic ignores case too
    EXPECT_EQ(names({0, 0, QStringLiteral("%")}), QString()); // a text, not a pattern

    UserRecord u = ListUsers(*db, {0, 3, {}}).value(0);
    u.Name = QStringLiteral("Эрдмин.Шинэ");
    u.FullName = QStringLiteral("Дорж Сүрэн");
    u.Soum = 2;
    u.Permission = 2;
    EditUser(*db, u);
    const UserRecord stored = ListUsers(*db, {0, 3, {}}).value(0);
    // EditUser stores the login in lower case, so "Эрдмин.Шинэ" becomes "эрдмин.шинэ". The
    // password is unchanged, and the login below uses it.
    EXPECT_EQ(stored.Name, QStringLiteral("эрдмин.шинэ"));
    EXPECT_EQ(stored.FullName, QStringLiteral("Дорж Сүрэн"));
    EXPECT_EQ(stored.Soum, 2);
    EXPECT_EQ(stored.Permission, 2);
    EXPECT_TRUE(LogIn(QStringLiteral("эрдмин.шинэ"), UnitPass));

    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // u still holds the edited record. Renaming it to a name another user has is refused, and the
    // earlier name remains.
    u.Name = QStringLiteral("orkhon"); // taken by another user
    EXPECT_TRUE(Refusal([&] { EditUser(*db, u); }).contains(QStringLiteral("аль хэдийн")));
    EXPECT_EQ(names({0, 3, {}}), QStringLiteral("эрдмин.шинэ"));
}

// A database made before the two columns: everyone logs in as before, and what needs them says what to run.
TEST_P(Administration, OlderUserTableWithoutTheFlags)
{
    if (NoDatabase())
        return;
    {
        // The direct connection drops both flag columns, imitating an older database. The block
        // limits the direct handle's life to this change.
        QSqlDatabase direct = scratch->Direct();
        ASSERT_TRUE(direct.open());
        for (const char *column : {"USERDISABLED", "MUSTCHANGE"})
            test::Exec(direct, QStringLiteral("alter table LUMIRUSER drop column ") + QString::fromLatin1(column));
    }
    ASSERT_TRUE(LogIn(QStringLiteral("эрдмин"), UnitPass));
    // Without the column, MustChangePassword answers false rather than failing, and changing one's
    // own password still works.
    EXPECT_FALSE(MustChangePassword(*db));
    ASSERT_TRUE(db->ActionUserPass(UnitPass, QStringLiteral("Шинэ-нууц-үг")));
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    EXPECT_EQ(ListUsers(*db).size(), 4);
    // The two actions that write the dropped columns are refused. Their sentence names the command
    // to run.
    for (const auto &action : std::initializer_list<std::function<void()>>{
             [&] { SetUserDisabled(*db, QStringLiteral("эрдмин"), true); },
             [&] { ResetUserPassword(*db, QStringLiteral("эрдмин"), QStringLiteral("Түр-нууц-үг")); }})
        EXPECT_TRUE(Refusal(action).contains(QStringLiteral("lumir-cli db init")));
    EXPECT_TRUE(LogIn(QStringLiteral("эрдмин"), QStringLiteral("Шинэ-нууц-үг")));
}

// Region codes held by users or stored reports keep their meaning: such a soum is not moved, and a free one is.
TEST_P(Administration, RegionChangesThatWouldOrphanAreRefused)
{
    if (NoDatabase())
        return;
    // A stored report of a unit of soum 61-02 (no user row holds that code).
    Insert(QStringLiteral("LUMIRREPORT"),
           {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTNAME"),
            QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
           {310, 2021, QStringLiteral("Ор"), 1, 1});
    // The statement's result is not checked here; TableFind on the next line asserts that the
    // value table of form 310 exists. The column names on the insert are spelled as that table has
    // them.
    db->EventSqlRun(ValueTableCreateStatement(ValueTableName(310), 1), false);
    ASSERT_TRUE(db->TableFind(ValueTableName(310)));
    Insert(ValueTableName(310),
           {QStringLiteral("SHEETKEY"), QStringLiteral("USERKEY"), QStringLiteral("REPORTYEAR"),
            QStringLiteral("TITLENUM"), QStringLiteral("REAGIONSA"), QStringLiteral("REAGIONSS")},
           {1, QStringLiteral("61020101001"), 2020, 1, 61, 2});
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));

    // Code 61-01 is held by эрдмин. The refusal names the code and the user with their key.
    const QString byUser = Refusal([&] { MoveSoum(*db, 61, 1, 45, 1); });
    EXPECT_TRUE(byUser.contains(QStringLiteral("61-01"))) << byUser.toStdString();
    EXPECT_TRUE(byUser.contains(QStringLiteral("эрдмин (61010301001)"))) << byUser.toStdString();
    // Soum 61-02 is held by no user, only by the stored report row. The refusal names its unit,
    // year and form.
    const QString byReport = Refusal([&] { MoveSoum(*db, 61, 2, 45, 1); });
    EXPECT_TRUE(byReport.contains(QStringLiteral("61020101001 нэгжийн 2020 оны 310-р маягтын тайлан")))
        << byReport.toStdString();
    // A new soum under a code that a user already holds would silently become theirs.
    {
        QSqlDatabase direct = scratch->Direct();
        ASSERT_TRUE(direct.open());
        // darkhan.ne now holds code 45-07, which has no region row. AddSoum must see the user's
        // code, not only LUMIRREGION.
        test::Exec(direct, QStringLiteral("update LUMIRUSER set REGIONSS = 7 where USERNAME = 'darkhan.ne'"));
    }
    EXPECT_TRUE(
        Refusal([&] { AddSoum(*db, 45, 7, QStringLiteral("Шарын гол")); }).contains(QStringLiteral("darkhan.ne")));
    // These are refused in turn: an aimag with no row (62), a duplicate (61-01) and a name of
    // spaces only. The count then shows that none of them added a row.
    EXPECT_TRUE(Refusal([&] { AddSoum(*db, 62, 1, QStringLiteral("Алга")); }).contains(QStringLiteral("аймаг алга")));
    EXPECT_TRUE(Refusal([&] { AddSoum(*db, 61, 1, QStringLiteral("Давхар")); }).contains(QStringLiteral("аль хэдийн")));
    EXPECT_TRUE(Refusal([&] { AddSoum(*db, 61, 3, QStringLiteral("  ")); }).contains(QStringLiteral("хоосон")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREGION")), 4);

    // The free code 61-03 is added, moved to 45-03 and renamed. The moved row is expected with
    // REGIONNODE 1, and aimag 61 is back to three rows.
    AddSoum(*db, 61, 3, QStringLiteral("Шинэ сум"));
    MoveSoum(*db, 61, 3, 45, 3);
    RenameRegion(*db, 45, 3, QStringLiteral("Хонгор"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREGION where REGIONSA = 45 and REGIONSS = 3 and "
                                   "REGIONNAME = 'Хонгор' and REGIONNODE = 1")),
              1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREGION where REGIONSA = 61")), 3);
}

// "Add soum" proposes a code that AddSoum takes: after the aimag's highest soum, over codes held by a user,
// round to the lowest gap when the top is taken.
TEST_P(Administration, NextFreeSoumIsOneAddSoumTakes)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // Aimag 61's highest listed soum is 2, so 3 is proposed. Aimag 45 has only its aimag row, so 1
    // is proposed. An aimag with no row gives 0.
    EXPECT_EQ(NextFreeSoum(*db, 61), 3);
    EXPECT_EQ(NextFreeSoum(*db, 45), 1);
    EXPECT_EQ(NextFreeSoum(*db, 62), 0); // no such aimag
    {
        QSqlDatabase direct = scratch->Direct();
        ASSERT_TRUE(direct.open());
        // Soum 3 of Orkhon is held by a user though not listed; the top code is listed, 4 ... 98 are free.
        test::Exec(direct, QStringLiteral("update LUMIRUSER set REGIONSS = 3 where USERNAME = 'orkhon'"));
        // orkhon now holds 61-03 without a listed row, so 61 moves on to 4. 45-99 is the top code
        // and is taken, so 45 wraps to its lowest gap, 1.
        test::Exec(direct, QStringLiteral("insert into LUMIRREGION (REGKEY, REGIONSA, REGIONSS, REGIONNODE, "
                                          "REGIONNAME) values (4599, 45, 99, 1, 'Сүүлч')"));
    }
    EXPECT_EQ(NextFreeSoum(*db, 61), 4);
    EXPECT_EQ(NextFreeSoum(*db, 45), 1);
    // Each proposed code must be one AddSoum accepts. After it, the next proposal must differ,
    // ending at 5 and 2.
    for (const int aimag : {61, 45}) {
        const int soum = NextFreeSoum(*db, aimag);
        AddSoum(*db, aimag, soum, QStringLiteral("Шинэ сум"));
        EXPECT_NE(NextFreeSoum(*db, aimag), soum);
    }
    EXPECT_EQ(NextFreeSoum(*db, 61), 5);
    EXPECT_EQ(NextFreeSoum(*db, 45), 2);
}

TEST_P(Administration, AreasAreAddedAndEditedByTheirAimag)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    // The second area for aimag 45 in group 1 is refused as existing. Aimag 99 is refused as
    // having no aimag.
    AddArea(*db, {45, 1, QStringLiteral("Дархан-Уул"), 2});
    EXPECT_TRUE(Refusal([&] {
                    AddArea(*db, {45, 1, QStringLiteral("Дахин"), 3});
                }).contains(QStringLiteral("аль хэдийн")));
    EXPECT_TRUE(Refusal([&] {
                    AddArea(*db, {99, 1, QStringLiteral("Алга"), 3});
                }).contains(QStringLiteral("аймаг алга")));
    // The row is found by aimag 61 alone. SetUp's group-2 row is stored with group 1, number 3 and
    // the new name.
    EditArea(*db, {61, 1, QStringLiteral("Орхон аймаг"), 3});
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from LUMIRAREA where AREAKEY = 61 and AREAGROUP = 1 and AREANUM = 3 "
                             "and AREANAME = 'Орхон аймаг'")),
        1);
    EXPECT_TRUE(Refusal([&] { EditArea(*db, {12, 1, QStringLiteral("Алга"), 3}); }).contains(QStringLiteral("алга")));
    // There are two rows: SetUp's and the one added for aimag 45. The refused calls added nothing.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRAREA")), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, Administration, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace

// Every name the administrator stores (a user's login, full and unit names, a region's or an area's name)
// is refused with the same sentence when it holds a line break, a tab or an invisible character, and nothing
// changes: the rows and the change log stay as they were.
TEST_P(Administration, NamesWithHiddenCharactersAreRefusedEverywhere)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("admin"), AdminPass));
    const QString audits = QStringLiteral("select count(*) from LUMIRAUDIT");
    const QString rows = QStringLiteral("select count(*) from LUMIRUSER");
    const int auditsBefore = Count(audits), rowsBefore = Count(rows);
    const UserRecord erdmin = ListUsers(*db, {0, 0, QStringLiteral("эрдмин")}).value(0);
    // The six bad texts are newline, tab, carriage return, a zero-width space, a right-to-left
    // override and a line separator, placed in the middle or at the start.
    for (const QString &bad :
         {QStringLiteral("a\nb"), QStringLiteral("a\tb"), QStringLiteral("a\rb"), QString::fromUtf16(u"a\u200Bb"),
          QString::fromUtf16(u"\u202Eab"), QString::fromUtf16(u"a\u2028b")}) {
        SCOPED_TRACE(bad.toStdString());
        NewUser added;
        added.Key = QStringLiteral("61010301009");
        added.Name = QStringLiteral("шинэ");
        added.Password = UnitPass;
        // which puts the bad text into Name, FullName or Unit of a copy of a valid new user. Only
        // that one field can be the reason for the refusal.
        for (int which = 0; which < 3; ++which) {
            NewUser u = added;
            (which == 0 ? u.Name : which == 1 ? u.FullName : u.Unit) = bad;
            EXPECT_TRUE(Refusal([&] { AddAdministeredUser(*db, u); }).contains(QStringLiteral("харагдахгүй тэмдэгт")));
        }
        // The same three fields of an existing record are tried through EditUser, using a pointer
        // to each member.
        for (QString UserRecord::*field : {&UserRecord::Name, &UserRecord::FullName, &UserRecord::Unit}) {
            UserRecord u = erdmin;
            u.*field = bad;
            EXPECT_TRUE(Refusal([&] { EditUser(*db, u); }).contains(QStringLiteral("харагдахгүй тэмдэгт")));
        }
        EXPECT_TRUE(Refusal([&] { AddSoum(*db, 61, 3, bad); }).contains(QStringLiteral("харагдахгүй тэмдэгт")));
        EXPECT_TRUE(Refusal([&] { RenameRegion(*db, 61, 1, bad); }).contains(QStringLiteral("харагдахгүй тэмдэгт")));
        EXPECT_TRUE(Refusal([&] { EditArea(*db, {61, 2, bad, 1}); }).contains(QStringLiteral("харагдахгүй тэмдэгт")));
    }
    // Nothing may have changed: no audit row, no new user, still four regions, and эрдмин's three
    // names as before.
    EXPECT_EQ(Count(audits), auditsBefore);
    EXPECT_EQ(Count(rows), rowsBefore);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRREGION")), 4);
    const UserRecord after = ListUsers(*db, {0, 0, QStringLiteral("эрдмин")}).value(0);
    EXPECT_EQ(after.Name + after.FullName + after.Unit, erdmin.Name + erdmin.FullName + erdmin.Unit);
}

// A user's own password change (the program's dialog) writes one audit row, by the user about the user.
TEST_P(Administration, AnOwnPasswordChangeWritesOneAuditRow)
{
    if (NoDatabase())
        return;
    ASSERT_TRUE(LogIn(QStringLiteral("эрдмин"), UnitPass));
    const QString about = QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'user' and USERKEY = "
                                         "'61010301001' and UNITKEY = '61010301001'");
    const int all = Count(QStringLiteral("select count(*) from LUMIRAUDIT")), before = Count(about);
    // A wrong old password returns false and writes no audit row at all.
    EXPECT_FALSE(db->ActionUserPass(QStringLiteral("wrong password"), QStringLiteral("Шинэ-нууц-үг")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRAUDIT")), all);
    ASSERT_TRUE(db->ActionUserPass(UnitPass, QStringLiteral("Шинэ-нууц-үг")));
    EXPECT_EQ(Count(about), before + 1);
    // The total growing by exactly one shows that the password change wrote no other audit row
    // besides the one by and about эрдмин.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRAUDIT")), all + 1);
}
