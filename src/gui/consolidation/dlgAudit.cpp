#include "dlgAudit.h"

#include "foundation/NolCore.h"
#include "store/ReportStore.h"
#include "store/StoreTexts.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace lumir {

TWindowAudit::TWindowAudit(QWidget *Owner) : ToolDialog(Owner, QSize(900, 480), Qt::Tool)
{
    setObjectName(QStringLiteral("TWindowAudit"));
    setWindowTitle(QStringLiteral("Өөрчлөлтийн бүртгэл"));
    RememberSize(objectName());
    GridAudit = new QTableWidget(0, 7, this);
    GridAudit->setObjectName(QStringLiteral("GridAudit"));
    GridAudit->setHorizontalHeaderLabels({QStringLiteral("Огноо"), QStringLiteral("Хэрэглэгч"),
                                          QStringLiteral("Үйлдэл"), QStringLiteral("Маягт"), QStringLiteral("Он"),
                                          QStringLiteral("Нэгж"), QStringLiteral("Тайлбар")});
    GridAudit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridAudit->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridAudit->verticalHeader()->hide();
    GridAudit->horizontalHeader()->setStretchLastSection(true);
    LabelNote = new QLabel(this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    QPushButton *close = DialogButton("BttnClose", QStringLiteral("&Хаах"), ModalClose);
    ButtonKeys(close, close);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LabelNote, 1);
    bottom->addWidget(close);
    auto *all = new QVBoxLayout(this);
    all->addWidget(GridAudit, 1);
    all->addLayout(bottom);
}

void TWindowAudit::Browse(ReportStore &Store, const QColor &ValueColor)
{
    SetBackground(ValueColor);
    GridAudit->setRowCount(0);
    std::vector<AuditEntry> rows;
    QString why;
    try {
        rows = Store.Audit({});
    } catch (const StoreError &e) {
        // A user who may read no rows is refused with the reason; a failed read says what failed.
        rows.clear();
        why = StoreErrorText(e);
    }
    AuditNames names;
    try {
        names = Store.AuditNamesOf(rows);
    } catch (const StoreError &) {
        // Without the names the rows still tell what happened, by keys.
    }
    GridAudit->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const AuditEntry &e = rows[std::size_t(r)];
        // The stored row as one line a cell (see AuditCells), with the people and units named; the keys, which
        // the names stand for, and the whole of a long detail in the tips.
        QStringList cells = AuditCells(e);
        cells[1] = OneLineText(names.Person(e.User));
        if (!e.Unit.isEmpty())
            cells[5] = OneLineText(names.Unit(e.Unit));
        const QStringList tips = {QString(), OneLineText(e.User),
                                  QString(), QString(), QString(), OneLineText(e.Unit), cells.at(6)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setToolTip(tips[c]);
            GridAudit->setItem(r, c, item);
        }
    }
    FitColumns(GridAudit);
    LabelNote->setText(why.isEmpty() ? QStringLiteral("Нийт: ") + QString::number(rows.size()) : why);
    ShowModal();
}

void TWindowAudit::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        Event->accept();
        emit HelpWanted();
        return;
    }
    ToolDialog::keyPressEvent(Event);
}

QString TWindowAudit::Note() const
{
    return LabelNote->text();
}

} // namespace lumir
