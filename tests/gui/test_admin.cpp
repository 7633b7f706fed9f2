// The administration windows and the user guide in the main window: who may open the users window, what a
// disabled or reset login does on the desktop, and which page F1 opens.
#include "DemoFixture.h"

#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "app/HelpWindow.h"
#include "consolidation/dlgAudit.h"
#include "data/UserAdmin.h"
#include "dialogs/dlgTAbout.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportSelect.h"
#include "forms/UsersWindow.h"
#include "forms/dlgBaseRegion.h"
#include "sqlstore/SqlReportStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

// The demo unit login used throughout. Filtering the users list by it is expected to leave exactly
// one row.
const QString Unit = QStringLiteral("erdmin");

// With LUMIR_SHOTS_DIR set, keeps a picture of W there to look at.
void Shot(QWidget &W, const QString &Name)
{
    // Without the variable nothing is saved. With it, a folder that cannot be made or a picture
    // that cannot be saved fails the test.
    const QString shots = qEnvironmentVariable("LUMIR_SHOTS_DIR");
    if (!shots.isEmpty())
        QVERIFY(QDir().mkpath(shots) && W.grab().save(QDir(shots).filePath(Name + QStringLiteral(".png"))));
}

// What a user reads on D: its title, labels, buttons and the tips of both.
QStringList ShownTexts(QDialog &D)
{
    // Every label counts, hidden or not, but only buttons visible in D. Empty strings are removed
    // afterwards, so widgets without text or tip add nothing.
    QStringList texts{D.windowTitle()};
    for (QLabel *l : D.findChildren<QLabel *>())
        texts << l->text() << l->toolTip();
    for (QAbstractButton *b : D.findChildren<QAbstractButton *>())
        if (b->isVisibleTo(&D))
            texts << b->text() << b->toolTip();
    texts.removeAll(QString());
    return texts;
}

// Keeps only the texts holding an ASCII letter. Cyrillic text alone passes through empty, so a
// non-empty result lists what still reads in English.
QStringList WithLatinLetters(const QStringList &Texts)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList out;
    for (const QString &t : Texts)
        if (t.contains(latin))
            out << t;
    return out;
}

} // namespace

// Each test runs against its own copy of a demo database that is built once for the whole program,
// so a change made by one test never reaches the next.
class AdminTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usersWindowOnlyForAnAdministrator_data();
    void usersWindowOnlyForAnAdministrator();
    void usersWindowDisablesAndEnables();
    void usersWindowAddKeepsARefusedEntry();
    void usersWindowEditSaysWhyTheUserCannotBeRead();
    void regionListEditableOnlyByAnAdministrator();
    void adminDialogsSpeakMongolian_data();
    void adminDialogsSpeakMongolian();
    void regionNoteHasItsOwnPlace();
    void auditNamesPeopleAndTellsAnImportFromATypedSave();
    void disabledLoginIsRefusedWithItsReason();
    void resetLoginGoesOnOnlyAfterAChange();
    void helpOpensThePageOfTheActiveWindow_data();
    void helpOpensThePageOfTheActiveWindow();
    void helpFromTheOverviewIsItsPage();
    void aboutBoxOpensTheHelp();

private:
    // Finds a main-window action by object name. A wrong name gives null, and calling trigger on
    // it crashes the test.
    QAction *Action(const char *Name) { return m_program->MainWindow().findChild<QAction *>(QLatin1String(Name)); }
    // Logs in the way a user does: the login action opens TToolLogin, and the script fills it in.
    // The script only answers dialogs while it lives, that is, only inside this call.
    void LogIn(const QString &Name, const QString &Password)
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), LoginAs(Name, Password));
        Action("ActionFileUser")->trigger();
    }
    // The administrator, logged in through the core, changes something and logs out again.
    void AsAdministrator(const std::function<void(TAppDB &)> &Change)
    {
        // Logs in through the data layer, so no dialog is shown. Logout then goes through the
        // core, leaving nobody logged in for the desktop steps that follow.
        TAppDB &db = m_program->DatabaseStore()->Data();
        QVERIFY(db.ActionUserLog(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")), false));
        Change(db);
        m_core->UserLogout();
    }
    // The users window counts only while it is the active MDI child. Null means no child is open,
    // or the active one is another window.
    UsersWindow *OpenUsersWindow() const
    {
        const QMdiSubWindow *active = m_program->MainWindow().MdiArea()->activeSubWindow();
        return active ? qobject_cast<UsersWindow *>(active->widget()) : nullptr;
    }
    HelpWindow *Help() const { return m_program->MainWindow().findChild<HelpWindow *>(); }

    // Holds demo.db, built once, and run.db, the copy each test works on.
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<LumirProgram> m_program;
};

// Test mode points QStandardPaths at test locations, so settings written by the program stay out
// of the real user's folders.
void AdminTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_file);
}

// QFile::copy refuses to overwrite, so the previous test's copy is removed first. Otherwise the
// copy fails and a changed database would be reused.
void AdminTests::init()
{
    const QString copy = m_dir.filePath(QStringLiteral("run.db"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_file, copy));
    m_core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    // The program gets a reference to the core, which is why the core is made first and outlives
    // it.
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(copy), 2021});
    m_program->MainWindow().show();
}

void AdminTests::cleanup()
{
    // The program goes first because it was built on a reference to the core.
    m_program.reset();
    m_core.reset();
}

void AdminTests::usersWindowOnlyForAnAdministrator_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("opens");
    // Only the administrator's row may open the window. The unit and both statistics logins must
    // be turned away.
    QTest::newRow("unit") << Unit << false;
    QTest::newRow("national statistics") << QStringLiteral("uls") << false;
    QTest::newRow("aimag statistics") << QStringLiteral("orkhon") << false;
    QTest::newRow("administrator") << QStringLiteral("admin") << true;
}

void AdminTests::usersWindowOnlyForAnAdministrator()
{
    QFETCH(QString, user);
    QFETCH(bool, opens);
    // F11 is the users window's shortcut.
    QCOMPARE(Action("ActionBaseUsers")->shortcut(), QKeySequence(Qt::Key_F11));
    ModalScript script;
    // Nobody is logged in yet, so triggering the action first asks for a login, answered here with
    // the row's user.
    script.On(QStringLiteral("TToolLogin"), LoginAs(user, DemoPassword(user)));
    Action("ActionBaseUsers")->trigger();
    // Each of these logins succeeds. Any refusal below comes from the rights check, not from the
    // login.
    QCOMPARE(m_core->AppUser().UserLog(), true);
    UsersWindow *window = OpenUsersWindow();
    QCOMPARE(window != nullptr, opens);
    if (opens) {
        // For the administrator the login is the only dialog. The list then holds every row of
        // LUMIRUSER, since no filter is set yet.
        QCOMPARE(script.Shown, QStringList{QStringLiteral("TToolLogin")});
        QVERIFY(m_program->DatabaseStore()->Data().EventSqlRun(QStringLiteral("select count(*) as N from LUMIRUSER"), true));
        QCOMPARE(Child<QTableWidget>(*window, "UserList")->rowCount(),
                 m_program->DatabaseStore()->Data().QueryView().AsInteger(QStringLiteral("N")));
        // A second F11 brings the same window forward.
        Action("ActionBaseUsers")->trigger();
        // Triggering the action again must not open a second copy of the window.
        QCOMPARE(m_program->MainWindow().MdiArea()->subWindowList().size(), 1);
    } else {
        QVERIFY(m_program->MainWindow().MdiArea()->subWindowList().isEmpty());
        // A refused user sees the login and then one message, which names level 9 as the right
        // needed.
        QCOMPARE(script.Shown.size(), 2);
        QVERIFY2(script.Shown[1].contains(QStringLiteral("зөвхөн 9-р эрхтэй")), qPrintable(script.Shown[1]));
    }
}

void AdminTests::usersWindowDisablesAndEnables()
{
    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    Action("ActionBaseUsers")->trigger();
    UsersWindow *window = OpenUsersWindow();
    QVERIFY(window);
    auto *list = Child<QTableWidget>(*window, "UserList");
    auto *disable = Child<QPushButton>(*window, "UserDisable");
    // Named for what it does: "Хаах" closes windows everywhere else.
    QCOMPARE(disable->text(), QStringLiteral("Идэвхгүй болгох"));
    Child<QLineEdit>(*window, "FilterText")->setText(Unit);
    QCOMPARE(list->rowCount(), 1);
    list->selectRow(0);
    QCOMPARE(window->ChosenName(), Unit);
    // Asked first; "Үгүй" is the default and changes nothing.
    QString defaultAnswer, question;
    // Captured by reference, so the same scripted answer gives "No" on the first click and "Yes"
    // on the second.
    int answer = QMessageBox::No;
    ModalScript script;
    script.On(QStringLiteral("DisableUserQuestion"), [&](QDialog &D) {
        // The dialog named DisableUserQuestion is a QMessageBox, which is why its default button
        // and text can be read.
        auto &box = static_cast<QMessageBox &>(D);
        defaultAnswer = box.defaultButton() ? box.defaultButton()->text() : QString();
        question = box.text();
        return answer;
    });
    disable->click();
    QCOMPARE(script.Shown.size(), 1);
    QCOMPARE(defaultAnswer, QStringLiteral("Үгүй"));
    QVERIFY2(question.contains(Unit), qPrintable(question));
    // Column 8 shows the disabled flag. It stays empty while the user is enabled and reads "тийм"
    // once disabled.
    QCOMPARE(list->item(0, 8)->text(), QString());
    // The refusal is checked in the database as well as on screen: USERDISABLED must still be 0.
    QVERIFY(m_program->DatabaseStore()->Data().EventSqlRun(
        QStringLiteral("select USERDISABLED from LUMIRUSER where USERNAME = '") + Unit + QLatin1Char('\''), true));
    QCOMPARE(m_program->DatabaseStore()->Data().QueryView().AsInteger(QStringLiteral("USERDISABLED")), 0);
    answer = QMessageBox::Yes;
    list->selectRow(0);
    disable->click();
    QCOMPARE(window->Note(), QStringLiteral("Хэрэглэгчийг идэвхгүй болгов: ") + Unit);
    QCOMPARE(list->item(0, 8)->text(), QStringLiteral("тийм"));
    // The administrator's own row is refused, with the reason in the window.
    Child<QLineEdit>(*window, "FilterText")->setText(QStringLiteral("admin"));
    list->selectRow(0);
    disable->click();
    QVERIFY2(window->Note().contains(QStringLiteral("Өөрийгөө")), qPrintable(window->Note()));
    QCOMPARE(list->item(0, 8)->text(), QString());

    // Enabling again is not asked.
    script.Shown.clear();
    Child<QLineEdit>(*window, "FilterText")->setText(Unit);
    list->selectRow(0);
    Child<QPushButton>(*window, "UserEnable")->click();
    QCOMPARE(script.Shown, QStringList());
    QCOMPARE(list->item(0, 8)->text(), QString());
    QCOMPARE(window->Note(), QStringLiteral("Хэрэглэгчийг идэвхжүүлэв: ") + Unit);
}

void AdminTests::usersWindowAddKeepsARefusedEntry()
{
    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    Action("ActionBaseUsers")->trigger();
    UsersWindow *window = OpenUsersWindow();
    QVERIFY(window);
    QStringList reasons;
    ModalScript script;
    script.On(QStringLiteral("UserDialog"), [&](QDialog &D) {
        // Interact shows the dialog for real, so pressing OK runs its own checks and the dialog
        // either stays open or closes.
        return Interact(D, [&](QDialog &) {
            Child<QLineEdit>(D, "UserName")->setText(QStringLiteral("Шинэ.Нэгж"));
            Child<QLineEdit>(D, "UserPassword")->setText(QStringLiteral("Shine-2021"));
            Child<QSpinBox>(D, "UserAimag")->setValue(61);
            Child<QSpinBox>(D, "UserOrg")->setValue(3);
            // The key "123" is too short and must be refused, with the dialog left open. The
            // 11-character key is accepted and closes it.
            for (const char *key : {"123", "61019901009"}) {
                Child<QLineEdit>(D, "UserKey")->setText(QString::fromLatin1(key));
                D.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
                // A dialog still visible after OK means refused. Its reason is read from
                // DialogWhy.
                reasons << (D.isVisible() ? Child<QLabel>(D, "DialogWhy")->text() : QStringLiteral("closed"));
            }
        });
    });
    Child<QPushButton>(*window, "UserAdd")->click();
    QCOMPARE(reasons.size(), 2);
    QVERIFY2(reasons[0].contains(QStringLiteral("10-11 тэмдэгт")), qPrintable(reasons[0]));
    QCOMPARE(reasons[1], QStringLiteral("closed"));
    // The name typed as "Шинэ.Нэгж" is stored in lower case, as the note and the list both show.
    QCOMPARE(window->Note(), QStringLiteral("Хэрэглэгч нэмэв: шинэ.нэгж"));
    Child<QLineEdit>(*window, "FilterText")->setText(QStringLiteral("61019901009"));
    auto *list = Child<QTableWidget>(*window, "UserList");
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("шинэ.нэгж"));
    m_core->UserLogout();
    // The new account must work with the password given in the dialog, checked through the data
    // layer after the administrator logs out.
    QVERIFY(m_program->DatabaseStore()->Data().ActionUserLog(QStringLiteral("шинэ.нэгж"), QStringLiteral("Shine-2021"), false));
}

// The user to edit is read again when Edit is pressed; when that fails the window says why and opens nothing.
void AdminTests::usersWindowEditSaysWhyTheUserCannotBeRead()
{
    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    Action("ActionBaseUsers")->trigger();
    UsersWindow *window = OpenUsersWindow();
    QVERIFY(window);
    Child<QLineEdit>(*window, "FilterText")->setText(Unit);
    auto *list = Child<QTableWidget>(*window, "UserList");
    QCOMPARE(list->rowCount(), 1);
    list->selectRow(0);
    QVERIFY(window->Note().isEmpty());
    // The user table goes away under the open window (renamed by another connection to the same file).
    {
        // A second, named connection to the same run.db renames the table behind the window's
        // back. The braces end the QSqlDatabase and the query before removeDatabase, which Qt
        // expects.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("users-gone"));
        other.setDatabaseName(m_dir.filePath(QStringLiteral("run.db")));
        QVERIFY(other.open());
        QSqlQuery rename(other);
        QVERIFY2(rename.exec(QStringLiteral("alter table LUMIRUSER rename to LUMIRUSERGONE")),
                 qPrintable(rename.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("users-gone"));
    ModalScript script;
    // Cancel is ready in case UserDialog opens, but the check below expects it never to be shown.
    script.On(QStringLiteral("UserDialog"), ModalCancel);
    Child<QPushButton>(*window, "UserEdit")->click();
    QCOMPARE(script.Shown, QStringList());
    // The note must name the missing table, so the reason is readable in the window itself.
    QVERIFY2(window->Note().contains(QStringLiteral("LUMIRUSER")), qPrintable(window->Note()));
}

void AdminTests::regionListEditableOnlyByAnAdministrator()
{
    // A unit sees the list without the changing buttons.
    LogIn(Unit, DemoPassword(Unit));
    {
        ModalScript script;
        // Starts true, so the check fails if the region dialog is never shown.
        bool editable = true;
        script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
            // The move button stands for all the buttons that change the list. A unit must not see
            // it.
            editable = Child<QPushButton>(D, "BttnMove")->isVisibleTo(&D);
            return int(ModalOk);
        });
        Action("ActionBaseRegion")->trigger();
        QVERIFY(!editable);
    }
    m_core->UserLogout();
    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    TAppDB &data = m_program->DatabaseStore()->Data();
    // Takes the first user, by USERKEY, that holds a soum. Its aimag, soum and name feed the move
    // check below.
    QVERIFY(data.EventSqlRun(QStringLiteral("select REGIONSA, REGIONSS, USERNAME from LUMIRUSER where REGIONSS > 0 "
                                            "order by USERKEY"),
                             true));
    QVERIFY(!data.QueryView().IsEmpty());
    const int aimag = data.QueryView().AsInteger(QStringLiteral("REGIONSA"));
    const int soum = data.QueryView().AsInteger(QStringLiteral("REGIONSS"));
    const QString holder = data.QueryView().AsString(QStringLiteral("USERNAME"));

    QStringList notes;
    // The codes "add soum" proposed, each with whether the list or a user already has it.
    QStringList proposed;
    // Reads the codes the add-soum dialog proposes and counts how often each already appears in
    // the region list plus the users. The record is "aimag-soum count", e.g. "61-12 0" for an
    // unused code.
    const auto propose = [&](QDialog &D) {
        const int a = Child<QSpinBox>(D, "RegionAimag")->value(), s = Child<QSpinBox>(D, "RegionSoum")->value();
        QVERIFY(data.EventSqlRun(QStringLiteral("select (select count(*) from LUMIRREGION where REGIONSA = %1 and "
                                                "REGIONSS = %2) + (select count(*) from LUMIRUSER where REGIONSA = "
                                                "%1 and REGIONSS = %2) as N")
                                     .arg(a)
                                     .arg(s),
                                 true));
        proposed << QStringLiteral("%1-%2 %3").arg(a).arg(s).arg(data.QueryView().AsInteger(QStringLiteral("N")));
    };
    ModalScript script;
    script.On(QStringLiteral("AddSoumDialog"), [&](QDialog &D) {
        propose(D);
        // Switching to another aimag (61 when the held one is 45, else 45) checks that the
        // proposal follows the aimag typed, not only the row chosen.
        Child<QSpinBox>(D, "RegionAimag")->setValue(aimag == 45 ? 61 : 45);
        propose(D);
        Child<QSpinBox>(D, "RegionAimag")->setValue(aimag);
        // The new soum is added as 90 under the held aimag. The move dialog below then tries to
        // move the held soum to 91.
        Child<QSpinBox>(D, "RegionSoum")->setValue(90);
        Child<QLineEdit>(D, "RegionName")->setText(QStringLiteral("Шинэ сум"));
        return int(ModalOk);
    });
    script.On(QStringLiteral("MoveDialog"), [&](QDialog &D) {
        Child<QSpinBox>(D, "RegionSoum")->setValue(91);
        return int(ModalOk);
    });
    script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
        auto &window = static_cast<TWindowBaseRegionData &>(D);
        Child<QPushButton>(D, "BttnAddSoum")->click();
        notes << window.Note();
        // Locate selects the held soum so that Move acts on it. If it is missing, the extra note
        // makes the count check fail.
        if (!window.Locate(aimag, soum))
            notes << QStringLiteral("the held soum is not in the list");
        Child<QPushButton>(D, "BttnMove")->click();
        notes << window.Note();
        return int(ModalOk);
    });
    Action("ActionBaseRegion")->trigger();
    // Codes nobody has, under the aimag of the row chosen and then under the one typed.
    QCOMPARE(proposed.size(), 2);
    // Both proposals must be codes nobody has (count 0), and the soum part must not be 0.
    for (const QString &p : proposed)
        QVERIFY2(p.endsWith(QStringLiteral(" 0")) && !p.contains(QStringLiteral("-0 ")), qPrintable(p));
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes[0], QStringLiteral("Сум нэмэв."));
    // Moving a soum a user holds is refused, and the note names that user.
    QVERIFY2(notes[1].startsWith(QStringLiteral("Шилжүүлсэнгүй")) && notes[1].contains(holder), qPrintable(notes[1]));
    QVERIFY(data.EventSqlRun(QStringLiteral("select count(*) as N from LUMIRREGION where REGIONSS in (90, 91)"), true));
    // Only soum 90 from the add exists. No 91 means the refused move changed nothing.
    QCOMPARE(data.QueryView().AsInteger(QStringLiteral("N")), 1);
}

// The audit list names the person and the unit (their keys in the tips) and tells values imported from a
// workbook from values typed, though both are saved with Ctrl+S.
void AdminTests::auditNamesPeopleAndTellsAnImportFromATypedSave()
{
    const QString clinic = QStringLiteral("enkh.elit");
    LogIn(clinic, DemoPassword(clinic));
    QVERIFY(m_core->AppUser().UserLog());
    const QString key = m_core->AppUser().UserKey();
    TEntryReportWin *w = nullptr;
    {
        ModalScript script;
        script.On(QStringLiteral("TWindowReportSelect"), [](QDialog &D) {
            // Report 1 is chosen, the form number that appears in the audit rows below.
            static_cast<TWindowReportSelect &>(D).Locate(1);
            return int(ModalOk);
        });
        Action("ActionReportEntry")->trigger();
        QMdiSubWindow *sub = m_program->MainWindow().MdiArea()->activeSubWindow();
        w = sub ? qobject_cast<TEntryReportWin *>(sub->widget()) : nullptr;
    }
    QVERIFY(w);
    ModalScript script;
    // Any TToolMessage raised during the import or saves is answered with OK.
    script.On(QStringLiteral("TToolMessage"), int(ModalOk));
    // The file dialog is given the test workbook by absolute path and accepted, as if the user had
    // chosen it.
    script.On(QStringLiteral("DialogOpen"), [](QDialog &D) {
        static_cast<QFileDialog &>(D).selectFile(
            QFileInfo(QStringLiteral(LUMIR_TEST_DATA "/workbooks/beds.xlsx")).absoluteFilePath());
        return int(QDialog::Accepted);
    });
    script.On(QStringLiteral("TWindowImport"), [](QDialog &D) {
        Child<QPushButton>(D, "BttnExcelOpen")->click();
        return int(ModalOk);
    });
    // The import is saved first and logged as an import. The value typed afterwards makes a second
    // save, logged as a typed save.
    QVERIFY(w->ActionImportFromExcel());
    QVERIFY(w->ActionSaveToServer());
    // Typed after the import was saved: a save of its own.
    QTableView *grid = w->ValueGrid();
    // Cell (0, 2) is changed through the model, so the window sees an edit of its own before the
    // next save.
    QVERIFY(grid->model()->setData(grid->model()->index(0, 2), QStringLiteral("101")));
    QVERIFY(w->ActionSaveToServer());
    m_program->MainWindow().MdiArea()->closeAllSubWindows();
    m_core->UserLogout();

    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    QStringList rows, tips;
    script.On(QStringLiteral("TWindowAudit"), [&](QDialog &D) {
        // Interact shows the audit dialog for real so that its picture can be taken. Its result is
        // not used.
        Interact(D, [](QDialog &Shown) { Shot(Shown, QStringLiteral("audit-names")); });
        QTableWidget *grid = static_cast<TWindowAudit &>(D).Rows();
        // Only the two newest rows are read: columns 1 to 5, with the tips of the person column
        // (1) and the unit column (5).
        for (int r = 0; r < 2 && r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c <= 5; ++c)
                cells << grid->item(r, c)->text();
            rows << cells.join(QStringLiteral(" | "));
            tips << grid->item(r, 1)->toolTip() + QLatin1Char(' ') + grid->item(r, 5)->toolTip();
        }
        return int(ModalClose);
    });
    Action("ActionBaseAudit")->trigger();
    // Newest first.
    QCOMPARE(rows, (QStringList{QStringLiteral("Нарантуяа Сүхээ | хадгалсан | 1 | 2021 | Энх-Элит хувийн эмнэлэг"),
                                QStringLiteral("Нарантуяа Сүхээ | импортолсон | 1 | 2021 | Энх-Элит хувийн эмнэлэг")}));
    // Both the person's tip and the unit's tip carry the clinic login's user key.
    QCOMPARE(tips, (QStringList{key + QLatin1Char(' ') + key, key + QLatin1Char(' ') + key}));
}

void AdminTests::adminDialogsSpeakMongolian_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    // Rows pair a dialog's object name with the button that opens it. Buttons starting "User" live
    // in the users window, the rest in the region dialog.
    QTest::newRow("add user") << QStringLiteral("UserDialog") << QStringLiteral("UserAdd");
    QTest::newRow("edit user") << QStringLiteral("UserDialog") << QStringLiteral("UserEdit");
    QTest::newRow("reset password") << QStringLiteral("ResetDialog") << QStringLiteral("UserReset");
    QTest::newRow("disable") << QStringLiteral("DisableUserQuestion") << QStringLiteral("UserDisable");
    QTest::newRow("add soum") << QStringLiteral("AddSoumDialog") << QStringLiteral("BttnAddSoum");
    QTest::newRow("rename") << QStringLiteral("RenameDialog") << QStringLiteral("BttnRename");
    QTest::newRow("move") << QStringLiteral("MoveDialog") << QStringLiteral("BttnMove");
    QTest::newRow("area") << QStringLiteral("AreaDialog") << QStringLiteral("BttnArea");
}

// The dialogs of the administration windows, which have no model to follow, say nothing in English: no "OK"
// (their buttons say what they do, in the program's words), no "Cancel".
void AdminTests::adminDialogsSpeakMongolian()
{
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    QStringList texts;
    ModalScript script;
    // Every dialog is answered Cancel once its texts are read, so no test row changes the
    // database.
    script.On(dialog, [&](QDialog &D) {
        Interact(D, [&](QDialog &Shown) {
            texts = ShownTexts(Shown);
            Shot(Shown, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        });
        return int(ModalCancel);
    });
    if (button.startsWith(QStringLiteral("User"))) {
        Action("ActionBaseUsers")->trigger();
        UsersWindow *window = OpenUsersWindow();
        QVERIFY(window);
        Child<QLineEdit>(*window, "FilterText")->setText(Unit);
        Child<QTableWidget>(*window, "UserList")->selectRow(0);
        // The users list is filtered to the demo unit and its row selected first, since edit,
        // reset and disable act on a chosen user.
        Child<QPushButton>(*window, button.toLatin1().constData())->click();
    } else {
        script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
            Child<QPushButton>(D, button.toLatin1().constData())->click();
            return int(ModalOk);
        });
        Action("ActionBaseRegion")->trigger();
    }
    // The dialog under test must really have been shown. Otherwise the empty text list would pass
    // the English check trivially.
    QVERIFY2(script.Shown.join(QLatin1Char(' ')).contains(dialog), qPrintable(script.Shown.join(QLatin1Char(' '))));
    // At least a title plus some labels or buttons must have been read.
    QVERIFY(texts.size() >= 3);
    // The login name is the user's own; it may be written in Latin letters.
    texts.replaceInStrings(Unit, QString());
    const QStringList english = WithLatinLetters(texts);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
}

// The answer to a change stands between the list and the buttons, whole, over no row of the list.
void AdminTests::regionNoteHasItsOwnPlace()
{
    LogIn(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")));
    TAppDB &data = m_program->DatabaseStore()->Data();
    // Moving a soum that units hold is refused with a long list of them.
    QVERIFY(data.EventSqlRun(QStringLiteral("select REGIONSA, REGIONSS from LUMIRUSER where REGIONSS > 0 "
                                            "group by REGIONSA, REGIONSS order by count(*) desc"),
                             true));
    const int aimag = data.QueryView().AsInteger(QStringLiteral("REGIONSA"));
    const int soum = data.QueryView().AsInteger(QStringLiteral("REGIONSS"));
    QString note;
    QRect grid, label, buttons, dialog;
    int needed = 0;
    ModalScript script;
    script.On(QStringLiteral("MoveDialog"), [&](QDialog &D) {
        Child<QSpinBox>(D, "RegionSoum")->setValue(97);
        return int(ModalOk);
    });
    script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
        // Geometry is only meaningful on a dialog that is really shown and laid out, hence
        // Interact.
        return Interact(D, [&](QDialog &) {
            static_cast<TWindowBaseRegionData &>(D).Locate(aimag, soum);
            Child<QPushButton>(D, "BttnMove")->click();
            // The short wait lets the layout settle after the note text changes, before sizes are
            // read.
            QTest::qWait(50);
            auto *l = Child<QLabel>(D, "LabelNote");
            note = l->text();
            // Maps each widget's top-left corner into dialog coordinates, so the rectangles can be
            // compared.
            const auto at = [&D](QWidget *W) { return QRect(W->mapTo(&D, QPoint(0, 0)), W->size()); };
            grid = at(Child<QWidget>(D, "GridViewRegion"));
            label = at(l);
            // The button row is taken as the parent widget of BttnMove.
            buttons = at(Child<QWidget>(D, "BttnMove")->parentWidget());
            dialog = D.rect();
            // The height the word-wrapped note needs at its current width. The label must be at
            // least this tall to show the note whole.
            needed = l->heightForWidth(l->width());
            Shot(D, QStringLiteral("regions-refused"));
        });
    });
    Action("ActionBaseRegion")->trigger();
    QVERIFY2(note.startsWith(QStringLiteral("Шилжүүлсэнгүй")), qPrintable(note));
    QVERIFY2(!label.intersects(grid) && !label.intersects(buttons) && dialog.contains(label),
             qPrintable(QStringLiteral("note %1,%2 %3x%4, list ends at %5, buttons start at %6")
                            .arg(label.x())
                            .arg(label.y())
                            .arg(label.width())
                            .arg(label.height())
                            .arg(grid.bottom())
                            .arg(buttons.top())));
    QVERIFY2(label.height() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(label.height()).arg(needed)));
}

void AdminTests::disabledLoginIsRefusedWithItsReason()
{
    // The unit is disabled through the data layer as administrator, who is logged out again before
    // the desktop login.
    AsAdministrator([](TAppDB &Db) { SetUserDisabled(Db, Unit, true); });
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit, DemoPassword(Unit)));
    Action("ActionFileUser")->trigger();
    QVERIFY(!m_core->AppUser().UserLog());
    // The login is refused, and one of the shown dialogs carries the disabled-user text.
    QVERIFY2(script.Shown.join(QLatin1Char('\n')).contains(DisabledUserText()),
             qPrintable(script.Shown.join(QLatin1Char('\n'))));
}

void AdminTests::resetLoginGoesOnOnlyAfterAChange()
{
    const QString temporary = QStringLiteral("Temporary-2021");
    // After a reset the unit's password is the temporary one, and the next login must go through a
    // change.
    AsAdministrator([&](TAppDB &Db) { ResetUserPassword(Db, Unit, temporary); });
    {
        // Cancelling the change ends the session.
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), LoginAs(Unit, temporary));
        script.On(QStringLiteral("TToolChangePass"), ModalCancel);
        Action("ActionFileUser")->trigger();
        // The change dialog is the third dialog shown. Cancelling it leaves nobody logged in.
        QCOMPARE(script.Shown.size(), 3);
        QVERIFY(script.Shown[2].startsWith(QStringLiteral("TToolChangePass")));
        QVERIFY(!m_core->AppUser().UserLog());
    }
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit, temporary));
    script.On(QStringLiteral("TToolChangePass"), [&](QDialog &D) {
        // The old temporary password and a new one typed twice, confirmed with BttnLogin, complete
        // the change and let the login go on.
        return Interact(D, [&](QDialog &) {
            Child<QLineEdit>(D, "EntryPassOld")->setText(temporary);
            Child<QLineEdit>(D, "EntryPassNew")->setText(QStringLiteral("Own-password-2021"));
            Child<QLineEdit>(D, "EntryPassRepeat")->setText(QStringLiteral("Own-password-2021"));
            Child<QPushButton>(D, "BttnLogin")->click();
        });
    });
    Action("ActionFileUser")->trigger();
    QVERIFY(m_core->AppUser().UserLog());
    // After the change the demand to change is cleared, and it stays cleared on a later login with
    // the new password.
    QVERIFY(!MustChangePassword(m_program->DatabaseStore()->Data()));
    m_core->UserLogout();
    QVERIFY(m_program->DatabaseStore()->Data().ActionUserLog(Unit, QStringLiteral("Own-password-2021"), false));
    QVERIFY(!MustChangePassword(m_program->DatabaseStore()->Data()));
}

void AdminTests::helpOpensThePageOfTheActiveWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading");
    // An empty window name means no MDI child is open. A name the help does not know falls back to
    // index.html, like no child at all.
    QTest::newRow("no child") << QString() << QStringLiteral("index.html") << QStringLiteral("Тусламж");
    QTest::newRow("entry") << QStringLiteral("TEntryReportWin") << QStringLiteral("entry.html")
                           << QStringLiteral("Тайлан оруулах, шалгах, хадгалах");
    QTest::newRow("consolidated") << QStringLiteral("TTotalReportWin") << QStringLiteral("consolidation.html")
                                  << QStringLiteral("Тайлан нэгтгэх");
    QTest::newRow("summary") << QStringLiteral("TTotalSumaWin") << QStringLiteral("consolidation.html")
                             << QStringLiteral("Тайлан нэгтгэх");
    QTest::newRow("users") << QStringLiteral("UsersWindow") << QStringLiteral("admin.html")
                           << QStringLiteral("Хэрэглэгч, орон нутгийн код удирдах");
    QTest::newRow("overview") << QStringLiteral("TSubmissionOverviewWin") << QStringLiteral("overview.html")
                              << QStringLiteral("Тайлангийн ирц");
    QTest::newRow("copy's conflicts") << QStringLiteral("ConflictWindow") << QStringLiteral("copy.html")
                                      << QStringLiteral("Холбоогүй ажиллах хуулбар");
    QTest::newRow("unknown") << QStringLiteral("SomeOtherWindow") << QStringLiteral("index.html")
                             << QStringLiteral("Тусламж");
}

void AdminTests::helpOpensThePageOfTheActiveWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, page);
    QFETCH(QString, heading);
    // F1 opens the guide. The about box has no shortcut.
    QCOMPARE(Action("ActionHelpGuide")->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(Action("ActionHelpAbout")->shortcut(), QKeySequence());
    if (!window.isEmpty()) {
        // A bare QWidget with only an object name is enough to pick the page, since it carries
        // nothing else from the real window. addSubWindow takes ownership of it.
        auto *child = new QWidget;
        child->setObjectName(window);
        QMdiSubWindow *sub = m_program->MainWindow().MdiArea()->addSubWindow(child);
        sub->show();
        m_program->MainWindow().MdiArea()->setActiveSubWindow(sub);
    }
    Action("ActionHelpGuide")->trigger();
    HelpWindow *help = Help();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Тусламж"));
    QCOMPARE(help->Browser()->source(), QUrl(QStringLiteral("qrc:/help/") + page));
    // The heading must be the page's first text or start a line of it. The first 200 characters
    // are printed when it is not.
    QVERIFY2(help->Browser()->toPlainText().startsWith(heading) ||
                 help->Browser()->toPlainText().contains(QLatin1Char('\n') + heading),
             qPrintable(help->Browser()->toPlainText().left(200)));
    // Every picture a page shows is bundled beside it.
    const QString html = help->Browser()->toHtml();
    // Each src attribute is resolved against the page's qrc URL. The matching resource path (":"
    // followed by the URL path) must exist.
    static const QRegularExpression picture(QStringLiteral("src=\"([^\"]+)\""));
    for (auto m = picture.globalMatch(html); m.hasNext();) {
        const QUrl url = help->Browser()->source().resolved(QUrl(m.next().captured(1)));
        QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()), qPrintable(url.toString()));
    }
}

// F1 over the real submission overview (F8) of a statistics user opens the overview's page.
void AdminTests::helpFromTheOverviewIsItsPage()
{
    // orkhon is a statistics login, and F8 (ActionReportOverview) opens the real overview window
    // for it.
    LogIn(QStringLiteral("orkhon"), DemoPassword(QStringLiteral("orkhon")));
    Action("ActionReportOverview")->trigger();
    const QMdiSubWindow *active = m_program->MainWindow().MdiArea()->activeSubWindow();
    QVERIFY(active && active->widget()->objectName() == QStringLiteral("TSubmissionOverviewWin"));
    Action("ActionHelpGuide")->trigger();
    QVERIFY(Help() && Help()->isVisible());
    QCOMPARE(Help()->Browser()->source(), QUrl(QStringLiteral("qrc:/help/overview.html")));
    QVERIFY(Help()->Browser()->toPlainText().contains(QStringLiteral("Тайлангийн ирц")));
}

void AdminTests::aboutBoxOpensTheHelp()
{
    ModalScript script;
    // Answering the about box with HelpResult must open the help at its index page.
    script.On(QStringLiteral("TWindowAbout"), TWindowAbout::HelpResult);
    Action("ActionHelpAbout")->trigger();
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TWindowAbout")});
    QVERIFY(Help() && Help()->isVisible());
    QCOMPARE(Help()->Browser()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
}

QTEST_MAIN(AdminTests)
#include "test_admin.moc"
