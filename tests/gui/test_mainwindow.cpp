// The main window: start-up, actions, the command gate, rights, routing to report windows, status texts
// and caption, on a small SQLite database built by the program's data module.
#include "DemoFixture.h"

#include "app/AppNORV.h"
#include "data/UserAdmin.h"
#include "app/AppStartup.h"
#include "app/AppTexts.h"
#include "app/ReportWindows.h"
#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/ListGrid.h"
#include "dialogs/dlgTOption.h"
#include "entry/dlgReportSelect.h"
#include "forms/dlgReportView.h"
#include "forms/winReportEdit.h"
#include "report/EntryCheck.h"
#include "sqlstore/SqlReportStore.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

const QString Title = QStringLiteral("Vardo-Lumir Тайлангийн систем v2021");
// Demo logins: a unit with organisation 3, one with organisation 1, an aimag statistician (organisation 0)
// and the administrator (permission 9).
const QString Unit3 = QStringLiteral("uurkhaichin");

// Report windows of each kind; they write down which command reached them.
QStringList g_routed;

// A report-entry window for the routing tests that accepts every command and records which one
// reached it in g_routed, so a test can compare g_routed with the entry it expects.
class EntryDouble : public QWidget, public ReportWindow {
public:
    // The title "Оруулах <key>" is what the window list in the Help menu shows, for example "&1
    // Оруулах 101" in windowListAndCascade.
    explicit EntryDouble(int Key) : m_key(Key) { setWindowTitle(QStringLiteral("Оруулах %1").arg(Key)); }
    int Report() const override { return m_key; }
    bool Offers(ReportCommand) const override { return true; }
    // Offers returns true for every command, so the main window never asks this double for a
    // refusal and always hands the command to Run.
    void Run(ReportCommand Command) override
    {
        // The table is indexed by the command's integer value, so it follows the order of
        // ReportCommand's enumerators: routing expects Save to give "entry save", Check "entry
        // check", Import "entry import" and Export "entry export".
        static const char *const names[] = {"entry save", "entry check", "entry import", "entry export"};
        g_routed << QString::fromLatin1(names[int(Command)]);
    }

private:
    // The form key given at construction, returned by Report() so a test can tell which form an
    // active window belongs to.
    int m_key;
};

// The consolidated and summary windows save to a file and answer the rest with their messages.
class TotalDouble : public QWidget, public ReportWindow {
public:
    // Only Save and Export reach Run; for Check and Import the main window takes the code from
    // Refusal and shows a message instead.
    bool Offers(ReportCommand C) const override { return C == ReportCommand::Save || C == ReportCommand::Export; }
    void Run(ReportCommand) override { g_routed << QStringLiteral("total file"); }
    // In routing a refused Check on this window shows the check message and a refused Import shows
    // the import message, so these two codes pick those two texts.
    int Refusal(ReportCommand C) const override { return C == ReportCommand::Check ? 230 : 330; }
};

// The summary double runs only Save; Check, Import and Export all get the same refusal code.
class SumaDouble : public QWidget, public ReportWindow {
public:
    bool Offers(ReportCommand C) const override { return C == ReportCommand::Save; }
    void Run(ReportCommand) override { g_routed << QStringLiteral("suma file"); }
    // One code for every refused command; routing expects it to produce the message asking for a
    // report sheet to be opened, for Check, Import and Export alike.
    int Refusal(ReportCommand) const override { return 100; }
};

// Builds the text ModalScript records for a message box: object name, caption and text joined by "
// | ". Tests compare these strings with script.Shown.
QString Message(const QString &Caption, const QString &Text)
{
    return QStringLiteral("TToolMessage | ") + Caption + QStringLiteral(" | ") + Text;
}
const QString Notice = QStringLiteral("Анхааруулга");
const QString Failure = QStringLiteral("Алдааны мэдээлэл");
// Built once at static initialisation from the program's own text, so the expected refusal follows
// whatever texts::LoginRefused returns.
const QString LoginRefused = Message(Failure, texts::LoginRefused());

} // namespace

// Qt Test runs the private slots in declaration order; init and cleanup wrap each one, so every
// test case gets a fresh database copy, core and main window.
class MainWindowTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAsGuestWithoutTouchingTheDatabase();
    void dialogsCreatedOnceInOrder();
    void actionTable_data();
    void actionTable();
    void menuAndToolBar();
    void facePosition_data();
    void facePosition();

    void statusFollowsConnectionAndLogin();
    void loginRefusedOrCancelled();
    void loginRefusedWithChildOpen();
    void repeatedFailedLoginsSayTheyWaited();
    void commandsNeedingLoginAskFirst();
    void passwordChange();
    void serverSettingsStartFromDefaultProfile();
    void serverSettingsRefusedWithChildOpen();
    void notConnectedWithoutError();
    void connectionErrorShownAndWindowUsable();
    void databaseErrorDetailsNameTheOperationAndStatement();
    void permissionThatIsNoNumberEndsTheCommand();
    void colours();
    void exitRefusedWithChildOpen();
    void windowListAndCascade();

    void routing_data();
    void routing();

    void rights_data();
    void rights();
    void entryFormAlreadyOpenOrNew();
    void totalsPickAForm();
    void catalogueNewForm();
    void nextYearAsksFirst();
    void regionListUnfilteredAfterAimagFilter();

private:
    // Replaces the running program with one started on Profile; tests that need a broken or
    // unusual profile call it again after init has already started one.
    void Start(const NolRecsBaseServer &Profile);
    // Looks the action up by object name anywhere under the main window; a null result would crash
    // the caller, so the names used must match the program's action names.
    QAction *Action(const char *Name) { return m_program->MainWindow().findChild<QAction *>(QLatin1String(Name)); }
    // Panel 0 takes command status tips, panel 1 the server state and panel 2 the current user, as
    // the status tests show.
    QString Panel(int I)
    {
        return m_program->MainWindow().findChild<QLabel *>(QStringLiteral("MasterStatusPanel%1").arg(I))->text();
    }
    // Activating the new sub-window matters: the report commands are routed to the active MDI
    // child, and their enabled state follows it.
    void OpenChild(QWidget *W)
    {
        QMdiSubWindow *sub = m_program->MainWindow().MdiArea()->addSubWindow(W);
        sub->show();
        m_program->MainWindow().MdiArea()->setActiveSubWindow(sub);
    }
    // The script lives only for this call, so its login answer does not stay registered for the
    // rest of the test; the login dialog is reached through the File/User action, as a user would.
    void LogIn(const QString &Name, const QString &Password)
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), LoginAs(Name, Password));
        Action("ActionFileUser")->trigger();
    }
    // Uses the demo password from the fixture for that name.
    void LogIn(const QString &Name) { LogIn(Name, DemoPassword(Name)); }

    // The temporary directory holds both the pristine demo database and the per-test copy; it is
    // removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Path of the pristine demo database, built once and never opened by a test directly.
    QString m_file;
    // The application core, holding colours, login state and server state that tests inspect.
    std::unique_ptr<TAppCore> m_core;
    // The program with its main window; it is built on *m_core and is destroyed before the core in
    // Start and cleanup.
    std::unique_ptr<LumirProgram> m_program;
    // Canonical SQL statements seen since the last Start; tests use an empty list to prove a
    // command did not touch the database.
    QStringList m_sql;
};

// Builds the demo database a single time; every test copies it, so its content is the same at the
// start of each test.
void MainWindowTests::initTestCase()
{
    // Qt's test mode points QStandardPaths to test-only locations, so settings written by the
    // program do not land in the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_file);
}

void MainWindowTests::init()
{
    // Every test starts on a fresh copy, so changed passwords do not leak into the next one.
    const QString copy = m_dir.filePath(QStringLiteral("run.db"));
    // QFile::copy does not overwrite an existing file, so the previous test's copy must be removed
    // first or the copy would fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_file, copy));
    Start(FileProfile(copy));
    g_routed.clear();
}

// The core gets an in-memory vault, and the program starts on Profile with working year 2021, the
// year nextYearAsksFirst copies forms from.
void MainWindowTests::Start(const NolRecsBaseServer &Profile)
{
    // The old program is destroyed before the core it was built on is replaced.
    m_program.reset();
    m_core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{Profile, 2021});
    m_sql.clear();
    // The trace is installed after construction, so only statements run from here on are recorded;
    // the second argument is ignored.
    m_program->DatabaseStore()->Data().SetSqlTrace([this](const QString &Canonical, const QString &) { m_sql << Canonical; });
    m_program->MainWindow().show();
}

// Program first, then core, the reverse of their creation.
void MainWindowTests::cleanup()
{
    m_program.reset();
    m_core.reset();
}

// Right after start-up the window shows a guest and no connection; the database is opened only
// when a command needs it.
void MainWindowTests::startsAsGuestWithoutTouchingTheDatabase()
{
    QCOMPARE(Panel(1), QStringLiteral("Сервер: Холбогдоогүй."));
    QCOMPARE(Panel(2), QStringLiteral("Хэрэглэгч: Зочин"));
    QCOMPARE(m_program->MainWindow().windowTitle(), Title + QStringLiteral(" : Зочин"));
    QVERIFY(!Action("ActionFileUserPass")->isVisible());
    QVERIFY(!Action("ActionHelpCascade")->isEnabled());
    // No SQL ran after the trace was installed: start-up work on screen happens without queries.
    QVERIFY(m_sql.isEmpty());
    // The MDI background is painted from the core's background colour from the first show onwards.
    QCOMPARE(m_core->ColorBackground, m_program->MainWindow().MdiArea()->background().color());
}

// QObject::children lists children in the order they were added, so this checks both that each
// dialog exists exactly once and that they are created in this order.
void MainWindowTests::dialogsCreatedOnceInOrder()
{
    QStringList order;
    // Only QDialog children are kept; actions, menus and other widgets under the window are
    // skipped.
    for (QObject *c : m_program->MainWindow().children())
        if (qobject_cast<QDialog *>(c))
            order << c->objectName();
    QCOMPARE(order, (QStringList{QStringLiteral("TToolBaseServer"), QStringLiteral("TToolMessage"),
                                 QStringLiteral("TToolErrorText"), QStringLiteral("TToolChangePass"),
                                 QStringLiteral("TToolLogin"), QStringLiteral("TWindowAbout"),
                                 QStringLiteral("TWindowReportSelect"), QStringLiteral("TWindowReportNameView"),
                                 QStringLiteral("TWindowsReportTitleNew"), QStringLiteral("TWindowReportEdit"),
                                 QStringLiteral("TWindowSettings"), QStringLiteral("TWindowBaseRegionData"),
                                 QStringLiteral("TWindowImport"), QStringLiteral("TWindowReportCalc"),
                                 QStringLiteral("TWindowViewer")}));
}

// One row per action: its object name, the "category" property, the menu text, the shortcut, the
// tool tip and the status tip.
void MainWindowTests::actionTable_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("status");
    // The row name is the action's object name, so a failing row is reported by the action it
    // concerns.
    const auto row = [](const char *a, const char *cat, const QString &cap, QKeySequence key, const QString &tip,
                        const QString &status) {
        QTest::newRow(a) << QString::fromLatin1(a) << QString::fromLatin1(cat) << cap << key << tip << status;
    };
    const QString report = QStringLiteral("Тайлан");
    const QString base = QStringLiteral("Мэдээллийн сан");
    row("ActionFileUser", "File", QStringLiteral("&Хэрэглэгч"), QKeySequence(Qt::Key_F2), QStringLiteral("Хэрэглэгч"),
        QStringLiteral("Хэрэглэгч нэвтрэх"));
    row("ActionFileUserPass", "File", QStringLiteral("&Нууц үг солих"), QKeySequence(Qt::CTRL | Qt::Key_F2),
        QStringLiteral("Солих"), QStringLiteral("Хэрэглэгчийн нууц үг"));
    row("ActionFileServer", "File", QStringLiteral("&Баазын тохиргоо"), QKeySequence(Qt::CTRL | Qt::Key_Q),
        QStringLiteral("Сервер"), QStringLiteral("Мэдээллийн баазын сервэрт хандах тохиргоо"));
    row("ActionFileConfig", "File", QStringLiteral("&Тохиргоо"), QKeySequence(), QStringLiteral("Тохиргоо"),
        QStringLiteral("Програмын тохиргоо"));
    row("ActionFileExit", "File", QStringLiteral("&Гарах"), QKeySequence(Qt::ALT | Qt::Key_F4), QStringLiteral("Гарах"),
        QStringLiteral(" Програмаас гарах"));
    row("ActionReportEntry", "Report", QStringLiteral("Тайлан &оруулах"), QKeySequence(Qt::CTRL | Qt::Key_N), report,
        QStringLiteral("Тайланг шинээр шивж оруулах"));
    row("ActionReportSave", "Report", QStringLiteral("Тайлан &хадгалах"), QKeySequence(Qt::CTRL | Qt::Key_S), report,
        QStringLiteral("Тайлан хадгалах"));
    row("ActionReportCheck", "Report", QStringLiteral("Тайлан &шалгах"), QKeySequence(Qt::CTRL | Qt::Key_W), report,
        QStringLiteral("Тайланг шалгах алдааг илэрүүлэх"));
    row("ActionReportImport", "Report", QStringLiteral("Тайлан &импорт"), QKeySequence(Qt::Key_F6), report,
        QStringLiteral("Тайланг Excel ээс нэгдэж бодох"));
    row("ActionReportExport", "Report", QStringLiteral("Тайлан &экспорт"), QKeySequence(), report,
        QStringLiteral("Тайланг файл руу хадгалах"));
    row("ActionReportView", "Report", QStringLiteral("Тайлан ха&рах"), QKeySequence(Qt::Key_F3), report,
        QStringLiteral("Тайлан оруулсан нэгжээр харах"));
    row("ActionReportCalc", "Report", QStringLiteral("Тайлан &бодох"), QKeySequence(Qt::Key_F5), report,
        QStringLiteral("Тайлан нэгдэж дүгнэх, тайлагнах"));
    row("ActionReportSuma", "Report", QStringLiteral("Тайлан &нэгтгэл"), QKeySequence(Qt::Key_F7), QString(),
        QString());
    row("ActionBaseRegion", "Database", QStringLiteral("&Орон нутгийн код"), QKeySequence(), base,
        QStringLiteral("Аймаг, сумын код харах"));
    row("ActionBaseReport", "Database", QStringLiteral("&Тайлангийн маягт"), QKeySequence(), base,
        QStringLiteral("Тайлангийн маягт"));
    row("ActionBaseAudit", "Database", QStringLiteral("Өөрчлөлтийн &бүртгэл"), QKeySequence(Qt::Key_F9), base,
        QStringLiteral("Хэн юуг хэзээ өөрчилсөн"));
    row("ActionHelpAbout", "Help", QStringLiteral("&Бидний тухай"), QKeySequence(), QStringLiteral("Тусламж"),
        QStringLiteral("Бидний тухай"));
    row("ActionHelpGuide", "Help", QStringLiteral("&Тусламж"), QKeySequence(Qt::Key_F1), QStringLiteral("Тусламж"),
        QStringLiteral("Хэрэглэгчийн гарын авлага"));
    row("ActionBaseUsers", "Database", QStringLiteral("&Хэрэглэгчид"), QKeySequence(Qt::Key_F11), base,
        QStringLiteral("Хэрэглэгчдийг удирдах"));
    row("ActionHelpCascade", "Help", QStringLiteral("&Цонх эрэмбэлэх"), QKeySequence(), QStringLiteral("Тусламж"),
        QStringLiteral("Цонхнуулыг эрэмбэлэх"));
}

void MainWindowTests::actionTable()
{
    QFETCH(QString, action);
    QFETCH(QString, category);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, tip);
    QFETCH(QString, status);
    QAction *a = m_program->MainWindow().findChild<QAction *>(action);
    QVERIFY(a);
    QCOMPARE(a->property("category").toString(), category);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);
    QCOMPARE(a->statusTip(), status);
    // An empty expected tip means the tool tip is not checked; ActionReportSuma uses this, while
    // its status tip is still compared and must be empty.
    if (!tip.isEmpty())
        QCOMPARE(a->toolTip(), tip);
}

// Walks the menu bar and the tool bar and writes them as compact strings: object names per menu
// with "-" for separators, and icon texts for the tool bar.
void MainWindowTests::menuAndToolBar()
{
    TAppLUMIR &w = m_program->MainWindow();
    QStringList menus, hidden;
    for (QAction *m : w.menuBar()->actions()) {
        // Hidden top-level menus are only listed by their text; their items are not walked.
        if (!m->isVisible()) {
            hidden << m->text();
            continue;
        }
        QStringList items;
        for (QAction *i : m->menu()->actions())
            items << (i->isSeparator() ? QStringLiteral("-") : i->objectName());
        menus << m->text() + QStringLiteral(": ") + items.join(QLatin1Char(' '));
    }
    QCOMPARE(
        menus,
        (QStringList{QStringLiteral("&Файл: ActionFileUser ActionFileUserPass - ActionFileServer - ActionFileConfig "
                                    "ActionFileExit"),
                     QStringLiteral("&Тайлан: ActionReportEntry ActionReportSave ActionReportCheck ActionReportImport "
                                    "ActionReportExport ActionReportView ActionReportCalc ActionReportSuma "
                                    "ActionReportOverview"),
                     QStringLiteral("&Мэдээллийн сан: ActionBaseRegion ActionBaseReport ActionBaseUsers ActionBaseAudit"),
                     QStringLiteral("Т&усламж: ActionHelpGuide ActionHelpAbout - ActionHelpCascade -")}));
    // The unit's copy has its menu only through the service or on a copy, not on a database of its own.
    QCOMPARE(hidden, QStringList{QStringLiteral("&Хуулбар")});
    QStringList tools;
    // The tool bar is found by object name and its buttons are compared by icon text, which
    // differs from the menu text, for example "Хадгалах" against "Тайлан &хадгалах".
    for (QAction *a : w.findChild<QToolBar *>(QStringLiteral("MasterToolBar"))->actions())
        tools << (a->isSeparator() ? QStringLiteral("-") : a->iconText());
    QCOMPARE(tools, (QStringList{QStringLiteral("Хэрэглэгч"), QStringLiteral("-"), QStringLiteral("Тайлан оруулах"),
                                 QStringLiteral("Хадгалах"), QStringLiteral("Шалгах"), QStringLiteral("Экспорт"),
                                 QStringLiteral("Бодох"), QStringLiteral("-"), QStringLiteral("Тохиргоо"),
                                 QStringLiteral("Гарах")}));
    // The status text of a command goes to the first panel only.
    QStatusTipEvent tip(QStringLiteral("Тайлан хадгалах"));
    QApplication::sendEvent(&w, &tip);
    QCOMPARE(Panel(0), QStringLiteral("Тайлан хадгалах"));
    QCOMPARE(Panel(1), QStringLiteral("Сервер: Холбогдоогүй."));
}

// Each row gives the MDI area size and the expected top-left point for a 374 by 371 face image.
void MainWindowTests::facePosition_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QPoint>("at");
    // x is (930-374)/2 = 278 and y is (500-371)/2 = 64.5, rounded to 64; in every row the expected
    // y is 10 less than the rounded centre, giving 54.
    QTest::newRow("even") << QSize(930, 500) << QPoint(278, 54);      // 64.5 goes to 64
    QTest::newRow("odd") << QSize(931, 502) << QPoint(278, 56);       // 278.5 goes to 278, 65.5 to 66
    QTest::newRow("halves up") << QSize(933, 504) << QPoint(280, 56); // 279.5 goes to 280, 66.5 to 66
    // Negative results are kept rather than clamped: (300-374)/2 = -37, and (300-371)/2 = -35.5
    // rounds to the even -36, minus 10 gives -46.
    QTest::newRow("smaller") << QSize(300, 300) << QPoint(-37, -46);
}

// Across the rows, halves go to the even neighbour: 64.5 to 64, 65.5 to 66, 66.5 to 66, 278.5 to
// 278 and 279.5 to 280.
void MainWindowTests::facePosition()
{
    QFETCH(QSize, area);
    QFETCH(QPoint, at);
    QCOMPARE(TAppLUMIR::FacePosition(area, QSize(374, 371)), at);
}

// A cancelled login leaves the server panel connected, and the caption switches from "Зочин" to
// the connected-guest form.
void MainWindowTests::statusFollowsConnectionAndLogin()
{
    // A cancelled login still connects: connected, nobody logged in.
    {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), ModalCancel);
        Action("ActionFileUser")->trigger();
        QCOMPARE(script.Shown, QStringList{QStringLiteral("TToolLogin")});
    }
    QCOMPARE(Panel(1), QStringLiteral("Сервер: Холбогдсон."));
    QCOMPARE(Panel(2), QStringLiteral("Хэрэглэгч: Зочин"));
    // With nobody logged in the caption's organisation part is empty, leaving two spaces before
    // the dash.
    QCOMPARE(m_program->MainWindow().windowTitle(), Title + QStringLiteral(" :  - GuestUser"));
    QVERIFY(!Action("ActionFileUserPass")->isVisible());

    // The name is typed with surrounding spaces and in upper case, yet panel 2 shows
    // "uurkhaichin", so the login trims the name and compares it in lower case.
    LogIn(QStringLiteral("  UURKHAICHIN "), DemoPassword(Unit3));
    QCOMPARE(Panel(2), QStringLiteral("Хэрэглэгч: uurkhaichin"));
    QCOMPARE(m_program->MainWindow().windowTitle(),
             Title + QStringLiteral(" : Уурхайчин өрхийн эмнэлэг - Мөнхбаяр Цэрэн"));
    QVERIFY(Action("ActionFileUserPass")->isVisible());
    // The login stores the user's organisation key and aimag in the core; here 3 and 61 come from
    // the demo data.
    QCOMPARE(m_core->LoginOrgKey, 3);
    QCOMPARE(m_core->LoginAimag, 61);
}

// The new attempt logs out before asking, so a failed second login leaves a guest rather than the
// earlier user.
void MainWindowTests::loginRefusedOrCancelled()
{
    LogIn(Unit3);
    QVERIFY(m_core->AppUser().UserLog());
    // A new attempt logs the user out first; a wrong password then says so.
    ModalScript script;
    // The correct password in upper case is refused, so the password comparison is case-sensitive
    // for this demo password.
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, DemoPassword(Unit3).toUpper()));
    Action("ActionFileUser")->trigger();
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolLogin"), LoginRefused}));
    QVERIFY(!m_core->AppUser().UserLog());
    QCOMPARE(Panel(2), QStringLiteral("Хэрэглэгч: Зочин"));
    // Cancelled: nobody logged in either.
    script.On(QStringLiteral("TToolLogin"), ModalCancel);
    Action("ActionFileUser")->trigger();
    QVERIFY(!m_core->AppUser().UserLog());
}

// One script answers every login with the same wrong password for the same name.
void MainWindowTests::repeatedFailedLoginsSayTheyWaited()
{
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, QStringLiteral("guess")));
    // Every refusal says so; the fifth begins the name's pause, and the user is told how long to wait.
    for (int i = 0; i < 5; ++i)
        Action("ActionFileUser")->trigger();
    QCOMPARE(script.Shown.count(QStringLiteral("TToolLogin")), 5);
    QCOMPARE(script.Shown.count(LoginRefused), 4);
    // Five login dialogs plus five refusal messages make ten entries: four plain refusals and a
    // fifth that carries the wait.
    QCOMPARE(script.Shown.size(), 10);
    // The fifth refusal adds a line break and the wait text for one unit, as built by
    // LoginWaitText(1).
    QCOMPARE(script.Shown.last(), LoginRefused + QLatin1Char('\n') + LoginWaitText(1));
    QVERIFY(!m_core->AppUser().UserLog());
}

// With a child window open the login command refuses before asking anything, and the earlier login
// stays.
void MainWindowTests::loginRefusedWithChildOpen()
{
    LogIn(Unit3);
    // Opening a child also enables the cascade command, which follows whether any MDI child
    // exists.
    OpenChild(new EntryDouble(101));
    QVERIFY(Action("ActionHelpCascade")->isEnabled());
    ModalScript script;
    Action("ActionFileUser")->trigger();
    QCOMPARE(script.Shown, QStringList{Message(Notice, QStringLiteral("Нээлттэй цонхныг хаана уу!"))});
    // The refusal did not log the user out, unlike a real new attempt.
    QVERIFY(m_core->AppUser().UserLog());
}

// Replacing an answer with On under the same dialog name makes the second trigger use the correct
// password.
void MainWindowTests::commandsNeedingLoginAskFirst()
{
    // The password command asks for a login; a refused one says so and ends the command.
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, QStringLiteral("wrong")));
    Action("ActionFileUserPass")->trigger();
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolLogin"), LoginRefused}));
    // A successful one goes on to the command's own dialog.
    script.Shown.clear();
    // The change dialog is cancelled, so the password stays as it was for later steps.
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, DemoPassword(Unit3)));
    script.On(QStringLiteral("TToolChangePass"), ModalCancel);
    Action("ActionFileUserPass")->trigger();
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolLogin"), QStringLiteral("TToolChangePass")}));
}

// Each try fills the three fields and clicks the dialog's own button; the dialog decides whether
// to close, and the test records either the reason and the kept new password or "closed".
void MainWindowTests::passwordChange()
{
    LogIn(Unit3);
    // Returns an answer that fills old, new and repeated password and reports OK; it is also
    // called directly inside the scripted interaction.
    const auto change = [](const QString &Old, const QString &New, const QString &Repeat) {
        return [=](QDialog &D) {
            D.findChild<QLineEdit *>(QStringLiteral("EntryPassOld"))->setText(Old);
            D.findChild<QLineEdit *>(QStringLiteral("EntryPassNew"))->setText(New);
            D.findChild<QLineEdit *>(QStringLiteral("EntryPassRepeat"))->setText(Repeat);
            return int(ModalOk);
        };
    };
    ModalScript script;
    // Each refusal keeps the dialog open with the reason and the typed entries; the last entry is accepted.
    QStringList seen;
    // Interact keeps the dialog running while the tries are made, so refusals can be seen on the
    // open dialog.
    script.On(QStringLiteral("TToolChangePass"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            const QStringList tries[] = {
                {DemoPassword(Unit3), QStringLiteral("x"), QStringLiteral("x")},
                {DemoPassword(Unit3), QStringLiteral("shine"), QStringLiteral("Shine")},
                {DemoPassword(Unit3), QStringLiteral("shine22"), QStringLiteral("shine22")},
                {QStringLiteral("buruu"), QStringLiteral("shine2022"), QStringLiteral("shine2022")},
                {DemoPassword(Unit3), QStringLiteral("shine2022"), QStringLiteral("shine2022")}};
            // Tries in order: a one-letter password, two entries that differ only in case, a
            // password NewPasswordProblem refuses, a wrong old password, and finally a valid
            // change.
            for (const QStringList &t : tries) {
                change(t[0], t[1], t[2])(D);
                Child<QPushButton>(D, "BttnLogin")->click();
                // isVisible tells whether the click accepted the change: a refused try leaves the
                // dialog open with LabelWhy set.
                seen << (D.isVisible() ? Child<QLabel>(D, "LabelWhy")->text() + QStringLiteral(" | ") +
                                             Child<QLineEdit>(D, "EntryPassNew")->text()
                                       : QStringLiteral("closed"));
            }
        });
    });
    Action("ActionFileUserPass")->trigger();
    const QString tooShort = QStringLiteral("Солих нууц үгийг зөв бичнэ үү!");
    // Both a too-short password and a mismatched repeat give the same "write correctly" text,
    // while the third and fourth tries get reasons from the change itself.
    QCOMPARE(seen, (QStringList{tooShort + QStringLiteral(" | x"), tooShort + QStringLiteral(" | shine"),
                                QStringLiteral("Нууц үг солигдсонгүй: ") + NewPasswordProblem(QStringLiteral("shine22")) +
                                    QStringLiteral(" | shine22"),
                                QStringLiteral("Нууц үг солигдсонгүй: хуучин нууц үг буруу байна. | shine2022"),
                                QStringLiteral("closed")}));
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolChangePass"),
                                        Message(Notice, QStringLiteral("Нууц үг амжилттай солигдов."))}));
    // The new password logs in, the old one no longer does.
    LogIn(Unit3);
    // The demo password no longer logs in after the change.
    QVERIFY(!m_core->AppUser().UserLog());
    LogIn(Unit3, QStringLiteral("shine2022"));
    QVERIFY(m_core->AppUser().UserLog());
}

// The server dialog opens on the default profile's values, not the running file profile, and
// accepting it stores the new profile without reconnecting.
void MainWindowTests::serverSettingsStartFromDefaultProfile()
{
    LogIn(Unit3);
    const QString other = m_dir.filePath(QStringLiteral("other.db"));
    QStringList shown;
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        auto *kind = D.findChild<QComboBox *>(QStringLiteral("EntryServer"));
        shown << kind->currentText() << D.findChild<QLineEdit *>(QStringLiteral("EntryBaseServer"))->text();
        // Index 1 is taken as the file kind, as the server name below is set to a file path.
        kind->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand to run the dialog's reaction to a changed kind.
        emit kind->activated(1);
        D.findChild<QLineEdit *>(QStringLiteral("EntryBaseServer"))->setText(other);
        return int(ModalOk);
    });
    Action("ActionFileServer")->trigger();
    // The first kind and its default host are what the dialog shows before any change.
    QCOMPARE(shown, (QStringList{QStringLiteral("MySQL Server"), QStringLiteral("localhost")}));
    // The open connection stays; the user must log in again, on that connection.
    QVERIFY(m_core->AppServer().BaseLog());
    QVERIFY(!m_core->AppUser().UserLog());
    // The stored profile already names the new file, although the connection in use is still the
    // old one.
    QCOMPARE(m_core->AppServer().ServerInfo().rcdServerName, other);
    QCOMPARE(Panel(1), QStringLiteral("Сервер: Холбогдсон."));
    QCOMPARE(Panel(2), QStringLiteral("Хэрэглэгч: Зочин"));
    script.Shown.clear();
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, DemoPassword(Unit3)));
    script.On(QStringLiteral("TToolChangePass"), ModalCancel);
    Action("ActionFileUserPass")->trigger();
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolLogin"), QStringLiteral("TToolChangePass")}));
    QVERIFY(m_core->AppUser().UserLog());
    QVERIFY(!QFile::exists(other)); // nothing was opened with the new profile
}

// The server settings refuse while a child window is open; any kind of child counts, here the
// consolidated double.
void MainWindowTests::serverSettingsRefusedWithChildOpen()
{
    OpenChild(new TotalDouble);
    ModalScript script;
    Action("ActionFileServer")->trigger();
    QCOMPARE(script.Shown, QStringList{Message(Notice, QStringLiteral("Нээлттэй цонхныг хаана уу!"))});
}

// Start is called again with a profile whose database name is cleared, replacing the program init
// started.
void MainWindowTests::notConnectedWithoutError()
{
    // A profile that opens but names no database cannot count as connected.
    NolRecsBaseServer p = FileProfile(m_dir.filePath(QStringLiteral("run.db")));
    // rcdDataWare is emptied, so the file opens but no database is named.
    p.rcdDataWare.clear();
    Start(p);
    ModalScript script;
    Action("ActionBaseRegion")->trigger();
    Action("ActionFileUser")->trigger();
    const QString refused = Message(Failure, QStringLiteral("Сервертэй холбогдсонгүй."));
    QCOMPARE(script.Shown, (QStringList{refused, refused}));
    QCOMPARE(Panel(1), QStringLiteral("Сервер: Холбогдоогүй."));
}

void MainWindowTests::connectionErrorShownAndWindowUsable()
{
    // A database file "inside" an ordinary file cannot be opened.
    Start(FileProfile(m_file + QStringLiteral("/x.db")));
    ModalScript script;
    Action("ActionFileUser")->trigger();
    // Exactly one message: the connection failure ends the login command before the login dialog
    // appears.
    QCOMPARE(script.Shown.size(), 1);
    // A Mongolian sentence, then the data module's own words.
    QVERIFY2(script.Shown[0].startsWith(QStringLiteral("CommandError | Мэдээллийн сантай ажиллах үед алдаа гарлаа. | "
                                                       "Сервертэй холбогдож чадсангүй.")),
             qPrintable(script.Shown[0]));
    QCOMPARE(Panel(1), QStringLiteral("Сервер: Холбогдоогүй."));
    // The window goes on: the next command runs.
    script.Shown.clear();
    Action("ActionHelpAbout")->trigger();
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TWindowAbout")});
}

// Dropping the user table makes the login's query fail; the error box's detailed text names the
// operation and the SQL it ran.
void MainWindowTests::databaseErrorDetailsNameTheOperationAndStatement()
{
    QVERIFY(m_program->DatabaseStore()->Data().ServerActive());
    // EventSqlRun runs the statement directly on the open connection; the second argument is false
    // here and in the permission test.
    m_program->DatabaseStore()->Data().EventSqlRun(QStringLiteral("drop table LUMIRUSER"), false);
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, DemoPassword(Unit3)));
    QString details;
    script.On(QStringLiteral("CommandError"), [&details](QDialog &D) {
        details = static_cast<QMessageBox &>(D).detailedText();
        return int(QMessageBox::Ok);
    });
    Action("ActionFileUser")->trigger();
    QCOMPARE(script.Shown.size(), 2);
    QVERIFY(script.Shown[1].startsWith(QStringLiteral("CommandError | Мэдээллийн сантай ажиллах үед алдаа гарлаа.")));
    // The name in the query is the lowered name, and the statement text, with its double space, is
    // compared as the program builds it.
    QCOMPARE(details, QStringLiteral("Үйлдэл: ActionUserLog\nSQL: select *  from LUMIRUSER where USERNAME='") + Unit3 +
                          QStringLiteral("'"));
}

void MainWindowTests::permissionThatIsNoNumberEndsTheCommand()
{
    // The catalogue asks for the user's rights; a permission the row holds as something else than a number
    // is said with the text it holds, and the command ends without opening the list.
    QVERIFY(m_program->DatabaseStore()->Data().ServerActive());
    // The permission column is set to text for the admin row only; other users keep their numeric
    // rights.
    m_program->DatabaseStore()->Data().EventSqlRun(QStringLiteral("update LUMIRUSER set PERMISSION = 'admin' where USERNAME = 'admin'"),
                                  false);
    LogIn(QStringLiteral("admin"));
    QVERIFY(m_core->AppUser().UserLog());
    const QString held = m_core->AppUser().Permission();
    // contains rather than equals, since the stored value may come back in a form that only
    // includes the text set above.
    QVERIFY(held.contains(QStringLiteral("admin")));
    ModalScript script;
    Action("ActionBaseReport")->trigger();
    QCOMPARE(script.Shown, QStringList{QStringLiteral("CommandError | Тушаалыг гүйцэтгэж чадсангүй. | "
                                                      "Хэрэглэгчийн эрхийн түвшин тоо биш байна: \"") +
                                       held + QLatin1Char('"')});
    // The window goes on: the next command runs.
    script.Shown.clear();
    Action("ActionHelpAbout")->trigger();
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TWindowAbout")});
}

// Cancel discards colours set in the settings dialog, while OK applies the background at once to
// the core, the MDI area and dialogs opened later.
void MainWindowTests::colours()
{
    const QColor before = m_core->ColorBackground;
    ModalScript script;
    script.On(QStringLiteral("TWindowSettings"), [](QDialog &D) {
        // The dialog is cast to TWindowSettings to set colours through its own setters, as its
        // buttons would.
        static_cast<TWindowSettings &>(D).SetBackGround(QColor(1, 2, 3));
        static_cast<TWindowSettings &>(D).SetErrorColor(QColor(4, 5, 6));
        return int(ModalCancel);
    });
    Action("ActionFileConfig")->trigger();
    QCOMPARE(m_core->ColorBackground, before);
    // Even though the cancelled dialog set an error colour, the core keeps red for errors and
    // black for text.
    QCOMPARE(m_core->ColorError, QColor(Qt::red));
    QCOMPARE(m_core->ColorText, QColor(Qt::black));
    script.On(QStringLiteral("TWindowSettings"), [](QDialog &D) {
        static_cast<TWindowSettings &>(D).SetBackGround(QColor(1, 2, 3));
        return int(ModalOk);
    });
    Action("ActionFileConfig")->trigger();
    QCOMPARE(m_core->ColorBackground, QColor(1, 2, 3));
    // The MDI area background follows the core colour without a restart.
    QCOMPARE(m_program->MainWindow().MdiArea()->background().color(), QColor(1, 2, 3));
    // Later dialogs take the new colour.
    QColor about;
    script.On(QStringLiteral("TWindowAbout"), [&](QDialog &D) {
        about = D.palette().color(QPalette::Window);
        return int(ModalOk);
    });
    Action("ActionHelpAbout")->trigger();
    QCOMPARE(about, QColor(1, 2, 3));
}

// Exit hides the main window only when no MDI child is open.
void MainWindowTests::exitRefusedWithChildOpen()
{
    TAppLUMIR &w = m_program->MainWindow();
    OpenChild(new SumaDouble);
    ModalScript script;
    Action("ActionFileExit")->trigger();
    QCOMPARE(script.Shown, QStringList{Message(Notice, QStringLiteral("Нээлттэй цонхныг хаана уу!"))});
    QVERIFY(w.isVisible());
    // Closing every child lets the second exit go ahead.
    w.MdiArea()->closeAllSubWindows();
    Action("ActionFileExit")->trigger();
    QVERIFY(!w.isVisible());
}

// The Help menu rebuilds its list of open windows on aboutToShow; the active window is checked,
// and choosing an entry activates that window.
void MainWindowTests::windowListAndCascade()
{
    TAppLUMIR &w = m_program->MainWindow();
    OpenChild(new EntryDouble(101));
    OpenChild(new EntryDouble(102));
    // The Help menu is the last menu-bar entry, as menuAndToolBar shows.
    QMenu *help = w.menuBar()->actions().last()->menu();
    const auto items = [help] {
        QStringList out;
        for (QAction *a : help->actions())
            if (a->isVisible() && !a->isSeparator() && a->objectName().isEmpty())
                out << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return out;
    };
    // The list is rebuilt only on aboutToShow, so the signal is emitted by hand before each check.
    emit help->aboutToShow();
    QCOMPARE(items(), (QStringList{QStringLiteral("&1 Оруулах 101"), QStringLiteral("&2 Оруулах 102 *")}));
    // Choosing a window from the list makes it the active one; the list follows.
    help->actions().at(help->actions().size() - 2)->trigger();
    QCOMPARE(w.MdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("Оруулах 101"));
    emit help->aboutToShow();
    QCOMPARE(items(), (QStringList{QStringLiteral("&1 Оруулах 101 *"), QStringLiteral("&2 Оруулах 102")}));
    QVERIFY(Action("ActionHelpCascade")->isEnabled());
    Action("ActionHelpCascade")->trigger();
    const QList<QMdiSubWindow *> windows = w.MdiArea()->subWindowList();
    QVERIFY(windows[0]->pos() != windows[1]->pos()); // cascaded, not on top of each other
    w.MdiArea()->closeAllSubWindows();
    QVERIFY(!Action("ActionHelpCascade")->isEnabled());
    emit help->aboutToShow();
    QCOMPARE(items(), QStringList());
}

// Each row names a command, which double is active (or none), and either the text that double
// records or the message shown instead.
void MainWindowTests::routing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("routed");  // what the child window was asked to do
    QTest::addColumn<QString>("message"); // or the message shown instead
    const QString openSheet = Message(QStringLiteral("Алдаа"), QStringLiteral("Тайлангийн хуудас нээнэ үү!"));
    const QString noCheck = Message(QStringLiteral("Шалгах"), QStringLiteral("Хүснэгтийн алдааг шалгах боломжгүй."));
    const QString noImport = Message(QStringLiteral("Импортлох"), QStringLiteral("Импорт хийхгүй!"));
    const auto row = [](const char *Action, const char *Child, const QString &Routed, const QString &Msg) {
        // Action + 12 skips the "ActionReport" prefix, so "ActionReportSave" with "none" becomes
        // the row name "Save none".
        QTest::addRow("%s %s", Action + 12, Child)
            << QString::fromLatin1(Action) << QString::fromLatin1(Child) << Routed << Msg;
    };
    // With no child the command is disabled; trigger() on a disabled QAction does nothing, so
    // nothing is routed or shown.
    row("ActionReportSave", "none", {}, {}); // disabled
    row("ActionReportSave", "entry", QStringLiteral("entry save"), {});
    row("ActionReportSave", "total", QStringLiteral("total file"), {});
    row("ActionReportSave", "suma", QStringLiteral("suma file"), {});
    row("ActionReportCheck", "none", {}, {});
    row("ActionReportCheck", "entry", QStringLiteral("entry check"), {});
    row("ActionReportCheck", "total", {}, noCheck);
    row("ActionReportCheck", "suma", {}, openSheet);
    row("ActionReportImport", "none", {}, {});
    row("ActionReportImport", "entry", QStringLiteral("entry import"), {});
    row("ActionReportImport", "total", {}, noImport);
    row("ActionReportImport", "suma", {}, openSheet);
    row("ActionReportExport", "none", {}, {});
    row("ActionReportExport", "entry", QStringLiteral("entry export"), {});
    row("ActionReportExport", "total", QStringLiteral("total file"), {});
    row("ActionReportExport", "suma", {}, openSheet);
}

// Every combination is checked for three things: the enabled state, what reached the double and
// which message appeared.
void MainWindowTests::routing()
{
    QFETCH(QString, action);
    QFETCH(QString, child);
    QFETCH(QString, routed);
    QFETCH(QString, message);
    // Another kind of window behind the active one must not take the command.
    OpenChild(new TotalDouble);
    OpenChild(new EntryDouble(101));
    // All children are closed before the one under test opens, so only the window active at
    // trigger time can decide the outcome.
    m_program->MainWindow().MdiArea()->closeAllSubWindows();
    if (child == QStringLiteral("entry"))
        OpenChild(new EntryDouble(101));
    else if (child == QStringLiteral("total"))
        OpenChild(new TotalDouble);
    else if (child == QStringLiteral("suma"))
        OpenChild(new SumaDouble);
    ModalScript script;
    QAction *command = m_program->MainWindow().findChild<QAction *>(action);
    // A command the active window neither runs nor answers is disabled.
    QCOMPARE(command->isEnabled(), !routed.isEmpty() || !message.isEmpty());
    command->trigger();
    // g_routed was cleared in init, so it holds only what this trigger produced.
    QCOMPARE(g_routed, routed.isEmpty() ? QStringList() : QStringList{routed});
    QCOMPARE(script.Shown, message.isEmpty() ? QStringList() : QStringList{message});
    // The trace was reset at Start, and neither the doubles nor the refusal messages run SQL.
    QVERIFY(m_sql.isEmpty()); // routing never touches the database
}

// Who may do what. Each row: the command, the user who logs in when asked (or "-" for a refused login),
// the dialogs the command shows in order. The form pickers are cancelled.
void MainWindowTests::rights_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("shown");
    const QString login = QStringLiteral("TToolLogin");
    const QString refused130 = Message(QStringLiteral("Анхаар"), QStringLiteral("Хэрэглэгч тайлан оруулах эрхгүй!"));
    const QString refused0 = Message(QStringLiteral("Анхаар"), QStringLiteral("Хэрэглэгч нэвтрээгүй байна!"));
    const QString select = QStringLiteral("TWindowReportSelect");
    const QString catalogue = QStringLiteral("TWindowReportNameView");
    QTest::newRow("entry, login refused") << "ActionReportEntry"
                                          << "-" << QStringList{login, LoginRefused};
    QTest::newRow("view, login refused") << "ActionReportView"
                                         << "-" << QStringList{login, LoginRefused};
    QTest::newRow("entry, unit 3") << "ActionReportEntry"
                                   << "uurkhaichin" << QStringList{login, select};
    QTest::newRow("entry, unit 1") << "ActionReportEntry"
                                   << "orkhon.ne" << QStringList{login, select};
    QTest::newRow("entry, statistics 0") << "ActionReportEntry"
                                         << "orkhon" << QStringList{login, refused130};
    QTest::newRow("view, unit 3") << "ActionReportView"
                                  << "uurkhaichin" << QStringList{login, refused130};
    QTest::newRow("calc, unit 3") << "ActionReportCalc"
                                  << "uurkhaichin" << QStringList{login, refused0};
    QTest::newRow("suma, unit 3") << "ActionReportSuma"
                                  << "uurkhaichin" << QStringList{login, refused0};
    QTest::newRow("view, statistics 0") << "ActionReportView"
                                        << "orkhon" << QStringList{login, catalogue};
    QTest::newRow("calc, statistics 0") << "ActionReportCalc"
                                        << "orkhon" << QStringList{login, catalogue};
    QTest::newRow("suma, statistics 0") << "ActionReportSuma"
                                        << "orkhon" << QStringList{login, catalogue};
    QTest::newRow("catalogue, permission 9") << "ActionBaseReport"
                                             << "admin" << QStringList{catalogue};
    QTest::newRow("regions, no login needed") << "ActionBaseRegion"
                                              << "-" << QStringList{QStringLiteral("TWindowBaseRegionData")};
}

// Sets up the login for the row, answers each picker so the command ends there, then compares
// every dialog shown with the row.
void MainWindowTests::rights()
{
    QFETCH(QString, action);
    QFETCH(QString, user);
    QFETCH(QStringList, shown);
    QString editCaption;
    ModalScript script;
    // A refused login always uses the unit-3 name with a wrong password; the row's user name is
    // then ignored.
    if (user == QStringLiteral("-"))
        script.On(QStringLiteral("TToolLogin"), LoginAs(Unit3, QStringLiteral("wrong")));
    else if (action == QStringLiteral("ActionBaseReport"))
        LogIn(user);
    else
        script.On(QStringLiteral("TToolLogin"), LoginAs(user, DemoPassword(user)));
    // The catalogue records its edit button's caption and is closed, so the command goes no
    // further.
    script.On(QStringLiteral("TWindowReportNameView"), [&](QDialog &D) {
        editCaption = D.findChild<QPushButton *>(QStringLiteral("BttnEdit"))->text();
        return int(ModalClose);
    });
    script.On(QStringLiteral("TWindowReportSelect"), ModalCancel);
    script.On(QStringLiteral("TWindowBaseRegionData"), ModalOk);
    // The action is looked up by the row's name, since these rows include Database commands as
    // well as Report ones.
    m_program->MainWindow().findChild<QAction *>(action)->trigger();
    QCOMPARE(script.Shown, shown);
    if (action == QStringLiteral("ActionBaseReport"))
        QCOMPARE(editCaption, QStringLiteral("&Засварлах"));
}

// Chooses the form Key in the list the dialog shows and closes it with Result.
ModalScript::Answer Choose(int Key, int Result)
{
    // The answer positions the picker on Key through the dialog's own Locate, then returns Result
    // as the dialog's outcome.
    return [Key, Result](QDialog &D) {
        if (auto *select = qobject_cast<TWindowReportSelect *>(&D))
            select->Locate(Key);
        else if (auto *catalogue = qobject_cast<TWindowReportNameView *>(&D))
            catalogue->Locate(Key);
        return Result;
    };
}

// Choosing a form whose entry window is already open shows a notice instead of opening a second
// window.
void MainWindowTests::entryFormAlreadyOpenOrNew()
{
    LogIn(Unit3);
    // The double's form key 1 is what the main window compares with the chosen form.
    OpenChild(new EntryDouble(1));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), Choose(1, ModalOk));
    Action("ActionReportEntry")->trigger();
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TWindowReportSelect"),
                                        Message(QStringLiteral("Цонх"), QStringLiteral("Цонхыг нээсэн байна."))}));
    // Another form passes the check, its sheet is opened and its entry window becomes the active one.
    script.Shown.clear();
    script.On(QStringLiteral("TWindowReportSelect"), Choose(2, ModalOk));
    Action("ActionReportEntry")->trigger();
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TWindowReportSelect")});
    // The new active child must be a ReportWindow; dynamic_cast gives null for any other widget,
    // which QVERIFY rejects.
    auto *opened = dynamic_cast<ReportWindow *>(m_program->MainWindow().MdiArea()->activeSubWindow()->widget());
    QVERIFY(opened);
    QCOMPARE(opened->Report(), 2);
    QVERIFY(Action("ActionReportSave")->isEnabled() && Action("ActionReportCheck")->isEnabled() &&
            Action("ActionReportExport")->isEnabled() && Action("ActionReportImport")->isEnabled());
    // The data module remembers form 2 as last entered, and the form's sheet has rows loaded.
    QCOMPARE(m_program->DatabaseStore()->Data().LastReport(), 2);
    QVERIFY(m_program->DatabaseStore()->Data().TviewSheet().RecordCount() > 0);
    // The form entered last is where the list starts next time.
    int startKey = 0;
    script.On(QStringLiteral("TWindowReportSelect"), [&](QDialog &D) {
        const auto *list = Child<ListGrid>(D, "ViewReport");
        // The row key under the list's cursor is read from its bound dataset at the current row.
        startKey = list->Bound()->Value(list->CurrentRow(), QStringLiteral("REPORTKEY")).toInt();
        return int(ModalCancel);
    });
    Action("ActionReportEntry")->trigger();
    QCOMPARE(startKey, 2);
}

// The aimag statistician picks form 2 for View and Calc; closing the picker for Suma ends that
// command.
void MainWindowTests::totalsPickAForm()
{
    LogIn(QStringLiteral("orkhon"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), Choose(2, ModalOk));
    Action("ActionReportView")->trigger();
    // The viewer and calculation windows get no answer from the script, and the recorded list
    // shows the command went on to them.
    Action("ActionReportCalc")->trigger();
    // Closing the picker without a choice ends the command.
    script.On(QStringLiteral("TWindowReportNameView"), ModalClose);
    Action("ActionReportSuma")->trigger();
    const QString picker = QStringLiteral("TWindowReportNameView");
    // The chosen form goes to the viewer and to the calculation options (both closed here without a choice).
    QCOMPARE(script.Shown, (QStringList{picker, QStringLiteral("TWindowViewer"), picker,
                                        QStringLiteral("TWindowReportCalc"), picker}));
    // The form chosen last is where the picker starts next time.
    int startKey = 0;
    script.On(picker, [&](QDialog &D) {
        const auto *list = Child<ListGrid>(D, "DBGridReportName");
        startKey = list->Bound()->Value(list->CurrentRow(), QStringLiteral("REPORTKEY")).toInt();
        return int(ModalClose);
    });
    Action("ActionReportView")->trigger();
    QCOMPARE(startKey, 2);
}

// Answer 100 from the catalogue asks to copy the forms to the following year; a confirmation
// question comes first.
void MainWindowTests::nextYearAsksFirst()
{
    LogIn(QStringLiteral("admin"));
    ModalScript script;
    // 100 is the catalogue's own result for its next-year button, as the note beside it gives.
    script.On(QStringLiteral("TWindowReportNameView"), 100); // "Дараа он"
    script.On(QStringLiteral("YearCopyQuestion"), int(QMessageBox::No));
    Action("ActionBaseReport")->trigger();
    // The years come from the working year 2021 given at Start and the year after it.
    const QString question = QStringLiteral("YearCopyQuestion | 2021 оны маягтуудыг 2022 онд хуулах уу? Тэр онд "
                                            "байгаа маягт хөндөгдөхгүй. | ");
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TWindowReportNameView"), question}));
    script.Shown.clear();
    script.On(QStringLiteral("YearCopyQuestion"), int(QMessageBox::Yes));
    Action("ActionBaseReport")->trigger();
    // With Yes the copy runs and a notice is the third dialog; only its start is compared, as the
    // rest depends on what was copied.
    QCOMPARE(script.Shown.size(), 3);
    QVERIFY2(script.Shown[2].startsWith(Message(Notice, QStringLiteral("2021 оны маягтаас 2022 онд "))),
             qPrintable(script.Shown[2]));
}

// A new form is refused twice inside its dialog, then cancelled, then stored as 2 by 3 with a
// formula; a unit then fills it in and the check applies that formula.
void MainWindowTests::catalogueNewForm()
{
    LogIn(QStringLiteral("admin"));
    TAppDB &data = m_program->DatabaseStore()->Data();
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), ModalYes);
    // Refused entries keep the dialog open with the reason and what was typed: a form without rows or
    // columns, then one without a name; nothing is stored.
    // Counted unfiltered: the catalogue list hides headings, and a refused form must not slip in as one.
    QVERIFY(data.ActionBaseReport());
    // The filter is switched off before counting, so the count includes rows the catalogue hides.
    data.TviewReport().SetFiltered(false);
    const int forms = data.TviewReport().RecordCount();
    QStringList refusals;
    script.On(QStringLiteral("TWindowsReportTitleNew"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *save = Child<QPushButton>(D, "BttnSave");
            auto *why = Child<QLabel>(D, "LabelWhy");
            // Name set and 4 rows, but no columns yet, so the first save is refused for having no
            // columns.
            Child<QLineEdit>(D, "EntryReportName")->setText(QStringLiteral("Хоосон маягт"));
            Child<QSpinBox>(D, "EntryRow")->setValue(4);
            save->click();
            refusals << why->text() << QString::number(D.isVisible());
            // Clearing the name and adding 2 columns moves the refusal to the empty name.
            Child<QLineEdit>(D, "EntryReportName")->clear();
            Child<QSpinBox>(D, "EntryCol")->setValue(2);
            save->click();
            // Only the start of the reason is compared; the dialog must still be open and the row
            // count of 4 kept.
            refusals << QString::number(why->text().startsWith(QStringLiteral("Тайлан нэмсэнгүй. Тайлангийн нэр хоосон")))
                     << QString::number(D.isVisible())
                     << QString::number(Child<QSpinBox>(D, "EntryRow")->value());
        });
    });
    Action("ActionBaseReport")->trigger();
    QCOMPARE(refusals,
             (QStringList{QStringLiteral("Тайлан дор хаяж нэг мөр, нэг баганатай байна."), QStringLiteral("1"),
                          QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("4")}));
    QCOMPARE(script.Shown,
             (QStringList{QStringLiteral("TWindowReportNameView"), QStringLiteral("TWindowsReportTitleNew")}));
    QVERIFY(data.ActionBaseReport());
    data.TviewReport().SetFiltered(false);
    // Neither refused save added a row to the forms table.
    QCOMPARE(data.TviewReport().RecordCount(), forms);
    script.Shown.clear();
    script.On(QStringLiteral("TWindowsReportTitleNew"), ModalCancel);
    Action("ActionBaseReport")->trigger();
    QCOMPARE(script.Shown,
             (QStringList{QStringLiteral("TWindowReportNameView"), QStringLiteral("TWindowsReportTitleNew")}));

    // A named form of 2 rows and 3 columns: stored, said so, and the editor opens on it; column 3 gets
    // the formula 1+2 and the form is saved.
    script.Shown.clear();
    // A valid name, 2 rows and 3 columns; OK from this answer lets the catalogue store the form
    // and open the editor.
    script.On(QStringLiteral("TWindowsReportTitleNew"), [](QDialog &D) {
        Child<QLineEdit>(D, "EntryReportName")->setText(QStringLiteral("Шинэ маягт"));
        Child<QSpinBox>(D, "EntryRow")->setValue(2);
        Child<QSpinBox>(D, "EntryCol")->setValue(3);
        return int(ModalOk);
    });
    int key = 0;
    QString preview;
    script.On(QStringLiteral("TWindowReportEdit"), [&](QDialog &D) {
        auto *columns = Child<QTableWidget>(D, "GridColumns");
        // Row 2 of the column grid is the third column: its title is set to "Бүгд" and its formula
        // to "1+2".
        columns->item(2, 0)->setText(QStringLiteral("Бүгд"));
        columns->item(2, 1)->setText(QStringLiteral("1+2"));
        // The preview's header at index 3 shows column 3's title, so the editor pushes the title
        // to the preview at once.
        preview = Child<QTableWidget>(D, "GridPreview")->horizontalHeaderItem(3)->text();
        key = static_cast<TWindowReportEdit &>(D).Sheet().Key;
        Child<QPushButton>(D, "BttnSave")->click();
        // The dialog's own save button closes it, so its result is returned as the script's
        // answer.
        return D.result();
    });
    Action("ActionBaseReport")->trigger();
    QCOMPARE(script.Shown,
             (QStringList{QStringLiteral("TWindowReportNameView"), QStringLiteral("TWindowsReportTitleNew"),
                          Message(Notice, QStringLiteral("Тайланг нэмсэн.")), QStringLiteral("TWindowReportEdit")}));
    QCOMPARE(preview, QStringLiteral("Бүгд"));
    FormDefinition stored;
    // The form is read back by its key; its name and column 3's formula must be the ones typed.
    QVERIFY(data.BaseFormRead(key, 0, stored));
    QCOMPARE(stored.Name, QStringLiteral("Шинэ маягт"));
    QCOMPARE(stored.Title(FormulaOf::Column, 3).Formula, QStringLiteral("1+2"));

    // A unit then has the form among its reports, fills it in and the check applies the formula.
    LogIn(Unit3);
    // The unit's report list contains the new form, and its stored row and column counts open a
    // sheet of 2 rows.
    QVERIFY(data.ActionUserStatus());
    QVERIFY(data.TviewSTATUS().Locate(QStringLiteral("REPORTKEY"), key));
    ReportInfo info;
    info.SetKey(key);
    // Row and column counts come from the unit's status row, not from the catalogue.
    info.SetRow(data.TviewSTATUS().AsInteger(QStringLiteral("REPORTROW")));
    info.SetColumn(data.TviewSTATUS().AsInteger(QStringLiteral("REPORTCOL")));
    QVERIFY(data.BaseReportOpen(info, QString()));
    QCOMPARE(data.TviewSheet().RecordCount(), 2);
    // In row 1 columns 1 and 2 are 2 and 3 and column 3 is 5, so 2+3 = 5 holds; in row 2 only
    // column 3 is set, to 1.
    EntryGrid grid(2, 3);
    grid.SetValue(1, 1, 2);
    grid.SetValue(1, 2, 3);
    grid.SetValue(1, 3, 5);
    // Row 2 gives 0+0 = 0 against the 1 entered, so this row alone breaks the formula.
    grid.SetValue(2, 3, 1);
    std::vector<FormulaTitle> columnFormulas;
    QVERIFY(data.BaseReportTitle(key, 1));
    for (Dataset &t = data.TviewTitle(); !t.Eof(); t.Next())
        columnFormulas.push_back({t.AsInteger(QStringLiteral("TITLENUM")), t.AsString(QStringLiteral("TITLEFRML"))});
    EntryCheck check;
    // Column formulas are read from the title rows with their numbers; no row formulas are passed.
    const EntryCheckResult result = check.CheckEntryValues(grid, columnFormulas, {});
    QVERIFY(!result.Correct());
    // The single error names column 3 and row 2 and the value the formula gives, 0.
    QCOMPARE(result.Texts(), QStringList{QStringLiteral("3-р багана, 2-р мөр = 0")});

    // Without permission 9 the catalogue is only a list to choose from.
    QStringList buttons;
    script.On(QStringLiteral("TWindowReportNameView"), [&](QDialog &D) {
        buttons << Child<QPushButton>(D, "BttnEdit")->text()
                << QString::number(Child<QPushButton>(D, "BttnAdd")->isVisibleTo(&D))
                << QString::number(Child<QPushButton>(D, "BttnYear")->isVisibleTo(&D));
        return int(ModalOk);
    });
    script.Shown.clear();
    Action("ActionBaseReport")->trigger();
    QCOMPARE(buttons, (QStringList{QStringLiteral("&Сонгох"), QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TWindowReportNameView")});
}

// The statistician's region filter, left on by the consolidated report query, must not shrink the
// region dialog's list.
void MainWindowTests::regionListUnfilteredAfterAimagFilter()
{
    LogIn(QStringLiteral("orkhon"));
    TAppDB &data = m_program->DatabaseStore()->Data();
    QVERIFY(data.ActionBaseRegion());
    const int all = data.TviewRegion().RecordCount();
    QVERIFY(data.BaseReportRegion()); // a consolidated report by region leaves the aimag's soums
    QVERIFY(data.TviewRegion().RecordCount() < all);
    int shown = -1;
    ModalScript script;
    script.On(QStringLiteral("TWindowBaseRegionData"), [&](QDialog &D) {
        // The dialog's grid model must count every region again, the full number read before the
        // filter.
        shown = Child<QTableView>(D, "GridViewRegion")->model()->rowCount();
        return int(ModalOk);
    });
    Action("ActionBaseRegion")->trigger();
    QCOMPARE(shown, all);
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_MAIN(MainWindowTests)
#include "test_mainwindow.moc"
