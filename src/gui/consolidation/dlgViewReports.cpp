/*
 * A modal viewer for one form's reports, with the scope list on the left and the chosen unit's
 * stored values, the check's findings and the confirm buttons on the right. Browse takes the store
 * and form, reads the scope through ReadScope and binds the list to m_units. A double click reads
 * one unit's report into m_report and sets m_shownKey, which ActionCheck needs before it will
 * re-read and check that report. The check fills ListError and m_errorCells side by side so that
 * JumpToLine can map a list line to a grid cell. ActionConfirm writes through the store and then
 * reads the scope again.
 */
#include "dlgViewReports.h"

#include "ValueColumns.h"

#include "consolidation/Consolidation.h"
#include "dialogs/FrozenTableView.h"
#include "dialogs/GridTableModel.h"
#include "dialogs/ListGrid.h"
#include "report/EntryCheck.h"
#include "report/EntryText.h"
#include "store/ReportStore.h"
#include "store/StoreTexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumir {

TWindowViewer::TWindowViewer(QWidget *Owner) : ToolDialog(Owner, QSize(980, 560), Qt::Tool)
{
    setObjectName(QStringLiteral("TWindowViewer"));
    // RememberSize is given objectName(), so the name has to be set on the line above first.
    RememberSize(objectName());

    GridOrgName = ScopeListGrid(this, 300);
    // A double click on a unit row shows that unit's stored report in GridReport.
    connect(GridOrgName, &ListGrid::RowDoubleClicked, this, &TWindowViewer::GridOrgNameDblClick);

    LabelOrgName = new QLabel(this);
    LabelOrgName->setObjectName(QStringLiteral("LabelOrgName"));
    GridReport = new FrozenTableView(2, this);
    GridReport->setObjectName(QStringLiteral("GridReport"));
    GridReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridReport->setFrameShape(QFrame::NoFrame);
    GridReport->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The model starts with no table; LayoutReport passes it, with m_report, to ShowValueColumns
    // each time a report is shown.
    m_sheet = new GridTableModel(nullptr, this);

    BttnCheck = new QPushButton(QStringLiteral("&Шалгах"), this);
    BttnCheck->setObjectName(QStringLiteral("BttnCheck"));
    BttnCheck->setFixedSize(121, 25);
    // Stays disabled until a unit's report has been read, since ActionCheck needs m_shownKey.
    BttnCheck->setEnabled(false);
    connect(BttnCheck, &QPushButton::clicked, this, &TWindowViewer::ActionCheck);
    BttnConfirm = new QPushButton(QStringLiteral("&Баталгаажуулах"), this);
    BttnConfirm->setObjectName(QStringLiteral("BttnConfirm"));
    // The count of units done that ActionConfirm returns is not used by the buttons.
    connect(BttnConfirm, &QPushButton::clicked, this, [this] { ActionConfirm(false); });
    BttnUndo = new QPushButton(QStringLiteral("Баталгаажуулалт &цуцлах"), this);
    BttnUndo->setObjectName(QStringLiteral("BttnUndo"));
    connect(BttnUndo, &QPushButton::clicked, this, [this] { ActionConfirm(true); });
    // Several units are confirmed at once.
    GridOrgName->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LabelCheck = new QLabel(this);
    LabelCheck->setObjectName(QStringLiteral("LabelCheck"));
    ListError = new QListWidget(this);
    ListError->setObjectName(QStringLiteral("ListError"));
    ListError->setFixedHeight(90);
    // Shown only when a check or a confirmation leaves lines in it.
    ListError->hide();
    // The list row is used as the index into m_errorCells: the check adds error lines in the same
    // order, and any trailing failure or refusal line has no entry, so JumpToLine ignores it.
    connect(ListError, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *Item) { JumpToLine(ListError->row(Item)); });
    BttnClose = DialogButton("BttnClose", QStringLiteral("&Хаах"), ModalClose);
    ButtonKeys(BttnClose, BttnClose);
    // Enter checks on the check button; confirming and undoing take a click or Space, never a stray Enter.
    ButtonKeys(BttnCheck, BttnClose);
    for (QPushButton *b : {BttnCheck, BttnConfirm, BttnUndo})
        b->setAutoDefault(false);
    // Room around the longer captions as on the other buttons, whatever the style's own padding.
    for (QPushButton *b : {BttnConfirm, BttnUndo})
        b->setMinimumSize(b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 28, 25);

    // What the check or the confirmation found stands on a line of its own above the buttons: beside them a
    // longer count would be drawn over the undo button.
    LabelCheck->setWordWrap(true);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(BttnCheck);
    checkRow->addWidget(BttnConfirm);
    checkRow->addWidget(BttnUndo);
    checkRow->addStretch(1);
    checkRow->addWidget(BttnClose);
    auto *panel = new QVBoxLayout;
    panel->addWidget(LabelOrgName);
    panel->addWidget(GridReport, 1);
    panel->addWidget(ListError);
    panel->addWidget(LabelCheck);
    panel->addLayout(checkRow);
    auto *all = new QHBoxLayout(this);
    all->setContentsMargins(0, 0, 6, 6);
    all->addWidget(GridOrgName);
    all->addLayout(panel, 1);
}

// Clears whatever a previous showing left (model, shown key, check result, error list) before the
// scope is read, so a failed read leaves no stale report behind.
bool TWindowViewer::Browse(ReportStore &Store, const ReportInfo &ValueReport, const QColor &ValueColor)
{
    SetBackground(ValueColor);
    m_store = &Store;
    VolRepForm.Assign(&ValueReport);
    setWindowTitle(QStringLiteral("Шалгах тайлан: ") + VolRepForm.Title());
    LabelOrgName->setText(QStringLiteral("Байгууллагын нэр: "));
    GridReport->setModel(nullptr);
    m_shownKey.clear();
    BttnCheck->setEnabled(false);
    LabelCheck->clear();
    ListError->clear();
    ListError->hide();
    // The grid shows the units in the scope's order; a double click reads the unit under its cursor.
    GridOrgName->Unbind();
    if (!ReadScope())
        return false;
    // Bound only after ReadScope has rebuilt m_units, and unbound again once the dialog closes.
    GridOrgName->Bind(&m_units);
    const int result = ShowModal();
    GridOrgName->Unbind();
    GridReport->setModel(nullptr);
    return result == ModalOk;
}

// When the store's scope is not Listed, m_scope and m_units keep their previous contents and
// nothing is redrawn; ActionConfirm ignores this result.
bool TWindowViewer::ReadScope()
{
    ReportScope scope = m_store->ReadScope(VolRepForm.Key());
    if (!scope.Listed)
        return false;
    m_scope = std::move(scope);
    m_units = ScopeTable(m_scope);
    // The form-changed set is rebuilt from every fresh read, so the label and the note in
    // GridOrgNameDblClick follow the latest scope.
    NoteFormChanged(m_scope);
    return true;
}

void TWindowViewer::GridOrgNameDblClick()
{
    // The previous report is cleared first, so on every early return below the panel shows nothing
    // from the last unit.
    GridReport->setModel(nullptr);
    m_shownKey.clear();
    BttnCheck->setEnabled(false);
    LabelCheck->clear();
    ListError->clear();
    ListError->hide();
    const int row = GridOrgName->CurrentRow();
    // The list rows follow m_scope.Units, so the current row indexes it directly; no store or no
    // current row does nothing.
    if (!m_store || row < 0 || row >= int(m_scope.Units.size()))
        return;
    const ScopeUnit &unit = m_scope.Units[std::size_t(row)];
    // A unit whose Valid is 0 has no report to read.
    if (unit.Valid == 0) {
        LabelOrgName->setText(QStringLiteral("Мэдээлэл алга."));
        return;
    }
    const QString key = unit.Key;
    LabelOrgName->setText(QStringLiteral("Байгууллага: ") + unit.Name +
                          (m_formChanged.contains(key) ? QStringLiteral(" — ") + FormChangedText() +
                                                             QStringLiteral(": тайлан шинэ томьёонд таарахгүй; "
                                                                            "баталгаажуулалтыг цуцалбал нэгж засна.")
                                                       : QString()));
    // No stored report leaves the grid empty and the check button disabled.
    const std::optional<StoredReport> report = m_store->ReadReport(VolRepForm, key);
    if (!report)
        return;
    m_report = StoredReportGrid(*report);
    // The key is kept only after a successful read, so ActionCheck always re-reads a report that
    // was shown.
    m_shownKey = key;
    LayoutReport();
    BttnCheck->setEnabled(true);
}

void TWindowViewer::LayoutReport()
{
    ShowValueColumns(GridReport, m_sheet, &m_report, ValueCaptions(*m_store, VolRepForm.Key(), 1, VolRepForm.Column()),
                     180, 75);
}

void TWindowViewer::ActionCheck()
{
    // Nothing is checked before a unit's report has been shown.
    if (m_shownKey.isEmpty())
        return;
    ListError->clear();
    // The report is read again: the check looks at what is stored now, and the grid shows the same values.
    const std::optional<StoredReport> report = m_store->ReadReport(VolRepForm, m_shownKey);
    if (!report)
        return;
    m_report = StoredReportGrid(*report);
    LayoutReport();
    EntryCheck check;
    const EntryCheckResult result = check.CheckEntryValues(report->Values, report->ColumnFormulas, report->RowFormulas);
    // m_errorCells is rebuilt line for line with the list, for JumpToLine.
    m_errorCells.clear();
    for (const EntryCheckLine &line : result.Lines) {
        ListError->addItem(ErrorListText(line));
        m_errorCells.emplace_back(line.Row, line.Column);
    }
    // Counted before the failure message is added: three error lines plus a failure give four list
    // lines and a count of 3.
    const std::size_t lines = result.Lines.size();
    if (result.Failure)
        ListError->addItem(result.Failure->Message);
    ListError->setVisible(ListError->count() > 0);
    // The no-error text appears only when the list is empty, so a failure alone shows a count of
    // 0.
    LabelCheck->setText(ListError->count() == 0 ? QStringLiteral("Алдаагүй.")
                                                : QStringLiteral("Алдаа: ") + QString::number(lines));
}

int TWindowViewer::ActionConfirm(bool Undo)
{
    if (!m_store)
        return 0;
    // Both the selection and the current unit are taken before the list is unbound and re-read, so
    // RebindScopeList can restore them on the new rows.
    const QStringList units = SelectedScopeUnits(GridOrgName, m_scope);
    const QString current = CurrentScopeUnit(GridOrgName, m_scope);
    const ApprovalBatch batch = m_store->Confirm(VolRepForm.Key(), units, Undo);
    // The list is read again; the grid shows it afresh with the same units highlighted, beside the report still
    // shown.
    GridOrgName->Unbind();
    // ReadScope also resets LabelCheck through NoteFormChanged; the batch text set below replaces
    // that.
    ReadScope();
    RebindScopeList(GridOrgName, &m_units, m_scope, current, units);
    // The list now holds refusals, not error lines, so JumpToLine must find no cells for them.
    m_errorCells.clear();
    ListError->clear();
    ListError->addItems(batch.Refused);
    ListError->setVisible(!batch.Refused.isEmpty());
    LabelCheck->setText(ApprovalBatchText(batch, Undo));
    return batch.Done;
}

void TWindowViewer::NoteFormChanged(const ReportScope &Scope)
{
    m_formChanged.clear();
    for (const ScopeUnit &u : Scope.Units)
        if (u.FormChanged)
            m_formChanged << u.Key;
    if (!m_formChanged.isEmpty())
        LabelCheck->setText(FormChangedText().left(1).toUpper() + FormChangedText().mid(1) +
                            QStringLiteral(" тайлан: ") + QString::number(m_formChanged.size()));
}

void TWindowViewer::JumpToLine(int Line)
{
    if (Line < 0 || Line >= int(m_errorCells.size()) || !GridReport->model())
        return;
    // The grid shows the title and the number before the value columns, one line per row of the form.
    const auto [row, column] = m_errorCells[std::size_t(Line)];
    // The error's row is shifted down by one and its column up by one: an error at (5, 2) selects
    // model cell (4, 3); an index the model rejects is ignored.
    const QModelIndex cell = GridReport->model()->index(row - 1, column + 1);
    if (!cell.isValid())
        return;
    GridReport->setCurrentIndex(cell);
    GridReport->scrollTo(cell);
    GridReport->setFocus();
}

QString TWindowViewer::ShownOrganisation() const
{
    // The label's whole text, including any form-changed note or the no-data text.
    return LabelOrgName->text();
}

QStringList TWindowViewer::ErrorLines() const
{
    // Every list line, including any failure message or refusal, not only the check's error lines.
    QStringList lines;
    for (int i = 0; i < ListError->count(); ++i)
        lines << ListError->item(i)->text();
    return lines;
}

} // namespace lumir
