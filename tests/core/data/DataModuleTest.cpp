// The data module's connection, statements and login, on an SQLite file and on the MariaDB server.
#include "data/AppDATA.h"
#include "data/PasswordHash.h"
#include "data/UserAdmin.h"
#include "sql/NolBaseQuery.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/SqlText.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

using namespace lumir;
using test::Engine;

namespace {

struct UserRow {
    QString key, name, pass;
    int permission = 0, orgkey = 1, sa = 0, ss = 0, sh = 0, sd = 0, sl = 0;
    QString addr = QStringLiteral("Нэгдсэн эмнэлэг"), full = QStringLiteral("бат болд");
};

class DataModuleBase : public testing::Test {
protected:
    void Start(Engine Kind)
    {
        kind = Kind;
        scratch = std::make_unique<test::ScratchDatabase>(Kind);
        LUMIR_REQUIRE_DATABASE(*scratch);
        core = NewCore();
        db = std::make_unique<TAppDB>(*core, StartProfile{scratch->Profile(), 2021});
        db->SetLoginTimeout(5);
        db->SetSqlTrace([this](const QString &Canonical, const QString &) { sent << Canonical; });
        db->CreateFixedTables();
        sent.clear();
    }
    void TearDown() override
    {
        db.reset();
        core.reset();
        scratch.reset();
    }

    // Logs in an administrator of its own (the hashing of plain passwords is an administrator's work).
    void LogInAdministrator()
    {
        UserRow admin;
        admin.permission = 9;
        admin.orgkey = 0;
        admin.key = QStringLiteral("0000000099");
        admin.name = QStringLiteral("root");
        admin.pass = HashPassword(QStringLiteral("Admin-2021"));
        AddUser(admin);
        core->UserLogout();
        ASSERT_TRUE(db->ActionUserLog(QStringLiteral("root"), QStringLiteral("Admin-2021"), false));
    }

    std::unique_ptr<TAppCore> NewCore()
    {
        return std::make_unique<TAppCore>(std::make_unique<test::MemoryVault>(vault));
    }

    void AddUser(const UserRow &u)
    {
        db->Write(RowInsertStatement(
            QStringLiteral("LUMIRUSER"),
            {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
             QStringLiteral("USERFULL"), QStringLiteral("USERADDR"), QStringLiteral("PERMISSION"),
             QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
             QStringLiteral("REGIONSH"), QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")},
            {u.key, u.name, u.pass, u.full, u.addr, u.permission, u.orgkey, u.sa, u.ss, u.sh, u.sd, u.sl}));
    }

    // One value of the user table, read past the data module.
    QVariant UserField(const QString &Key, const QString &Field)
    {
        QSqlDatabase direct = scratch->Direct();
        EXPECT_TRUE(direct.open());
        QSqlQuery q(direct);
        q.prepare(QStringLiteral("select ") + Field + QStringLiteral(" from LUMIRUSER where USERKEY = ?"));
        q.addBindValue(Key);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    // A user table as databases made before login names were kept unique have it.
    void DropUniqueNameIndex()
    {
        db->EventSqlRun(kind == Engine::MariaDB ? QStringLiteral("drop index if exists UX_LUMIRUSER_1 on LUMIRUSER")
                                                : QStringLiteral("drop index if exists UX_LUMIRUSER_1"),
                        false);
    }

    // The statements sent, less those of the failed-login count, which every login reads and writes.
    QStringList SentBesideThrottle() const
    {
        QStringList r = sent;
        r.removeIf([](const QString &s) { return s.contains(QStringLiteral("LUMIRLOGIN")); });
        return r;
    }

    int UserCount()
    {
        EXPECT_TRUE(db->EventSqlRun(QStringLiteral("select count(*) as N from LUMIRUSER"), true));
        return db->QueryView().AsInteger(QStringLiteral("N"));
    }

    Engine kind = Engine::SQLite;
    test::MemoryVault vault;
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<TAppCore> core;
    std::unique_ptr<TAppDB> db;
    QStringList sent;
};

class DataModule : public DataModuleBase, public testing::WithParamInterface<Engine> {
protected:
    void SetUp() override { Start(GetParam()); }
};

class DataModuleOnSQLite : public DataModuleBase {
protected:
    void SetUp() override { Start(Engine::SQLite); }
};

class DataModuleOnMariaDB : public DataModuleBase {
protected:
    void SetUp() override { Start(Engine::MariaDB); }
};

UserRow Bat()
{
    UserRow u;
    u.key = QStringLiteral("03129705001");
    u.name = QStringLiteral("bat");
    u.pass = QStringLiteral("Нууц'үг 1");
    u.permission = 9;
    u.sa = 3;
    u.ss = 12;
    u.sh = 97;
    u.sd = 5;
    u.sl = 2;
    u.addr = QStringLiteral("сүхбаатар дүүргийн НЭГДСЭН эмнэлэг");
    u.full = QStringLiteral("бат-эрдэнэ болд");
    return u;
}

} // namespace

TEST_P(DataModule, StartsClosedWithTheStartProfileAndConnectsOnFirstUse)
{
    auto fresh = NewCore();
    NolRecsBaseServer profile = scratch->Profile();
    profile.rcdDataWare = profile.rcdDataWare.toUpper(); // the profile's property lower-cases it
    TAppDB module(*fresh, StartProfile{profile, 2024});
    QStringList mine;
    module.SetSqlTrace([&](const QString &Canonical, const QString &) { mine << Canonical; });
    EXPECT_EQ(fresh->AppServer().ServerInfo().rcdDataWare, scratch->Profile().rcdDataWare);
    EXPECT_EQ(fresh->AppServer().Server(), scratch->Profile().rcdServerType);
    EXPECT_FALSE(fresh->AppServer().BaseLog());
    EXPECT_FALSE(fresh->AppUser().UserLog());
    EXPECT_EQ(module.Year(), 2024);
    const QDateTime before = QDateTime::currentDateTime();
    EXPECT_LE(qAbs(module.ServerDate().secsTo(before)), 2); // the local clock, nothing sent
    EXPECT_TRUE(mine.isEmpty());

    EXPECT_TRUE(module.ServerActive());
    EXPECT_TRUE(fresh->AppServer().BaseLog());
    EXPECT_FALSE(fresh->AppUser().UserLog());
    EXPECT_EQ(module.YearEntry(), 2024);
    EXPECT_EQ(mine.last(), QStringLiteral("select getdate() as sysdt"));
    EXPECT_LE(qAbs(module.ServerDate().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(module.YearCalc(), TAppDB::YearCalcFor(QDate::currentDate()));

    // The profile that connected is read back at the next start, its password from the keyring.
    auto next = NewCore();
    const std::optional<NolRecsBaseServer> remembered = next->LoadServerSettings();
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(*remembered, fresh->AppServer().ServerInfo());

    module.SetServerActive(false);
    EXPECT_FALSE(fresh->AppServer().BaseLog());
    mine.clear();
    EXPECT_TRUE(module.EventBaseTableFind(QStringLiteral("LUMIRUSER"))); // reconnects on its own
    EXPECT_TRUE(fresh->AppServer().BaseLog());
}

TEST_P(DataModule, StatementTextsAreTheCanonicalOnes)
{
    db->SetServerActive(false); // a new connection knows no table yet
    EXPECT_TRUE(db->EventBaseTableFind(QStringLiteral("  LUMIRUSER ")));
    // The first look lists every table in one statement.
    EXPECT_EQ(sent.last(), QStringLiteral("select table_name from INFORMATION_SCHEMA.TABLES"));
    const qsizetype known = sent.size();
    EXPECT_TRUE(db->EventBaseTableFind(QStringLiteral("LUMIRUSER")));
    EXPECT_TRUE(db->EventBaseTableFind(QStringLiteral("LUMIRSTATUS")));
    EXPECT_EQ(sent.size(), known); // a listed table is not asked for again on the same connection
    // A table the list does not hold is asked for on its own: another client may have made it since.
    EXPECT_FALSE(db->EventBaseTableFind(QStringLiteral("RF000012")));
    EXPECT_EQ(sent.last(),
              QStringLiteral("select table_name from INFORMATION_SCHEMA.TABLES where table_name='RF000012'"));
    db->EventSqlRun(QStringLiteral("create table LUMIRLATER (K INT)"), false);
    EXPECT_TRUE(db->EventBaseTableFind(QStringLiteral("LUMIRLATER")));
    const qsizetype count = sent.size();
    EXPECT_FALSE(db->EventBaseTableFind(QString()));
    EXPECT_EQ(sent.size(), count); // nothing asked

    EXPECT_FALSE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral(" bat")));
    EXPECT_EQ(sent.last(), QStringLiteral("select *  from LUMIRUSER where USERNAME=' bat'"));

    EXPECT_EQ(db->EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("STATUSKEY")), 1);
    EXPECT_EQ(sent.last(), QStringLiteral("select max( STATUSKEY) as FIELDMAX from LUMIRSTATUS"));
    db->Write(RowInsertStatement(QStringLiteral("LUMIRSTATUS"), {QStringLiteral("STATUSKEY")}, {41}));
    EXPECT_EQ(db->EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("STATUSKEY")), 42);

    EXPECT_THROW(db->EventRecordFind(QStringLiteral("LUMIRUSER; drop"), QStringLiteral("USERNAME"), QString()),
                 DataError);
    EXPECT_THROW(db->EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("1=1")), DataError);
}

TEST_P(DataModule, StatementsTheServerRefusesThrowAndLeaveTheSharedQueryClosed)
{
    EXPECT_TRUE(db->EventSqlRun(QStringLiteral("select * from LUMIRUSER"), true));
    EXPECT_TRUE(db->QueryView().Active());
    try {
        db->EventSqlRun(QStringLiteral("select * from NOSUCHTABLE"), true);
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_EQ(e.ErrorKind(), DataError::Kind::Statement);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Сервер хүсэлтийг биелүүлсэнгүй.")));
    }
    EXPECT_FALSE(db->QueryView().Active());
    EXPECT_FALSE(db->EventSqlRun(QStringLiteral("update LUMIRUSER set ORGKEY = 1 where 1 = 0"), false));

    AddUser(Bat());
    try {
        AddUser(Bat());
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_EQ(e.ErrorKind(), DataError::Kind::DuplicateKey);
    }
}

TEST_P(DataModule, LoginFillsTheUserAndTheLoginValuesAndHashesAPlainPassword)
{
    const UserRow bat = Bat();
    AddUser(bat);
    sent.clear();
    ASSERT_TRUE(db->ActionUserLog(QStringLiteral("BAT"), bat.pass, true));
    const TSarvikDataUser &u = core->AppUser();
    EXPECT_TRUE(u.UserLog());
    EXPECT_EQ(u.UserKey(), bat.key);
    EXPECT_EQ(u.UserName(), QStringLiteral("bat"));
    EXPECT_EQ(u.UserOrg(), QStringLiteral("03129705"));
    EXPECT_EQ(u.UserJob(), QStringLiteral("Сүхбаатар дүүргийн нэгдсэн эмнэлэг"));
    EXPECT_EQ(u.UserFullname(), QStringLiteral("Бат-Эрдэнэ Болд"));
    EXPECT_EQ(u.Permission(), QStringLiteral("000009"));
    EXPECT_EQ(core->LoginOrgKey, 1);
    EXPECT_EQ(core->LoginAimag, 3);
    EXPECT_EQ(core->LoginSoum, 12);
    EXPECT_EQ(core->LoginUnitNum, 5); // REGIONSD, not REGIONSH
    EXPECT_EQ(core->LoginLevel, 2);
    // The new hash and the stamp go in one unit of work (with the forgetting of the name's failures).
    EXPECT_EQ(SentBesideThrottle(), QStringList({QStringLiteral("select *  from LUMIRUSER where USERNAME='bat'"),
                                 QStringLiteral("begin transaction"),
                                 QStringLiteral("update LUMIRUSER set USERPASS = ? where USERKEY = ?"),
                                 QStringLiteral("update LUMIRUSER set LASTLOGIN = SYSDATETIME() where USERKEY = "
                                                "'03129705001'"),
                                 QStringLiteral("commit")}));
    EXPECT_FALSE(UserField(bat.key, QStringLiteral("LASTLOGIN")).isNull());
    const QString stored = UserField(bat.key, QStringLiteral("USERPASS")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$"))) << stored.toStdString();

    TSarvikOption &option = core->AppOption();
    option.SetSession(QStringLiteral("User"));
    EXPECT_EQ(option.EventOptionReadString(QStringLiteral("User name")), QStringLiteral("bat"));

    core->UserLogout();
    sent.clear();
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("bat"), bat.pass, false)); // now against the hash
    // Nothing to rehash: the stamp alone, in the unit that also forgets the name's failures.
    EXPECT_EQ(SentBesideThrottle(), QStringList({QStringLiteral("select *  from LUMIRUSER where USERNAME='bat'"),
                                                 QStringLiteral("begin transaction"),
                                                 QStringLiteral("update LUMIRUSER set LASTLOGIN = SYSDATETIME() where "
                                                                "USERKEY = '03129705001'"),
                                                 QStringLiteral("commit")}));
    EXPECT_EQ(UserField(bat.key, QStringLiteral("USERPASS")).toString(), stored);
    option.SetSession(QStringLiteral("User"));
    EXPECT_EQ(option.EventOptionReadString(QStringLiteral("User name")), QStringLiteral("Guest"));
}

TEST_P(DataModule, LoginRefusesWrongPasswordsAndUnknownNamesAndChangesNothing)
{
    UserRow plain = Bat();
    AddUser(plain);
    UserRow hashed = Bat();
    hashed.key = QStringLiteral("0101010001");
    hashed.name = QStringLiteral("дулмаа");
    hashed.pass = HashPassword(QStringLiteral("Secret"));
    AddUser(hashed);
    const struct {
        const char *name, *pass;
    } wrong[] = {{"bat", "нууц'үг 1"},    {"bat", "Нууц'үг 1 "}, {"bat", ""},
                 {"bata", "Нууц'үг 1"},   {"дулмаа", "secret"},  {"Дулмаа", "Secret "},
                 {"дулмаа", "$argon2id$"}};
    for (const auto &w : wrong) {
        core->UserLogout();
        sent.clear();
        EXPECT_FALSE(db->ActionUserLog(QString::fromUtf8(w.name), QString::fromUtf8(w.pass), true)) << w.name;
        EXPECT_FALSE(core->AppUser().UserLog());
        EXPECT_EQ(SentBesideThrottle().size(), 1) << w.name; // the lookup only: no stamp, no rehash
    }
    EXPECT_EQ(UserField(plain.key, QStringLiteral("USERPASS")).toString(), plain.pass);
    EXPECT_TRUE(UserField(plain.key, QStringLiteral("LASTLOGIN")).isNull());
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("ДУЛМАА"), QStringLiteral("Secret"), false));
}

// A login name is the text the user types, lower-cased, and nothing the engine's collation holds equal: an
// accent, full-width letters or a trailing blank name another user (or none) on every engine.
TEST_P(DataModule, LoginNamesAreComparedAsTheyAreWritten)
{
    const UserRow bat = Bat();
    AddUser(bat);
    for (const QString &name : {QStringLiteral("bát"), QStringLiteral("ｂａｔ"), QStringLiteral("bat "),
                                QStringLiteral("bät")}) {
        core->UserLogout();
        EXPECT_FALSE(db->ActionUserLog(name, bat.pass, false)) << name.toStdString();
        // The administrator's command takes the name without its surrounding blanks, as login forms do.
        if (name == name.trimmed()) {
            EXPECT_FALSE(lumir::SetUserPassword(*db, name, QStringLiteral("Taken-over-2021"))) << name.toStdString();
        }
    }
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("BAT"), bat.pass, false));

    // Set-up reports names that differ only by case: the engine's index may let both in, login finds one.
    DropUniqueNameIndex();
    UserRow upper = Bat();
    upper.key = QStringLiteral("0000000003");
    upper.name = QStringLiteral("BAT");
    AddUser(upper);
    EXPECT_EQ(db->UserNameDuplicates(), QStringList{QStringLiteral("bat")});
}

// A user table made before names were kept unique may hold one name on two rows. Then nobody logs in under
// it and no password of it changes, with a sentence for the administrator; no row decides by its position.
TEST_P(DataModule, ANameOnTwoRowsLogsNobodyInAndChangesNoPassword)
{
    DropUniqueNameIndex();
    UserRow first = Bat();
    first.key = QStringLiteral("0000000001");
    first.pass = QStringLiteral("first");
    UserRow second = first;
    second.key = QStringLiteral("0000000002");
    second.pass = QStringLiteral("second");
    UserRow dorj = Bat();
    dorj.key = QStringLiteral("0000000003");
    dorj.name = QStringLiteral("dorj");
    dorj.pass = QStringLiteral("dorj-pw");
    AddUser(first);
    AddUser(second);
    AddUser(dorj);
    const auto refused = [&](const std::function<void()> &Action) {
        try {
            Action();
            ADD_FAILURE() << "not refused";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("давхардсан"))) << e.Message().toStdString();
        }
    };
    for (const QString &pass : {first.pass, second.pass, QStringLiteral("wrong")}) {
        SCOPED_TRACE(pass.toStdString());
        refused([&] { db->ActionUserLog(QStringLiteral("BAT"), pass, false); });
        EXPECT_FALSE(core->AppUser().UserLog());
    }
    refused([&] { SetUserPassword(*db, QStringLiteral("bat"), QStringLiteral("new password")); });
    EXPECT_EQ(UserField(first.key, QStringLiteral("USERPASS")).toString(), first.pass);
    EXPECT_EQ(UserField(second.key, QStringLiteral("USERPASS")).toString(), second.pass);

    // A name that becomes doubled after its user logged in: the password change is refused too.
    ASSERT_TRUE(db->ActionUserLog(QStringLiteral("dorj"), dorj.pass, false));
    UserRow twin = dorj;
    twin.key = QStringLiteral("0000000004");
    AddUser(twin);
    refused([&] { db->ActionUserPass(dorj.pass, QStringLiteral("new")); });
    EXPECT_TRUE(PasswordMatches(UserField(dorj.key, QStringLiteral("USERPASS")).toString(), dorj.pass));

    // Set-up reports the doubled names and leaves the table as it is; once they are mended it makes the
    // names unique.
    EXPECT_EQ(db->UserNameDuplicates(), (QStringList{QStringLiteral("bat"), QStringLiteral("dorj")}));
    EXPECT_TRUE(db->CreateFixedTables().isEmpty());
    db->EventSqlRun(QStringLiteral("delete from LUMIRUSER where USERKEY in ('0000000002', '0000000004')"), false);
    EXPECT_TRUE(db->UserNameDuplicates().isEmpty());
    db->CreateFixedTables();
    EXPECT_THROW(AddUser(second), DataError);
}

// Tables the program creates keep every login name on one row: the server refuses a second, whoever adds it.
TEST_P(DataModule, TheUserTableTheProgramCreatesKeepsNamesUnique)
{
    UserRow bat = Bat();
    AddUser(bat);
    UserRow twin = bat;
    twin.key = QStringLiteral("0000000009");
    try {
        AddUser(twin);
        ADD_FAILURE() << "a second row of the name was stored";
    } catch (const DataError &e) {
        EXPECT_EQ(e.ErrorKind(), DataError::Kind::DuplicateKey);
    }
    NewUser u;
    u.Key = twin.key;
    u.Name = QStringLiteral(" Bat ");
    u.Password = QStringLiteral("long enough");
    EXPECT_THROW(lumir::AddUser(*db, u), DataError);
    EXPECT_EQ(UserCount(), 1);
}

TEST_P(DataModule, AUserKeyShorterThanTenCharactersLogsInUnderTheGuestKey)
{
    UserRow u = Bat();
    u.key = QStringLiteral("12345");
    AddUser(u);
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("bat"), u.pass, false));
    EXPECT_EQ(core->AppUser().UserKey(), QStringLiteral("000000000000"));
    EXPECT_TRUE(sent.contains(
        QStringLiteral("update LUMIRUSER set LASTLOGIN = SYSDATETIME() where USERKEY = '000000000000'")))
        << sent.join(QLatin1Char('\n')).toStdString();
}

TEST_P(DataModule, HostileInputNeverChangesAStatement)
{
    UserRow oneil = Bat();
    oneil.name = QStringLiteral("o'neil");
    oneil.pass = QStringLiteral("a'b;c");
    AddUser(oneil);
    const QString inputs[] = {
        QStringLiteral("x' or '1'='1"),   QStringLiteral("a'; drop table LUMIRUSER; --"),
        QStringLiteral("\\' or 1=1 -- "), QStringLiteral("\\'; delete from LUMIRUSER; #"),
        QString(4000, QChar(0x044F)),     QStringLiteral("ab") + QChar(0) + QStringLiteral("' or ''='"),
        QStringLiteral("getdate()'")};
    for (const QString &input : inputs) {
        db->EventSqlRun(QStringLiteral("delete from LUMIRLOGIN"), false); // no pause: every guess is looked at
        sent.clear();
        EXPECT_FALSE(db->ActionUserLog(input, input, false));
        EXPECT_FALSE(db->ActionUserLog(QStringLiteral("o'neil"), input, false));
        ASSERT_EQ(SentBesideThrottle().size(), 2);
        EXPECT_EQ(SentBesideThrottle()[0], QStringLiteral("select *  from LUMIRUSER where USERNAME='") + SqlEscape(TextLower(input)) +
                               QStringLiteral("'"));
        EXPECT_FALSE(db->EventBaseTableFind(input));
        EXPECT_EQ(sent.last(), QStringLiteral("select table_name from INFORMATION_SCHEMA.TABLES where table_name=") +
                                   QuoteText(SqlEscape(input)));
    }
    EXPECT_EQ(UserCount(), 1);
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("O'Neil"), QStringLiteral("a'b;c"), false));
}

TEST_P(DataModule, PasswordChangeNeedsTheOldPasswordAndStoresAHash)
{
    const UserRow bat = Bat();
    AddUser(bat);
    ASSERT_TRUE(db->ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    EXPECT_FALSE(db->ActionUserPass(QStringLiteral("нууц'үг 1"), QStringLiteral("шинэ")));
    const QString newPass = QStringLiteral("Шинэ 'нууц' үг;");
    EXPECT_TRUE(db->ActionUserPass(bat.pass, newPass));
    EXPECT_TRUE(IsPasswordHash(UserField(bat.key, QStringLiteral("USERPASS")).toString()));
    core->UserLogout();
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("bat"), newPass, false));
    EXPECT_TRUE(db->ActionUserPass(newPass, QString()));
    core->UserLogout();
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("bat"), QString(), false));
}

TEST_P(DataModule, ValueTablesKeepExactDoubles)
{
    const QString t = ValueTableName(12);
    EXPECT_FALSE(db->EventSqlRun(ValueTableCreateStatement(t, 3), false));
    EXPECT_TRUE(db->TableFind(t));
    Dataset &sheet = db->TviewSheet();
    ASSERT_TRUE(db->EventQueryOpen(sheet, t,
                                   QuerySelect(t, QString(), QStringLiteral("REPORTYEAR=2021 and USERKEY='0101010001'"),
                                               QStringLiteral("TITLENUM"))));
    EXPECT_TRUE(sheet.IsEmpty());
    const double values[] = {16777217.0, 1234567891.25, -0.1};
    for (int r = 1; r <= 2; ++r) {
        sheet.Append();
        sheet.SetValue(QStringLiteral("SHEETKEY"), db->EventNextKey(t, QStringLiteral("SHEETKEY")));
        sheet.SetValue(QStringLiteral("USERKEY"), QStringLiteral("0101010001"));
        sheet.SetValue(QStringLiteral("REPORTYEAR"), 2021);
        sheet.SetValue(QStringLiteral("TITLESTR"), QStringLiteral("Мөр - 00") + QString::number(r));
        sheet.SetValue(QStringLiteral("TITLENUM"), r);
        sheet.Post();
    }
    sheet.First();
    sheet.Edit();
    for (int c = 0; c < 3; ++c)
        sheet.SetValue(ColumnFieldName(c + 1), values[c]);
    sheet.Post();
    sheet.Refresh();
    ASSERT_EQ(sheet.RecordCount(), 2);
    EXPECT_EQ(sheet.AsInteger(QStringLiteral("SHEETKEY")), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(sheet.AsFloat(ColumnFieldName(c + 1)), values[c]);
    sheet.Next();
    EXPECT_EQ(sheet.AsInteger(QStringLiteral("SHEETKEY")), 2);
    EXPECT_TRUE(sheet.IsNull(QStringLiteral("Column0001")));
}

TEST_P(DataModule, NamesSortTheMongolianWay)
{
    const QStringList names = {QStringLiteral("Хэнтий"),     QStringLiteral("Өмнөговь"), QStringLiteral("Улаанбаатар"),
                               QStringLiteral("Сүхбаатар"),  QStringLiteral("Орхон"),    QStringLiteral("Хөвсгөл"),
                               QStringLiteral("Өвөрхангай"), QStringLiteral("Увс"),      QStringLiteral("Сэлэнгэ"),
                               QStringLiteral("Дорноговь"),  QStringLiteral("Завхан"),   QStringLiteral("Дорнод")};
    for (int i = 0; i < names.size(); ++i)
        db->Write(RowInsertStatement(QStringLiteral("LUMIRREGION"),
                                     {QStringLiteral("REGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"),
                                      QStringLiteral("REGIONNODE"), QStringLiteral("REGIONNAME")},
                                     {i + 1, 1, 0, 0, names[i]}));
    ASSERT_TRUE(db->EventQueryOpen(db->TviewRegion(), QStringLiteral("LUMIRREGION"),
                                   QStringLiteral("select * from LUMIRREGION order by REGIONSA, REGIONNODE, "
                                                  "REGIONNAME  collate Tatar_100_CS_AS_KS")));
    QStringList order;
    for (db->TviewRegion().First(); !db->TviewRegion().Eof(); db->TviewRegion().Next())
        order << db->TviewRegion().AsString(QStringLiteral("REGIONNAME"));
    EXPECT_EQ(order, QStringList({QStringLiteral("Дорноговь"), QStringLiteral("Дорнод"), QStringLiteral("Завхан"),
                                  QStringLiteral("Орхон"), QStringLiteral("Өвөрхангай"), QStringLiteral("Өмнөговь"),
                                  QStringLiteral("Сүхбаатар"), QStringLiteral("Сэлэнгэ"), QStringLiteral("Увс"),
                                  QStringLiteral("Улаанбаатар"), QStringLiteral("Хөвсгөл"), QStringLiteral("Хэнтий")}));
}

TEST_P(DataModule, AWriteBackWhoseRowIsGoneFails)
{
    AddUser(Bat());
    ASSERT_TRUE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("bat")));
    QSqlDatabase direct = scratch->Direct();
    ASSERT_TRUE(direct.open());
    // Another client writes the same value first: the row still matches, so the post succeeds.
    test::Exec(direct, QStringLiteral("update LUMIRUSER set USERFULL = 'Дорж' where USERKEY = '03129705001'"));
    Dataset &row = db->QueryView();
    row.Edit();
    row.SetValue(QStringLiteral("USERFULL"), QStringLiteral("Дорж"));
    EXPECT_NO_THROW(row.Post());
    test::Exec(direct, QStringLiteral("delete from LUMIRUSER"));
    direct.close();
    row.Edit();
    row.SetValue(QStringLiteral("USERFULL"), QStringLiteral("Болд"));
    EXPECT_THROW(row.Post(), DataError);
}

// A remembered server profile that lacks its database or its user says what is missing, before any
// server is asked (which would answer "wrong name or password").
TEST(ServerProfile, AMissingDatabaseOrUserIsNamed)
{
    const struct {
        NolEnumBaseServer Kind;
        const char *Database, *User;
        bool ServerLogin;
        std::vector<const char16_t *> Named;
    } cases[] = {
        {NolEnumBaseServer::VelBaseServerMySQL, "", "lumir", true, {u"өгөгдлийн сангийн нэр"}},
        {NolEnumBaseServer::VelBaseServerMySQL, "lumir", "", true, {u"хэрэглэгчийн нэр"}},
        {NolEnumBaseServer::VelBaseServerMySQL, " ", "", true, {u"өгөгдлийн сангийн нэр", u"хэрэглэгчийн нэр"}},
        {NolEnumBaseServer::VelBaseServerMSSQL, "", "sa", true, {u"өгөгдлийн сангийн нэр"}},
        {NolEnumBaseServer::VelBaseServerMSSQL, "lumir", "", true, {u"хэрэглэгчийн нэр"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Database) + "/" + c.User);
        NolRecsBaseServer p;
        p.rcdServerType = c.Kind;
        p.rcdServerName = QStringLiteral("127.0.0.1:1");
        p.rcdDataWare = QString::fromUtf8(c.Database);
        p.rcdUsername = QString::fromUtf8(c.User);
        p.rcdPassword = QStringLiteral("pw");
        p.rcdAuth = c.ServerLogin;
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB module(core, StartProfile{p, 2021});
        try {
            module.ServerActive();
            ADD_FAILURE() << "connected";
        } catch (const DataError &e) {
            EXPECT_EQ(e.ErrorKind(), DataError::Kind::Connection);
            for (const char16_t *named : c.Named)
                EXPECT_TRUE(e.Message().contains(QString::fromUtf16(named))) << e.what();
        }
    }
}

TEST_P(DataModule, AnUnreachableDatabaseGivesAClearMessageAndLeavesTheFlagsFalse)
{
    NolRecsBaseServer p = scratch->Profile();
    QTemporaryDir dir;
    if (GetParam() == Engine::SQLite)
        p.rcdServerName = dir.path(); // a folder, not a database file
    else
        p.rcdPassword += QStringLiteral("-wrong");
    auto fresh = NewCore();
    TAppDB module(*fresh, StartProfile{p, 2021});
    try {
        module.ServerActive();
        FAIL() << "connected";
    } catch (const DataError &e) {
        EXPECT_EQ(e.ErrorKind(), DataError::Kind::Connection);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Сервертэй холбогдож чадсангүй."))) << e.what();
    }
    EXPECT_FALSE(fresh->AppServer().BaseLog());
    EXPECT_FALSE(fresh->AppUser().UserLog());
}

// A server refuses an empty login before the flag matters; the embedded engine lets the open succeed.
TEST_F(DataModuleOnSQLite, WithAnEmptyLoginTheConnectedFlagNeverComesOn)
{
    NolRecsBaseServer p = scratch->Profile();
    p.rcdUsername.clear();
    p.rcdAuth = false;
    auto fresh = NewCore();
    TAppDB module(*fresh, StartProfile{p, 2021});
    EXPECT_FALSE(module.ServerActive());
    EXPECT_FALSE(module.EventSqlRun(QStringLiteral("select * from LUMIRUSER"), true));
    EXPECT_EQ(module.EventNextKey(QStringLiteral("LUMIRSTATUS"), QStringLiteral("STATUSKEY")), 1);
    EXPECT_FALSE(module.ActionUserLog(QStringLiteral("bat"), QString(), false));
}

TEST_F(DataModuleOnMariaDB, ALostConnectionIsReopenedAndTheUserStaysLoggedIn)
{
    const UserRow bat = Bat();
    AddUser(bat);
    ASSERT_TRUE(db->ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    QSqlDatabase direct = scratch->Direct();
    ASSERT_TRUE(direct.open());
    const auto killModule = [&] {
        ASSERT_TRUE(db->EventSqlRun(QStringLiteral("select connection_id() as ID"), true));
        test::Exec(direct, QStringLiteral("kill ") + db->QueryView().AsString(QStringLiteral("ID")));
    };

    killModule();
    sent.clear();
    EXPECT_TRUE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("bat")));
    // Sent, lost, reopened (with the new session's own settings), sent again.
    EXPECT_EQ(sent.count(QStringLiteral("select *  from LUMIRUSER where USERNAME='bat'")), 2);
    EXPECT_TRUE(sent.contains(QStringLiteral("SET NAMES utf8mb4")));
    EXPECT_TRUE(core->AppServer().BaseLog());
    EXPECT_TRUE(core->AppUser().UserLog());

    killModule();
    try {
        db->EventLastLogin(); // a write is not sent twice: its error reaches the caller
        FAIL() << "no error";
    } catch (const DataError &e) {
        EXPECT_EQ(e.ErrorKind(), DataError::Kind::ConnectionLost);
    }
    EXPECT_TRUE(core->AppServer().BaseLog());
    EXPECT_TRUE(core->AppUser().UserLog());
    EXPECT_TRUE(db->EventLastLogin());
}

// A unit of work whose connection breaks fails as a whole: nothing after the break reaches the server on a
// new connection, even when the caller goes on, and Commit says so.
TEST_F(DataModuleOnMariaDB, ALostConnectionInsideATransactionFailsItAsAWhole)
{
    const UserRow bat = Bat();
    AddUser(bat);
    QSqlDatabase direct = scratch->Direct();
    ASSERT_TRUE(direct.open());
    ASSERT_TRUE(db->EventSqlRun(QStringLiteral("select connection_id() as ID"), true));
    const QString id = db->QueryView().AsString(QStringLiteral("ID"));
    const auto set = [&](const char *Field, const char *Value) {
        db->EventSqlRun(QStringLiteral("update LUMIRUSER set %1 = '%2' where USERKEY = '%3'")
                            .arg(QLatin1String(Field), QLatin1String(Value), bat.key),
                        false);
    };
    bool committed = false;
    {
        TAppDB::Transaction work(*db);
        set("USERFULL", "first");
        test::Exec(direct, QStringLiteral("kill ") + id);
        EXPECT_THROW(set("USERADDR", "second"), DataError);
        EXPECT_THROW(set("USERADDR", "third"), DataError); // a caller that goes on anyway
        EXPECT_THROW(
            db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("bat")),
            DataError);
        try {
            work.Commit();
            committed = true;
        } catch (const DataError &e) {
            EXPECT_EQ(e.ErrorKind(), DataError::Kind::ConnectionLost);
        }
    }
    EXPECT_FALSE(committed);
    EXPECT_EQ(UserField(bat.key, QStringLiteral("USERFULL")).toString(), bat.full);
    EXPECT_EQ(UserField(bat.key, QStringLiteral("USERADDR")).toString(), bat.addr);
    // Once the unit is over, the next statement finds a new connection.
    EXPECT_TRUE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("bat")));
    set("USERADDR", "after");
    EXPECT_EQ(UserField(bat.key, QStringLiteral("USERADDR")).toString(), QStringLiteral("after"));
}

// A lost connection is reopened where it was: a profile entered in the meantime (the server dialog) waits
// for the next connect.
TEST_P(DataModule, AReopenedConnectionKeepsTheProfileItWasOpenedWith)
{
    test::ScratchDatabase other(GetParam());
    ASSERT_TRUE(other.Ready());
    {
        auto otherCore = NewCore();
        TAppDB otherDb(*otherCore, StartProfile{other.Profile(), 2021});
        otherDb.CreateFixedTables();
    }
    AddUser(Bat());
    ASSERT_TRUE(db->ServerActive());
    const NolRecsBaseServer next = other.Profile();
    core->AppServer().SetServerBase(next.rcdServerName);
    core->AppServer().SetServerHouse(next.rcdDataWare);
    ASSERT_TRUE(db->MainDATAConnectionLost());
    EXPECT_TRUE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("bat")));
    // The next connect of its own takes the new profile.
    db->SetServerActive(false);
    ASSERT_TRUE(db->ServerActive());
    EXPECT_FALSE(db->EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), QStringLiteral("bat")));
}

// A database file that is not there is an error that names its path (a mistyped name, a share not mounted):
// only the embedded default comes into being on first use, and set-up creates the file it is given.
TEST_F(DataModuleOnSQLite, AMissingDatabaseFileIsAnErrorUnlessItIsTheEmbeddedDefaultOrSetUpMakesIt)
{
    QTemporaryDir dir;
    const QString typo = dir.filePath(QStringLiteral("share/lumirr.db"));
    NolRecsBaseServer p = scratch->Profile();
    p.rcdServerName = typo;
    {
        auto fresh = NewCore();
        TAppDB module(*fresh, StartProfile{p, 2021});
        try {
            module.ServerActive();
            ADD_FAILURE() << "opened";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.Message().contains(typo)) << e.Message().toStdString();
        }
        EXPECT_FALSE(fresh->AppServer().BaseLog());
    }
    EXPECT_FALSE(QFileInfo::exists(typo));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("share"))));

    // The embedded default, as the program chooses it when nothing else names a database.
    StartSources sources;
    sources.EmbeddedFile = dir.filePath(QStringLiteral("data/lumir.db"));
    {
        auto fresh = NewCore();
        fresh->AppOption().SectionErase(QStringLiteral("Server"));
        const StartChoice choice = ChooseStartProfile(*fresh, sources);
        ASSERT_EQ(choice.From, StartChoice::Origin::Embedded);
        TAppDB module(*fresh, choice.Start);
        EXPECT_TRUE(module.ServerActive());
        EXPECT_TRUE(module.TableFind(QStringLiteral("LUMIRUSER")));
    }
    EXPECT_TRUE(QFileInfo::exists(sources.EmbeddedFile));

    // Set-up (lumir-cli db init) makes the file it is told to.
    p.rcdServerName = dir.filePath(QStringLiteral("new/lumir.db"));
    {
        auto fresh = NewCore();
        TAppDB module(*fresh, StartProfile{p, 2021});
        EXPECT_EQ(module.CreateFixedTables().size(), FixedTables().size());
    }
    EXPECT_TRUE(QFileInfo::exists(p.rcdServerName));
}

// An empty or missing stored password is a locked account: no typed password opens it, and turning plain
// passwords into hashes leaves it locked.
TEST_P(DataModule, AnEmptyOrMissingStoredPasswordIsALockedAccount)
{
    UserRow empty = Bat();
    empty.pass = QStringLiteral("");
    AddUser(empty);
    UserRow none = Bat();
    none.key = QStringLiteral("0000000002");
    none.name = QStringLiteral("none");
    none.pass = QString();
    AddUser(none);
    ASSERT_TRUE(UserField(none.key, QStringLiteral("USERPASS")).isNull());
    for (const QString &name : {QStringLiteral("bat"), QStringLiteral("none")})
        for (const QString &typed : {QString(), QStringLiteral(""), QStringLiteral(" ")}) {
            SCOPED_TRACE((name + QLatin1Char('/') + typed).toStdString());
            EXPECT_FALSE(db->ActionUserLog(name, typed, false));
        }
    LogInAdministrator();
    EXPECT_EQ(HashPlainPasswords(*db), 0);
    core->UserLogout();
    EXPECT_EQ(UserField(empty.key, QStringLiteral("USERPASS")).toString(), QString());
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("bat"), QString(), false));
}

// Keys are compared with "like" where a statistician's units are listed, so a key or owner given to
// user add holds letters and digits only: a "%" or "_" could never widen anyone's scope.
TEST_P(DataModule, UserKeysAndOwnersHoldLettersAndDigitsOnly)
{
    const struct {
        const char *key, *owner;
        bool accepted;
    } cases[] = {
        {"03129705001", "", true},   {"0312 97050 02", "0312970500", true}, // blanks are dropped from a key
        {"0312%705003", "", false},  {"0312_705004", "", false},
        {"03129705005", "%", false}, {"03129705006", "0312_70500", false},
        {"0312'705007", "", false},  {"03129705008", "0312-7050", false},
    };
    int stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        NewUser u;
        u.Key = QString::fromUtf8(c.key);
        u.Owner = QString::fromUtf8(c.owner);
        u.Name = QStringLiteral("user%1").arg(stored + 100 * int(&c - cases));
        u.Password = QStringLiteral("password-1");
        if (c.accepted) {
            EXPECT_NO_THROW(lumir::AddUser(*db, u));
            ++stored;
        } else {
            EXPECT_THROW(lumir::AddUser(*db, u), DataError);
        }
        EXPECT_EQ(UserCount(), stored);
    }
}

// A site whose older clients still read plain passwords keeps them plain at login (KeepPlainPasswords in the
// site file) until the administrator hashes them all; by default the first login upgrades the password.
TEST_P(DataModule, PlainPasswordsStayPlainAtLoginWhereTheSiteKeepsThem)
{
    UserRow plain = Bat();
    plain.pass = QStringLiteral("Secret");
    AddUser(plain);
    StartProfile keep{scratch->Profile(), 2021};
    keep.KeepPlainPasswords = true;
    {
        auto fresh = NewCore();
        TAppDB module(*fresh, keep);
        ASSERT_TRUE(module.ActionUserLog(QStringLiteral("bat"), plain.pass, false));
    }
    EXPECT_EQ(UserField(plain.key, QStringLiteral("USERPASS")).toString(), plain.pass);
    LogInAdministrator();
    EXPECT_EQ(HashPlainPasswords(*db), 1);
    EXPECT_TRUE(IsPasswordHash(UserField(plain.key, QStringLiteral("USERPASS")).toString()));
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("bat"), plain.pass, false));
}

// Guessing one name's password gets slow for every client at once: after five failures the name is paused,
// and a login during the pause is refused at once, the right password too, with the seconds left. The count
// lives in the database, so another data module (another process) sees it; the user table is not written.
TEST_P(DataModule, RepeatedFailedLoginsPauseTheNameForEveryClient)
{
    const UserRow bat = Bat();
    AddUser(bat);
    UserRow dorj = Bat();
    dorj.key = QStringLiteral("0000000002");
    dorj.name = QStringLiteral("dorj");
    AddUser(dorj);
    auto otherCore = NewCore();
    TAppDB other(*otherCore, StartProfile{scratch->Profile(), 2021});

    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(db->ActionUserLog(QStringLiteral("Bat"), QStringLiteral("guess"), false));
        EXPECT_EQ(db->LastLoginWait(), 0);
    }
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("bat"), QStringLiteral("guess"), false));
    EXPECT_EQ(db->LastLoginWait(), 1); // the pause this failure began
    // The other client: the right password is refused during the pause, without a look at it.
    EXPECT_FALSE(other.ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    EXPECT_EQ(other.LastLoginWait(), 1);
    EXPECT_FALSE(otherCore->AppUser().UserLog());
    EXPECT_TRUE(LoginWaitText(1).contains(QStringLiteral("1 секунд")));
    // Another name is not paused; a name that differs only by its accent is another name.
    EXPECT_TRUE(other.ActionUserLog(QStringLiteral("dorj"), dorj.pass, false));
    EXPECT_EQ(other.LastLoginWait(), 0);
    otherCore->UserLogout();
    EXPECT_EQ(other.LoginPause(QStringLiteral("bát")), 0);

    QThread::msleep(1100);
    EXPECT_TRUE(other.ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    EXPECT_EQ(other.LastLoginWait(), 0);
    // A success forgets the failures, for every client.
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("bat"), QStringLiteral("guess"), false));
    EXPECT_EQ(db->LastLoginWait(), 0);
    EXPECT_TRUE(PasswordMatches(UserField(bat.key, QStringLiteral("USERPASS")).toString(), bat.pass));
}

// The pause grows with the failures up to its limit, and failures older than the window no longer count. A
// database set up before the failures had a table keeps them in the run, by the same rule.
TEST(LoginThrottleRule, PauseGrowsToItsLimitAndOldFailuresAreForgotten)
{
    const int expected[] = {0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 30, 30, 30};
    for (int failures = 0; failures < int(std::size(expected)); ++failures)
        EXPECT_EQ(LoginThrottle::PauseAfter(failures), expected[failures]) << failures;

    LoginThrottle throttle;
    qint64 now = 1'000'000;
    throttle.SetClock([&] { return now; });
    for (int i = 0; i < 7; ++i)
        throttle.Failed(QStringLiteral("bat"));
    EXPECT_EQ(throttle.Remaining(QStringLiteral("bat")), 4);
    EXPECT_EQ(throttle.Remaining(QStringLiteral("dorj")), 0);
    now += 3500;
    EXPECT_EQ(throttle.Remaining(QStringLiteral("bat")), 1);
    now += LoginThrottle::WindowMs;
    EXPECT_EQ(throttle.Remaining(QStringLiteral("bat")), 0);
    throttle.Failed(QStringLiteral("bat"));
    EXPECT_EQ(throttle.DelayFor(QStringLiteral("bat")), 0); // one recent failure only
}

TEST_F(DataModuleOnSQLite, ADatabaseWithoutTheFailureTableCountsFailuresInTheRun)
{
    const UserRow bat = Bat();
    AddUser(bat);
    db->EventSqlRun(QStringLiteral("drop table LUMIRLOGIN"), false);
    auto fresh = NewCore();
    TAppDB older(*fresh, StartProfile{scratch->Profile(), 2021});
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(older.ActionUserLog(QStringLiteral("bat"), QStringLiteral("guess"), false));
    EXPECT_EQ(older.LastLoginWait(), 1);
    EXPECT_FALSE(older.ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    EXPECT_EQ(older.LastLoginWait(), 1);
    EXPECT_FALSE(older.TableFind(QStringLiteral("LUMIRLOGIN"))); // nothing was made for it
}

// On a shared file each client's clock writes the failures: one running 30 days fast must not pause a name for
// 30 days. A last failure in the reader's future counts as just now: the pause lasts at most its own length
// from then (here 1 s), and the right password gets in once it is over.
TEST_F(DataModuleOnSQLite, AFailureTimedByAClockAheadPausesAtMostForThePause)
{
    const UserRow bat = Bat();
    AddUser(bat);
    const QString loginKey =
        QString::fromLatin1(QCryptographicHash::hash(QByteArrayLiteral("bat"), QCryptographicHash::Sha256).toHex());
    db->EventSqlRun(QStringLiteral("insert into LUMIRLOGIN (LOGINKEY, FAILURES, LASTFAIL) values ('%1', 5, "
                                   "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '+30 days'))")
                        .arg(loginKey),
                    false);
    EXPECT_EQ(db->LoginPause(QStringLiteral("bat")), 1);
    EXPECT_FALSE(db->ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    EXPECT_TRUE(db->LastLoginPaused());
    EXPECT_EQ(db->LastLoginWait(), 1);
    QThread::msleep(1100);
    EXPECT_EQ(db->LoginPause(QStringLiteral("bat")), 0);
    EXPECT_TRUE(db->ActionUserLog(QStringLiteral("bat"), bat.pass, false));
    // A clock far behind makes the failures look old: they are forgotten, which only shortens a pause.
    core->UserLogout();
    db->EventSqlRun(QStringLiteral("insert into LUMIRLOGIN (LOGINKEY, FAILURES, LASTFAIL) values ('%1', 10, "
                                   "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-30 days'))")
                        .arg(loginKey),
                    false);
    EXPECT_EQ(db->LoginPause(QStringLiteral("bat")), 0);
}

// A refused statement tells where it came from: the operation and the statement travel with the error (for
// the log and the details of the message), the values bound to it never do.
TEST_P(DataModule, ADatabaseErrorCarriesItsOperationAndStatementButNoBoundValue)
{
    AddUser(Bat());
    try {
        db->Write(RowInsertStatement(QStringLiteral("LUMIRUSER"),
                                     {QStringLiteral("USERKEY"), QStringLiteral("USERPASS")},
                                     {Bat().key, QStringLiteral("top-secret-value")}));
        ADD_FAILURE() << "stored twice";
    } catch (const DataError &e) {
        EXPECT_EQ(e.Statement(), QStringLiteral("insert into LUMIRUSER (USERKEY, USERPASS) values (?, ?)"));
        EXPECT_TRUE(e.Details().contains(e.Statement()));
        EXPECT_FALSE(e.Details().contains(QStringLiteral("top-secret-value")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("top-secret-value")));
    }
    db->EventSqlRun(QStringLiteral("drop table LUMIRSTATUS"), false);
    try {
        db->ActionUserStatus();
        ADD_FAILURE() << "no error";
    } catch (const DataError &e) {
        EXPECT_EQ(e.Operation(), QStringLiteral("ActionUserStatus"));
        EXPECT_TRUE(e.Statement().contains(QStringLiteral("LUMIRSTATUS"))) << e.Statement().toStdString();
        EXPECT_TRUE(e.Details().contains(QStringLiteral("ActionUserStatus")));
    } catch (...) {
        ADD_FAILURE() << "another error";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DataModule, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

TEST(DataModuleYear, YearCalcTurnsInDecember)
{
    EXPECT_EQ(TAppDB::YearCalcFor(QDate(2021, 12, 15)), 2022);
    EXPECT_EQ(TAppDB::YearCalcFor(QDate(2021, 11, 30)), 2021);
    EXPECT_EQ(TAppDB::YearCalcFor(QDate(2021, 1, 1)), 2021);
}

// The rule a new password keeps, with its reason in the message; characters are counted as a person counts
// them and the length limit in bytes of UTF-8.
TEST(NewPasswordRule, RefusesShortBlankNulAndOverlongPasswords)
{
    const struct {
        QString Password;
        const char16_t *Reason; // empty: accepted
    } cases[] = {
        {QStringLiteral("1234567"), u"хэт богино"},
        {QStringLiteral("өөөөөөө"), u"хэт богино"},
        {QStringLiteral("өөөөөөөө"), u""},
        {QStringLiteral("Admin-2021"), u""},
        {QString(8, QLatin1Char(' ')), u"хоосон зай"},
        {QStringLiteral(" \t \u3000    "), u"хоосон зай"},
        {QStringLiteral("abcd") + QChar(0) + QStringLiteral("efgh"), u"NUL"},
        {QString(1024, QLatin1Char('a')), u""},
        {QString(1025, QLatin1Char('a')), u"хэт урт"},
        {QString(512, QChar(0x04E9)), u""},
        {QString(513, QChar(0x04E9)), u"хэт урт"},
    };
    for (const auto &c : cases) {
        const QString why = NewPasswordProblem(c.Password);
        const QString reason = QString::fromUtf16(c.Reason);
        SCOPED_TRACE(c.Password.left(20).toStdString());
        if (reason.isEmpty()) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        } else {
            EXPECT_TRUE(why.contains(reason)) << why.toStdString();
            EXPECT_TRUE(why.contains(PasswordRuleText()));
        }
    }
}
