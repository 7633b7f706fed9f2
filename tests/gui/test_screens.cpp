// Every window as a user sees it: each is shown for real and checked for text that does not fit (labels,
// buttons, grid titles, status panels, tool-bar captions). With LUMIR_SHOTS_DIR set, each window is also
// saved there as a PNG picture.
#include "CopyFixture.h"
#include "DemoFixture.h"

#include "app/AppLook.h"
#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "app/AppTexts.h"
#include "consolidation/ConsolidatedWindow.h"
#include "consolidation/dlgViewReports.h"
#include "data/ReportApproval.h"
#include "data/ReportScope.h"
#include "dialogs/ListGrid.h"
#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/NolMessage.h"
#include "dialogs/NolMessageText.h"
#include "dialogs/dlgTAbout.h"
#include "dialogs/dlgTOption.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportImport.h"
#include "entry/dlgReportSelect.h"
#include "forms/dlgBaseRegion.h"
#include "forms/dlgReportView.h"
#include "forms/winReportAdd.h"
#include "forms/winReportEdit.h"
#include "offline/ConflictWindow.h"
#include "offline/SendResultsWindow.h"
#include "sqlstore/SqlReportStore.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

// Takes Text by value, so removing every '&' mnemonic marker alters only the copy that is
// returned, and the caption is measured as it is drawn.
QString Plain(QString Text)
{
    return Text.remove(QLatin1Char('&'));
}

// Texts that do not fit their control, as "control: text".
QStringList ClippedTexts(QWidget &Top)
{
    // Four passes, each with its own measure: labels against their contents rectangle, plain
    // buttons against their width plus padding, tool buttons against their size hint, and
    // horizontal header sections against section width and header height.
    QStringList out;
    for (QLabel *l : Top.findChildren<QLabel *>()) {
        // isVisibleTo(&Top) tests visibility relative to Top, so controls are checked even before
        // Top itself is on screen; empty labels and labels showing a pixmap are skipped.
        if (!l->isVisibleTo(&Top) || l->text().isEmpty() || !l->pixmap().isNull())
            continue;
        const QFontMetrics fm(l->font());
        const QRect room = l->contentsRect();
        // boundingRect with the label's alignment, and TextWordWrap for a wrapping label, gives
        // the size the text needs inside room; a wrapping label therefore tends to fail on height,
        // a single-line one on width.
        const QRect need =
            fm.boundingRect(room, int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0), l->text());
        if (need.width() > room.width() || need.height() > room.height())
            out << l->objectName() + QStringLiteral(": ") + l->text();
    }
    for (QAbstractButton *b : Top.findChildren<QAbstractButton *>()) {
        // Tool buttons are skipped here and checked against their size hint in the next pass.
        if (!b->isVisibleTo(&Top) || b->text().isEmpty() || qobject_cast<QToolButton *>(b))
            continue;
        int indicator = 0;
        // Check boxes and radio buttons get 24 extra pixels for their indicator, and every button
        // 8 pixels of margin. Example: a 60-pixel caption on a check box needs a button at least
        // 92 pixels wide.
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b))
            indicator = 24;
        if (QFontMetrics(b->font()).horizontalAdvance(Plain(b->text())) + indicator + 8 > b->width())
            out << b->objectName() + QStringLiteral(": ") + b->text();
    }
    // A tool button counts as clipped when the layout gave it less width or height than its size
    // hint asks for; its text is not measured directly.
    for (QToolButton *b : Top.findChildren<QToolButton *>())
        if (b->isVisibleTo(&Top) && (b->width() < b->sizeHint().width() || b->height() < b->sizeHint().height()))
            out << b->objectName() + QStringLiteral(": ") + b->text();
    for (QHeaderView *h : Top.findChildren<QHeaderView *>()) {
        // Only horizontal headers that have a model are checked; vertical row headers are left
        // out.
        if (h->orientation() != Qt::Horizontal || !h->isVisibleTo(&Top) || !h->model())
            continue;
        for (int s = 0; s < h->count(); ++s) {
            if (h->isSectionHidden(s))
                continue;
            // A title may stand on several lines (text above, number below).
            const QString t = h->model()->headerData(s, Qt::Horizontal).toString();
            const QFontMetrics fm(h->font());
            const QStringList lines = t.split(QLatin1Char('\n'));
            int widest = 0;
            for (const QString &line : lines)
                widest = qMax(widest, fm.horizontalAdvance(line));
            // Each line plus 8 pixels must fit the section's width, and all lines stacked at the
            // font's line spacing must fit the header's height. Example: a two-line title at a
            // line spacing of 16 needs a header at least 32 pixels high. The entry is named after
            // the header's parent widget.
            if (widest + 8 > h->sectionSize(s) || int(lines.size()) * fm.lineSpacing() > h->height())
                out << h->parentWidget()->objectName() + QStringLiteral(" title: ") + t;
        }
    }
    return out;
}

} // namespace

// QTest runs the private slots in declaration order, between initTestCase and cleanupTestCase. All
// tests share one program and main window, so each inherits state an earlier one leaves, such as
// which user is logged in.
class ScreenTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainWindow();
    void dialogs();
    void entryWindow();
    void consolidation();
    void copyWindows();

private:
    // Shows the dialog, checks it and saves its picture, then closes it with Result.
    ModalScript::Answer Look(const QString &Picture, int Result);
    void Save(QWidget &W, const QString &Picture);

    // Holds the built demo database and the unopenable file; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Reset after m_program in cleanupTestCase, since the program was built from a reference to
    // this core.
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<LumirProgram> m_program;
    // Picture directory from LUMIR_SHOTS_DIR; when empty, no pictures are written but the clipping
    // checks still run.
    QString m_shots;
    // Accumulates "picture control: text" entries; each test fails at its end with all entries
    // joined.
    QStringList m_clipped;
};

void ScreenTests::initTestCase()
{
    // Test mode sends QStandardPaths to test locations, so settings the program writes do not
    // touch real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(InstallQtTexts(*QCoreApplication::instance()));
    InstallFocusMarks();
    m_shots = qEnvironmentVariable("LUMIR_SHOTS_DIR");
    QVERIFY(m_dir.isValid());
    // LUMIR_SHOTS_DB names an existing database to show; without it a demo file is built in the
    // temporary directory.
    QString file = qEnvironmentVariable("LUMIR_SHOTS_DB");
    if (file.isEmpty()) {
        file = m_dir.filePath(QStringLiteral("demo.db"));
        BuildDemoFile(file);
    }
    m_core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(file), 2021});
    TAppLUMIR &w = m_program->MainWindow();
    w.show();
    // The main window must be exposed before any test grabs it or triggers its actions.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

void ScreenTests::cleanupTestCase()
{
    m_program.reset();
    m_core.reset();
}

void ScreenTests::Save(QWidget &W, const QString &Picture)
{
    if (m_shots.isEmpty())
        return;
    // mkpath creates the directory and any missing parents and also succeeds if it already exists.
    QDir().mkpath(m_shots);
    // grab() renders the widget alone, without the window frame or anything lying over it.
    QVERIFY(W.grab().save(QDir(m_shots).filePath(Picture + QStringLiteral(".png"))));
}

ModalScript::Answer ScreenTests::Look(const QString &Picture, int Result)
{
    // The handler copies Picture and Result because it outlives this call; it captures this to
    // reach m_clipped and Save.
    return [this, Picture, Result](QDialog &D) {
        Interact(D, [&](QDialog &) {
            // The short wait lets pending layout and paint events run before the dialog is
            // measured and pictured.
            QTest::qWait(50);
            for (const QString &c : ClippedTexts(D))
                m_clipped << Picture + QStringLiteral(" ") + c;
            Save(D, Picture);
        });
        // The dialog is closed with this value.
        return Result;
    };
}

void ScreenTests::mainWindow()
{
    TAppLUMIR &w = m_program->MainWindow();
    // Pictured first with no user logged in, then again after the login below.
    Save(w, QStringLiteral("main-guest"));
    {
        ModalScript script;
        // The handler pictures the empty login form first, then fills name and password and
        // accepts; Look's own result is ignored.
        script.On(QStringLiteral("TToolLogin"), [this](QDialog &D) {
            Look(QStringLiteral("login"), ModalOk)(D);
            D.findChild<QLineEdit *>(QStringLiteral("EntryUsername"))->setText(QStringLiteral("erdmin"));
            D.findChild<QLineEdit *>(QStringLiteral("EntryPassword"))->setText(DemoPassword(QStringLiteral("erdmin")));
            return int(ModalOk);
        });
        w.findChild<QAction *>(QStringLiteral("ActionFileUser"))->trigger();
    }
    QVERIFY(m_core->AppUser().UserLog());
    QApplication::processEvents();
    Save(w, QStringLiteral("main"));
    // The main window is measured only in its logged-in state.
    m_clipped << ClippedTexts(w);
    QVERIFY2(m_clipped.isEmpty(), qPrintable(m_clipped.join(QStringLiteral("; "))));
}

void ScreenTests::dialogs()
{
    TAppLUMIR &w = m_program->MainWindow();
    const AppForms &f = m_program->Forms();
    const QColor bg = m_core->ColorBackground;
    // Each handler is registered just before the call that opens its dialog, whether through a
    // menu action or a direct Browse call.
    ModalScript script;
    script.On(QStringLiteral("TToolMessage"), Look(QStringLiteral("message"), ModalOk));
    ShowAppMessage(*f.ToolMessage, *m_core, 130);
    script.On(QStringLiteral("TToolMessage"), Look(QStringLiteral("message-long"), ModalOk));
    // A long text, to show how the message label wraps it.
    f.ToolMessage->BrowseERR(bg, QStringLiteral("Мэдээллийн сантай ажиллах үед алдаа гарлаа. Сервертэй холбогдож "
                                                "чадсангүй: хэрэглэгчийн нэр эсвэл нууц үг буруу байна."));
    script.On(QStringLiteral("TToolErrorText"), Look(QStringLiteral("errors"), ModalOk));
    f.ToolErrorText->BrowseMSG(bg, {QStringLiteral("1-р мөр, 3-р багана: 12 <> 10"),
                                    QStringLiteral("4-р мөр: 2-р багана = 3-р багана + 4-р багана (5 <> 7)")});
    script.On(QStringLiteral("TToolChangePass"), Look(QStringLiteral("password"), ModalCancel));
    w.findChild<QAction *>(QStringLiteral("ActionFileUserPass"))->trigger();
    script.On(QStringLiteral("TToolBaseServer"), Look(QStringLiteral("server"), ModalCancel));
    w.findChild<QAction *>(QStringLiteral("ActionFileServer"))->trigger();
    // Setting the index alone emits only currentIndexChanged; emitting activated as well mimics a
    // user's choice, so the dialog shows the fields of the fourth entry.
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        auto *kind = D.findChild<QComboBox *>(QStringLiteral("EntryServer"));
        kind->setCurrentIndex(3);
        emit kind->activated(3);
        return Look(QStringLiteral("server-mssql"), ModalCancel)(D);
    });
    // The server is reset to the default before the dialog is opened directly rather than through
    // the menu.
    f.ToolBaseServer->SetServer(DefaultBaseServer());
    f.ToolBaseServer->Browse(bg, false);
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        auto *kind = D.findChild<QComboBox *>(QStringLiteral("EntryServer"));
        kind->setCurrentIndex(1);
        emit kind->activated(1);
        return Look(QStringLiteral("server-file"), ModalCancel)(D);
    });
    f.ToolBaseServer->Browse(bg, false);
    // The service: its address and the authority's file, nothing of a database account.
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        auto *kind = D.findChild<QComboBox *>(QStringLiteral("EntryServer"));
        const int service = kind->findText(QStringLiteral("Сервис"));
        // QVERIFY returns from the function it sits in; the immediately called lambda keeps that
        // return inside itself, so the handler can still return its int.
        [&] { QVERIFY(service >= 0); }();
        kind->setCurrentIndex(service);
        emit kind->activated(service);
        return Look(QStringLiteral("server-service"), ModalCancel)(D);
    });
    f.ToolBaseServer->Browse(bg, false);
    script.On(QStringLiteral("TWindowSettings"), Look(QStringLiteral("colours"), ModalCancel));
    w.findChild<QAction *>(QStringLiteral("ActionFileConfig"))->trigger();
    script.On(QStringLiteral("TWindowAbout"), Look(QStringLiteral("about"), ModalOk));
    w.findChild<QAction *>(QStringLiteral("ActionHelpAbout"))->trigger();
    // The import dialog with a unit's workbook open: the found row-number column and column-number row marked.
    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        // The same lambda wrapping lets the failed open be recorded while the dialog is still
        // answered.
        [&] { QVERIFY(static_cast<TWindowImport &>(D).OpenWorkbook(QStringLiteral(LUMIR_TEST_DATA "/workbooks/beds.xlsx"))); }();
        return Look(QStringLiteral("import"), ModalCancel)(D);
    });
    f.WindowImport->Browse(bg, 5, 6);
    script.On(QStringLiteral("TWindowsReportTitleNew"), Look(QStringLiteral("new-form"), ModalCancel));
    f.WindowsReportTitleNew->Browse(bg, false);

    // The lists, through their commands.
    script.On(QStringLiteral("TWindowBaseRegionData"), Look(QStringLiteral("regions"), ModalOk));
    w.findChild<QAction *>(QStringLiteral("ActionBaseRegion"))->trigger();
    script.On(QStringLiteral("TWindowReportSelect"), Look(QStringLiteral("report-select"), ModalCancel));
    w.findChild<QAction *>(QStringLiteral("ActionReportEntry"))->trigger();
    script.On(QStringLiteral("TWindowReportNameView"), Look(QStringLiteral("catalogue"), ModalClose));
    w.findChild<QAction *>(QStringLiteral("ActionBaseReport"))->trigger();

    // The form editor on the small demo form, with one formula typed wrong.
    FormDefinition form;
    // The test stops here if the demo form cannot be read.
    QVERIFY(m_program->DatabaseStore()->Data().BaseFormRead(1, 0, form));
    script.On(QStringLiteral("TWindowReportEdit"), [&](QDialog &D) {
        Child<QTableWidget>(D, "GridColumns")->item(4, 1)->setText(QStringLiteral("1+7"));
        return Look(QStringLiteral("form-editor"), ModalCancel)(D);
    });
    // The save callback always returns false; the dialog is cancelled anyway.
    f.WindowReportEdit->Browse(bg, form, [](const FormDefinition &, QString &) { return false; });
    // The catalogue as the administrator sees it, with the buttons that change it.
    m_core->UserLogout();
    QVERIFY(m_program->DatabaseStore()->Data().ActionUserLog(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")), false));
    script.On(QStringLiteral("TWindowReportNameView"), Look(QStringLiteral("catalogue-admin"), ModalClose));
    w.findChild<QAction *>(QStringLiteral("ActionBaseReport"))->trigger();

    // A command that runs into an error of the database: a second program on a file that cannot be opened.
    {
        // An empty plain file is created, and the database path below is put under it as if it
        // were a directory, so opening that database has to fail.
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A separate core and program, so the failure leaves the main program untouched; both are
        // destroyed at the end of this block.
        TAppCore core(std::make_unique<MemoryVault>());
        LumirProgram broken(core, StartProfile{FileProfile(plain.fileName() + QStringLiteral("/x.db")), 2021});
        script.On(QStringLiteral("CommandError"), Look(QStringLiteral("command-error"), QMessageBox::Ok));
        broken.MainWindow().findChild<QAction *>(QStringLiteral("ActionFileUser"))->trigger();
        // Shown lists the dialogs answered, in order; the error box must be the last, proving the
        // failure reached the user as a dialog.
        QVERIFY(script.Shown.last().startsWith(QStringLiteral("CommandError")));
    }
    QVERIFY2(m_clipped.isEmpty(), qPrintable(m_clipped.join(QStringLiteral("; "))));
}

void ScreenTests::consolidation()
{
    TAppLUMIR &w = m_program->MainWindow();
    TAppDB &db = m_program->DatabaseStore()->Data();
    ModalScript script;
    // Answered without Look: this login is not pictured.
    script.On(QStringLiteral("TToolLogin"), [](QDialog &D) {
        D.findChild<QLineEdit *>(QStringLiteral("EntryUsername"))->setText(QStringLiteral("orkhon"));
        D.findChild<QLineEdit *>(QStringLiteral("EntryPassword"))->setText(DemoPassword(QStringLiteral("orkhon")));
        return int(ModalOk);
    });
    w.findChild<QAction *>(QStringLiteral("ActionFileUser"))->trigger();
    QVERIFY(m_core->AppUser().UserLog());
    // chooseForm builds a handler that locates form Key in the catalogue and accepts it.
    const auto chooseForm = [&](int Key) {
        return [Key](QDialog &D) {
            static_cast<TWindowReportNameView &>(D).Locate(Key);
            return int(ModalOk);
        };
    };
    // The options by organisation, then the consolidated report of the aimag's units with its chart, in a
    // window of a common screen's size.
    w.resize(1240, 760);
    script.On(QStringLiteral("TWindowReportNameView"), chooseForm(1));
    script.On(QStringLiteral("TWindowReportCalc"), [&](QDialog &D) {
        // Clicks the third radio button found inside the RadioReport widget.
        D.findChild<QWidget *>(QStringLiteral("RadioReport"))->findChildren<QRadioButton *>().at(2)->click();
        return Look(QStringLiteral("calc-options"), ModalOk)(D);
    });
    script.On(QStringLiteral("TToolErrorText"), Look(QStringLiteral("left-out"), ModalOk));
    w.findChild<QAction *>(QStringLiteral("ActionReportCalc"))->trigger();
    // The consolidated report opens as an MDI sub-window, not a dialog, so it is measured and
    // saved after a wait, then closed so the next picture starts empty.
    QTest::qWait(100);
    m_clipped << ClippedTexts(w);
    Save(w, QStringLiteral("consolidated"));
    w.MdiArea()->closeAllSubWindows();

    // The viewer on a unit whose report is marked wrong, after its check.
    script.On(QStringLiteral("TWindowReportNameView"), chooseForm(1));
    script.On(QStringLiteral("TWindowViewer"), [&](QDialog &D) {
        auto &v = static_cast<TWindowViewer &>(D);
        int wrong = 0;
        // Finds the first unit whose Valid is 2; if none is, wrong ends equal to the unit count.
        while (wrong < int(v.Scope().Units.size()) && v.Scope().Units[std::size_t(wrong)].Valid != 2)
            ++wrong;
        auto *list = D.findChild<QTableView *>(QStringLiteral("GridOrgName"));
        list->setCurrentIndex(list->model()->index(wrong, 1)); // as the user's click
        // Opens that unit as a double-click would and runs its check before the first picture.
        v.GridOrgNameDblClick();
        v.ActionCheck();
        // The first picture's result is kept and returned after the second picture.
        const int result = Look(QStringLiteral("viewer"), ModalClose)(D);
        // Its button row with a refusal beside it: the shown unit's wrong report cannot be confirmed, nothing is
        // written.
        v.ActionConfirm(false);
        Look(QStringLiteral("viewer-refusal"), ModalClose)(D);
        return result;
    });
    w.findChild<QAction *>(QStringLiteral("ActionReportView"))->trigger();

    // The submission overview of the aimag, then the audit trail of its units.
    w.findChild<QAction *>(QStringLiteral("ActionReportOverview"))->trigger();
    QTest::qWait(100);
    m_clipped << ClippedTexts(w);
    Save(w, QStringLiteral("overview"));
    w.MdiArea()->closeAllSubWindows();
    // A confirmation and its undo, so that the audit trail has rows to show.
    bool confirmed = false;
    // For each unit with Valid 1, the call with false is tried first; only when it reports Done
    // does the call with true decide confirmed, and once confirmed is set no further unit is
    // tried.
    for (const ScopeUnit &u : ReadReportScope(db, 1).Units)
        if (!confirmed && u.Valid == 1 && ConfirmReport(db, 1, u.Key, false).Done)
            confirmed = ConfirmReport(db, 1, u.Key, true).Done;
    QVERIFY(confirmed);
    script.On(QStringLiteral("TWindowAudit"), Look(QStringLiteral("audit"), ModalClose));
    w.findChild<QAction *>(QStringLiteral("ActionBaseAudit"))->trigger();

    // The administrator's users window.
    m_core->UserLogout();
    QVERIFY(db.ActionUserLog(QStringLiteral("admin"), DemoPassword(QStringLiteral("admin")), false));
    // The users window is also a sub-window, handled like the overview.
    w.findChild<QAction *>(QStringLiteral("ActionBaseUsers"))->trigger();
    QTest::qWait(100);
    m_clipped << ClippedTexts(w);
    Save(w, QStringLiteral("users"));
    w.MdiArea()->closeAllSubWindows();
    QVERIFY2(m_clipped.isEmpty(), qPrintable(m_clipped.join(QStringLiteral("; "))));
}

void ScreenTests::entryWindow()
{
    // The unit of the main window's picture opens its disease report, types a wrong total and checks it:
    // the window with its error list over it.
    TAppLUMIR &w = m_program->MainWindow();
    // Sized so the entry window and its error list fit one picture.
    w.resize(1200, 720);
    // The catalogue's picture left the administrator logged in.
    m_core->UserLogout();
    QVERIFY(m_program->DatabaseStore()->Data().ActionUserLog(QStringLiteral("erdmin"), DemoPassword(QStringLiteral("erdmin")), false));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportSelect"), [](QDialog &D) {
        // Locates entry 2 in the selection and accepts it.
        static_cast<TWindowReportSelect &>(D).Locate(2);
        return int(ModalOk);
    });
    w.findChild<QAction *>(QStringLiteral("ActionReportEntry"))->trigger();
    // The opened report becomes the active sub-window, whose widget must be the entry window.
    QMdiSubWindow *sub = w.MdiArea()->activeSubWindow();
    QVERIFY(sub);
    auto *entry = qobject_cast<TEntryReportWin *>(sub->widget());
    QVERIFY(entry);
    QAbstractItemModel *m = entry->ValueGrid()->model();
    // Setting the value through the model stands in for the user's typing into row 2, column 3.
    m->setData(m->index(2, 3), QStringLiteral("1250"));
    // Lets the grid repaint with the new value before it is measured.
    QApplication::processEvents();
    m_clipped << ClippedTexts(w);
    Save(w, QStringLiteral("entry"));
    script.On(QStringLiteral("TToolErrorText"), [this, &w](QDialog &D) {
        Interact(D, [&](QDialog &) {
            // Moves the error list toward the main window's bottom-right corner, 40 and 60 pixels
            // in, so both show in one picture.
            D.move(w.geometry().right() - D.width() - 40, w.geometry().bottom() - D.height() - 60);
            QTest::qWait(100);
            if (!m_shots.isEmpty())
                QVERIFY(w.screen()->grabWindow(0).copy(w.frameGeometry()).save(
                    QDir(m_shots).filePath(QStringLiteral("entry-errors.png"))));
        });
        return int(ModalOk);
    });
    entry->ActionCheckEntryData();
    QVERIFY(script.Shown.contains(QStringLiteral("TToolErrorText")));
    entry->setWindowModified(false);
    sub->close();
    QVERIFY2(m_clipped.isEmpty(), qPrintable(m_clipped.join(QStringLiteral("; "))));
}

// The unit's copy: its conflicts, and what a push did.
void ScreenTests::copyWindows()
{
    TAppLUMIR &w = m_program->MainWindow();
    ModalScript script;
    script.On(QStringLiteral("ConflictWindow"), Look(QStringLiteral("copy-conflicts"), ModalClose));
    // Parented to the main window; its Read route supplies the fixture's two conflicts.
    ConflictWindow conflicts(&w);
    ConflictWindow::Routes routes;
    routes.Read = [] { return TwoConflicts(); };
    conflicts.Browse(m_core->ColorBackground, routes);

    // One result for each of the Sent, Conflict and Refused states, so every kind of row and
    // reason text is shown.
    SendResult sent;
    sent.Title = QStringLiteral("Эмнэлгийн орны тоо, ор хоног");
    sent.State = SendState::Sent;
    sent.Check.Correct = true;
    SendResult conflict;
    conflict.Title = QStringLiteral("Өвчлөл, нас баралт");
    conflict.State = SendState::Conflict;
    conflict.Why = QStringLiteral("2 нүд ялгаатай");
    SendResult refused;
    refused.Title = QStringLiteral("Эх нялхсын эрүүл мэнд");
    refused.State = SendState::Refused;
    // A long reason, to check it fits its row.
    refused.Why = QStringLiteral("Тайланг Оюунчимэг 2021-03-02 10:15-д баталгаажуулсан тул өөрчлөх боломжгүй.");
    script.On(QStringLiteral("SendResultsWindow"), Look(QStringLiteral("copy-send-results"), ModalClose));
    SendResultsWindow results(&w);
    // The second argument is passed empty.
    results.Browse(m_core->ColorBackground, {sent, conflict, refused}, {});
    // Both windows must have been shown, in this order, and no other dialog.
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("ConflictWindow"), QStringLiteral("SendResultsWindow")}));
    QVERIFY2(m_clipped.isEmpty(), qPrintable(m_clipped.join(QStringLiteral("; "))));
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(ScreenTests)
#include "test_screens.moc"
