// The copy's conflict window and the push's result list on their own, fed with conflicts and results made
// here: the differing cells are the marked ones and read "server | copy", each choice goes to its route for
// the report shown (taking the server's only after a yes), the list follows the choices, and the window is
// worked by its keys. Offscreen the keys go to the focused widget; on an X server (scripts/with-x11.sh, a
// window manager running) they are pressed for real with xdotool.
#include "CopyFixture.h"
#include "GuiTestSupport.h"

#include "offline/ConflictWindow.h"
#include "offline/SendResultsWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

namespace {

// The routes over a list the choices take from; every choice is written down as "keep 3", "take 8".
struct Routed {
    std::vector<CopyConflict> Left = TwoConflicts();
    QStringList Calls;
    bool Refuse = false;

    ConflictWindow::Routes Routes()
    {
        ConflictWindow::Routes r;
        r.Read = [this] { return Left; };
        const auto choose = [this](const char *What) {
            return [this, What](int Form) {
                Calls << QStringLiteral("%1 %2").arg(QLatin1String(What)).arg(Form);
                if (Refuse)
                    return false;
                std::erase_if(Left, [Form](const CopyConflict &C) { return C.FormKey == Form; });
                return true;
            };
        };
        r.Keep = choose("keep");
        r.Take = choose("take");
        r.Titles = [](int, int Kind) {
            return std::vector<FormTitleRow>{{1, Kind == 1 ? QStringLiteral("Орны тоо") : QStringLiteral("Бүгд"), {}}};
        };
        return r;
    }
};

using Cells = std::vector<std::pair<int, int>>;

} // namespace

class CopyWindowTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void differingCellsAreMarkedWithBothValues();
    void choicesGoToTheReportShown_data();
    void choicesGoToTheReportShown();
    void keysMoveThroughTheReportsAndChoose();
    void resultListSaysEachFormsOutcome();

private:
    QWidget m_owner;
};

void CopyWindowTests::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_owner.resize(900, 640);
    m_owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_owner));
}

void CopyWindowTests::differingCellsAreMarkedWithBothValues()
{
    Routed routed;
    ConflictWindow window(&m_owner);
    Cells marked;
    QStringList texts, listed;
    QString shownFor8;
    ModalScript script;
    script.On(QStringLiteral("ConflictWindow"), [&](QDialog &D) {
        auto &w = static_cast<ConflictWindow &>(D);
        marked = w.MarkedCells();
        auto *grid = Child<QTableWidget>(D, "GridConflict");
        for (const auto &[r, c] : marked)
            texts << grid->item(r - 1, c - 1)->text();
        // A cell that does not differ shows the copy's value alone, unmarked.
        texts << grid->item(0, 0)->text();
        auto *list = Child<QListWidget>(D, "ListConflicts");
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        list->setCurrentRow(1);
        shownFor8 = QString::number(w.CurrentForm()) + QLatin1Char(' ') + grid->item(1, 1)->text() + QLatin1Char(' ') +
                    QString::number(w.MarkedCells().size());
        return int(ModalClose);
    });
    QCOMPARE(window.Browse(QColor(Qt::darkCyan), routed.Routes()), 0);
    QCOMPARE(script.Shown, QStringList{QStringLiteral("ConflictWindow")});
    QCOMPARE(marked, (Cells{{1, 2}, {3, 1}}));
    QCOMPARE(texts, (QStringList{ConflictWindow::PairText(5.0, 7.0), ConflictWindow::PairText(std::nullopt, 3.0),
                                 QStringLiteral("1")}));
    QCOMPARE(texts[0], QStringLiteral("5  |  7"));
    QCOMPARE(texts[1], QStringLiteral("—  |  3"));
    QCOMPARE(listed,
             (QStringList{QStringLiteral("Эмнэлгийн ор\n2 нүд ялгаатай"), QStringLiteral("Өвчлөл\n1 нүд ялгаатай")}));
    QCOMPARE(shownFor8, QStringLiteral("8 10  |  12.5 1"));
    QVERIFY(routed.Calls.isEmpty()); // looking chooses nothing
}

void CopyWindowTests::choicesGoToTheReportShown_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("row");      // the report chosen in the list before the button
    QTest::addColumn<bool>("agree");   // the answer to the question before taking the server's
    QTest::addColumn<bool>("refused"); // the route refuses (its sentence is the caller's to show)
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("left"); // the reports still listed afterwards
    QTest::addColumn<int>("edit");         // what Browse returns

    const QString a = QStringLiteral("Эмнэлгийн ор\n2 нүд ялгаатай"), b = QStringLiteral("Өвчлөл\n1 нүд ялгаатай");
    QTest::newRow("keep the first") << QStringLiteral("BttnKeep") << 0 << false << false
                                    << QStringList{QStringLiteral("keep 3")} << QStringList{b} << 0;
    QTest::newRow("keep the second") << QStringLiteral("BttnKeep") << 1 << false << false
                                     << QStringList{QStringLiteral("keep 8")} << QStringList{a} << 0;
    QTest::newRow("take after yes") << QStringLiteral("BttnTake") << 1 << true << false
                                    << QStringList{QStringLiteral("take 8")} << QStringList{a} << 0;
    QTest::newRow("take, but no") << QStringLiteral("BttnTake") << 0 << false << false << QStringList{}
                                  << QStringList{a, b} << 0;
    QTest::newRow("keep refused") << QStringLiteral("BttnKeep") << 0 << false << true
                                  << QStringList{QStringLiteral("keep 3")} << QStringList{a, b} << 0;
    QTest::newRow("edit") << QStringLiteral("BttnEdit") << 1 << false << false << QStringList{} << QStringList{a, b}
                          << 8;
}

void CopyWindowTests::choicesGoToTheReportShown()
{
    QFETCH(QString, button);
    QFETCH(int, row);
    QFETCH(bool, agree);
    QFETCH(bool, refused);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, left);
    QFETCH(int, edit);

    Routed routed;
    routed.Refuse = refused;
    ConflictWindow window(&m_owner);
    QStringList listed;
    bool stillOpen = false;
    ModalScript script;
    script.On(QStringLiteral("AskTakeServer"), agree ? int(QMessageBox::Yes) : int(QMessageBox::No));
    script.On(QStringLiteral("ConflictWindow"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *list = Child<QListWidget>(D, "ListConflicts");
            list->setCurrentRow(row);
            Child<QPushButton>(D, qPrintable(button))->click();
            stillOpen = D.isVisible();
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            if (D.isVisible())
                Child<QPushButton>(D, "BttnClose")->click();
        });
    });
    QCOMPARE(window.Browse(QColor(Qt::darkCyan), routed.Routes()), edit);
    QCOMPARE(routed.Calls, calls);
    // A choice keeps the window open on the reports left; only editing leaves it.
    QCOMPARE(stillOpen, edit == 0);
    if (edit == 0)
        QCOMPARE(listed, left);
    // Taking the server's asks first, naming the report; nothing else asks.
    const QStringList asked = script.Shown.filter(QStringLiteral("AskTakeServer"));
    QCOMPARE(asked.size(), button == QStringLiteral("BttnTake") ? 1 : 0);
    if (!asked.isEmpty())
        QVERIFY2(asked[0].contains(row == 0 ? QStringLiteral("«Эмнэлгийн ор»") : QStringLiteral("«Өвчлөл»")),
                 qPrintable(asked[0]));
}

void CopyWindowTests::keysMoveThroughTheReportsAndChoose()
{
    Routed routed;
    ConflictWindow window(&m_owner);
    QStringList seen;
    ModalScript script;
    script.On(QStringLiteral("ConflictWindow"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto &w = static_cast<ConflictWindow &>(D);
            const auto note = [&] {
                seen << QStringLiteral("%1 %2 %3").arg(FocusName()).arg(w.CurrentForm()).arg(w.MarkedCells().size());
            };
            [&] { QVERIFY(QTest::qWaitFor([] { return FocusName() == QStringLiteral("ListConflicts"); }, 2000)); }();
            note();
            Press(Qt::Key_Down, "Down");
            note();
            Press(Qt::Key_Up, "Up");
            note();
            // Tab leaves the list for the grid, and the grid for the first choice: the grid's arrows stay its own.
            Press(Qt::Key_Tab, "Tab");
            note();
            Press(Qt::Key_Tab, "Tab");
            note();
            Press(Qt::Key_Space, "space");
            [&] { QVERIFY(QTest::qWaitFor([&] { return w.CurrentForm() == 8; }, 2000)); }();
            note();
            Child<QListWidget>(D, "ListConflicts")->setFocus();
            [&] { QVERIFY(QTest::qWaitFor([] { return FocusName() == QStringLiteral("ListConflicts"); }, 2000)); }();
            // F1 asks for the guide (the main window's key does not reach past a modal dialog).
            Press(Qt::Key_F1, "F1");
            Press(Qt::Key_Escape, "Escape");
            [&] { QVERIFY(QTest::qWaitFor([&] { return !D.isVisible(); }, 2000)); }();
        });
    });
    QSignalSpy help(&window, &ConflictWindow::HelpWanted);
    QCOMPARE(window.Browse(QColor(Qt::darkCyan), routed.Routes()), 0);
    QCOMPARE(help.count(), 1);
    QCOMPARE(seen, (QStringList{QStringLiteral("ListConflicts 3 2"), QStringLiteral("ListConflicts 8 1"),
                                QStringLiteral("ListConflicts 3 2"), QStringLiteral("GridConflict 3 2"),
                                QStringLiteral("BttnKeep 3 2"), QStringLiteral("BttnKeep 8 1")}));
    QCOMPARE(routed.Calls, QStringList{QStringLiteral("keep 3")});
}

void CopyWindowTests::resultListSaysEachFormsOutcome()
{
    SendResult sent;
    sent.FormKey = 1;
    sent.Title = QStringLiteral("Эмнэлгийн ор");
    sent.State = SendState::Sent;
    sent.Check.Correct = true;
    SendResult again = sent;
    again.Title = QStringLiteral("Ажиллагсад");
    again.AlreadyStored = true;
    SendResult conflict;
    conflict.Title = QStringLiteral("Өвчлөл");
    conflict.State = SendState::Conflict;
    conflict.Why = QStringLiteral("2 нүд ялгаатай");
    SendResult refused;
    refused.Title = QStringLiteral("Төрөлт");
    refused.State = SendState::Refused;
    refused.Why = QStringLiteral("Тайланг Оюун 2021-03-02-нд баталгаажуулсан.");

    SendResultsWindow window(&m_owner);
    QStringList lines;
    QString summary;
    ModalScript script;
    script.On(QStringLiteral("SendResultsWindow"), [&](QDialog &D) {
        auto *grid = Child<QTableWidget>(D, "GridResults");
        for (int r = 0; r < grid->rowCount(); ++r)
            lines << grid->item(r, 0)->text() + QStringLiteral(" / ") + grid->item(r, 1)->text() +
                         QStringLiteral(" / ") + grid->item(r, 2)->text();
        summary = Child<QLabel>(D, "TitleSummary")->text();
        return int(ModalClose);
    });
    window.Browse(QColor(Qt::darkCyan), {sent, again, conflict, refused}, QStringLiteral("Сервисээс хариу ирсэнгүй."));
    QCOMPARE(lines, (QStringList{QStringLiteral("Эмнэлгийн ор / Илгээв / Хадгалагдсан, алдаагүй."),
                                 QStringLiteral("Ажиллагсад / Илгээв / Сервер энэ утгуудыг өмнө нь хадгалсан байна."),
                                 QStringLiteral("Өвчлөл / Зөрчилтэй / 2 нүд ялгаатай"),
                                 QStringLiteral("Төрөлт / Татгалзав / Тайланг Оюун 2021-03-02-нд баталгаажуулсан.")}));
    QVERIFY2(summary.startsWith(QStringLiteral("Илгээсэн: 2, зөрчилтэй: 1, татгалзсан: 1.")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("Илгээлт дундаа тасарлаа: Сервисээс хариу ирсэнгүй.")),
             qPrintable(summary));
}

QTEST_MAIN(CopyWindowTests)
#include "test_copy_windows.moc"
