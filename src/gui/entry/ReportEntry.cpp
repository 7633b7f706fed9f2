/*
 * A window for entering one report's values, built by AssignReport: it reads the stored report,
 * wraps it in an EntryTableModel and shows it through two views of that one model, a fixed grid of
 * row titles and numbers and a scrolling value grid. Save, check, export and import are offered
 * through Offers and Run; a lock text read at assignment makes the window read-only. Last year's
 * values are either read in parallel during assignment or read later through LoadPrevious, and
 * serve both as the second line of each cell and for the check's comparison warnings. The errors
 * and warnings of the last check back JumpToLine, and the window-modified flag drives the save
 * question on close.
 */
#include "ReportEntry.h"

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/StatusNote.h"
#include "dialogs/BandHeader.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/NolMessage.h"
#include "dialogs/NolMessageText.h"
#include "dialogs/FileDialogs.h"
#include "entry/EntryTableModel.h"
#include "entry/EntryValueView.h"
#include "entry/dlgReportImport.h"
#include "report/EntryText.h"
#include "report/ReportWorkbook.h"
#include "store/ReportStore.h"
#include "workbook/XlsxWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <future>

namespace lumir {

namespace {
// Row height in pixels; while last year shows, a two-line row is 2 × 25 − 6 = 44.
constexpr int RowHeight = 25;
// Pixel widths of the title column, the minimum of the number column and each titled value column.
constexpr int TitleWidth = 280, NumberWidth = 25, ValueWidth = 100;
} // namespace

TEntryReportWin::TEntryReportWin(ReportStore &Store, TAppCore &Core, const AppForms &Forms, QWidget *Parent)
    : QWidget(Parent), m_store(Store), m_core(Core), m_forms(Forms)
{
    setObjectName(QStringLiteral("TEntryReportWin"));
    // The window is deleted once closeEvent accepts the close.
    setAttribute(Qt::WA_DeleteOnClose);
}

TEntryReportWin::~TEntryReportWin() = default;

// Returns false when the report cannot be read; the window then has no model, which the actions
// test before doing anything.
bool TEntryReportWin::AssignReport(const ReportInfo &Value)
{
    info.Assign(&Value);
    // With last year shown, last year's values are read on a connection of their own while this year's are.
    std::future<std::optional<EntryGrid>> previous;
    // The future is valid only when the setting is on and LastYearApart gave a reader;
    // std::launch::async starts that reader on another thread at once.
    if (m_core.EntryShowsPreviousYear)
        if (auto apart = m_store.LastYearApart(info))
            previous = std::async(std::launch::async, std::move(apart));
    std::optional<StoredReport> report = m_store.ReadReport(info);
    // An early return still waits for the last-year read, since a future from std::async blocks in
    // its destructor.
    if (!report)
        return false;
    // A confirmed report is the statistics office's: its unit may look, check and export, never change it.
    const ReportLock lock = m_store.ReadLock(info.Key(), m_core.AppUser().UserKey());
    // A non-empty m_locked makes the window read-only throughout: no edit triggers, Save and
    // Import not offered, and RefusedByLock stops each change.
    m_locked = lock.Locked ? lock.Text() : QString();
    // "[*]" is where Qt shows the modified mark set by setWindowModified.
    setWindowTitle(info.Title() + QStringLiteral("[*]"));

    QColor mark = m_core.ColorError;
    // The error colour at alpha 70 of 255, so values stay readable under the mark.
    mark.setAlpha(70);
    m_model = new EntryTableModel(std::move(*report), mark, this);
    // get() rethrows the reader's exception; after a StoreError m_previousRead stays false, so
    // LoadPrevious reads again later.
    if (previous.valid()) {
        try {
            m_model->SetPrevious(previous.get());
            m_previousRead = true;
        } catch (const StoreError &) {
            // Read again on the window's own connection below, which tells the unit what went wrong.
        }
    }
    // Every change passed through the model's Changed marks the window modified.
    connect(m_model, &EntryTableModel::Edited, this, [this] { SetModified(true); });
    // The message waits until the editor has closed.
    connect(m_model, &EntryTableModel::Refused, this, [this](const QString &Text) { ShowRefusal(Text); },
            Qt::QueuedConnection);

    // Both views share one model with the same fixed row height, so row n of the titles grid lines
    // up with row n of the values grid.
    const auto setUp = [this](QTableView *View) {
        View->setModel(m_model);
        View->setHorizontalHeader(new BandHeader(View));
        View->verticalHeader()->hide();
        View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        View->verticalHeader()->setDefaultSectionSize(RowHeight);
        View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        View->setFrameShape(QFrame::NoFrame);
        View->setWordWrap(false);
    };
    // The row titles and numbers: a grid of their own beside the values, so they stay in view.
    m_titles = new QTableView(this);
    m_titles->setObjectName(QStringLiteral("DBGridTitles"));
    setUp(m_titles);
    // The titles grid hides every form column and shows only model columns 0 and 1.
    for (int c = 2; c < m_model->columnCount(); ++c)
        m_titles->setColumnHidden(c, true);
    m_titles->setColumnWidth(0, TitleWidth);
    // Wide enough for the form's largest row number (four digits on the largest forms).
    const int numberWidth =
        std::max(NumberWidth, m_titles->fontMetrics().horizontalAdvance(QString::number(info.Row())) + 12);
    m_titles->setColumnWidth(1, numberWidth);
    m_titles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The titles grid never takes focus, editing or selection; all keys and actions belong to the
    // value grid.
    m_titles->setFocusPolicy(Qt::NoFocus);
    m_titles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_titles->setSelectionMode(QAbstractItemView::NoSelection);
    // Both columns plus 2 pixels, so the titles grid never scrolls sideways.
    m_titles->setFixedWidth(TitleWidth + numberWidth + 2);
    m_titles->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    m_values = new EntryValueView(this);
    m_values->setObjectName(QStringLiteral("DBGridReport"));
    setUp(m_values);
    // The value grid hides the title and number columns, so the two grids split the model's
    // columns between them.
    m_values->setColumnHidden(0, true);
    m_values->setColumnHidden(1, true);
    m_values->setItemDelegate(new EntryDelegate(m_values));
    m_values->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A locked report gets no edit trigger at all.
    m_values->setEditTriggers(m_locked.isEmpty() ? QAbstractItemView::AnyKeyPressed |
                                                       QAbstractItemView::DoubleClicked |
                                                       QAbstractItemView::EditKeyPressed
                                                 : QAbstractItemView::NoEditTriggers);
    m_values->horizontalHeader()->setSectionsMovable(false);
    // Form column c is model column c + 1; only titled columns get ValueWidth, and value() gives
    // an empty title past the list's end.
    for (int c = 1; c <= info.Column(); ++c)
        if (!m_model->Stored().ColumnTitles.value(c - 1).isEmpty())
            m_values->setColumnWidth(c + 1, ValueWidth);
    // Scrolling runs one way, from the values to the titles; the titles grid has no vertical
    // scroll bar of its own.
    connect(m_values->verticalScrollBar(), &QScrollBar::valueChanged, m_titles->verticalScrollBar(),
            &QScrollBar::setValue);

    // WidgetShortcut makes each shortcut fire only while the value grid has focus; the same
    // actions make up its context menu.
    const auto action = [this](const char *Name, const QString &Caption, QKeySequence::StandardKey Key, auto Slot) {
        auto *a = new QAction(Caption, m_values);
        a->setObjectName(QString::fromLatin1(Name));
        a->setShortcut(Key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, Slot);
        m_values->addAction(a);
    };
    // Cut copies the selection and then empties it.
    action("ActionCut", QStringLiteral("Хайчлах"), QKeySequence::Cut, [this] { CopySelection(true); });
    action("ActionCopy", QStringLiteral("Хуулах"), QKeySequence::Copy, [this] { CopySelection(false); });
    action("ActionPaste", QStringLiteral("Буулгах"), QKeySequence::Paste,
           [this] { PasteText(QApplication::clipboard()->text()); });
    action("ActionDelete", QStringLiteral("Устгах"), QKeySequence::Delete, [this] { DeleteSelection(); });
    action("ActionSelectAll", QStringLiteral("Бүгдийг сонгох"), QKeySequence::SelectAll,
           [this] { m_values->selectAll(); });
    m_values->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The lock text goes above the options bar and the grids.
    if (!m_locked.isEmpty()) {
        auto *line = new QLabel(m_locked, this);
        line->setObjectName(QStringLiteral("LockLine"));
        line->setMargin(4);
        line->setWordWrap(true);
        outer->addWidget(line);
    }
    outer->addWidget(PreviousOptions());
    auto *grids = new QHBoxLayout;
    grids->setSpacing(0);
    grids->addWidget(m_titles);
    grids->addWidget(m_values, 1);
    outer->addLayout(grids, 1);

    // ShowPrevious may fail to load last year; the cells then stay on one line.
    if (m_core.EntryShowsPreviousYear)
        ShowPrevious(true);
    // The cursor starts on form cell (1, 1), which is model column 2.
    m_values->setCurrentIndex(m_model->index(0, 2));
    m_values->setFocus();
    // A freshly opened report counts as unsaved only after a change.
    SetModified(false);
    return true;
}

// Builds the bar with the last-year checkbox, the compare checkbox and the change ratio in
// percent, which is enabled only while compare is checked.
QWidget *TEntryReportWin::PreviousOptions()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PreviousOptions"));
    m_showPrevious = new QCheckBox(QStringLiteral("Өмнөх оны утга"), bar);
    m_showPrevious->setObjectName(QStringLiteral("CheckShowPrevious"));
    m_compare = new QCheckBox(QStringLiteral("Өмнөх онтой харьцуулах"), bar);
    m_compare->setObjectName(QStringLiteral("CheckComparePrevious"));
    m_ratio = new QDoubleSpinBox(bar);
    m_ratio->setObjectName(QStringLiteral("SpinChangeRatio"));
    // A ratio of 0 would warn about every value that changed at all.
    m_ratio->setRange(0.1, 100000);
    m_ratio->setDecimals(1);
    m_ratio->setSuffix(QStringLiteral("%"));
    // DefaultChangeRatio is a fraction and the box shows percent; the check divides by 100 again.
    m_ratio->setValue(DefaultChangeRatio * 100);
    m_ratio->setToolTip(QStringLiteral("Өмнөх оны утгаас хэдэн хувиар өөрчлөгдвөл анхааруулах"));
    m_ratio->setEnabled(false);
    // The setting stores what ShowPrevious managed to show, so a failed load saves false.
    connect(m_showPrevious, &QCheckBox::toggled, this,
            [this](bool On) { m_core.EntryShowsPreviousYear = ShowPrevious(On); });
    connect(m_compare, &QCheckBox::toggled, m_ratio, &QWidget::setEnabled);
    // Room for the whole caption beside the box whatever the style draws the box with.
    for (QCheckBox *b : {m_showPrevious, m_compare})
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 36);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(m_showPrevious);
    row->addSpacing(16);
    row->addWidget(m_compare);
    row->addWidget(m_ratio);
    row->addStretch(1);
    return bar;
}

// Reads last year once; an empty result (no report last year) is kept like any other, while a
// StoreError leaves m_previousRead false so the next call tries again.
const std::optional<EntryGrid> &TEntryReportWin::LoadPrevious()
{
    if (!m_previousRead) {
        m_model->SetPrevious(m_store.ReadLastYear(info));
        m_previousRead = true;
    }
    return m_model->Previous();
}

// Returns the state actually applied, which is false when last year could not be loaded.
bool TEntryReportWin::ShowPrevious(bool Value)
{
    if (!m_model)
        return false;
    if (Value) {
        try {
            if (!LoadPrevious()) {
                // The missing report is named by the working year minus one.
                ShowStatus(this, QStringLiteral("%1 оны тайлан алга.").arg(m_store.WorkingYear() - 1));
                Value = false;
            }
        } catch (const StoreError &e) {
            m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, StoreErrorText(e));
            Value = false;
        }
    }
    m_model->SetShowPrevious(Value);
    // Two lines per cell while last year shows; both grids keep the same row height to stay aligned.
    for (QTableView *view : {static_cast<QTableView *>(m_titles), static_cast<QTableView *>(m_values)})
        view->verticalHeader()->setDefaultSectionSize(Value ? 2 * RowHeight - 6 : RowHeight);
    // Blocked so setting the box does not call back into ShowPrevious through toggled.
    const QSignalBlocker quiet(m_showPrevious);
    m_showPrevious->setChecked(Value);
    return Value;
}

// Ratio is a fraction: 0.25 shows as 25.0%.
void TEntryReportWin::SetCompareWithPrevious(bool Value, double Ratio)
{
    m_ratio->setValue(Ratio * 100);
    m_compare->setChecked(Value);
}

// Only the four report commands are offered; a locked report keeps Check and Export.
bool TEntryReportWin::Offers(ReportCommand Command) const
{
    // A confirmed report is only read: its save and import are not offered, so their buttons stand disabled
    // (the lock line above the grid says why).
    if (!m_locked.isEmpty() && (Command == ReportCommand::Save || Command == ReportCommand::Import))
        return false;
    return Command == ReportCommand::Save || Command == ReportCommand::Check || Command == ReportCommand::Export ||
           Command == ReportCommand::Import;
}

void TEntryReportWin::Run(ReportCommand Command)
{
    switch (Command) {
    case ReportCommand::Save: ActionSaveToServer(); break;
    case ReportCommand::Check: ActionCheckEntryData(); break;
    case ReportCommand::Export: ActionExportToFile(); break;
    case ReportCommand::Import: ActionImportFromExcel(); break;
    }
}

const EntryGrid &TEntryReportWin::Values() const { return m_model->Stored().Values; }
bool TEntryReportWin::Modified() const { return isWindowModified(); }
// False while the window has no model.
bool TEntryReportWin::IsMarked(int Row, int Column) const { return m_model && m_model->IsMarked(Row, Column); }
QTableView *TEntryReportWin::ValueGrid() const { return m_values; }
QTableView *TEntryReportWin::TitleGrid() const { return m_titles; }

void TEntryReportWin::SetModified(bool Value) { setWindowModified(Value); }

// Commits an open cell editor, so each action works on what was typed.
void TEntryReportWin::FinishEditing()
{
    if (m_values)
        m_values->FinishEditing();
}

// Shows the lock text and returns true when the report is locked; each changing action stops on
// true.
bool TEntryReportWin::RefusedByLock()
{
    if (m_locked.isEmpty())
        return false;
    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, m_locked);
    return true;
}

void TEntryReportWin::ShowRefusal(const QString &Text)
{
    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, RefusedValueText(Text));
}

// The audit marks the save as an import when values came from Excel since the last save.
bool TEntryReportWin::ActionSaveToServer()
{
    if (!m_model || RefusedByLock())
        return false;
    FinishEditing();
    const TAppCore &core = m_core;
    SaveOutcome outcome;
    try {
        // The window tells only whether the report has errors; their list is the check's command.
        // Judged by the formulas the window's check uses, read with the sheet.
        const StoredReport &stored = m_model->Stored();
        outcome = m_store.SaveReport(info, m_model->Values(),
                                     ReportStore::SaveFormulas{stored.ColumnFormulas, stored.RowFormulas},
                                     SaveLines::FirstOnly, m_imported ? AuditAction::Import : AuditAction::Save);
    } catch (const StoreError &e) {
        // Nothing was stored; the values stay in the window, still unsaved.
        m_forms.ToolMessage->BrowseERR(core.ColorBackground, StoreErrorText(e));
        return false;
    }
    // Reached only after a successful save; the next save is audited as a plain save.
    SetModified(false);
    m_imported = false;
    // Saved either way: the caption says so, the colour and the text tell a report with errors.
    if (outcome.Correct)
        m_forms.ToolMessage->ShowTEXT(core.ColorBackground, core.ColorText, QStringLiteral("Хадгалах"),
                                      QStringLiteral("Хадгалав."));
    else
        m_forms.ToolMessage->ShowTEXT(core.ColorBackground, core.ColorError, QStringLiteral("Хадгалах"),
                                      QStringLiteral("Хадгалав. Алдааг засна уу."));
    ShowStatus(this, SavedStatusText(info.Title(), outcome.Correct));
    return true;
}

// Returns true only when the formulas find no errors; previous-year warnings never count, and a
// check failure returns false.
bool TEntryReportWin::ActionCheckEntryData()
{
    if (!m_model)
        return false;
    FinishEditing();
    const TAppCore &core = m_core;
    EntryCheck check;
    // The formulas as read with the sheet: the form's definition does not change under an open window.
    EntryCheckResult result =
        check.CheckEntryValues(m_model->Values(), m_model->Stored().ColumnFormulas, m_model->Stored().RowFormulas);
    QStringList texts;
    for (const EntryCheckLine &line : result.Lines)
        texts << ErrorListText(line);
    // Kept for JumpToLine: list line n up to the error count is lstError[n].
    lstError = std::move(result.Lines);
    m_model->SetMarks(lstError);
    // Cleared before each check so old warnings do not shift the numbering of JumpToLine.
    m_warnings.clear();
    if (m_compare->isChecked()) {
        try {
            if (const std::optional<EntryGrid> &last = LoadPrevious())
                m_warnings = ComparePreviousYear(m_model->Values(), *last, m_ratio->value() / 100);
        } catch (const StoreError &e) {
            // The formulas' verdict stands without last year's values; the user is told why warnings are missing.
            m_forms.ToolMessage->BrowseERR(core.ColorBackground, StoreErrorText(e));
        }
    }
    // Warnings follow the errors and never make the report wrong.
    texts << PreviousYearWarningTexts(m_warnings);
    if (result.Failure) {
        m_forms.ToolMessage->BrowseERR(core.ColorBackground, result.Failure->Message);
        return false;
    }
    if (texts.isEmpty())
        ShowAppMessage(*m_forms.ToolMessage, core, 200);
    else
        m_forms.ToolErrorText->BrowseMSG(
            core.ColorBackground, texts, [this](int Line) { JumpToLine(Line); },
            [this] { return CurrentCellOnScreen(); });
    return lstError.empty();
}

void TEntryReportWin::JumpToLine(int Line)
{
    const int errors = int(lstError.size());
    if (!m_values || Line < 0 || Line >= errors + int(m_warnings.size()))
        return;
    const auto [row, column] =
        Line < errors
            ? std::pair(lstError[std::size_t(Line)].Row, lstError[std::size_t(Line)].Column)
            : std::pair(m_warnings[std::size_t(Line - errors)].Row, m_warnings[std::size_t(Line - errors)].Column);
    const QModelIndex cell = m_model->index(row - 1, column + 1);
    // Invalid for a line pointing outside the grid.
    if (!cell.isValid())
        return;
    m_values->setCurrentIndex(cell);
    m_values->scrollTo(cell);
    m_values->setFocus();
}

void TEntryReportWin::ActionExportToFile()
{
    if (!m_model)
        return;
    FinishEditing();
    QFileDialog dialog(this, QStringLiteral("Excel файлд гаргах"));
    dialog.setObjectName(QStringLiteral("DialogSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Excel (*.xlsx)"));
    const QString file = WorkbookFileName(AskFileName(dialog, SuggestedWorkbookName(info.Title())));
    // An empty name means the user cancelled the file dialog.
    if (file.isEmpty())
        return;
    const StoredReport &r = m_model->Stored();
    QString error;
    if (!WriteReportWorkbook(file, info.Title(), r.RowTitles, r.ColumnTitles, r.Values, error))
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, error);
    else
        ShowStatus(this, WrittenStatusText(file));
}

// The current cell's rectangle in screen coordinates, mapped from the viewport.
QRect TEntryReportWin::CurrentCellOnScreen() const
{
    if (!m_values)
        return {};
    const QRect cell = m_values->visualRect(m_values->currentIndex());
    return QRect(m_values->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

// Imports only a found block that fits the form, then reports every cell as changed.
bool TEntryReportWin::ActionImportFromExcel()
{
    if (!m_model || !m_forms.WindowImport || RefusedByLock())
        return false;
    FinishEditing();
    // The dialog and its questions took the focus; the keys (Ctrl+S, F6) go to the grid again afterwards,
    // whether or not something was imported.
    struct FocusBack {
        QWidget *Grid;
        ~FocusBack() { Grid->setFocus(Qt::OtherFocusReason); }
    } back{m_values};
    TWindowImport &dialog = *m_forms.WindowImport;
    // The dialog closes with "Импорт хийх" only over a found block; a preview without one imports nothing.
    if (!dialog.Browse(m_core.ColorBackground, info.Column(), info.Row()) || !dialog.Import().Found())
        return false;
    // A block reaching past the form is refused whole, before any value is written.
    if (const QString beyond = dialog.Import().BoundError(); !beyond.isEmpty()) {
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, beyond);
        return false;
    }
    EntryGrid &values = m_model->Values();
    dialog.Import().FillGrid(values);
    m_imported = true;
    // Every cell is reported, so all check marks are cleared and the whole grid redraws; a 10 × 5
    // form gives 50 pairs.
    std::vector<std::pair<int, int>> cells;
    cells.reserve(std::size_t(values.Rows()) * std::size_t(values.Columns()));
    for (int r = 1; r <= values.Rows(); ++r)
        for (int c = 1; c <= values.Columns(); ++c)
            cells.emplace_back(r, c);
    m_model->Changed(cells);
    m_values->setCurrentIndex(m_model->index(0, 2));
    m_values->scrollTo(m_model->index(0, 2));
    return true;
}

// The block's top-left goes to the current cell: model index (0, 2) is form cell (1, 1).
bool TEntryReportWin::PasteText(const QString &Text)
{
    if (!m_model || RefusedByLock())
        return false;
    const QModelIndex at = m_values->currentIndex();
    if (!at.isValid() || at.column() < 2)
        return false;
    // Accepts the settings' decimal separator as well as "."; an unreadable value stops the whole
    // paste.
    const PasteBlock block = ReadPasteBlock(Text, EntryDecimalPoint());
    if (!block.Ok) {
        ShowRefusal(block.BadText);
        return false;
    }
    // PasteInto returns the cells it changed, so only those lose their marks.
    m_model->Changed(PasteInto(m_model->Values(), at.row() + 1, at.column() - 1, block));
    return true;
}

// Copies the bounding rectangle of the selection, so gaps in a scattered selection are copied too.
void TEntryReportWin::CopySelection(bool Cut)
{
    const QModelIndexList cells = m_values->selectionModel()->selectedIndexes();
    if (cells.isEmpty())
        return;
    int top = INT_MAX, left = INT_MAX, bottom = 0, right = 0;
    for (const QModelIndex &i : cells) {
        top = std::min(top, i.row() + 1), bottom = std::max(bottom, i.row() + 1);
        left = std::min(left, i.column() - 1), right = std::max(right, i.column() - 1);
    }
    // Model columns 0 and 1 map to form columns −1 and 0; clamping to 1 keeps them out, and a
    // selection of only those columns copies nothing.
    left = std::max(left, 1);
    if (right < left)
        return;
    QApplication::clipboard()->setText(CopyBlockText(m_model->Values(), top, left, bottom, right));
    if (Cut)
        DeleteSelection();
}

// Cells already empty are skipped, so an empty selection reports nothing and the window does not
// turn modified.
void TEntryReportWin::DeleteSelection()
{
    if (RefusedByLock())
        return;
    std::vector<std::pair<int, int>> changed;
    for (const QModelIndex &i : m_values->selectionModel()->selectedIndexes()) {
        const int r = i.row() + 1, c = i.column() - 1;
        // c < 1 skips the title and number columns.
        if (c < 1 || m_model->Values().IsEmpty(r, c))
            continue;
        m_model->Values().SetEmpty(r, c);
        changed.emplace_back(r, c);
    }
    m_model->Changed(changed);
}

// Returns true when the window may close; after the Save answer that happens only if the save
// succeeded.
bool TEntryReportWin::MaybeClose()
{
    FinishEditing();
    if (!Modified())
        return true;
    QMessageBox box(QMessageBox::Question, info.Title(),
                    QStringLiteral("Хадгалаагүй утгууд байна. Хадгалах уу?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("UnsavedQuestion"));
    box.button(QMessageBox::Save)->setText(texts::ButtonSave());
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Хадгалахгүй"));
    box.button(QMessageBox::Cancel)->setText(texts::ButtonCancel());
    box.setDefaultButton(QMessageBox::Save);
    switch (RunModal(box)) {
    case QMessageBox::Save: return ActionSaveToServer();
    // Clearing the flag keeps a later MaybeClose from asking again.
    case QMessageBox::Discard: SetModified(false); return true;
    default: return false;
    }
}

// Cancel or a failed save ignores the event, so the window stays open.
void TEntryReportWin::closeEvent(QCloseEvent *Event)
{
    if (MaybeClose())
        Event->accept();
    else
        Event->ignore();
}

} // namespace lumir
