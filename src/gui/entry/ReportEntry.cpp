#include "ReportEntry.h"

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "data/AppDATA.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/NolMessage.h"
#include "dialogs/NolMessageText.h"
#include "entry/dlgReportImport.h"
#include "report/EntryText.h"
#include "workbook/ReportWorkbook.h"
#include "workbook/XlsxWriter.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace lumir {

namespace {
constexpr int BandRole = Qt::UserRole + 1;
constexpr int RowHeight = 25;
constexpr int TitleWidth = 280, NumberWidth = 25, ValueWidth = 100;

QChar DecimalPoint()
{
    const QString p = QLocale().decimalPoint();
    return p.isEmpty() ? QLatin1Char('.') : p.front();
}
} // namespace

// The values of the window as a table: column 0 the row title, column 1 the row number, column c + 1 the
// form's column c. Cells show their value with 15 digits, empty cells show nothing.
class EntryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    EntryTableModel(StoredReport Report, QColor Mark, QObject *Parent)
        : QAbstractTableModel(Parent), m_report(std::move(Report)), m_mark(Mark),
          m_marked(std::size_t(m_report.Values.Rows()) * std::size_t(m_report.Values.Columns()), 0)
    {
    }

    const StoredReport &Stored() const { return m_report; }
    int FormRows() const { return m_report.Values.Rows(); }
    int FormColumns() const { return m_report.Values.Columns(); }

    int rowCount(const QModelIndex &Parent = {}) const override { return Parent.isValid() ? 0 : FormRows(); }
    int columnCount(const QModelIndex &Parent = {}) const override
    {
        return Parent.isValid() ? 0 : FormColumns() + 2;
    }

    QVariant data(const QModelIndex &Index, int Role) const override
    {
        const int r = Index.row() + 1, c = Index.column() - 1;
        switch (Role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (Index.column() == 0)
                return m_report.RowTitles.value(Index.row());
            if (Index.column() == 1)
                return r;
            return EntryValueText(m_report.Values.Cell(r, c));
        case Qt::TextAlignmentRole:
            if (Index.column() == 0)
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
            if (Index.column() == 1)
                return QVariant::fromValue(Qt::AlignCenter);
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (Index.column() >= 2 && IsMarked(r, c))
                return m_mark;
            return {};
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &Index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Index.column() >= 2)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override
    {
        if (Role != Qt::EditRole || Index.column() < 2)
            return false;
        const QString text = Value.toString();
        const EntryValue v = ReadEntryValue(text, DecimalPoint());
        if (!v.Ok) {
            emit Refused(text);
            return false;
        }
        const int r = Index.row() + 1, c = Index.column() - 1;
        if (v.Value == m_report.Values.Cell(r, c))
            return true;
        if (v.Value)
            m_report.Values.SetValue(r, c, *v.Value);
        else
            m_report.Values.SetEmpty(r, c);
        Changed({{r, c}});
        return true;
    }

    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || (Role != Qt::DisplayRole && Role != BandRole))
            return QAbstractTableModel::headerData(Section, Orientation, Role);
        if (Section == 0)
            return Role == BandRole ? QString() : QStringLiteral("Тайлан");
        if (Section == 1)
            return Role == BandRole ? QString() : QStringLiteral("№");
        const ValueColumnCaption caption = ValueColumnCaptionOf(Section - 1, m_report.ColumnTitles.value(Section - 2));
        return Role == BandRole ? caption.Band : caption.Caption;
    }

    // A paste, a deletion or a typed value: the cells are redrawn and lose their check mark.
    void Changed(const std::vector<std::pair<int, int>> &Cells)
    {
        if (Cells.empty())
            return;
        int top = FormRows(), left = FormColumns(), bottom = 1, right = 1;
        for (const auto &[r, c] : Cells) {
            m_marked[Slot(r, c)] = 0;
            top = std::min(top, r), bottom = std::max(bottom, r);
            left = std::min(left, c), right = std::max(right, c);
        }
        emit dataChanged(index(top - 1, left + 1), index(bottom - 1, right + 1));
        emit Edited();
    }
    EntryGrid &Values() { return m_report.Values; }

    bool IsMarked(int Row, int Column) const
    {
        return Row >= 1 && Row <= FormRows() && Column >= 1 && Column <= FormColumns() && m_marked[Slot(Row, Column)];
    }
    void SetMarks(const std::vector<EntryCheckLine> &Lines)
    {
        std::fill(m_marked.begin(), m_marked.end(), 0);
        for (const EntryCheckLine &l : Lines)
            if (IsInside(l.Row, l.Column))
                m_marked[Slot(l.Row, l.Column)] = 1;
        emit dataChanged(index(0, 2), index(FormRows() - 1, FormColumns() + 1), {Qt::BackgroundRole});
    }

signals:
    void Edited();
    void Refused(const QString &Text);

private:
    bool IsInside(int Row, int Column) const
    {
        return Row >= 1 && Row <= FormRows() && Column >= 1 && Column <= FormColumns();
    }
    std::size_t Slot(int Row, int Column) const
    {
        return std::size_t(Row - 1) * std::size_t(FormColumns()) + std::size_t(Column - 1);
    }

    StoredReport m_report;
    QColor m_mark;
    std::vector<std::uint8_t> m_marked;
};

// Column captions in two levels: the band (the column title) over the run of adjacent columns that share
// it, the caption (the column number) below; a column without a band shows its caption over the full
// height. Both grids of the window use it, so their captions are equally high.
class BandHeader : public QHeaderView {
public:
    explicit BandHeader(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
    {
        setSectionsClickable(false);
        setMinimumSectionSize(NumberWidth);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
        // A band spans several sections: when one changes size, the whole band is drawn again.
        connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        s.setHeight(BandHeight() + CaptionHeight());
        return s;
    }

protected:
    void paintSection(QPainter *Painter, const QRect &Rect, int Logical) const override
    {
        if (!model())
            return;
        const QString band = model()->headerData(Logical, Qt::Horizontal, BandRole).toString();
        const QString caption = model()->headerData(Logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (band.isEmpty()) {
            DrawCell(Painter, Rect, Rect, caption);
            return;
        }
        // The band's full width, from the first to the last visible section of its run.
        int first = visualIndex(Logical), last = first;
        const auto bandAt = [&](int Visual) {
            const int l = logicalIndex(Visual);
            return l >= 0 && !isSectionHidden(l) ? model()->headerData(l, Qt::Horizontal, BandRole).toString()
                                                 : QString();
        };
        while (first > 0 && bandAt(first - 1) == band)
            --first;
        while (last + 1 < count() && bandAt(last + 1) == band)
            ++last;
        const int left = sectionViewportPosition(logicalIndex(first));
        const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
        const QRect bandRect(left, Rect.top(), right - left, BandHeight());
        DrawCell(Painter, bandRect, Rect.intersected(bandRect), band);
        const QRect lower(Rect.left(), Rect.top() + BandHeight(), Rect.width(), Rect.height() - BandHeight());
        DrawCell(Painter, lower, lower, caption);
    }

private:
    int LineHeight() const { return fontMetrics().height(); }
    int BandHeight() const { return 2 * LineHeight() + 6; }
    int CaptionHeight() const
    {
        int lines = 1;
        if (model())
            for (int s = 0; s < model()->columnCount(); ++s)
                lines = std::max<int>(lines, model()->headerData(s, Qt::Horizontal).toString().count(QLatin1Char('\n')) + 1);
        return std::max(RowHeight, lines * LineHeight() + 6);
    }
    // Draws a header cell over Full, only the part inside Clip.
    void DrawCell(QPainter *Painter, const QRect &Full, const QRect &Clip, const QString &Text) const
    {
        Painter->save();
        Painter->setClipRect(Clip);
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = Full;
        opt.section = 0;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_HeaderSection, &opt, Painter, this);
        Painter->setPen(Qt::black);
        Painter->drawText(Full.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, Text);
        Painter->restore();
    }
};

// Enter ends the typing in a cell and goes on in the next one, as Tab does.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject *Editor, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *w = static_cast<QWidget *>(Editor);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Editor, Event);
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return w;
    }
};

// The value grid: Enter moves on like Tab; editing actions work on the selected cells.
class EntryValueView : public QTableView {
public:
    using QTableView::QTableView;

    // Ends typing in a cell, keeping what was typed.
    void FinishEditing()
    {
        if (state() != EditingState)
            return;
        QWidget *editor = QApplication::focusWidget();
        if (editor && viewport()->isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && state() != EditingState) {
            const QModelIndex next = moveCursor(MoveNext, Event->modifiers());
            if (next.isValid())
                setCurrentIndex(next);
            return;
        }
        QTableView::keyPressEvent(Event);
    }
};

TEntryReportWin::TEntryReportWin(TAppDB &Data, const AppForms &Forms, QWidget *Parent)
    : QWidget(Parent), m_data(Data), m_forms(Forms)
{
    setObjectName(QStringLiteral("TEntryReportWin"));
    setAttribute(Qt::WA_DeleteOnClose);
}

TEntryReportWin::~TEntryReportWin() = default;

bool TEntryReportWin::AssignReport(const ReportInfo &Value)
{
    info.Assign(&Value);
    std::optional<StoredReport> report = ReadStoredReport(m_data, info);
    if (!report)
        return false;
    setWindowTitle(info.Title() + QStringLiteral("[*]"));

    QColor mark = m_data.Core().ColorError;
    mark.setAlpha(70);
    m_model = new EntryTableModel(std::move(*report), mark, this);
    connect(m_model, &EntryTableModel::Edited, this, [this] { SetModified(true); });
    // The message waits until the editor has closed.
    connect(m_model, &EntryTableModel::Refused, this, [this](const QString &Text) { ShowRefusal(Text); },
            Qt::QueuedConnection);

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
    for (int c = 2; c < m_model->columnCount(); ++c)
        m_titles->setColumnHidden(c, true);
    m_titles->setColumnWidth(0, TitleWidth);
    m_titles->setColumnWidth(1, NumberWidth);
    m_titles->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titles->setFocusPolicy(Qt::NoFocus);
    m_titles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_titles->setSelectionMode(QAbstractItemView::NoSelection);
    m_titles->setFixedWidth(TitleWidth + NumberWidth + 2);
    m_titles->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    m_values = new EntryValueView(this);
    m_values->setObjectName(QStringLiteral("DBGridReport"));
    setUp(m_values);
    m_values->setColumnHidden(0, true);
    m_values->setColumnHidden(1, true);
    m_values->setItemDelegate(new EntryDelegate(m_values));
    m_values->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_values->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                              QAbstractItemView::EditKeyPressed);
    m_values->horizontalHeader()->setSectionsMovable(false);
    for (int c = 1; c <= info.Column(); ++c)
        if (!m_model->Stored().ColumnTitles.value(c - 1).isEmpty())
            m_values->setColumnWidth(c + 1, ValueWidth);
    connect(m_values->verticalScrollBar(), &QScrollBar::valueChanged, m_titles->verticalScrollBar(),
            &QScrollBar::setValue);

    const auto action = [this](const char *Name, const QString &Caption, QKeySequence::StandardKey Key, auto Slot) {
        auto *a = new QAction(Caption, m_values);
        a->setObjectName(QString::fromLatin1(Name));
        a->setShortcut(Key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, Slot);
        m_values->addAction(a);
    };
    action("ActionCut", QStringLiteral("Хайчлах"), QKeySequence::Cut, [this] { CopySelection(true); });
    action("ActionCopy", QStringLiteral("Хуулах"), QKeySequence::Copy, [this] { CopySelection(false); });
    action("ActionPaste", QStringLiteral("Буулгах"), QKeySequence::Paste,
           [this] { PasteText(QApplication::clipboard()->text()); });
    action("ActionDelete", QStringLiteral("Устгах"), QKeySequence::Delete, [this] { DeleteSelection(); });
    action("ActionSelectAll", QStringLiteral("Бүгдийг сонгох"), QKeySequence::SelectAll,
           [this] { m_values->selectAll(); });
    m_values->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titles);
    layout->addWidget(m_values, 1);

    m_values->setCurrentIndex(m_model->index(0, 2));
    m_values->setFocus();
    SetModified(false);
    return true;
}

bool TEntryReportWin::Offers(ReportCommand Command) const
{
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
bool TEntryReportWin::IsMarked(int Row, int Column) const { return m_model && m_model->IsMarked(Row, Column); }
QTableView *TEntryReportWin::ValueGrid() const { return m_values; }
QTableView *TEntryReportWin::TitleGrid() const { return m_titles; }

void TEntryReportWin::SetModified(bool Value) { setWindowModified(Value); }

void TEntryReportWin::FinishEditing()
{
    if (m_values)
        m_values->FinishEditing();
}

void TEntryReportWin::ShowRefusal(const QString &Text)
{
    m_forms.ToolMessage->BrowseERR(m_data.Core().ColorBackground, RefusedValueText(Text));
}

bool TEntryReportWin::ActionSaveToServer()
{
    if (!m_model)
        return false;
    FinishEditing();
    const TAppCore &core = m_data.Core();
    SaveOutcome outcome;
    try {
        // The window tells only whether the report has errors; their list is the check's command.
        outcome = SaveReport(m_data, info, m_model->Values(), SaveLines::FirstOnly);
    } catch (const DataError &e) {
        // Nothing was stored; the values stay in the window, still unsaved.
        m_forms.ToolMessage->BrowseERR(core.ColorBackground, e.Message());
        return false;
    }
    SetModified(false);
    if (outcome.Correct)
        m_forms.ToolMessage->ShowTEXT(core.ColorBackground, core.ColorText, QStringLiteral("Хадгалах"),
                                      QStringLiteral("Хадгалав."));
    else
        m_forms.ToolMessage->ShowTEXT(core.ColorBackground, core.ColorError, QStringLiteral("Алдаа"),
                                      QStringLiteral("Хадгалав. Алдааг засна уу."));
    return true;
}

bool TEntryReportWin::ActionCheckEntryData()
{
    if (!m_model)
        return false;
    FinishEditing();
    const TAppCore &core = m_data.Core();
    EntryCheck check;
    // The formulas as read with the sheet: the form's definition does not change under an open window.
    EntryCheckResult result =
        check.CheckEntryValues(m_model->Values(), m_model->Stored().ColumnFormulas, m_model->Stored().RowFormulas);
    const QStringList texts = result.Texts();
    lstError = std::move(result.Lines);
    m_model->SetMarks(lstError);
    if (result.Failure) {
        m_forms.ToolMessage->BrowseERR(core.ColorBackground, result.Failure->Message);
        return false;
    }
    if (lstError.empty())
        ShowAppMessage(*m_forms.ToolMessage, core, 200);
    else
        m_forms.ToolErrorText->BrowseMSG(core.ColorBackground, texts, [this](int Line) { JumpToLine(Line); });
    return lstError.empty();
}

void TEntryReportWin::JumpToLine(int Line)
{
    if (!m_values || Line < 0 || Line >= int(lstError.size()))
        return;
    const EntryCheckLine &l = lstError[std::size_t(Line)];
    const QModelIndex cell = m_model->index(l.Row - 1, l.Column + 1);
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
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = WorkbookFileName(dialog.selectedFiles().constFirst());
    if (file.isEmpty())
        return;
    const StoredReport &r = m_model->Stored();
    QString error;
    if (!WriteReportWorkbook(file, info.Title(), r.RowTitles, r.ColumnTitles, r.Values, error))
        m_forms.ToolMessage->BrowseERR(m_data.Core().ColorBackground, error);
}

bool TEntryReportWin::ActionImportFromExcel()
{
    if (!m_model || !m_forms.WindowImport)
        return false;
    FinishEditing();
    TWindowImport &dialog = *m_forms.WindowImport;
    if (!dialog.Browse(m_data.Core().ColorBackground, info.Column(), info.Row()))
        return false;
    EntryGrid &values = m_model->Values();
    dialog.Import().FillGrid(values);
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

bool TEntryReportWin::PasteText(const QString &Text)
{
    if (!m_model)
        return false;
    const QModelIndex at = m_values->currentIndex();
    if (!at.isValid() || at.column() < 2)
        return false;
    const PasteBlock block = ReadPasteBlock(Text, DecimalPoint());
    if (!block.Ok) {
        ShowRefusal(block.BadText);
        return false;
    }
    m_model->Changed(PasteInto(m_model->Values(), at.row() + 1, at.column() - 1, block));
    return true;
}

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
    left = std::max(left, 1);
    if (right < left)
        return;
    QApplication::clipboard()->setText(CopyBlockText(m_model->Values(), top, left, bottom, right));
    if (Cut)
        DeleteSelection();
}

void TEntryReportWin::DeleteSelection()
{
    std::vector<std::pair<int, int>> changed;
    for (const QModelIndex &i : m_values->selectionModel()->selectedIndexes()) {
        const int r = i.row() + 1, c = i.column() - 1;
        if (c < 1 || m_model->Values().IsEmpty(r, c))
            continue;
        m_model->Values().SetEmpty(r, c);
        changed.emplace_back(r, c);
    }
    m_model->Changed(changed);
}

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
    case QMessageBox::Discard: SetModified(false); return true;
    default: return false;
    }
}

void TEntryReportWin::closeEvent(QCloseEvent *Event)
{
    if (MaybeClose())
        Event->accept();
    else
        Event->ignore();
}

} // namespace lumir

#include "ReportEntry.moc"
