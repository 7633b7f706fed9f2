// The keys and the texts a user meets first: Ctrl+W checks the active entry window, Ctrl+F4 closes it (asking
// about unsaved values), Enter moves on like Tab and the focused button is marked, Qt's own dialogs and
// menus speak Mongolian, file dialogs start in the documents folder with the form's name, and a refused
// login says so. Offscreen the keys go to the focused widget; on an X server (scripts/with-x11.sh, a window
// manager running) they are pressed for real with xdotool and reach the program through the server.
#include "DemoFixture.h"

#include "app/AppLook.h"
#include "app/AppNORV.h"
#include "app/AppStartup.h"
#include "app/AppTexts.h"
#include "app/HelpWindow.h"
#include "consolidation/dlgAudit.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/dlgTOption.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportImport.h"
#include "entry/dlgReportSelect.h"
#include "forms/UsersWindow.h"
#include "forms/dlgReportView.h"
#include "sqlstore/SqlReportStore.h"
#include "workbook/XlsxWriter.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

const QString Unit = QStringLiteral("enkh.elit");

QString Message(const QString &Caption, const QString &Text)
{
    return QStringLiteral("TToolMessage | ") + Caption + QStringLiteral(" | ") + Text;
}

// With LUMIR_SHOTS_DIR set, keeps a picture of W there to look at.
void Shot(QWidget &W, const QString &Name)
{
    const QString shots = qEnvironmentVariable("LUMIR_SHOTS_DIR");
    if (!shots.isEmpty())
        QVERIFY(QDir().mkpath(shots) && W.grab().save(QDir(shots).filePath(Name + QStringLiteral(".png"))));
}

bool HasLatinLetter(const QString &Text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return Text.contains(latin);
}

// The texts a user reads on Top: labels, buttons and their tips, and the items of its menus; a menu item's
// key (after the tab) is not a text.
QStringList ShownTexts(QWidget &Top)
{
    QStringList texts;
    for (QLabel *l : Top.findChildren<QLabel *>())
        texts << l->text();
    for (QAbstractButton *b : Top.findChildren<QAbstractButton *>())
        texts << b->text() << b->toolTip();
    for (QAction *a : Top.findChildren<QAction *>())
        texts << a->text().section(QLatin1Char('\t'), 0, 0) << a->toolTip();
    texts.removeAll(QString());
    return texts;
}

QStringList MenuTexts(const QMenu &Menu)
{
    QStringList texts;
    for (QAction *a : Menu.actions())
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    return texts;
}

QStringList Latin(const QStringList &Texts)
{
    QStringList out;
    for (const QString &t : Texts)
        if (HasLatinLetter(t))
            out << t;
    return out;
}

} // namespace

class KeyTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileDialogsStartInDocumentsWithTheFormName();
    void qtTexts_data();
    void qtTexts();
    void fileDialogLabels();
    void ctrlWChecksWhatWasTyped();
    void ctrlF4ClosesTheActiveWindow_data();
    void ctrlF4ClosesTheActiveWindow();
    void enterMovesOnAndTheFocusedButtonIsMarked();
    void refusedLoginSaysSo();
    void escapeClosesEveryWindow_data();
    void escapeClosesEveryWindow();
    void enterPressesNoConfirmationButton();
    void keysReachTheGridAfterAnImport();

    // The administration windows and the guide over them.
    void userDialogTabsThroughEveryField();
    void helpFromTheAuditShowsItsPageAndTakesKeys();

private:
    QAction *Action(const char *Name) { return m_program->MainWindow().findChild<QAction *>(QLatin1String(Name)); }
    TEntryReportWin *Open(int Key);
    void LogIn(const QString &Name);
    QMdiArea &Area() { return *m_program->MainWindow().MdiArea(); }

    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<LumirProgram> m_program;
};

void KeyTests::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A home of our own, so the documents folder is one the test knows.
    const QString home = m_dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/Documents")));
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(InstallQtTexts(*QCoreApplication::instance()));
    InstallFocusMarks();
    m_file = m_dir.filePath(QStringLiteral("demo.db"));
    BuildDemoFile(m_file);
}

void KeyTests::init()
{
    const QString copy = m_dir.filePath(QStringLiteral("run.db"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_file, copy));
    m_core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    m_program = std::make_unique<LumirProgram>(*m_core, StartProfile{FileProfile(copy), 2021});
    m_program->MainWindow().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_program->MainWindow()));
    m_program->MainWindow().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_program->MainWindow()));
}

void KeyTests::cleanup()
{
    m_program.reset();
    m_core.reset();
}

TEntryReportWin *KeyTests::Open(int Key)
{
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), [](QDialog &D) {
        D.findChild<QLineEdit *>(QStringLiteral("EntryUsername"))->setText(Unit);
        D.findChild<QLineEdit *>(QStringLiteral("EntryPassword"))->setText(DemoPassword(Unit));
        return int(ModalOk);
    });
    script.On(QStringLiteral("TWindowReportSelect"), [Key](QDialog &D) {
        static_cast<TWindowReportSelect &>(D).Locate(Key);
        return int(ModalOk);
    });
    Action("ActionReportEntry")->trigger();
    QMdiSubWindow *sub = Area().activeSubWindow();
    auto *w = sub ? qobject_cast<TEntryReportWin *>(sub->widget()) : nullptr;
    if (w) {
        m_program->MainWindow().activateWindow();
        if (!QTest::qWaitForWindowActive(&m_program->MainWindow()))
            qWarning("the main window did not become active");
        w->ValueGrid()->setFocus();
    }
    return w;
}

// Runs first: the folder a file dialog starts in is remembered for the rest of the run.
void KeyTests::fileDialogsStartInDocumentsWithTheFormName()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
#ifdef Q_OS_WIN // the user's Documents folder is the shell's, whatever HOME says
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    const QString documents = m_dir.filePath(QStringLiteral("home/Documents"));
#endif
    QTemporaryDir chosen;
    QString startedIn, offered;
    ModalScript script;
    script.On(QStringLiteral("DialogSave"), [&](QDialog &D) {
        auto &dialog = static_cast<QFileDialog &>(D);
        startedIn = dialog.directory().absolutePath();
        offered = Child<QLineEdit>(D, "fileNameEdit")->text();
        dialog.selectFile(chosen.filePath(offered));
        return int(QDialog::Accepted);
    });
    Action("ActionReportExport")->trigger();
    QCOMPARE(startedIn, documents);
    QCOMPARE(offered, SuggestedWorkbookName(w->windowTitle().remove(QStringLiteral("[*]"))));
    QVERIFY2(QFile::exists(chosen.filePath(offered)), qPrintable(offered));
    // The next dialog, the import's, starts where the workbook went.
    script.On(QStringLiteral("TWindowImport"), [&](QDialog &D) {
        Child<QPushButton>(D, "BttnExcelOpen")->click();
        return int(ModalCancel);
    });
    script.On(QStringLiteral("DialogOpen"), [&](QDialog &D) {
        startedIn = static_cast<QFileDialog &>(D).directory().absolutePath();
        return int(QDialog::Rejected);
    });
    Action("ActionReportImport")->trigger();
    QCOMPARE(startedIn, QDir(chosen.path()).absolutePath());
}

void KeyTests::qtTexts_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind :
         {"save dialog", "open dialog", "colour dialog", "message box details", "line edit menu", "child window menu"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// No text of Qt's own that a user reads is English.
void KeyTests::qtTexts()
{
    QFETCH(QString, kind);
    QStringList texts;
    if (kind.endsWith(QStringLiteral("dialog")) && kind != QStringLiteral("colour dialog")) {
        QFileDialog dialog(&m_program->MainWindow(), QStringLiteral("Файл"));
        dialog.setAcceptMode(kind.startsWith(QStringLiteral("save")) ? QFileDialog::AcceptSave
                                                                     : QFileDialog::AcceptOpen);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilter(QStringLiteral("Хүснэгт (*.xlsx)"));
        const QString place = m_dir.filePath(QStringLiteral("place"));
        QVERIFY(QDir().mkpath(place + QStringLiteral("/дэд")));
        dialog.setDirectory(place);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        texts = ShownTexts(dialog);
        // The columns of the detailed list, and the kind of the folder in it.
        QListView *list = Child<QListView>(dialog, "listView");
        QAbstractItemModel *files = list->model();
        for (int c = 0; c < files->columnCount(); ++c)
            texts << files->headerData(c, Qt::Horizontal).toString();
        QVERIFY(QTest::qWaitFor(
            [&] { return files->index(0, 0, list->rootIndex()).data().toString() == QStringLiteral("дэд"); }, 5000));
#ifndef Q_OS_WIN // on Windows the kind of a file is the shell's own text, in the system's language
        QCOMPARE(files->index(0, 2, list->rootIndex()).data().toString(), QStringLiteral("Хавтас"));
#endif
    } else if (kind == QStringLiteral("colour dialog")) {
        QColorDialog dialog(Qt::red, &m_program->MainWindow());
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        texts = ShownTexts(dialog);
    } else if (kind == QStringLiteral("message box details")) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Алдаа"), QStringLiteral("Алдаа гарлаа."),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save | QMessageBox::Discard);
        box.setDetailedText(QStringLiteral("дэлгэрэнгүй"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        for (QAbstractButton *b : box.buttons())
            texts << b->text();
        QVERIFY(texts.contains(QStringLiteral("Дэлгэрэнгүйг харуулах...")));
        QVERIFY(texts.contains(QStringLiteral("Болих")));
    } else if (kind == QStringLiteral("line edit menu")) {
        QLineEdit edit(QStringLiteral("текст"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        texts = MenuTexts(*menu);
        QVERIFY(texts.contains(QStringLiteral("Бүгдийг сонгох")));
    } else {
        QVERIFY(Open(1));
        QMdiSubWindow *sub = Area().activeSubWindow();
        texts = MenuTexts(*sub->systemMenu());
        QVERIFY(texts.contains(QStringLiteral("&Хаах")));
    }
    QVERIFY(texts.size() > 3);
    // Names that read the same in every language: "OK" (as the program's own buttons say it) and HTML.
    texts.removeAll(QStringLiteral("OK"));
    texts.removeAll(QStringLiteral("&HTML:"));
    const QStringList english = Latin(texts);
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
}

// The labels and buttons the issue named, word for word.
void KeyTests::fileDialogLabels()
{
    QFileDialog dialog(&m_program->MainWindow(), QStringLiteral("Файл"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(Child<QLabel>(dialog, "lookInLabel")->text(), QStringLiteral("Байршил:"));
    QCOMPARE(Child<QLabel>(dialog, "fileNameLabel")->text(), QStringLiteral("Файлын &нэр:"));
    QCOMPARE(Child<QLabel>(dialog, "fileTypeLabel")->text(), QStringLiteral("Файлын төрөл:"));
    auto *buttons = Child<QDialogButtonBox>(dialog, "buttonBox");
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->text(), QStringLiteral("&Хадгалах"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Болих"));
    Child<QTreeView>(dialog, "treeView")->show(); // the detailed list, with its column titles
    Shot(dialog, QStringLiteral("file-dialog"));
}

void KeyTests::ctrlWChecksWhatWasTyped()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    QCOMPARE(FocusName(), w->ValueGrid()->objectName());
    {
        ModalScript script;
        Press(Qt::Key_W, Qt::ControlModifier, "ctrl+w");
        QVERIFY(QTest::qWaitFor([&] { return !script.Shown.isEmpty(); }, 2000));
        QCOMPARE(script.Shown,
                 QStringList{Message(QStringLiteral("Шалгах"), QStringLiteral("Алдаагүй оруулсан байна."))});
    }
    // A value typed into a cell and not yet confirmed is what the check sees (column 4 = 2 + 3).
    w->ValueGrid()->setCurrentIndex(w->ValueGrid()->model()->index(2, 5));
    Press(Qt::Key_1, Qt::NoModifier, "1");
    QVERIFY(QTest::qWaitFor([&] { return FocusName() != w->ValueGrid()->objectName(); }, 2000)); // the editor
    ModalScript script;
    script.On(QStringLiteral("TToolErrorText"), ModalOk);
    Press(Qt::Key_W, Qt::ControlModifier, "ctrl+w");
    QVERIFY(QTest::qWaitFor([&] { return !script.Shown.isEmpty(); }, 2000));
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TToolErrorText")});
    QVERIFY(w->IsMarked(3, 4));
    QCOMPARE(Area().subWindowList().size(), 1); // and the window is still there
}

void KeyTests::ctrlF4ClosesTheActiveWindow_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("escape"); // Escape instead of Ctrl+F4
    for (const bool escape : {false, true}) {
        const char *key = escape ? "Escape" : "Ctrl+F4";
        QTest::addRow("%s, nothing typed: closes without asking", key) << false << int(ModalNone) << true << escape;
        QTest::addRow("%s, unsaved, kept", key) << true << int(QMessageBox::Cancel) << false << escape;
        QTest::addRow("%s, unsaved, discarded", key) << true << int(QMessageBox::Discard) << true << escape;
    }
}

void KeyTests::ctrlF4ClosesTheActiveWindow()
{
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, escape);
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    if (typed)
        w->ValueGrid()->model()->setData(w->ValueGrid()->model()->index(0, 2), QStringLiteral("5"));
    ModalScript script;
    script.On(QStringLiteral("UnsavedQuestion"), answer);
    if (escape)
        Press(Qt::Key_Escape, Qt::NoModifier, "Escape");
    else
        Press(Qt::Key_F4, Qt::ControlModifier, "ctrl+F4");
    QVERIFY(QTest::qWaitFor(
        [&] { return Area().subWindowList().isEmpty() == closed && (!typed || !script.Shown.isEmpty()); }, 2000));
    QCOMPARE(Area().subWindowList().isEmpty(), closed);
    QCOMPARE(script.Shown.size(), typed ? 1 : 0);
    if (typed)
        QVERIFY2(script.Shown[0].startsWith(QStringLiteral("UnsavedQuestion")), qPrintable(script.Shown[0]));
}

void KeyTests::enterMovesOnAndTheFocusedButtonIsMarked()
{
    QStringList focus;
    QImage marked, unmarked;
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            focus << FocusName();
            Child<QLineEdit>(D, "EntryUsername")->setText(Unit);
            Press(Qt::Key_Return, Qt::NoModifier, "Return");
            focus << FocusName();
            Child<QLineEdit>(D, "EntryPassword")->setText(DemoPassword(Unit));
            Press(Qt::Key_Return, Qt::NoModifier, "Return");
            focus << FocusName();
            auto *login = Child<QPushButton>(D, "BttnLogin");
            marked = login->grab().toImage();
            Shot(D, QStringLiteral("login-focus"));
            Child<QPushButton>(D, "BttnCancel")->setFocus();
            focus << FocusName();
            unmarked = login->grab().toImage();
            // Escape on a button cancels the dialog.
            Press(Qt::Key_Escape, Qt::NoModifier, "Escape");
        });
    });
    Action("ActionFileUser")->trigger();
    QCOMPARE(focus, (QStringList{QStringLiteral("EntryUsername"), QStringLiteral("EntryPassword"),
                                 QStringLiteral("BttnLogin"), QStringLiteral("BttnCancel")}));
    QVERIFY(!marked.isNull() && marked.size() == unmarked.size());
    QVERIFY2(marked != unmarked, "the focused button looks the same as without the focus");
    // Cancelled: nobody logged in, and nothing said.
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TToolLogin")});
    QVERIFY(!m_core->AppUser().UserLog());
}

void KeyTests::refusedLoginSaysSo()
{
    const QString refused = Message(QStringLiteral("Алдааны мэдээлэл"), texts::LoginRefused());
    const auto attempt = [&](const QString &Name, const QString &Password) {
        ModalScript script;
        script.On(QStringLiteral("TToolLogin"), [&](QDialog &D) {
            Child<QLineEdit>(D, "EntryUsername")->setText(Name);
            Child<QLineEdit>(D, "EntryPassword")->setText(Password);
            return int(ModalOk);
        });
        Action("ActionFileUser")->trigger();
        return script.Shown.mid(1);
    };
    // A wrong password, an unknown name and no name at all are told alike.
    QCOMPARE(attempt(Unit, QStringLiteral("buruu")), QStringList{refused});
    QCOMPARE(attempt(QStringLiteral("baikhgui"), QStringLiteral("buruu")), QStringList{refused});
    QCOMPARE(attempt(QString(), QString()), QStringList{refused});
    QVERIFY(!m_core->AppUser().UserLog());
    // The fifth failure of the name begins its pause, and says how long; during the pause even the right
    // password is refused at once, saying only that; once it is over the right password gets in, and says nothing.
    for (int i = 0; i < 3; ++i)
        attempt(Unit, QStringLiteral("buruu"));
    QCOMPARE(attempt(Unit, QStringLiteral("buruu")), QStringList{refused + QLatin1Char('\n') + LoginWaitText(1)});
    QElapsedTimer clock;
    clock.start();
    const QStringList paused = attempt(Unit, DemoPassword(Unit));
    QVERIFY(clock.elapsed() < 1000); // refused at once, nothing waited
    // Only the pause: the password was not looked at.
    QCOMPARE(paused, QStringList{Message(QStringLiteral("Алдааны мэдээлэл"), LoginWaitText(1))});
    QVERIFY(!m_core->AppUser().UserLog());
    QTest::qWait(1200);
    QCOMPARE(attempt(Unit, DemoPassword(Unit)), QStringList());
    QVERIFY(m_core->AppUser().UserLog());
}

void KeyTests::LogIn(const QString &Name)
{
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), LoginAs(Name, DemoPassword(Name)));
    Action("ActionFileUser")->trigger();
    QVERIFY(m_core->AppUser().UserLog());
}

void KeyTests::escapeClosesEveryWindow_data()
{
    QTest::addColumn<QString>("window"); // the command's action
    QTest::addColumn<QString>("focus");  // the control that has the focus when the key is pressed
    QTest::addColumn<bool>("ctrlF4");    // Ctrl+F4 instead of Escape
    QTest::newRow("viewer, in its list") << QStringLiteral("ActionReportView") << QStringLiteral("GridOrgName")
                                         << false;
    QTest::newRow("viewer, on the undo button")
        << QStringLiteral("ActionReportView") << QStringLiteral("BttnUndo") << false;
    QTest::newRow("viewer, Ctrl+F4") << QStringLiteral("ActionReportView") << QStringLiteral("GridOrgName") << true;
    QTest::newRow("calculation options") << QStringLiteral("ActionReportCalc") << QStringLiteral("GridOrgName")
                                         << false;
    QTest::newRow("audit") << QStringLiteral("ActionBaseAudit") << QStringLiteral("GridAudit") << false;
    QTest::newRow("region list") << QStringLiteral("ActionBaseRegion") << QStringLiteral("GridViewRegion") << false;
    QTest::newRow("region list, on an edit button")
        << QStringLiteral("ActionBaseRegion") << QStringLiteral("BttnRename") << false;
    QTest::newRow("help") << QStringLiteral("ActionHelpGuide") << QString() << false;
    QTest::newRow("consolidated report") << QStringLiteral("TTotalReportWin") << QStringLiteral("DBGridReport")
                                         << false;
    QTest::newRow("overview") << QStringLiteral("ActionReportOverview") << QString() << false;
    QTest::newRow("users") << QStringLiteral("ActionBaseUsers") << QString() << false;
}

// Every window of the program leaves with Escape (a window with unsaved values asks first: see
// ctrlF4ClosesTheActiveWindow), whichever of its controls has the focus; the dialogs that stand for windows
// leave with Ctrl+F4 as well.
void KeyTests::escapeClosesEveryWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(bool, ctrlF4);
    const bool admin = window == QStringLiteral("ActionBaseUsers") || focus == QStringLiteral("BttnRename");
    LogIn(admin ? QStringLiteral("admin") : QStringLiteral("orkhon"));
    const auto press = [&] {
        if (ctrlF4)
            Press(Qt::Key_F4, Qt::ControlModifier, "ctrl+F4");
        else
            Press(Qt::Key_Escape, Qt::NoModifier, "Escape");
    };
    const auto focusOn = [&](QWidget &Top) {
        if (focus.isEmpty())
            return;
        QWidget *w = Top.findChild<QWidget *>(focus);
        QVERIFY2(w, qPrintable(focus));
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return FocusName() == focus; }, 1000));
    };
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), [](QDialog &D) {
        static_cast<TWindowReportNameView &>(D).Locate(1);
        return int(ModalOk);
    });
    script.On(QStringLiteral("TToolErrorText"), ModalOk);
    bool left = false;
    const auto leaves = [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            focusOn(D);
            press();
            left = QTest::qWaitFor([&] { return !D.isVisible(); }, 2000);
        });
    };
    for (const char *dialog : {"TWindowViewer", "TWindowAudit", "TWindowBaseRegionData"})
        script.On(QString::fromLatin1(dialog), leaves);
    if (window == QStringLiteral("ActionReportCalc"))
        script.On(QStringLiteral("TWindowReportCalc"), leaves);
    else
        script.On(QStringLiteral("TWindowReportCalc"), ModalOk);

    const bool child = window == QStringLiteral("TTotalReportWin") ||
                       window == QStringLiteral("ActionReportOverview") || window == QStringLiteral("ActionBaseUsers");
    Action(window == QStringLiteral("TTotalReportWin") ? "ActionReportCalc" : qPrintable(window))->trigger();
    if (window == QStringLiteral("ActionHelpGuide")) {
        auto *help = m_program->MainWindow().findChild<QWidget *>(QStringLiteral("HelpWindow"));
        QVERIFY(help && help->isVisible());
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        static_cast<HelpWindow *>(help)->Browser()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 1000));
        Press(Qt::Key_Escape, Qt::NoModifier, "Escape");
        QVERIFY(QTest::qWaitFor([&] { return !help->isVisible(); }, 2000));
        return;
    }
    if (child) {
        QCOMPARE(Area().subWindowList().size(), 1);
        m_program->MainWindow().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m_program->MainWindow()));
        QWidget *w = Area().activeSubWindow()->widget();
        if (focus.isEmpty())
            w->setFocus();
        focusOn(*w);
        press();
        QVERIFY(QTest::qWaitFor([&] { return Area().subWindowList().isEmpty(); }, 2000));
        return;
    }
    QVERIFY2(left, qPrintable(script.Shown.join(QStringLiteral(" / "))));
}

// In the viewer Tab and Enter, typed on by someone who thinks another window has the keys, confirm or undo
// nothing: no button fires on Enter unless Enter is its purpose, and the undo has none.
void KeyTests::enterPressesNoConfirmationButton()
{
    LogIn(QStringLiteral("orkhon"));
    ModalScript script;
    script.On(QStringLiteral("TWindowReportNameView"), [](QDialog &D) {
        static_cast<TWindowReportNameView &>(D).Locate(1);
        return int(ModalOk);
    });
    QStringList said;
    script.On(QStringLiteral("TWindowViewer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            for (const char *button : {"BttnConfirm", "BttnUndo"}) {
                Child<QPushButton>(D, button)->setFocus(Qt::TabFocusReason);
                QVERIFY(QTest::qWaitFor([&] { return FocusName() == QLatin1String(button); }, 1000));
                Press(Qt::Key_Return, Qt::NoModifier, "Return");
                Press(Qt::Key_Enter, Qt::KeypadModifier, "KP_Enter");
                said << Child<QLabel>(D, "LabelCheck")->text();
            }
            QVERIFY(D.isVisible());
            Shot(D, QStringLiteral("viewer-keys"));
            Child<QPushButton>(D, "BttnClose")->click();
        });
    });
    Action("ActionReportView")->trigger();
    QCOMPARE(said, (QStringList{QString(), QString()}));
    QVERIFY(m_program->DatabaseStore()->Data().EventSqlRun(
        QStringLiteral("select count(*) as N from LUMIRAUDIT where AUDITACTION in ('confirm', 'undo')"), true));
    QCOMPARE(m_program->DatabaseStore()->Data().QueryView().AsInteger(QStringLiteral("N")), 0);
}

// After an import that asked first ("fewer than half of the cells"), the window's keys work at once: Ctrl+S
// saves what was imported without a click into the grid. The dialogs run their own modal loops here, as for
// the user, so the main window loses and regains its activation as it does then.
void KeyTests::keysReachTheGridAfterAnImport()
{
    TEntryReportWin *w = Open(1);
    QVERIFY(w);
    const ModalRunner before = SetModalRunner({});
    QStringList seen;
    QTimer driver;
    driver.setInterval(100);
    QElapsedTimer clock;
    clock.start();
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (clock.elapsed() > 15000) { // stuck: leave every dialog, the comparison below tells where
            if (auto *d = qobject_cast<QDialog *>(modal))
                QTimer::singleShot(0, d, [d] { d->reject(); });
            return;
        }
        if (auto *dialog = qobject_cast<TWindowImport *>(modal); dialog && !seen.contains(QStringLiteral("import"))) {
            seen << QStringLiteral("import");
            if (!dialog->OpenWorkbook(QStringLiteral(LUMIR_TEST_DATA "/workbooks/kinds-lo.xlsx")))
                return;
            auto *sheets = Child<QComboBox>(*dialog, "ComboSheetName");
            dialog->ShowSheet(sheets->findText(QStringLiteral("Маягт")));
            // Pressed once this timer's turn is over: the question runs a loop of its own.
            QTimer::singleShot(0, dialog, [dialog] { Child<QPushButton>(*dialog, "BttnSave")->click(); });
        } else if (modal->objectName() == QStringLiteral("ImportFewCells") &&
                   !seen.contains(QStringLiteral("question"))) {
            seen << QStringLiteral("question");
            for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
                if (b->text() == QStringLiteral("Тийм"))
                    QTimer::singleShot(0, b, [b] { b->click(); });
        }
    });
    driver.start();
    Press(Qt::Key_F6, Qt::NoModifier, "F6"); // returns once the import is over
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 20000));
    driver.stop();
    SetModalRunner(before);
    QCOMPARE(seen, (QStringList{QStringLiteral("import"), QStringLiteral("question")}));
    QVERIFY(w->Modified());
    // The window manager gives the main window back its activation (offscreen the test does).
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &m_program->MainWindow(); }, 1000))
        m_program->MainWindow().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_program->MainWindow()));
    QTest::qWait(200);
    QCOMPARE(FocusName(), w->ValueGrid()->objectName());
    QVERIFY(Action("ActionReportSave")->isEnabled());
    ModalScript script; // the save's message
    Press(Qt::Key_S, Qt::ControlModifier, "ctrl+s");
    QVERIFY2(QTest::qWaitFor([&] { return !w->Modified(); }, 3000),
             qPrintable(script.Shown.join(QStringLiteral(" / "))));
}

// ---- The administration windows and the guide over them ----

namespace {

// The control that has the focus, a spin box's own edit named by its box.
QString FocusedField()
{
    QWidget *w = QApplication::focusWidget();
    if (w && qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
        w = w->parentWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

} // namespace

// Tab walks the add-user dialog's fields in the order it shows them, the password after the login name.
void KeyTests::userDialogTabsThroughEveryField()
{
    ModalScript login;
    login.On(QStringLiteral("TToolLogin"), [](QDialog &D) {
        Child<QLineEdit>(D, "EntryUsername")->setText(QStringLiteral("admin"));
        Child<QLineEdit>(D, "EntryPassword")->setText(DemoPassword(QStringLiteral("admin")));
        return int(ModalOk);
    });
    Action("ActionBaseUsers")->trigger();
    QMdiSubWindow *sub = Area().activeSubWindow();
    auto *window = sub ? qobject_cast<UsersWindow *>(sub->widget()) : nullptr;
    QVERIFY(window);
    QStringList fields;
    for (const char *name :
         {"UserKey", "UserName", "UserPassword", "UserFull", "UserUnit", "UserOwner", "UserPermission", "UserOrg",
          "UserAimag", "UserSoum", "UserType", "UserNumber", "UserLevel"})
        fields << QString::fromLatin1(name);
    QStringList walked;
    ModalScript script;
    script.On(QStringLiteral("UserDialog"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            Child<QLineEdit>(D, "UserKey")->setFocus();
            walked << FocusedField();
            for (int i = 1; i < fields.size(); ++i) {
                Press(Qt::Key_Tab, Qt::NoModifier, "Tab");
                walked << FocusedField();
            }
            Shot(D, QStringLiteral("user-dialog"));
        });
    });
    Child<QPushButton>(*window, "UserAdd")->click();
    QCOMPARE(walked, fields);
}

// F1 in the audit list, a modal dialog, opens the audit's page in a guide that takes keys (not one frozen
// behind the dialog), centred on the main window rather than where the window manager puts new windows.
void KeyTests::helpFromTheAuditShowsItsPageAndTakesKeys()
{
    ModalScript login;
    login.On(QStringLiteral("TToolLogin"), [](QDialog &D) {
        Child<QLineEdit>(D, "EntryUsername")->setText(QStringLiteral("admin"));
        Child<QLineEdit>(D, "EntryPassword")->setText(DemoPassword(QStringLiteral("admin")));
        return int(ModalOk);
    });
    Action("ActionFileUser")->trigger();
    QVERIFY(m_core->AppUser().UserLog());
    QUrl opened, afterKey;
    bool active = false;
    QRect helpFrame;
    ModalScript script;
    script.On(QStringLiteral("TWindowAudit"), [&](QDialog &D) {
        QTimer::singleShot(0, &D, [&] {
            [&] {
                QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &D; }, 3000));
                Child<QWidget>(D, "GridAudit")->setFocus();
                Press(Qt::Key_F1, Qt::NoModifier, "F1");
                auto *help = m_program->MainWindow().findChild<HelpWindow *>();
                QVERIFY(help && QTest::qWaitFor([&] { return help->isVisible(); }, 3000));
                opened = help->Browser()->source();
                active = QTest::qWaitFor([&] { return QApplication::activeWindow() == help; }, 3000);
                Shot(*help, QStringLiteral("help-audit"));
                // A key pressed in the guide reaches it: Space on its contents button.
                Child<QPushButton>(*help, "HelpContents")->setFocus();
                Press(Qt::Key_Space, Qt::NoModifier, "space");
                if (!QTest::qWaitFor([&] { return help->Browser()->source() != opened; }, 2000))
                    qWarning("the key did not reach the guide");
                afterKey = help->Browser()->source();
                helpFrame = help->frameGeometry();
                help->close();
            }();
            D.done(ModalClose);
        });
        return D.exec();
    });
    Action("ActionBaseAudit")->trigger();
    QCOMPARE(script.Shown.size(), 1);
    QCOMPARE(opened, QUrl(QStringLiteral("qrc:/help/audit.html")));
    QVERIFY(active);
    QCOMPARE(afterKey, QUrl(QStringLiteral("qrc:/help/index.html")));
    const QRect main = m_program->MainWindow().frameGeometry();
    // Centred on the main window (give or take the frame the window manager adds).
    const QPoint off = helpFrame.center() - main.center();
    QVERIFY2(std::abs(off.x()) <= 40 && std::abs(off.y()) <= 40,
             qPrintable(QStringLiteral("guide at %1,%2, main window %3,%4 %5x%6")
                            .arg(helpFrame.x())
                            .arg(helpFrame.y())
                            .arg(main.x())
                            .arg(main.y())
                            .arg(main.width())
                            .arg(main.height())));
}

QTEST_MAIN(KeyTests)
#include "test_keys.moc"
