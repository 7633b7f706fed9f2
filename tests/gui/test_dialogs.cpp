// The message, error-list, server, login, password, colour and about dialogs.
#include "GuiTestSupport.h"

#include "app/AppCore.h"
#include "app/RememberedSizes.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/NolMessage.h"
#include "dialogs/NolMessageText.h"
#include "dialogs/dlgTAbout.h"
#include "dialogs/dlgTOption.h"

#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

// Reads the WindowText colour of the "TitleMessage" label. The message dialogs tell an error from
// an ordinary message only by that colour, so the tests compare it against the colours they set.
QColor TextColour(QDialog &D)
{
    return Child<QLabel>(D, "TitleMessage")->palette().color(QPalette::WindowText);
}

} // namespace

// Each slot opens one dialog under a ModalScript that answers it by object name, either with a
// fixed result or with a handler that inspects or drives the dialog while it is shown. m_owner
// parents every dialog. m_core supplies the message colours and the option store used for
// remembered sizes.
class DialogTests : public QObject {
    Q_OBJECT

private slots:
    // Qt's test mode points QStandardPaths at test locations, so anything the dialogs store while
    // the tests run stays away from the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void appMessagesByNumber_data();
    void appMessagesByNumber();
    void messageKinds();
    void longMessageWrapsAtFixedWidth();
    void messageButtonKeys_data();
    void messageButtonKeys();
    void errorListCopiesWholeList();

    void serverDialogOnDefaultProfile();
    void serverDialogEmptyWhenAsked();
    void serverAuthenticationOnlyForSqlServer();
    void serverRecordIsCleaned();
    void serverKindTypedByHand();
    void serverFileKindAsksForFile();
    void serverKeys();
    void serverServiceKind();

    void loginGuestRule_data();
    void loginGuestRule();
    void loginNameFolding();
    void loginKeysWalkToButton();
    void loginEscapeCancels();

    void newPassRules_data();
    void newPassRules();
    void repeatTurnsRedOnMismatch();
    void changePassFocusComesBack();

    void settingsKeys();
    void settingsPickersHoldAnyColour();
    void dialogsRememberTheirSize();
    void aboutCaptionAndBoard();
    void fileListColumnsSpeakMongolian();

private:
    // The core is built over a MemoryVault. appMessagesByNumber rewrites its three colours for
    // each row, and dialogsRememberTheirSize hands its AppOption to SetSizeStore.
    TAppCore m_core{std::make_unique<MemoryVault>()};
    QWidget m_owner;
};

// Known codes give their own caption and text. The rows 0, 999 and -5 are codes with no message of
// their own, and all three fall back to one and the same caption and text, shown in the error
// colour.
void DialogTests::appMessagesByNumber_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    // True when the text must appear in ColorError rather than ColorText.
    QTest::addColumn<bool>("error");
    QTest::newRow("100") << 100 << QStringLiteral("Алдаа") << QStringLiteral("Тайлангийн хуудас нээнэ үү!") << true;
    QTest::newRow("130") << 130 << QStringLiteral("Анхаар") << QStringLiteral("Хэрэглэгч тайлан оруулах эрхгүй!")
                         << true;
    QTest::newRow("200") << 200 << QStringLiteral("Шалгах") << QStringLiteral("Алдаагүй оруулсан байна.") << false;
    QTest::newRow("230") << 230 << QStringLiteral("Шалгах") << QStringLiteral("Хүснэгтийн алдааг шалгах боломжгүй.")
                         << false;
    QTest::newRow("330") << 330 << QStringLiteral("Импортлох") << QStringLiteral("Импорт хийхгүй!") << true;
    QTest::newRow("0") << 0 << QStringLiteral("Анхаар") << QStringLiteral("Хэрэглэгч нэвтрээгүй байна!") << true;
    QTest::newRow("999") << 999 << QStringLiteral("Анхаар") << QStringLiteral("Хэрэглэгч нэвтрээгүй байна!") << true;
    QTest::newRow("-5") << -5 << QStringLiteral("Анхаар") << QStringLiteral("Хэрэглэгч нэвтрээгүй байна!") << true;
}

void DialogTests::appMessagesByNumber()
{
    QFETCH(int, code);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(bool, error);
    // Three distinct colours, so the comparisons below can tell which one the dialog used. Text
    // (1,2,3) and error (200,0,9) can never be mistaken for each other.
    m_core.ColorBackground = QColor(10, 20, 30);
    m_core.ColorText = QColor(1, 2, 3);
    m_core.ColorError = QColor(200, 0, 9);
    TToolMessage dialog(&m_owner);
    QColor background, shownText;
    ModalScript script;
    // The colours are read while the dialog is up. ModalOk then closes it as a user's click would.
    script.On(QStringLiteral("TToolMessage"), [&](QDialog &D) {
        background = static_cast<TToolMessage &>(D).Background();
        shownText = TextColour(D);
        return int(ModalOk);
    });
    // Exactly one entry is expected in Shown, holding the dialog's name, caption and text
    // separated by " | ". So each code shows one dialog, and its caption and text come from the
    // table above.
    ShowAppMessage(dialog, m_core, code);
    QCOMPARE(script.Shown, QStringList{QStringLiteral("TToolMessage | ") + caption + QStringLiteral(" | ") + text});
    QCOMPARE(background, m_core.ColorBackground);
    QCOMPARE(shownText, error ? m_core.ColorError : m_core.ColorText);
}

// The blue passed as background is not checked here. Only the text colour is: white for BrowseMSG,
// red for BrowseERR, and the caller's own green for ShowTEXT.
void DialogTests::messageKinds()
{
    TToolMessage dialog(&m_owner);
    QList<QColor> colours;
    ModalScript script;
    script.On(QStringLiteral("TToolMessage"), [&](QDialog &D) {
        colours << TextColour(D);
        return int(ModalOk);
    });
    dialog.BrowseMSG(Qt::blue, QStringLiteral("мэдэгдэл"));
    dialog.BrowseERR(Qt::blue, QStringLiteral("алдаа"));
    // An empty caption leaves nothing between the separators, which is why the third expected
    // entry has two spaces in a row.
    dialog.ShowTEXT(Qt::blue, Qt::green, QString(), QStringLiteral("чөлөөт"));
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolMessage | Анхааруулга | мэдэгдэл"),
                                        QStringLiteral("TToolMessage | Алдааны мэдээлэл | алдаа"),
                                        QStringLiteral("TToolMessage |  | чөлөөт")}));
    // Each entry is collected once per showing, in call order, so the list order matches the three
    // calls above.
    QCOMPARE(colours, (QList<QColor>{Qt::white, Qt::red, Qt::green}));
}

// Forty copies of the phrase make a text far wider than one line. The dialog must wrap it rather
// than grow sideways.
void DialogTests::longMessageWrapsAtFixedWidth()
{
    TToolMessage dialog(&m_owner);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Өгөгдлийн санд холбогдож чадсангүй ");
    // Everything is measured while the dialog is shown, because geometry is only settled once it
    // is laid out on screen.
    int labelWidth = 0, labelHeight = 0, lineHeight = 0, width = 0;
    bool textFits = false;
    ModalScript script;
    script.On(QStringLiteral("TToolMessage"), [&](QDialog &D) {
        QLabel *label = Child<QLabel>(D, "TitleMessage");
        labelWidth = label->width();
        labelHeight = label->height();
        lineHeight = label->fontMetrics().height();
        width = D.width();
        // The label ends above the close button, and the height it needs at its own width is no
        // more than the height it got. If either fails, the last wrapped lines are clipped.
        textFits = label->geometry().bottom() < Child<QPushButton>(D, "BttnClose")->geometry().top() &&
                   label->heightForWidth(label->width()) <= label->height();
        return int(ModalOk);
    });
    dialog.BrowseMSG(Qt::blue, text);
    // The label width is fixed at 380 and the dialog at 412, leaving 32 pixels for the frame
    // around it.
    QCOMPARE(labelWidth, 380);
    QCOMPARE(width, 412);
    QVERIFY(labelHeight > 5 * lineHeight); // wrapped onto many lines
    QVERIFY(textFits);                     // and none of them cut off
}

// Enter, Space and Escape are each expected to close the message with ModalOk. A message offers
// one answer, so even Escape counts as acknowledging it.
void DialogTests::messageButtonKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void DialogTests::messageButtonKeys()
{
    QFETCH(int, key);
    TToolMessage dialog(&m_owner);
    QString focus;
    int result = -1;
    ModalScript script;
    script.On(QStringLiteral("TToolMessage"), [&](QDialog &D) {
        // The key is sent to whatever has focus, not to a named button, so the test also proves
        // that focus starts on BttnClose.
        result = Interact(D, [&](QDialog &) {
            focus = FocusName();
            // The int key column is cast back to Qt::Key here, because QTest::keyClick takes the
            // enum.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        });
        return result;
    });
    dialog.BrowseMSG(Qt::blue, QStringLiteral("x"));
    QCOMPARE(focus, QStringLiteral("BttnClose"));
    QCOMPARE(result, int(ModalOk));
}

namespace {
// A dialog whose size the user may change and which keeps it.
class SizedDialog : public ToolDialog {
public:
    explicit SizedDialog(QWidget *Owner) : ToolDialog(Owner, QSize(400, 300))
    {
        setObjectName(QStringLiteral("SizedDialog"));
        RememberSize(objectName());
    }
    int Show() { return ShowModal(); }
};
} // namespace

// The dialog is shown three times. The first instance is resized to 700x520 and destroyed at the
// end of the inner block. The second instance opens at that stored size and is shrunk to 20x20.
// Its next opening is held at the 400x300 minimum.
void DialogTests::dialogsRememberTheirSize()
{
    // Sizes go into the core's option store for this test only. The store is unhooked again before
    // the comparisons, so later tests run without it.
    SetSizeStore(&m_core.AppOption());
    QList<QSize> seen;
    // Each showing takes its next size from the front of this list, one per opening.
    QList<QSize> next{QSize(700, 520), QSize(20, 20), QSize(20, 20)};
    QSize minimum;
    ModalScript script;
    script.On(QStringLiteral("SizedDialog"), [&](QDialog &D) {
        seen << D.size();
        minimum = D.minimumSize();
        D.resize(next.takeFirst());
        return int(ModalOk);
    });
    {
        SizedDialog first(&m_owner);
        first.Show();
    }
    SizedDialog second(&m_owner);
    second.Show(); // opens at the size the first was left at, then is made far too small
    second.Show(); // never below the designed size
    SetSizeStore(nullptr);
    // seen[0] is left unchecked, since the first opening may start from whatever size the store
    // already held.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[1], QSize(700, 520));
    QCOMPARE(seen[2], QSize(400, 300));
    QCOMPARE(minimum, QSize(400, 300));
}

// A double-click in the list copies the whole list, not just the clicked line. The copy is a
// header line followed by every entry, each ending in CRLF. An empty list copies the header alone.
// The dialog stays open after copying, and focus starts on BttnClose.
void DialogTests::errorListCopiesWholeList()
{
    TToolErrorText dialog(&m_owner);
    const QStringList lines{QStringLiteral("1-р мөр: 5 <> 7"), QStringLiteral("3-р багана: 2 <> 1")};
    QStringList copied;
    QString focus;
    bool stayedOpen = false;
    ModalScript script;
    script.On(QStringLiteral("TToolErrorText"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            focus = FocusName();
            auto *list = Child<QListWidget>(D, "ListBoxError");
            // The clipboard is cleared first, so an unchanged clipboard cannot pass for a copy.
            QApplication::clipboard()->clear();
            // An empty list has no item to aim at, so a fixed point in the viewport is
            // double-clicked instead.
            QPoint where = list->count() ? list->visualItemRect(list->item(0)).center() : QPoint(50, 50);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
            copied << QApplication::clipboard()->text();
            stayedOpen = D.isVisible();
        });
    });
    QStringList caller = lines;
    // Two showings, one with two lines and one with none, so copied receives exactly two entries,
    // in that order.
    dialog.BrowseMSG(Qt::yellow, caller);
    dialog.BrowseMSG(Qt::yellow, {});
    QCOMPARE(caller, lines); // the caller keeps its list
    QCOMPARE(copied, (QStringList{QStringLiteral("Алдаа\r\n1-р мөр: 5 <> 7\r\n3-р багана: 2 <> 1\r\n"),
                                  QStringLiteral("Алдаа\r\n")}));
    QCOMPARE(focus, QStringLiteral("BttnClose"));
    QVERIFY(stayedOpen);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Алдаануудын мэдээлэл"));
}

// The handler only reads: the kind, the four text fields in turn, and whether the authentication
// group is shown. For the default profile the password is empty and the group is hidden. Focus
// starts in EntryBaseServer. Interact closes without accepting, so Browse returns false.
void DialogTests::serverDialogOnDefaultProfile()
{
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer());
    QStringList seen;
    QString focus;
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            focus = FocusName();
            seen << Child<QComboBox>(D, "EntryServer")->currentText();
            for (const char *n : {"EntryBaseServer", "EntryBaseName", "EntryUserName", "EntryPassword"})
                seen << Child<QLineEdit>(D, n)->text();
            seen << (Child<QGroupBox>(D, "RadioAuthent")->isVisible() ? QStringLiteral("auth") : QStringLiteral("-"));
        });
    });
    QVERIFY(!dialog.Browse(Qt::blue, false));
    QCOMPARE(seen, (QStringList{QStringLiteral("MySQL Server"), QStringLiteral("localhost"), QStringLiteral("VevIVEV"),
                                QStringLiteral("root"), QString(), QStringLiteral("-")}));
    QCOMPARE(focus, QStringLiteral("EntryBaseServer"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Мэдээллийн бааз"));
}

// Passing true makes the dialog start empty even after SetServer. Accepting it unchanged gives the
// Memory kind with an empty server name, data ware and user name.
void DialogTests::serverDialogEmptyWhenAsked()
{
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer());
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), ModalOk);
    QVERIFY(dialog.Browse(Qt::blue, true));
    const NolRecsBaseServer r = dialog.Server();
    QCOMPARE(r.rcdServerType, NolEnumBaseServer::VelBaseServerMemory);
    QVERIFY(r.rcdServerName.isEmpty() && r.rcdDataWare.isEmpty() && r.rcdUsername.isEmpty());
}

// Index 3 is the SQL Server kind, as asSql's type confirms. Leaving the box with Tab brings up the
// authentication group. With RadioAuthentUser checked the record carries rcdAuth false. After
// switching to index 2, the same radio state yields rcdAuth true.
void DialogTests::serverAuthenticationOnlyForSqlServer()
{
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer());
    bool shownAfterLeaving = false;
    NolRecsBaseServer asSql, asMySql;
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *kind = Child<QComboBox>(D, "EntryServer");
            kind->setFocus();
            kind->setCurrentIndex(3);
            QTest::keyClick(kind, Qt::Key_Tab); // leave the box
            shownAfterLeaving = Child<QGroupBox>(D, "RadioAuthent")->isVisible();
            Child<QRadioButton>(D, "RadioAuthentUser")->setChecked(true);
            asSql = dialog.Server();
            kind->setCurrentIndex(2);
            asMySql = dialog.Server();
        });
    });
    dialog.Browse(Qt::blue, false);
    QVERIFY(shownAfterLeaving);
    QCOMPARE(asSql.rcdServerType, NolEnumBaseServer::VelBaseServerMSSQL);
    QCOMPARE(asSql.rcdAuth, false);
    QCOMPARE(asMySql.rcdAuth, true); // the hidden choice does not count
}

// Accepting cleans each field in its own way. The host is trimmed. The database name is trimmed
// and upper-cased. The user name is trimmed and lower-cased. The password is trimmed but keeps its
// case and inner space.
void DialogTests::serverRecordIsCleaned()
{
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer());
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        Child<QLineEdit>(D, "EntryBaseServer")->setText(QStringLiteral("  db.example.mn "));
        Child<QLineEdit>(D, "EntryBaseName")->setText(QStringLiteral(" тайлан_db "));
        Child<QLineEdit>(D, "EntryUserName")->setText(QStringLiteral(" ROOT "));
        Child<QLineEdit>(D, "EntryPassword")->setText(QStringLiteral("  Nuuts Ug  "));
        return int(ModalOk);
    });
    QVERIFY(dialog.Browse(Qt::blue, false));
    const NolRecsBaseServer r = dialog.Server();
    // The kind is untouched, so it stays MySQL, as in the default profile.
    QCOMPARE(r.rcdServerType, NolEnumBaseServer::VelBaseServerMySQL);
    QCOMPARE(r.rcdServerName, QStringLiteral("db.example.mn"));
    QCOMPARE(r.rcdDataWare, QStringLiteral("ТАЙЛАН_DB"));
    QCOMPARE(r.rcdUsername, QStringLiteral("root"));
    QCOMPARE(r.rcdPassword, QStringLiteral("Nuuts Ug"));
    // Reading keeps the record: the next Browse starts from it.
    QString shownName;
    // Re-registering the handler under the same name replaces the first one for the next showing.
    // Cancelling makes that Browse return false.
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        shownName = Child<QLineEdit>(D, "EntryBaseName")->text();
        return int(ModalCancel);
    });
    QVERIFY(!dialog.Browse(Qt::blue, false));
    QCOMPARE(shownName, QStringLiteral("ТАЙЛАН_DB"));
}

// Text typed into the kind box that matches none of its entries gives the Memory kind, not an
// error.
void DialogTests::serverKindTypedByHand()
{
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer());
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        Child<QComboBox>(D, "EntryServer")->setEditText(QStringLiteral("Oracle"));
        return int(ModalOk);
    });
    dialog.Browse(Qt::blue, false);
    QCOMPARE(dialog.Server().rcdServerType, NolEnumBaseServer::VelBaseServerMemory);
}

// In the file kind, the host field holds the file path and stays enabled, the user name is
// disabled, and a browse button appears. Clicking that button opens AskDatabaseFile. The script
// picks a file there and accepts. The server dialog is then cancelled, yet Server() reports the
// chosen path with the File kind.
void DialogTests::serverFileKindAsksForFile()
{
    TToolBaseServer dialog(&m_owner);
    NolRecsBaseServer file = DefaultBaseServer();
    file.rcdServerType = NolEnumBaseServer::VelBaseServerFile;
    file.rcdServerName = QDir(QDir::tempPath()).filePath(QStringLiteral("old.db"));
    const QString chosen = QDir(QDir::tempPath()).filePath(QStringLiteral("lumir-demo.db"));
    dialog.SetServer(file);
    bool browseShown = false, userEnabled = true, fileEnabled = false;
    ModalScript script;
    script.On(QStringLiteral("AskDatabaseFile"), [&](QDialog &D) {
        // The dialog reached through the script is cast to QFileDialog so a file can be selected
        // in it directly, without a real file on disk.
        static_cast<QFileDialog &>(D).selectFile(chosen);
        return int(QDialog::Accepted);
    });
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *browse = Child<QToolButton>(D, "BttnBaseFile");
            browseShown = browse->isVisible();
            userEnabled = Child<QLineEdit>(D, "EntryUserName")->isEnabled();
            fileEnabled = Child<QLineEdit>(D, "EntryBaseServer")->isEnabled();
            browse->click();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
    });
    QVERIFY(!dialog.Browse(Qt::blue, false));
    QVERIFY(browseShown);
    QVERIFY(fileEnabled);
    QVERIFY(!userEnabled);
    // Shown lists dialogs in the order they opened. The file dialog comes second because it is
    // opened from within the server dialog.
    QCOMPARE(script.Shown, (QStringList{QStringLiteral("TToolBaseServer"), QStringLiteral("AskDatabaseFile")}));
    QCOMPARE(dialog.Server().rcdServerName, chosen);
    QCOMPARE(dialog.Server().rcdServerType, NolEnumBaseServer::VelBaseServerFile);
}

// The service kind: its address and its authority's file, nothing of a database account even when the fields
// of another kind still hold one; shown again from the record.
void DialogTests::serverServiceKind()
{
    // The test starts from a MySQL profile whose database fields are filled, so it checks that the
    // service kind drops them.
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer()); // a MySQL profile with a database and login filled in
    QStringList shown;
    bool accountEnabled = true, caVisible = false, authVisible = true;
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *kind = Child<QComboBox>(D, "EntryServer");
            kind->setFocus();
            // The kind is chosen by its enum value, so the combo's order must follow
            // NolEnumBaseServer.
            kind->setCurrentIndex(int(NolEnumBaseServer::VelBaseServerService));
            QTest::keyClick(kind, Qt::Key_Tab); // leave the box
            shown << kind->currentText() << Child<QLabel>(D, "TitleBaseServer")->text();
            // In the service kind, none of the three account fields may stay editable. The group
            // is true if any one of them is still enabled.
            accountEnabled = Child<QLineEdit>(D, "EntryBaseName")->isEnabled() ||
                             Child<QLineEdit>(D, "EntryUserName")->isEnabled() ||
                             Child<QLineEdit>(D, "EntryPassword")->isEnabled();
            caVisible =
                Child<QLineEdit>(D, "EntryCaFile")->isVisible() && Child<QToolButton>(D, "BttnCaFile")->isVisible();
            authVisible = Child<QGroupBox>(D, "RadioAuthent")->isVisible();
            Child<QLineEdit>(D, "EntryPassword")->setText(QStringLiteral("db-secret"));
            // The address is trimmed, lower-cased and given an https scheme in the record. The CA
            // file path is trimmed only, keeping its case and its inner space.
            Child<QLineEdit>(D, "EntryBaseServer")->setText(QStringLiteral(" Lumir.Health.MN:8443 "));
            Child<QLineEdit>(D, "EntryCaFile")->setText(QStringLiteral(" /etc/vardo-lumir/Health CA.pem "));
            // Return on BttnLogin accepts the dialog, so Browse returns true.
            QTest::keyClick(Child<QPushButton>(D, "BttnLogin"), Qt::Key_Return);
        });
    });
    QVERIFY(dialog.Browse(Qt::blue, false));
    QCOMPARE(shown, (QStringList{QStringLiteral("Сервис"), QStringLiteral("Сервисийн хаяг:")}));
    QVERIFY(!accountEnabled);
    QVERIFY(caVisible);
    QVERIFY(!authVisible);
    const NolRecsBaseServer r = dialog.Server();
    QCOMPARE(r.rcdServerType, NolEnumBaseServer::VelBaseServerService);
    QCOMPARE(r.rcdServerName, QStringLiteral("https://lumir.health.mn:8443"));
    QCOMPARE(r.rcdCaFile, QStringLiteral("/etc/vardo-lumir/Health CA.pem"));
    QVERIFY(r.rcdDataWare.isEmpty() && r.rcdUsername.isEmpty() && r.rcdPassword.isEmpty());

    // Opened again on that record: the address and the file are there, the other kinds' rows are not.
    QStringList again;
    // On the second showing the handler reads the kind, the address and the CA file, and whether
    // the CA row is visible. Escape then closes without changing anything.
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            again << Child<QComboBox>(D, "EntryServer")->currentText() << Child<QLineEdit>(D, "EntryBaseServer")->text()
                  << Child<QLineEdit>(D, "EntryCaFile")->text()
                  << (Child<QLineEdit>(D, "EntryCaFile")->isVisible() ? QStringLiteral("ca") : QStringLiteral("-"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
    });
    QVERIFY(!dialog.Browse(Qt::blue, false));
    QCOMPARE(again, (QStringList{QStringLiteral("Сервис"), QStringLiteral("https://lumir.health.mn:8443"),
                                 QStringLiteral("/etc/vardo-lumir/Health CA.pem"), QStringLiteral("ca")}));
}

// Return in the kind box moves focus to the next field rather than accepting. Return again moves
// from EntryBaseServer to EntryBaseName. Only Escape ends the dialog, and it ends it with
// ModalCancel.
void DialogTests::serverKeys()
{
    TToolBaseServer dialog(&m_owner);
    dialog.SetServer(DefaultBaseServer());
    QStringList focus;
    int result = -1;
    ModalScript script;
    script.On(QStringLiteral("TToolBaseServer"), [&](QDialog &D) {
        result = Interact(D, [&](QDialog &) {
            Child<QComboBox>(D, "EntryServer")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        return result;
    });
    dialog.Browse(Qt::blue, false);
    QCOMPARE(focus, (QStringList{QStringLiteral("EntryBaseServer"), QStringLiteral("EntryBaseName")}));
    QCOMPARE(result, int(ModalCancel));
}

// An empty name or exactly "guest" shows as "GuestUser": remember is unticked and focus waits in
// the user name. Any other name, "Guest" included because the match is case-sensitive, is shown
// trimmed. For those, remember is ticked and focus goes to the password.
void DialogTests::loginGuestRule_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty") << QString() << QStringLiteral("GuestUser") << false << QStringLiteral("EntryUsername");
    QTest::newRow("guest") << QStringLiteral("guest") << QStringLiteral("GuestUser") << false
                           << QStringLiteral("EntryUsername");
    QTest::newRow("Guest") << QStringLiteral("Guest") << QStringLiteral("Guest") << true
                           << QStringLiteral("EntryPassword");
    QTest::newRow("name") << QStringLiteral("  bat  ") << QStringLiteral("bat") << true
                          << QStringLiteral("EntryPassword");
}

void DialogTests::loginGuestRule()
{
    QFETCH(QString, offered);
    QFETCH(QString, shown);
    QFETCH(bool, remember);
    QFETCH(QString, focus);
    TToolLogin dialog(&m_owner);
    QString name, focused;
    // ticked starts as the opposite of the expected value, so a handler that never ran cannot pass
    // the comparison.
    bool ticked = !remember;
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            name = Child<QLineEdit>(D, "EntryUsername")->text();
            focused = FocusName();
            ticked = dialog.Save();
        });
    });
    dialog.Browse(Qt::blue, offered);
    QCOMPARE(name, shown);
    QCOMPARE(ticked, remember);
    QCOMPARE(focused, focus);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Хэрэглэгч нэвтрэх"));
}

// The user name is trimmed and lower-cased, Cyrillic letters included. The password comes back
// exactly as typed, spaces and case kept.
void DialogTests::loginNameFolding()
{
    TToolLogin dialog(&m_owner);
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), [&](QDialog &D) {
        Child<QLineEdit>(D, "EntryUsername")->setText(QStringLiteral("  ӨНӨР ҮЙЛС  "));
        Child<QLineEdit>(D, "EntryPassword")->setText(QStringLiteral(" Pa ss "));
        return int(ModalOk);
    });
    QVERIFY(dialog.Browse(Qt::blue, QString()));
    QCOMPARE(dialog.Username(), QStringLiteral("өнөр үйлс"));
    QCOMPARE(dialog.Password(), QStringLiteral(" Pa ss "));
}

// Typing starts in the user name. Each Return moves focus one step: to the password, then to
// BttnLogin. The third Return, on the button, accepts.
void DialogTests::loginKeysWalkToButton()
{
    TToolLogin dialog(&m_owner);
    QStringList focus;
    int result = -1;
    ModalScript script;
    script.On(QStringLiteral("TToolLogin"), [&](QDialog &D) {
        result = Interact(D, [&](QDialog &) {
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bat"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nuuts"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            focus << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        return result;
    });
    QVERIFY(dialog.Browse(Qt::blue, QString()));
    QCOMPARE(focus, (QStringList{QStringLiteral("EntryPassword"), QStringLiteral("BttnLogin")}));
    QCOMPARE(dialog.Username(), QStringLiteral("bat")); // typing replaced the offered guest name
    QCOMPARE(dialog.Password(), QStringLiteral("nuuts"));
}

// The handler is re-registered for each control, and Browse runs inside the same iteration, so the
// captured control is still the current one. Escape from every field, the check box and the button
// alike, yields ModalCancel.
void DialogTests::loginEscapeCancels()
{
    TToolLogin dialog(&m_owner);
    QList<int> results;
    ModalScript script;
    for (const char *control : {"EntryUsername", "EntryPassword", "CheckRemember", "BttnLogin"}) {
        script.On(QStringLiteral("TToolLogin"), [&](QDialog &D) {
            int r = Interact(D, [&](QDialog &) {
                Child<QWidget>(D, control)->setFocus();
                QTest::keyClick(Child<QWidget>(D, control), Qt::Key_Escape);
            });
            results << r;
            return r;
        });
        QVERIFY(!dialog.Browse(Qt::blue, QString()));
    }
    QCOMPARE(results, (QList<int>{ModalCancel, ModalCancel, ModalCancel, ModalCancel}));
}

// The typed password and its repeat are compared after trimming, with case mattering. A single
// character is refused, while two already pass. An empty repeat refuses. Any refusal leaves
// NewPass empty.
void DialogTests::newPassRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<QString>("result");
    QTest::newRow("same") << QStringLiteral("Shine1") << QStringLiteral("Shine1") << QStringLiteral("Shine1");
    QTest::newRow("spaces ignored") << QStringLiteral(" ab ") << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("case differs") << QStringLiteral("Shine") << QStringLiteral("shine") << QString();
    QTest::newRow("one character") << QStringLiteral("a") << QStringLiteral("a") << QString();
    QTest::newRow("no repeat") << QStringLiteral("Shine1") << QString() << QString();
    QTest::newRow("cyrillic") << QStringLiteral("Өвөл") << QStringLiteral("Өвөл") << QStringLiteral("Өвөл");
}

void DialogTests::newPassRules()
{
    QFETCH(QString, typed);
    QFETCH(QString, repeat);
    QFETCH(QString, result);
    TToolChangePass dialog(&m_owner);
    ModalScript script;
    script.On(QStringLiteral("TToolChangePass"), [&](QDialog &D) {
        Child<QLineEdit>(D, "EntryPassOld")->setText(QStringLiteral(" old "));
        Child<QLineEdit>(D, "EntryPassNew")->setText(typed);
        Child<QLineEdit>(D, "EntryPassRepeat")->setText(repeat);
        return int(ModalOk);
    });
    // Closed as accepted, the dialog still refuses a new password its repeat does not confirm.
    QCOMPARE(dialog.Browse(Qt::blue), !result.isEmpty());
    QCOMPARE(dialog.NewPass(), result);
    // The old password is returned untrimmed, unlike the new one.
    QCOMPARE(dialog.OldPass(), QStringLiteral(" old "));
}

// Typing "aB" against "ab" and pressing Return turns the repeat's style sheet red. Setting the
// matching "ab" and pressing Return turns it white again. Case alone is enough to mismatch.
void DialogTests::repeatTurnsRedOnMismatch()
{
    TToolChangePass dialog(&m_owner);
    QStringList sheets;
    ModalScript script;
    script.On(QStringLiteral("TToolChangePass"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *repeat = Child<QLineEdit>(D, "EntryPassRepeat");
            Child<QLineEdit>(D, "EntryPassNew")->setText(QStringLiteral("ab"));
            repeat->setFocus();
            QTest::keyClicks(repeat, QStringLiteral("aB"));
            QTest::keyClick(repeat, Qt::Key_Return);
            sheets << repeat->styleSheet();
            repeat->setFocus();
            repeat->setText(QStringLiteral("ab"));
            QTest::keyClick(repeat, Qt::Key_Return);
            sheets << repeat->styleSheet();
        });
    });
    dialog.Browse(Qt::blue);
    QCOMPARE(sheets.size(), 2);
    QVERIFY(sheets[0].contains(QStringLiteral("background: red")));
    QVERIFY(sheets[1].contains(QStringLiteral("background: white")));
}

// The first opening puts focus on EntryPassOld. Focus is then moved to BttnCancel. The second
// opening of the same dialog shows focus still on BttnCancel, so the dialog resumes from the
// widget last focused rather than resetting.
void DialogTests::changePassFocusComesBack()
{
    TToolChangePass dialog(&m_owner);
    QStringList focus;
    ModalScript script;
    script.On(QStringLiteral("TToolChangePass"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            focus << FocusName();
            Child<QWidget>(D, "BttnCancel")->setFocus();
        });
    });
    dialog.Browse(Qt::blue);
    dialog.Browse(Qt::blue);
    QCOMPARE(focus, (QStringList{QStringLiteral("EntryPassOld"), QStringLiteral("BttnCancel")}));
}

// Focus starts on BttnSave. The three keys each get their own showing of the same dialog, and the
// result of each is recorded.
void DialogTests::settingsKeys()
{
    TWindowSettings dialog(&m_owner);
    QList<int> results;
    QString focus;
    ModalScript script;
    // The handler is re-registered per key, and the Browse inside the loop uses the key of the
    // current iteration.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        script.On(QStringLiteral("TWindowSettings"), [&](QDialog &D) {
            int r = Interact(D, [&](QDialog &) {
                focus = FocusName();
                QTest::keyClick(QApplication::focusWidget(), key);
            });
            results << r;
            return r;
        });
        dialog.Browse(Qt::blue);
    }
    QCOMPARE(focus, QStringLiteral("BttnSave"));
    // Only Enter saves; Space on the save button cancels.
    QCOMPARE(results, (QList<int>{ModalOk, ModalCancel, ModalCancel}));
}

// A colour outside the pickers' own lists, such as (0x30, 0x8c, 0xc6), is kept and read back
// unchanged.
void DialogTests::settingsPickersHoldAnyColour()
{
    TWindowSettings dialog(&m_owner);
    const QColor odd(0x30, 0x8c, 0xc6);
    dialog.SetBackGround(odd);
    dialog.SetTextColor(Qt::black);
    dialog.SetErrorColor(Qt::red);
    QCOMPARE(dialog.BackGround(), odd);
    QCOMPARE(dialog.TextColor(), QColor(Qt::black));
    QCOMPARE(dialog.ErrorColor(), QColor(Qt::red));
    // Asking for a colour of one's own through the last item.
    ModalScript script;
    script.On(QStringLiteral("AskColour"), [](QDialog &D) {
        static_cast<QColorDialog &>(D).setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    // The last item of the error picker opens AskColour. The script sets (1,2,3) there and
    // accepts.
    auto *picker = Child<QComboBox>(dialog, "ColorError");
    picker->setCurrentIndex(picker->count() - 1);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to
    // stand for the user's choice.
    emit picker->activated(picker->count() - 1);
    QCOMPARE(dialog.ErrorColor(), QColor(1, 2, 3));
}

// The caption passed to Browse becomes the window title. The "Board" widget takes the passed
// colour as its Window palette colour. Browse returns the script's ModalOk.
void DialogTests::aboutCaptionAndBoard()
{
    TWindowAbout dialog(&m_owner);
    QColor board;
    ModalScript script;
    script.On(QStringLiteral("TWindowAbout"), [&](QDialog &D) {
        board = Child<QWidget>(D, "Board")->palette().color(QPalette::Window);
        return int(ModalOk);
    });
    QCOMPARE(dialog.Browse(QColor(5, 6, 7), QStringLiteral("Vardo-Lumir Тайлангийн систем v2021 тухай")), int(ModalOk));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vardo-Lumir Тайлангийн систем v2021 тухай"));
    QCOMPARE(board, QColor(5, 6, 7));
}

// The detailed list of a file dialog: Qt writes sizes and dates in the desktop's language and takes kinds from
// the platform ("KiB", "13 Dec", "Microsoft Excel Worksheet"); ours are Mongolian.
void DialogTests::fileListColumnsSpeakMongolian()
{
    // Three files cover the size units. The first is 3*1024+512 = 3584 bytes, shown as 3.5 kB. The
    // second is 12 bytes. The third is 2*1024*1024 bytes, shown as 2.0 MB. All three share one
    // modification time, so one expected date string serves every row.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime when(QDate(2026, 12, 13), QTime(9, 5));
    const auto make = [&](const QString &Name, qint64 Size) {
        QFile f(dir.filePath(Name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(Size, 'x')) == Size && f.flush());
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("beds.xlsx"), 3 * 1024 + 512);
    make(QStringLiteral("old.xls"), 12);
    make(QStringLiteral("notes"), 2 * 1024 * 1024);
    // The program's catalogue of Qt's texts, for this test alone, so that the picture is the user's.
    QTranslator qtTexts;
    // The translation catalogue is loaded from the resources. The scope guard removes it on every
    // exit, including a failed QVERIFY returning early, so it cannot leak into later tests.
    QVERIFY(qtTexts.load(QStringLiteral(":/translations/qtbase_mn.qm")));
    QCoreApplication::installTranslator(&qtTexts);
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&qtTexts); });
    QStringList rows, cut;
    ModalScript script;
    script.On(QStringLiteral("DialogOpen"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto &dialog = static_cast<QFileDialog &>(D);
            dialog.setDirectory(dir.path());
            auto *list = Child<QTreeView>(D, "treeView");
            QAbstractItemModel *files = list->model();
            // The file model fills in its rows asynchronously after setDirectory, so the test
            // waits up to five seconds for all three rows.
            const auto listed = [&] { return files->rowCount(list->rootIndex()) == 3; };
            QVERIFY(QTest::qWaitFor(listed, 5000));
            for (int r = 0; r < 3; ++r) {
                QStringList cells;
                for (int c = 0; c < 4; ++c)
                    cells << files->index(r, c, list->rootIndex()).data().toString();
                rows << cells.join(QStringLiteral(" | "));
                // Each text fits its column whole, not cut with "…".
                for (int c = 1; c < 4; ++c)
                    if (list->fontMetrics().horizontalAdvance(cells[c]) + 8 > list->header()->sectionSize(c))
                        cut << cells[c];
            }
            // A screenshot of the dialog is saved only when LUMIR_SHOTS_DIR names a directory.
            if (const QString shots = qEnvironmentVariable("LUMIR_SHOTS_DIR"); !shots.isEmpty())
                QVERIFY(QDir().mkpath(shots) && D.grab().save(QDir(shots).filePath(QStringLiteral("file-list.png"))));
            // Rejecting through invokeMethod closes the file dialog the way its cancel would, so
            // AskFileName returns an empty name.
            QVERIFY(QMetaObject::invokeMethod(&dialog, "reject"));
        });
    });
    QFileDialog dialog(&m_owner, QStringLiteral("Файл"));
    dialog.setObjectName(QStringLiteral("DialogOpen"));
    dialog.setViewMode(QFileDialog::Detail);
    QCOMPARE(AskFileName(dialog, QString()), QString());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    // The model's row order is not relied on. The rows are sorted before being compared with the
    // expected list, which is in name order.
    rows.sort();
    // The expected date comes from Qt's Mongolian locale in short format. It must contain no Latin
    // letters, so an English month name would fail the test.
    const QString date = QLocale(QLocale::Mongolian, QLocale::Mongolia).toString(when, QLocale::ShortFormat);
    QCOMPARE(rows, (QStringList{QStringLiteral("beds.xlsx | 3.5 кБ | Excel ажлын ном | ") + date,
                                QStringLiteral("notes | 2.0 МБ | Файл | ") + date,
                                QStringLiteral("old.xls | 12 байт | Excel 97-2003 ажлын ном | ") + date}));
    QVERIFY2(!date.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(date));
}

// QTEST_MAIN builds the application and runs every private slot in declaration order. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(DialogTests)
#include "test_dialogs.moc"
