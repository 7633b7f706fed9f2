// The form editor on its own: formulas judged as they are typed, sizes that make a formula wrong, the
// preview's captions, and a refused save that keeps the dialog open with the reason.
#include "GuiTestSupport.h"
#include "forms/winReportEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace lumir;
using namespace lumir::test;

// Qt Test runs each private slot as one test case, and a slot ending in _data supplies the rows
// its namesake runs once for. m_owner is the parent of every editor the cases build.
class FormEditorTests : public QObject {
    Q_OBJECT
private slots:
    void formulasAreJudgedWhileTyped();
    void aRefusedSaveKeepsTheDialogOpen();
    void typingInAFormulaIsJudgedAtEveryKey();
    void escapeAsksBeforeDroppingChanges_data();
    void escapeAsksBeforeDroppingChanges();

private:
    // Builds a fresh 3 by 3 form on each call, so an edit made in one case never reaches the next.
    // The column title holds a "|" so the preview has a two-level caption to show, and row 2 has a
    // title while row 1 keeps the default caption.
    static FormDefinition Sample()
    {
        FormDefinition f;
        f.Key = 5;
        f.Year = 2021;
        f.Name = QStringLiteral("Эмч, ажилтан");
        // The form is sized before the titles are set, so column 1 and row 2 lie inside the 3 by 3
        // grid.
        f.Resize(3, 3);
        f.Title(FormulaOf::Column, 1).Text = QStringLiteral("Нийт|Эрэгтэй");
        f.Title(FormulaOf::Row, 2).Text = QStringLiteral("Эмч");
        return f;
    }
    QWidget m_owner;
};

void FormEditorTests::formulasAreJudgedWhileTyped()
{
    TWindowReportEdit editor(&m_owner);
    ModalScript script;
    QStringList seen;
    // The handler gets the editor once Browse opens it and makes every check inside. It returns
    // ModalCancel, so nothing is stored and Browse returns false.
    script.On(QStringLiteral("TWindowReportEdit"), [&](QDialog &D) {
        auto *rows = Child<QTableWidget>(D, "GridRows");
        auto *save = Child<QPushButton>(D, "BttnSave");
        auto *state = Child<QLabel>(D, "LabelState");
        // Each case is typed into column 1 of the first row, and the editor's judgement lands in
        // column 2 of that row and on the Save button. "2+" ends on an operator and "2+4" names
        // row 4. The last case is left in place for the row-count change below.
        const struct {
            const char *Formula;
            bool Saves;
            const char *Reason;
        } cases[] = {
            {"2+3", true, ""},
            {"2+", false, "«2+»: томъёоны төгсгөлд тоо эсвэл хаалт дутуу байна."},
            {"2+4", false, "«2+4»: 4-р мөр маягтад байхгүй (маягт 3 мөртэй)."},
            {"(2+3)*2;3", true, ""},
        };
        // Setting the item text is enough to have the formula judged; no separate check is called.
        // Only mismatches are recorded, as "formula -> shown reason", so the expected list
        // starting with the later entries means every case matched.
        for (const auto &c : cases) {
            rows->item(0, 1)->setText(QString::fromUtf8(c.Formula));
            if (save->isEnabled() != c.Saves || rows->item(0, 2)->text() != QString::fromUtf8(c.Reason))
                seen << QString::fromUtf8(c.Formula) + QStringLiteral(" -> ") + rows->item(0, 2)->text();
        }
        // With the last, valid formula in place the state label must be blank; any text it holds
        // is recorded and breaks the comparison.
        if (state->text().isEmpty() != true)
            seen << QStringLiteral("state: ") + state->text();
        // Fewer rows: the formula now names a row the form lacks, and the counter says so.
        Child<QSpinBox>(D, "EntryRow")->setValue(2);
        // Three entries are added: the row's reason, the state label and Save's enabled flag,
        // which the expected list gives as "0".
        seen << rows->item(0, 2)->text() << state->text() << QString::number(save->isEnabled());
        // The preview shows the titles as the entry window will, two levels where a "|" splits one.
        auto *preview = Child<QTableWidget>(D, "GridPreview");
        // Header section 1 carries column title 1, with its "|" turned into a line break, and
        // section 2 shows the untitled column's number. Column 0 holds the row captions: preview
        // row 0 has the default caption and preview row 1 has the title set for row 2.
        seen << preview->horizontalHeaderItem(1)->text() << preview->horizontalHeaderItem(2)->text()
             << preview->item(0, 0)->text() << preview->item(1, 0)->text();
        return int(ModalCancel);
    });
    FormDefinition form = Sample();
    QVERIFY(!editor.Browse(Qt::white, form, [](const FormDefinition &, QString &) { return true; }));
    QCOMPARE(seen, (QStringList{QStringLiteral("«(2+3)*2»: 3-р мөр маягтад байхгүй (маягт 2 мөртэй)."),
                                QStringLiteral("1 томъёо алдаатай, засаж байж хадгална. 1-р мөр: «(2+3)*2»: 3-р мөр "
                                               "маягтад байхгүй (маягт 2 мөртэй)."),
                                QStringLiteral("0"), QStringLiteral("Нийт\nЭрэгтэй"), QStringLiteral("2"),
                                QStringLiteral("Мөр - 001"), QStringLiteral("Эмч")}));
    // After the dialog has closed, the editor still counts the formula that went wrong when the
    // rows were cut to 2.
    QCOMPARE(editor.BadFormulas(), 1);
    QCOMPARE(form.Rows, 3); // cancelled: the caller's form is untouched
}

// The save callback refuses on its first call with a reason, and on its second call accepts only
// if the edited name reached the definition it was handed. Two clicks on Save in one opening of
// the dialog exercise both.
void FormEditorTests::aRefusedSaveKeepsTheDialogOpen()
{
    TWindowReportEdit editor(&m_owner);
    ModalScript script;
    int calls = 0;
    QString shownReason;
    bool stillOpen = false;
    script.On(QStringLiteral("TWindowReportEdit"), [&](QDialog &D) {
        Child<QLineEdit>(D, "EntryReportName")->setText(QStringLiteral("Засварласан"));
        Child<QPushButton>(D, "BttnSave")->click(); // refused
        shownReason = Child<QLabel>(D, "LabelState")->text();
        // Read through the result, not visibility: a refused save must leave the result short of
        // ModalOk.
        stillOpen = D.result() != ModalOk;
        Child<QPushButton>(D, "BttnSave")->click(); // stored
        // After the second click the result is whatever the dialog set on saving; Browse returning
        // true below shows that the save was accepted.
        return D.result();
    });
    FormDefinition form = Sample();
    const bool saved = editor.Browse(Qt::white, form, [&](const FormDefinition &F, QString &Why) {
        if (++calls == 1) {
            Why = QStringLiteral("2 хадгалсан тайлангийн утга алдагдана.");
            return false;
        }
        return F.Name == QStringLiteral("Засварласан");
    });
    QVERIFY(saved);
    QCOMPARE(calls, 2);
    QCOMPARE(shownReason, QStringLiteral("2 хадгалсан тайлангийн утга алдагдана."));
    QVERIFY(stillOpen);
    // Unlike a cancel, an accepted save writes the edited name back into the caller's form.
    QCOMPARE(form.Name, QStringLiteral("Засварласан"));
}

// This case types into the cell's in-place editor rather than setting item text, and checks the
// judgement before the edit is committed.
void FormEditorTests::typingInAFormulaIsJudgedAtEveryKey()
{
    TWindowReportEdit editor(&m_owner);
    ModalScript script;
    QStringList seen;
    script.On(QStringLiteral("TWindowReportEdit"), [&](QDialog &D) {
        // Shown by hand so the cell editor opened below can take typed keys; it is hidden again
        // before returning.
        D.show();
        auto *rows = Child<QTableWidget>(D, "GridRows");
        Child<QTabWidget>(D, "PageTitles")->setCurrentWidget(rows);
        rows->setCurrentCell(1, 1);
        rows->item(1, 1)->setText(QStringLiteral("1"));
        rows->editItem(rows->item(1, 1));
        // Without an in-place QLineEdit under the grid the handler cancels with seen empty, which
        // fails the comparison.
        auto *line = rows->findChild<QLineEdit *>();
        if (!line)
            return int(ModalCancel);
        line->setCursorPosition(0);
        // With the cursor at 0 the text becomes "4+1" and the cursor stands at 2. Row 4 lies
        // outside the 3-row form, so column 2 shows the reason and Save is off ("0") while the
        // cell is still open.
        QTest::keyClicks(line, QStringLiteral("4+")); // typed in front of the 1, the cell still being edited
        seen << line->text() << QString::number(line->cursorPosition()) << rows->item(1, 2)->text()
             << QString::number(Child<QPushButton>(D, "BttnSave")->isEnabled());
        // The two backspaces delete the "+" and the "4" before the cursor, leaving "1". Typing
        // "2*" then makes "2*1", which is valid, so the reason clears and Save turns on ("1").
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QStringLiteral("2*"));
        seen << line->text() << rows->item(1, 2)->text()
             << QString::number(Child<QPushButton>(D, "BttnSave")->isEnabled());
        D.hide();
        return int(ModalCancel);
    });
    FormDefinition form = Sample();
    editor.Browse(Qt::white, form, [](const FormDefinition &, QString &) { return true; });
    QCOMPARE(seen, (QStringList{QStringLiteral("4+1"), QStringLiteral("2"),
                                QStringLiteral("«4+1»: 4-р мөр маягтад байхгүй (маягт 3 мөртэй)."), QStringLiteral("0"),
                                QStringLiteral("2*1"), QString(), QStringLiteral("1")}));
}

void FormEditorTests::escapeAsksBeforeDroppingChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("answer"); // to the question, when one is asked
    QTest::addColumn<bool>("left");
    // Here no question is asked, so the answer is never used.
    QTest::newRow("nothing changed: leaves without asking") << false << int(QMessageBox::No) << true;
    QTest::newRow("a title changed, kept") << true << int(QMessageBox::No) << false;
    QTest::newRow("a title changed, dropped") << true << int(QMessageBox::Yes) << true;
}

// Escape in the titles' list (where no control takes it) leaves the editor as its cancel button does: with
// changes, only once the user agreed to drop them.
void FormEditorTests::escapeAsksBeforeDroppingChanges()
{
    QFETCH(bool, change);
    QFETCH(int, answer);
    QFETCH(bool, left);
    TWindowReportEdit editor(&m_owner);
    ModalScript script;
    // The unsaved-changes question gets the row's answer: No keeps the editor open and Yes lets it
    // go.
    script.On(QStringLiteral("FormUnsavedQuestion"), answer);
    bool gone = false;
    script.On(QStringLiteral("TWindowReportEdit"), [&](QDialog &D) {
        return Interact(D, [&](QDialog &) {
            auto *columns = Child<QTableWidget>(D, "GridColumns");
            if (change)
                columns->item(1, 0)->setText(QStringLiteral("Эмэгтэй"));
            columns->setFocus();
            QTest::keyClick(columns, Qt::Key_Escape);
            // Read before the hide below, which would otherwise make every row look closed.
            gone = !D.isVisible();
            D.hide();
        });
    });
    FormDefinition form = Sample();
    // Escape never saves, so Browse is false in every row whatever the answer.
    QVERIFY(!editor.Browse(Qt::white, form, [](const FormDefinition &, QString &) { return true; }));
    QCOMPARE(gone, left);
    // Shown counts the dialogs the script met: the editor alone when nothing changed, or the
    // editor and the question when a title did.
    QCOMPARE(script.Shown.size(), change ? 2 : 1);
}

QTEST_MAIN(FormEditorTests)
#include "test_formeditor.moc"
