// Confirmation of units' reports by statistics users, the lock it puts on a report, the audit rows written
// with every change, and the upgrade of a database made before any of them existed; on an SQLite file and on
// the MariaDB server.
#include "data/Audit.h"
#include "data/AuditNames.h"
#include "data/ReportApproval.h"
#include "data/ReportScope.h"
#include "data/StoredReport.h"
#include "report/FormDefinition.h"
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

const QString AimagStat = QStringLiteral("61000000001");
const QString Good = QStringLiteral("61010101001");  // correct report, under the aimag
const QString Wrong = QStringLiteral("61010101002"); // report with errors, under the aimag
const QString Blank = QStringLiteral("61010101003"); // no report, under the aimag
const QString Far = QStringLiteral("65010101001");   // correct report, another aimag

class Approval : public test::DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (NoDatabase())
            return;
        Insert(QStringLiteral("LUMIRREPORT"),
               {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTGROUP"),
                QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
               {7, 2021, 1, S(u"Ор"), 2, 1});
        AddUser(AimagStat, QStringLiteral("aimagstat"), 0, 61, 1, QString(), 0, S(u"Аймгийн статистикч"));
        AddUser(QStringLiteral("00000000001"), QStringLiteral("national"), 0, 0, 0, QString(), 0, QString());
        AddUser(QStringLiteral("00000000009"), QStringLiteral("admin"), 0, 0, 0, QString(), 9, QString());
        AddUser(Good, QStringLiteral("good"), 1, 61, 2, AimagStat, 0, QString());
        AddUser(Wrong, QStringLiteral("wrong"), 1, 61, 2, AimagStat, 0, QString());
        AddUser(Blank, QStringLiteral("blank"), 1, 61, 2, AimagStat, 0, QString());
        AddUser(Far, QStringLiteral("far"), 1, 65, 2, QString(), 0, QString());
        // The units' reports are saved as the units save them, so the status rows are the program's own.
        for (const auto &[name, value] : {std::pair{"good", 5.0}, {"far", 6.0}})
            SaveAs(QString::fromLatin1(name), value);
        Login(QStringLiteral("wrong"));
        ASSERT_TRUE(db->ActionUserStatus());
        ASSERT_TRUE(db->BaseReportStatus(7, 2));
    }
    void AddUser(const QString &Key, const QString &Name, int OrgKey, int Aimag, int Level, const QString &Owner,
                 int Permission, const QString &Full)
    {
        Insert(QStringLiteral("LUMIRUSER"),
               {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
                QStringLiteral("USERFULL"), QStringLiteral("PERMISSION"), QStringLiteral("USEROWNER"),
                QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSL")},
               {Key, Name, QStringLiteral("pw"), Full, Permission, Owner, OrgKey, Aimag, Level});
    }
    void Login(const QString &Name) { ASSERT_TRUE(db->ActionUserLog(Name, QStringLiteral("pw"), false)); }
    ReportInfo Form()
    {
        ReportInfo form;
        form.SetKey(7);
        form.SetTitle(S(u"Ор"));
        form.SetRow(2);
        form.SetColumn(1);
        return form;
    }
    EntryGrid Grid(double Value)
    {
        EntryGrid g(2, 1);
        g.SetValue(1, 1, Value);
        g.SetValue(2, 1, Value);
        return g;
    }
    SaveOutcome SaveAs(const QString &Name, double Value)
    {
        Login(Name);
        EXPECT_TRUE(db->ActionUserStatus());
        return SaveReport(*db, Form(), Grid(Value));
    }
    QVariant DirectValue(const QString &Statement)
    {
        QSqlDatabase d = scratch->Direct();
        EXPECT_TRUE(d.open());
        QSqlQuery q(d);
        EXPECT_TRUE(q.exec(Statement)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    void Direct(const QString &Statement)
    {
        QSqlDatabase d = scratch->Direct();
        ASSERT_TRUE(d.open());
        QSqlQuery q(d);
        ASSERT_TRUE(q.exec(Statement)) << Statement.toStdString() << ": " << q.lastError().text().toStdString();
    }
    int Confirmed(const QString &Unit)
    {
        return DirectValue(QStringLiteral("select CONFIRM from LUMIRSTATUS where REPORTKEY=7 and USERKEY='") + Unit +
                           QLatin1Char('\''))
            .toInt();
    }
    int AuditRows(const QString &Action)
    {
        return DirectValue(QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION='") + Action +
                           QLatin1Char('\''))
            .toInt();
    }
    double StoredValue(const QString &Unit)
    {
        return DirectValue(QStringLiteral("select Column0001 from ") + ValueTableName(7) +
                           QStringLiteral(" where TITLENUM=1 and USERKEY='") + Unit + QLatin1Char('\''))
            .toDouble();
    }
};

// Who may confirm what, in order: each step sees what the ones before it did.
TEST_P(Approval, ConfirmAndUndoFollowTheStatusAndTheUsersScope)
{
    struct Step {
        const char *user;
        const QString &unit;
        bool undo;
        bool done;
        const char16_t *why; // a part of the refusal
    };
    const Step steps[] = {
        {"good", Good, false, false, u"зөвхөн статистикч"},
        {"aimagstat", Far, false, false, u"хариуцах нэгжүүдэд байхгүй"},
        {"aimagstat", Wrong, false, false, u"алдаатай"},
        {"aimagstat", Blank, false, false, u"оруулаагүй"},
        {"aimagstat", Good, true, false, u"баталгаажаагүй"},
        {"aimagstat", Good, false, true, u""},
        {"aimagstat", Good, false, false, u"аль хэдийн баталгаажсан"},
        {"national", Far, false, true, u""},
        {"national", Far, true, true, u""},
        {"aimagstat", Good, true, true, u""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.user) + " " + s.unit.toStdString() + (s.undo ? " undo" : " confirm"));
        Login(QString::fromLatin1(s.user));
        const ApprovalResult r = ConfirmReport(*db, 7, s.unit, s.undo);
        EXPECT_EQ(r.Done, s.done);
        EXPECT_TRUE(r.Why.contains(QString::fromUtf16(s.why))) << r.Why.toStdString();
    }
    EXPECT_EQ(Confirmed(Good), 0);
    EXPECT_EQ(Confirmed(Far), 0);
    EXPECT_EQ(Confirmed(Wrong), 0);
    // Only what was done is recorded, by whom and for which unit, with the server's time.
    EXPECT_EQ(AuditRows(QStringLiteral("confirm")), 2);
    EXPECT_EQ(AuditRows(QStringLiteral("undo")), 2);
    EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION='confirm' and USERKEY='") +
                          AimagStat + QStringLiteral("' and UNITKEY='") + Good +
                          QStringLiteral("' and REPORTKEY=7 and REPORTYEAR=2021 and AUDITTIME is not null"))
                  .toInt(),
              1);
}

TEST_P(Approval, AConfirmedReportRefusesEverySaveUntilUndone)
{
    Login(QStringLiteral("aimagstat"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Good, false).Done);
    const int saves = AuditRows(QStringLiteral("save"));

    Login(QStringLiteral("good"));
    const ReportLock lock = ReadReportLock(*db, 7, Good);
    ASSERT_TRUE(lock.Locked);
    EXPECT_EQ(lock.By, AimagStat);
    EXPECT_TRUE(lock.When.isValid());
    EXPECT_TRUE(lock.Text().contains(S(u"Аймгийн статистикч"))) << lock.Text().toStdString();
    // The window's save and the import both reach the core's save; neither writes anything.
    for (const AuditAction action : {AuditAction::Save, AuditAction::Import}) {
        try {
            SaveReport(*db, Form(), Grid(9), SaveLines::All, action);
            ADD_FAILURE() << "a confirmed report was saved";
        } catch (const DataError &e) {
            EXPECT_TRUE(e.Message().startsWith(NothingSavedText())) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(lock.Text())) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(StoredValue(Good), 5.0);
    EXPECT_EQ(AuditRows(QStringLiteral("save")), saves);
    EXPECT_EQ(AuditRows(QStringLiteral("import")), 0);

    Login(QStringLiteral("aimagstat"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Good, true).Done);
    EXPECT_TRUE(SaveAs(QStringLiteral("good"), 9).Correct);
    EXPECT_EQ(StoredValue(Good), 9.0);
    EXPECT_EQ(AuditRows(QStringLiteral("save")), saves + 1);
}

// The audit row is the last statement of a save; when it fails, the values and the status written before it
// are undone with it.
TEST_P(Approval, AFailedAuditRowUndoesTheSave)
{
    Login(QStringLiteral("good"));
    ASSERT_TRUE(db->ActionUserStatus());
    const int rows = DirectValue(QStringLiteral("select count(*) from LUMIRAUDIT")).toInt();
    if (GetParam() == Engine::MariaDB) {
        ASSERT_TRUE(db->EventSqlRun(QStringLiteral("select connection_id() as id"), true));
        const QString id = db->QueryView().AsString(QStringLiteral("id"));
        db->SetSqlTrace([this, id, killed = false](const QString &Canonical, const QString &) mutable {
            if (!killed && Canonical.startsWith(QStringLiteral("insert into LUMIRAUDIT"), Qt::CaseInsensitive)) {
                killed = true;
                Direct(QStringLiteral("kill connection ") + id);
            }
        });
    } else {
        Direct(QStringLiteral("create trigger NOAUDIT before insert on LUMIRAUDIT "
                              "begin select raise(abort, 'audit refused'); end"));
    }
    EXPECT_THROW(SaveReport(*db, Form(), Grid(-1)), DataError);
    db->SetSqlTrace({});
    if (GetParam() == Engine::SQLite)
        Direct(QStringLiteral("drop trigger NOAUDIT"));
    EXPECT_EQ(StoredValue(Good), 5.0);
    EXPECT_EQ(DirectValue(QStringLiteral("select REPORTVALID from LUMIRSTATUS where REPORTKEY=7 and USERKEY='") + Good +
                          QLatin1Char('\''))
                  .toInt(),
              1);
    EXPECT_EQ(DirectValue(QStringLiteral("select count(*) from LUMIRAUDIT")).toInt(), rows);
}

TEST_P(Approval, TheAuditIsReadWithinTheReadersScope)
{
    Login(QStringLiteral("aimagstat"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Good, false).Done);
    Login(QStringLiteral("national"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Far, false).Done);

    const auto units = [this](const QString &User, const AuditQuery &Query) {
        Login(User);
        std::vector<AuditEntry> rows;
        QString why;
        EXPECT_TRUE(ReadAudit(*db, Query, rows, why)) << why.toStdString();
        QStringList out;
        for (const AuditEntry &e : rows)
            out << e.Unit + QLatin1Char(' ') + e.Action;
        out.sort();
        return out;
    };
    // Saves of good and far (set-up), the two confirmations; the status of wrong was set without a save.
    EXPECT_EQ(units(QStringLiteral("aimagstat"), {}),
              QStringList({Good + QStringLiteral(" confirm"), Good + QStringLiteral(" save")}));
    EXPECT_EQ(units(QStringLiteral("admin"), {7, Far}),
              QStringList({Far + QStringLiteral(" confirm"), Far + QStringLiteral(" save")}));
    EXPECT_EQ(units(QStringLiteral("national"), {}).size(), 4);

    Login(QStringLiteral("good"));
    std::vector<AuditEntry> rows;
    QString why;
    EXPECT_FALSE(ReadAudit(*db, {}, rows, why));
    EXPECT_FALSE(why.isEmpty());
}

// The audit keeps keys; the list names the person who acted and the unit concerned. A unit without a name of
// its own is named as a person, a person without a full name by the login, a key no longer in the user table
// stays a key.
TEST_P(Approval, TheAuditNamesPeopleAndUnits)
{
    Direct(QStringLiteral("update LUMIRUSER set USERADDR = '") + S(u"Сайн эмнэлэг") +
           QStringLiteral("' where USERKEY = '") + Good + QLatin1Char('\''));
    Login(QStringLiteral("aimagstat"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Good, false).Done);
    Direct(QStringLiteral("insert into LUMIRAUDIT (AUDITTIME, USERKEY, AUDITACTION, UNITKEY) values "
                          "('2021-01-01 00:00:00', '99999999999', 'user', '99999999998')"));
    Login(QStringLiteral("admin"));
    std::vector<AuditEntry> rows;
    QString why;
    ASSERT_TRUE(ReadAudit(*db, {}, rows, why)) << why.toStdString();
    const AuditNames names = ReadAuditNames(*db, rows);
    QStringList seen;
    for (const AuditEntry &e : rows)
        seen << e.Action + QLatin1Char(' ') + names.Person(e.User) + QStringLiteral(" / ") + names.Unit(e.Unit);
    seen.sort();
    EXPECT_EQ(seen, QStringList({S(u"confirm Аймгийн статистикч / Сайн эмнэлэг"), S(u"save far / far"),
                                 S(u"save good / Сайн эмнэлэг"), QStringLiteral("user 99999999999 / 99999999998")}))
        << seen.join(QLatin1Char('\n')).toStdString();
}

// A database made by the version before confirmation and audit: its status table lacks the new columns, the
// audit table is missing and so is an index. Changes are refused until set-up adds them; set-up adds exactly
// those and leaves every row as it was.
TEST_P(Approval, SetUpUpgradesAnOlderDatabaseWithoutTouchingItsRows)
{
    const bool maria = GetParam() == Engine::MariaDB;
    Direct(QStringLiteral("drop table LUMIRAUDIT"));
    Direct(QStringLiteral("drop table LUMIRCONFLICT"));
    Direct(QStringLiteral("drop table LUMIRCONFLICTCELL"));
    Direct(QStringLiteral("drop table LUMIRCOPYKEY"));
    Direct(QStringLiteral("drop table LUMIRSTATUS"));
    Direct(QStringLiteral("create table LUMIRSTATUS (STATUSKEY INT NOT NULL, USERKEY VARCHAR(20), ORGKEY INT, "
                          "REPORTKEY INT, REPORTYEAR INT, REPORTNAME VARCHAR(250), REPORTCOL INT, REPORTROW INT, "
                          "REPORTVALID INT, CONFIRM INT, ERRORMSG VARCHAR(250), CREATED DATETIME, "
                          "constraint PK_LUMIRSTATUS primary key (STATUSKEY), "
                          "constraint UQ_LUMIRSTATUS_1 unique (USERKEY, REPORTKEY, REPORTYEAR))") +
           (maria ? QStringLiteral(" DEFAULT CHARSET=utf8mb4") : QString()));
    Direct(QStringLiteral("insert into LUMIRSTATUS (STATUSKEY, USERKEY, ORGKEY, REPORTKEY, REPORTYEAR, REPORTNAME, "
                          "REPORTCOL, REPORTROW, REPORTVALID, CONFIRM) values (1, '") +
           Good + QStringLiteral("', 1, 7, 2021, '") + S(u"Ор") + QStringLiteral("', 1, 2, 1, 0)"));
    Direct(maria ? QStringLiteral("drop index IX_LUMIRUSER_1 on LUMIRUSER")
                 : QStringLiteral("drop index IX_LUMIRUSER_1"));
    const auto fingerprint = [this] {
        return DirectValue(QStringLiteral("select count(*) from LUMIRUSER")).toString() + QLatin1Char('/') +
               DirectValue(QStringLiteral("select REPORTNAME from LUMIRSTATUS where STATUSKEY=1")).toString() +
               QLatin1Char('/') + QString::number(StoredValue(Good));
    };
    const QString before = fingerprint();

    // A data module that has never seen the new table, as an older program's would be.
    TAppCore oldCore(std::make_unique<test::MemoryVault>());
    TAppDB old(oldCore, StartProfile{scratch->Profile(), 2021});
    ASSERT_TRUE(old.ActionUserLog(QStringLiteral("aimagstat"), QStringLiteral("pw"), false));
    const ApprovalResult refused = ConfirmReport(old, 7, Good, false);
    EXPECT_FALSE(refused.Done);
    EXPECT_EQ(refused.Why, AuditMissingText());
    ASSERT_TRUE(old.ActionUserLog(QStringLiteral("good"), QStringLiteral("pw"), false));
    ASSERT_TRUE(old.ActionUserStatus());
    try {
        SaveReport(old, Form(), Grid(8));
        ADD_FAILURE() << "a save without its audit row";
    } catch (const DataError &e) {
        EXPECT_TRUE(e.Message().contains(AuditMissingText())) << e.Message().toStdString();
    }
    EXPECT_FALSE(ReadReportLock(old, 7, Good).Locked); // reading keeps working
    EXPECT_FALSE(VersionsReady(old));
    EXPECT_EQ(ReadReportVersion(old, 7, Good), 0);

    QStringList added;
    EXPECT_EQ(old.CreateFixedTables(&added),
              QStringList({QStringLiteral("LUMIRAUDIT"), QStringLiteral("LUMIRCONFLICT"),
                           QStringLiteral("LUMIRCONFLICTCELL"), QStringLiteral("LUMIRCOPYKEY")}));
    EXPECT_EQ(added, QStringList({QStringLiteral("IX_LUMIRUSER_1"), QStringLiteral("LUMIRSTATUS.CONFIRMBY"),
                                  QStringLiteral("LUMIRSTATUS.CONFIRMED"), QStringLiteral("LUMIRSTATUS.FORMCHANGED"),
                                  QStringLiteral("LUMIRSTATUS.VERSION"), QStringLiteral("LUMIRSTATUS.COPYID"),
                                  QStringLiteral("LUMIRSTATUS.COPYVERSION"), QStringLiteral("IX_LUMIRSTATUS_1")}));
    EXPECT_EQ(fingerprint(), before);
    // The row written before the upgrade has no version yet: it reads 0, and its next save makes it 1.
    EXPECT_TRUE(DirectValue(QStringLiteral("select VERSION from LUMIRSTATUS where STATUSKEY=1")).isNull());
    EXPECT_TRUE(VersionsReady(old));
    EXPECT_EQ(ReadReportVersion(old, 7, Good), 0);
    QStringList again;
    EXPECT_TRUE(old.CreateFixedTables(&again).isEmpty());
    EXPECT_TRUE(again.isEmpty()) << again.join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(old.ActionUserLog(QStringLiteral("aimagstat"), QStringLiteral("pw"), false));
    ASSERT_TRUE(old.ActionUserLog(QStringLiteral("good"), QStringLiteral("pw"), false));
    SaveReport(old, Form(), Grid(9));
    EXPECT_EQ(ReadReportVersion(old, 7, Good), 1);
    EXPECT_EQ(StoredValue(Good), 9);

    ASSERT_TRUE(old.ActionUserLog(QStringLiteral("aimagstat"), QStringLiteral("pw"), false));
    EXPECT_TRUE(ConfirmReport(old, 7, Good, false).Done);
    EXPECT_EQ(Confirmed(Good), 1);
}

// An administrator adds a column whose formula the confirmed reports fail: they stay confirmed (and counted)
// but are marked for the statistics user, whose undo hands the report back to the unit as one with errors;
// a report not confirmed is left to the unit's next save. A later change they pass clears the marks.
TEST_P(Approval, AFormChangeMarksTheConfirmedReportsItsFormulasFail)
{
    Login(QStringLiteral("aimagstat"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Good, false).Done);
    Login(QStringLiteral("national"));
    ASSERT_TRUE(ConfirmReport(*db, 7, Far, false).Done);
    const auto status = [this](const QString &Unit, const char *Field) {
        return DirectValue(QStringLiteral("select %1 from LUMIRSTATUS where REPORTKEY=7 and USERKEY='%2'")
                               .arg(QLatin1String(Field), Unit))
            .toInt();
    };

    Login(QStringLiteral("admin"));
    FormDefinition form;
    ASSERT_TRUE(db->BaseFormRead(7, 2021, form));
    form.Resize(2, 2);
    for (int n = 1; n <= 2; ++n) {
        form.Title(FormulaOf::Row, n).Text = S(u"Мөр ") + QString::number(n);
        form.Title(FormulaOf::Column, n).Text = S(u"Багана ") + QString::number(n);
    }
    form.Title(FormulaOf::Column, 2).Formula = QStringLiteral("1"); // the new column repeats the first
    QString why;
    int marked = -1;
    ASSERT_TRUE(db->BaseFormSave(form, why, &marked)) << why.toStdString();
    EXPECT_EQ(marked, 2);
    for (const QString &unit : {Good, Far}) {
        EXPECT_EQ(status(unit, "FORMCHANGED"), 1) << unit.toStdString();
        EXPECT_EQ(status(unit, "CONFIRM"), 1) << unit.toStdString();
        EXPECT_EQ(status(unit, "REPORTVALID"), 1) << unit.toStdString();
    }
    EXPECT_EQ(status(Wrong, "FORMCHANGED"), 0);

    // The statistics user sees the mark in the list of the units' reports.
    Login(QStringLiteral("aimagstat"));
    QStringList shown;
    for (const ScopeUnit &u : ReadReportScope(*db, 7).Units)
        if (u.FormChanged)
            shown << u.Key;
    EXPECT_EQ(shown, QStringList{Good});
    // Undone, the report has errors: it cannot be confirmed again before the unit corrects it.
    ASSERT_TRUE(ConfirmReport(*db, 7, Good, true).Done);
    EXPECT_EQ(status(Good, "REPORTVALID"), 2);
    EXPECT_EQ(status(Good, "FORMCHANGED"), 0);
    EXPECT_TRUE(DirectValue(QStringLiteral("select AUDITDETAIL from LUMIRAUDIT where AUDITACTION='undo'"))
                    .toString()
                    .contains(FormChangedText()));
    EXPECT_FALSE(ConfirmReport(*db, 7, Good, false).Done);
    Login(QStringLiteral("good"));
    ReportInfo wide = Form();
    wide.SetColumn(2);
    EntryGrid corrected(2, 2);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            corrected.SetValue(r, c, 5);
    EXPECT_TRUE(SaveReport(*db, wide, corrected).Correct);
    Login(QStringLiteral("aimagstat"));
    EXPECT_TRUE(ConfirmReport(*db, 7, Good, false).Done);

    // Without the formula every confirmed report passes again: the remaining mark goes.
    Login(QStringLiteral("admin"));
    form.Title(FormulaOf::Column, 2).Formula.clear();
    ASSERT_TRUE(db->BaseFormSave(form, why, &marked)) << why.toStdString();
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(status(Far, "FORMCHANGED"), 0);
    EXPECT_EQ(status(Far, "CONFIRM"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Approval, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace
