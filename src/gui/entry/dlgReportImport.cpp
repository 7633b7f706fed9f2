// The import dialog shows and collects; the workbook is read by the core's readers and the block found and
// the values answered by the core's ExcelImport, the same code lumir-cli import runs.
#include "dlgReportImport.h"

#include "app/AppTexts.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/NolMessage.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lumir {

// The preview grid over the import core's cells. Its headers stand for the preview's fixed row and column
// and carry the sheet's column letters and row numbers, so the user finds the cells of the workbook.
class ImportPreviewModel : public QAbstractTableModel {
public:
    ImportPreviewModel(const ExcelImport &Import, QObject *Parent) : QAbstractTableModel(Parent), m_import(Import) {}

    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &Parent = {}) const override
    {
        return Parent.isValid() ? 0 : std::max(m_import.PreviewRows() - 1, 0);
    }
    int columnCount(const QModelIndex &Parent = {}) const override
    {
        return Parent.isValid() ? 0 : std::max(m_import.PreviewColumns() - 1, 0);
    }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        const int column = Index.column() + 1, row = Index.row() + 1;
        if (Role == Qt::DisplayRole)
            return m_import.Text(column, row);
        // Texts (titles, row names) are shown greyed and left-aligned, so the unit recognises its sheet
        // and sees at once that they are not read as values.
        const bool number = m_import.Number(column, row).has_value();
        if (Role == Qt::TextAlignmentRole)
            return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        if (Role == Qt::ForegroundRole && !number)
            return QColor(Qt::gray);
        if (Role == Qt::BackgroundRole && Marked(column, row))
            return QColor(0xFF, 0xF2, 0xB3);
        return {};
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Role == Qt::DisplayRole)
            return Orientation == Qt::Vertical ? QString::number(Section + 1) : ColumnLetters(Section + 1);
        if (Role == Qt::BackgroundRole && (Orientation == Qt::Vertical ? Section + 1 == m_import.ColumnNumberRow()
                                                                       : Section + 1 == m_import.RowNumberColumn()))
            return QColor(0xFF, 0xD9, 0x66);
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    }
    // The found row-number column and column-number row.
    bool Marked(int Column, int Row) const
    {
        return Column == m_import.RowNumberColumn() || Row == m_import.ColumnNumberRow();
    }

private:
    const ExcelImport &m_import;
};

TWindowImport::TWindowImport(QWidget *Owner, TToolMessage *Messages)
    : ToolDialog(Owner, QSize(523, 431)), m_messages(Messages)
{
    setObjectName(QStringLiteral("TWindowImport"));
    setWindowTitle(QStringLiteral("Excel импорт хийх"));

    BttnExcelOpen = new QPushButton(QStringLiteral("Excel файл"), this);
    BttnExcelOpen->setObjectName(QStringLiteral("BttnExcelOpen"));
    BttnExcelOpen->setAutoDefault(false);
    BttnExcelOpen->setFixedSize(121, 25);
    LabelSheet = new QLabel(QStringLiteral("Excel хуудасны нэр:"), this);
    LabelSheet->setObjectName(QStringLiteral("LabelSheet"));
    ComboSheetName = new QComboBox(this);
    ComboSheetName->setObjectName(QStringLiteral("ComboSheetName"));
    ComboSheetName->setEditable(false);
    ComboSheetName->setMinimumWidth(200);
    auto *top = new QHBoxLayout;
    top->addWidget(BttnExcelOpen);
    top->addSpacing(16);
    top->addWidget(LabelSheet);
    top->addWidget(ComboSheetName, 1);

    m_model = new ImportPreviewModel(m_import, this);
    ExcelDataView = new QTableView(this);
    ExcelDataView->setObjectName(QStringLiteral("ExcelDataView"));
    ExcelDataView->setModel(m_model);
    ExcelDataView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ExcelDataView->setShowGrid(true);
    ExcelDataView->verticalHeader()->setDefaultSectionSize(18);
    ExcelDataView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ExcelDataView->horizontalHeader()->setDefaultSectionSize(64);
    ExcelDataView->setMinimumSize(505, 354);

    LabelFound = new QLabel(this);
    LabelFound->setObjectName(QStringLiteral("LabelFound"));
    LabelFound->setWordWrap(true);
    // The dialog's size is fixed when it opens, before a workbook is chosen: room is kept for the longest
    // line about the sheet (three lines), so it is neither cut nor drawn over the preview's scroll bar.
    LabelFound->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelFound->setMinimumHeight(3 * LabelFound->fontMetrics().lineSpacing() + 4);

    // Not a plain closing button: it is enabled only while a found block is shown, and asks first when the
    // sheet fills fewer than half of the form's cells.
    BttnSave = new QPushButton(QStringLiteral("Импорт хийх"), this);
    BttnSave->setObjectName(QStringLiteral("BttnSave"));
    BttnSave->setAutoDefault(false);
    BttnSave->setFixedSize(121, 25);
    connect(BttnSave, &QPushButton::clicked, this, &TWindowImport::ConfirmImport);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);
    QHBoxLayout *buttons = ButtonRow({BttnSave, BttnCancel}, 16);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(9, 9, 9, 8);
    all->addLayout(top);
    all->addWidget(ExcelDataView, 1);
    all->addWidget(LabelFound);
    all->addLayout(buttons);

    setTabOrder(BttnExcelOpen, ComboSheetName);
    setTabOrder(ComboSheetName, BttnSave);
    setTabOrder(BttnSave, BttnCancel);
    setTabOrder(BttnCancel, ExcelDataView);

    connect(BttnExcelOpen, &QPushButton::clicked, this, &TWindowImport::ChooseWorkbook);
    connect(ComboSheetName, &QComboBox::activated, this, [this](int Index) {
        ClearPreview();
        ShowSheet(Index);
    });
    // Escape on the open button only moves to Cancel, so a second Escape is needed to leave.
    ButtonKeys(BttnExcelOpen, nullptr);
    OnEscape(BttnExcelOpen, [this] { BttnCancel->setFocus(Qt::TabFocusReason); });
    ButtonKeys(BttnSave, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);
}

TWindowImport::~TWindowImport() = default;

bool TWindowImport::Browse(const QColor &ValueColor, int ValueColumn, int ValueRow)
{
    m_background = ValueColor;
    SetBackground(ValueColor);
    ComboSheetName->clear();
    m_import.Prepare(ValueColumn, ValueRow);
    Refresh();
    BttnExcelOpen->setFocus();
    return ShowModal() == ModalOk;
}

void TWindowImport::ChooseWorkbook()
{
    QFileDialog dialog(this, QStringLiteral("Excel файл импортлох"));
    dialog.setObjectName(QStringLiteral("DialogOpen"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Excel (*.xls *.xlsx)"), QStringLiteral("Дурийн (*)")});
    if (const QString path = AskFileName(dialog, QString()); !path.isEmpty())
        OpenWorkbook(path);
}

bool TWindowImport::OpenWorkbook(const QString &Path)
{
    switch (WorkbookFormatOf(Path)) {
    case WorkbookFormat::Xls: VolExcelFtype = 1; break;
    case WorkbookFormat::Xlsx: VolExcelFtype = 2; break;
    case WorkbookFormat::Other: VolExcelFtype = 0; break;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    std::unique_ptr<WorkbookReader> book = lumir::OpenWorkbook(Path, error);
    if (book)
        book->SetReadTexts(true);
    std::vector<SheetCell> cells;
    // The preview opens on the first sheet with cells; a chart sheet is listed but cannot be chosen.
    const int first = book ? book->FirstWorksheet() : -1;
    if (book && book->SheetNames().isEmpty())
        error = WorkbookReadFailure(Path, QStringLiteral("ажлын номд хуудас алга"));
    else if (book && first < 0)
        error = WorkbookReadFailure(Path, QStringLiteral("ажлын номд зөвхөн диаграмын хуудас байна"));
    else if (book)
        book->ReadSheet(first, m_import.SheetRows(), m_import.SheetColumns(), cells, error);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        // The sheet list, the preview and the workbook shown stay as they were.
        if (m_messages)
            m_messages->BrowseERR(m_background, error);
        return false;
    }
    VolExcelFile = std::move(book);
    ComboSheetName->clear();
    const QStringList names = VolExcelFile->SheetNames();
    for (int i = 0; i < names.size(); ++i) {
        if (!VolExcelFile->IsChartSheet(i)) {
            ComboSheetName->addItem(names.at(i));
            continue;
        }
        ComboSheetName->addItem(names.at(i) + QStringLiteral(" (диаграм)"));
        if (auto *items = qobject_cast<QStandardItemModel *>(ComboSheetName->model()))
            items->item(i)->setEnabled(false);
    }
    ComboSheetName->setCurrentIndex(first);
    m_import.ShowSheet(cells);
    Refresh();
    return true;
}

void TWindowImport::ShowSheet(int Index)
{
    if (!VolExcelFile)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<SheetCell> cells;
    QString error;
    const bool ok = VolExcelFile->ReadSheet(Index, m_import.SheetRows(), m_import.SheetColumns(), cells, error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        if (m_messages)
            m_messages->BrowseERR(m_background, error);
        return;
    }
    if (ComboSheetName->currentIndex() != Index)
        ComboSheetName->setCurrentIndex(Index);
    m_import.ShowSheet(cells);
    Refresh();
}

void TWindowImport::ClearPreview()
{
    m_import.ClearPreview();
    Refresh();
}

void TWindowImport::Refresh()
{
    m_model->Reset();
    const bool shown = m_import.PreviewRows() > 3;
    const int cells = m_import.VolMAXColumn * m_import.VoldMAXRow;
    const int filled = m_import.BlockCells();
    if (!shown)
        LabelFound->setText(QStringLiteral("Excel файлаа нээж хуудсаа сонгоно уу."));
    else if (!m_import.Found())
        LabelFound->setText(m_import.MissingText() + QStringLiteral(" Импорт хийх боломжгүй."));
    else
        LabelFound->setText(QStringLiteral("Мөрийн дугаар %1 баганад, баганын дугаар %2-р мөрөнд. "
                                           "Маягтын %3 нүднээс %4 нь тоотой.")
                                .arg(ColumnLetters(m_import.RowNumberColumn()))
                                .arg(m_import.ColumnNumberRow())
                                .arg(cells)
                                .arg(filled));
    BttnSave->setEnabled(shown && m_import.Found() && filled > 0);
    if (m_import.Found())
        ExcelDataView->scrollTo(
            m_model->index(std::max(m_import.ColumnNumberRow() - 1, 0), std::max(m_import.RowNumberColumn() - 1, 0)),
            QAbstractItemView::PositionAtTop);
}

void TWindowImport::ConfirmImport()
{
    if (!BttnSave->isEnabled())
        return;
    const int cells = m_import.VolMAXColumn * m_import.VoldMAXRow;
    const int filled = m_import.BlockCells();
    if (2 * filled < cells &&
        !AskYesNo(this, QStringLiteral("ImportFewCells"), windowTitle(),
                  QStringLiteral("Маягтын %1 нүднээс зөвхөн %2 нь хуудаснаас тоо авна, бусад нь 0 болно. "
                                 "Импорт хийх үү?")
                      .arg(cells)
                      .arg(filled)))
        return;
    done(ModalOk);
}

} // namespace lumir
