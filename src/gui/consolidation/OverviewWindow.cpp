/*
 * Shows how far each form's reports have come in for the working year: a table of forms with their
 * counts, and for the chosen form, a table of regions with a total row, a bar chart of the same
 * regions and a list of units with status and contact. Refresh rereads the forms and keeps the
 * chosen form while it is still listed. Both Refresh and ChooseForm go through ShowChosenForm,
 * which reads that form's regions and units and redraws both tables and the chart. Whether regions
 * are soums or aimags is fixed from the session at construction. Either counts table can be
 * written to a workbook, and the chart can be saved as a picture.
 */
#include "OverviewWindow.h"
#include "ResultWindow.h"

#include "app/AppCore.h"
#include "app/AppForms.h"
#include "app/StatusNote.h"
#include "dialogs/BarChart.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/NolMessage.h"
#include "report/ReportWorkbook.h"
#include "store/ReportStore.h"
#include "workbook/XlsxWriter.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lumir {

namespace {

// Order matters: CountValues returns the numbers in this same order, and BuildChart takes indices
// 1 to 3 as its series titles.
const QStringList CountTitles = {QStringLiteral("Нэгж"), QStringLiteral("Зөв"), QStringLiteral("Буруу"),
                                 QStringLiteral("Оруулаагүй"), QStringLiteral("Баталгаажсан")};

std::vector<int> CountValues(const SubmissionCounts &C)
{
    // Five numbers matching CountTitles; the tables put them in columns 1 to 5 after the label.
    return {C.Units, C.Correct, C.Wrong, C.Missing(), C.Confirmed};
}

QTableWidget *Table(QWidget *Parent, const char *Name, const QStringList &Titles)
{
    // Starts with no rows; callers set the row count before filling.
    auto *t = new QTableWidget(0, int(Titles.size()), Parent);
    t->setObjectName(QString::fromLatin1(Name));
    t->setHorizontalHeaderLabels(Titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    // Only the label column stretches, so the count columns stay narrow.
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return t;
}

// A label, then the numbers right-aligned: the forms and region tables alike.
void FillRow(QTableWidget *T, int Row, const QString &Label, const std::vector<int> &Numbers)
{
    // Items are created fresh for each cell; setItem replaces whatever the cell held.
    T->setItem(Row, 0, new QTableWidgetItem(Label));
    for (std::size_t i = 0; i < Numbers.size(); ++i) {
        auto *item = new QTableWidgetItem(QString::number(Numbers[i]));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        T->setItem(Row, int(i) + 1, item);
    }
}

// A counts table for the workbook writer: label, number (the form's key or the region's code), the counts.
struct CountRow {
    QString Label;
    // Empty for the total row, which has no form key or region code.
    std::optional<int> Number;
    SubmissionCounts Counts;
};

// Adapts CountRow to the workbook writer; it holds the rows it was given.
class CountRows : public WorkbookRows {
public:
    explicit CountRows(std::vector<CountRow> Rows) : m_rows(std::move(Rows)) {}
    int Count() const override { return int(m_rows.size()); }
    QString Label(int Row) const override { return m_rows[std::size_t(Row)].Label; }
    std::optional<int> Number(int Row) const override { return m_rows[std::size_t(Row)].Number; }
    std::optional<double> Value(int Row, int Column) const override
    {
        // Column 1 is the first count, so a column maps to index Column - 1: column 3 gives Wrong.
        // Columns outside 1 to 5 are out of range.
        return CountValues(m_rows[std::size_t(Row)].Counts)[std::size_t(Column - 1)];
    }

private:
    std::vector<CountRow> m_rows;
};

} // namespace

TSubmissionOverviewWin::TSubmissionOverviewWin(ReportStore &Store, const TAppCore &Core, const AppForms &Forms,
                                               QWidget *Parent)
    : QWidget(Parent), m_store(Store), m_core(Core), m_forms(Forms)
{
    setObjectName(QStringLiteral("TSubmissionOverviewWin"));
    setWindowTitle(QStringLiteral("Тайлангийн ирц"));
    // Read once, so the region column's title and the codes shown stay consistent for the window's
    // life.
    m_bySoum = OverviewBySoum(m_store.Session());

    // The year is read only here; Refresh does not update this label.
    LabelYear = new QLabel(QStringLiteral("Ажлын он: %1").arg(m_store.WorkingYear()), this);
    auto *refresh = new QPushButton(QStringLiteral("&Шинэчлэх"), this);
    refresh->setObjectName(QStringLiteral("BttnRefresh"));
    auto *formsExcel = new QPushButton(QStringLiteral("Маягтууд Excel"), this);
    formsExcel->setObjectName(QStringLiteral("BttnFormsExcel"));
    auto *regionsExcel = new QPushButton(QStringLiteral("Бүс нутаг Excel"), this);
    regionsExcel->setObjectName(QStringLiteral("BttnRegionsExcel"));
    auto *chartSave = new QPushButton(QStringLiteral("Зураг хадгалах"), this);
    chartSave->setObjectName(QStringLiteral("BttnChartSave"));
    auto *top = new QHBoxLayout;
    top->addWidget(LabelYear, 1);
    for (QPushButton *b : {refresh, formsExcel, regionsExcel, chartSave})
        top->addWidget(b);

    GridForms = Table(this, "GridForms", QStringList{QStringLiteral("Маягт")} + CountTitles);
    LabelForm = new QLabel(this);
    LabelForm->setObjectName(QStringLiteral("LabelForm"));
    // The first column is titled soum or aimag according to m_bySoum.
    GridRegions = Table(this, "GridRegions",
                        QStringList{m_bySoum ? QStringLiteral("Сум") : QStringLiteral("Аймаг")} + CountTitles);
    ChartView = new BarChart(this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    // Five columns, filled in this order by ShowChosenForm.
    GridOpen = Table(this, "GridOpen",
                     {QStringLiteral("Нэгж"), QStringLiteral("Код"), QStringLiteral("Төлөв"),
                      m_bySoum ? QStringLiteral("Сум") : QStringLiteral("Аймаг, сум"), QStringLiteral("Холбоо барих")});

    ChartView->setMinimumWidth(360);
    auto *middle = new QSplitter(Qt::Horizontal, this);
    middle->addWidget(GridRegions);
    middle->addWidget(ChartView);
    middle->setStretchFactor(0, 1);
    middle->setStretchFactor(1, 1);
    // The table's six columns first; the chart takes what is left (the splitter keeps these proportions).
    middle->setSizes({700, 360});
    auto *chosen = new QWidget(this);
    auto *chosenLayout = new QVBoxLayout(chosen);
    chosenLayout->setContentsMargins(0, 0, 0, 0);
    chosenLayout->addWidget(LabelForm);
    chosenLayout->addWidget(middle, 1);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(GridForms);
    split->addWidget(chosen);
    split->addWidget(GridOpen);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(4, 4, 4, 4);
    all->addLayout(top);
    all->addWidget(split, 1);

    connect(refresh, &QPushButton::clicked, this, &TSubmissionOverviewWin::Refresh);
    connect(formsExcel, &QPushButton::clicked, this, [this] { AskAndSaveWorkbook(true); });
    connect(regionsExcel, &QPushButton::clicked, this, [this] { AskAndSaveWorkbook(false); });
    connect(chartSave, &QPushButton::clicked, this,
            [this] { SaveChartAsked(*ChartView, windowTitle(), m_core.ColorBackground, m_forms); });
    // Only the new row is taken. Rows outside m_formRows and a row whose form is already chosen
    // are ignored, so reselecting the same row does not reread the store.
    connect(GridForms, &QTableWidget::currentCellChanged, this, [this](int Row) {
        if (Row >= 0 && Row < int(m_formRows.size()) && m_formRows[std::size_t(Row)].Key != m_chosen)
            ChooseForm(m_formRows[std::size_t(Row)].Key);
    });
}

void TSubmissionOverviewWin::Refresh()
{
    // Nothing is read from the store before the first Refresh; the tables stay empty until then.
    m_formRows = m_store.FormSubmissions();
    // The chosen form survives a refresh if it is still listed; otherwise the first form is
    // chosen, or 0 when there are no forms at all.
    const bool kept = std::any_of(m_formRows.begin(), m_formRows.end(),
                                  [this](const FormSubmission &F) { return F.Key == m_chosen; });
    if (!kept)
        m_chosen = m_formRows.empty() ? 0 : m_formRows.front().Key;
    ShowForms();
    ShowChosenForm();
}

void TSubmissionOverviewWin::ChooseForm(int Key)
{
    m_chosen = Key;
    ShowChosenForm();
}

void TSubmissionOverviewWin::ShowForms()
{
    // Refilling moves the current cell; blocked signals keep currentCellChanged from calling
    // ChooseForm halfway through.
    const QSignalBlocker quiet(GridForms);
    GridForms->setRowCount(int(m_formRows.size()));
    for (std::size_t i = 0; i < m_formRows.size(); ++i)
        FillRow(GridForms, int(i), m_formRows[i].Name, CountValues(m_formRows[i].Counts));
}

void TSubmissionOverviewWin::ShowChosenForm()
{
    // Key 0 means no form, so the store is not asked and both lists become empty.
    m_regionRows = m_chosen ? m_store.RegionSubmissions(m_chosen, m_bySoum) : std::vector<RegionSubmission>{};
    m_openRows = m_chosen ? m_store.OpenUnits(m_chosen) : std::vector<OpenUnit>{};
    QString title;
    // Finds the chosen form's name and selects its row silently, so the selection follows a choice
    // made by Refresh too. If the key is not listed, the title stays empty.
    for (std::size_t i = 0; i < m_formRows.size(); ++i)
        if (m_formRows[i].Key == m_chosen) {
            title = m_formRows[i].Name;
            const QSignalBlocker quiet(GridForms);
            GridForms->selectRow(int(i));
        }
    LabelForm->setText(title);

    // One extra row for the total, which is filled after the regions.
    GridRegions->setRowCount(int(m_regionRows.size()) + 1);
    for (std::size_t i = 0; i < m_regionRows.size(); ++i) {
        const RegionSubmission &r = m_regionRows[i];
        // The code stands in where the region has no name.
        const QString code = m_bySoum ? QString::number(r.Soum) : QString::number(r.Aimag);
        FillRow(GridRegions, int(i), r.Name.isEmpty() ? code : r.Name, CountValues(r.Counts));
    }
    // The total row is placed at index size(), just past the regions; with no regions it is the
    // only row.
    FillRow(GridRegions, int(m_regionRows.size()), QStringLiteral("Нийт"), CountValues(TotalOf(m_regionRows)));

    GridOpen->setRowCount(int(m_openRows.size()));
    for (std::size_t i = 0; i < m_openRows.size(); ++i) {
        const OpenUnit &u = m_openRows[i];
        const QStringList cells = {u.Name, u.Key, SubmissionStatusText(u.Valid), u.Region, u.Contact};
        for (int c = 0; c < cells.size(); ++c)
            GridOpen->setItem(int(i), c, new QTableWidgetItem(cells[c]));
    }
    // Columns fit their contents first, then the last column takes the remaining width.
    GridOpen->resizeColumnsToContents();
    GridOpen->horizontalHeader()->setStretchLastSection(true);
    BuildChart();
}

void TSubmissionOverviewWin::BuildChart()
{
    // The first region at the top, as in the table beside it; each bar the shares of its units.
    QStringList labels;
    // Three series, correct, wrong and missing, with one value per region; units and confirmed are
    // left out of the chart.
    std::vector<BarChart::Series> shares{{CountTitles[1], QColor(0x20, 0x9f, 0xdf), {}},
                                         {CountTitles[2], QColor(0x99, 0xca, 0x53), {}},
                                         {CountTitles[3], QColor(0xf6, 0xa6, 0x25), {}}};
    for (const RegionSubmission &r : m_regionRows) {
        // Labels use the same name-or-code rule as the region table, so bars and rows match.
        labels << (r.Name.isEmpty() ? QString::number(m_bySoum ? r.Soum : r.Aimag) : r.Name);
        shares[0].Values.push_back(r.Counts.Correct);
        shares[1].Values.push_back(r.Counts.Wrong);
        shares[2].Values.push_back(r.Counts.Missing());
    }
    // The chart's title is the chosen form's name as shown in the label.
    ChartView->SetData(LabelForm->text(), labels, std::move(shares), BarChart::Kind::Shares);
}

bool TSubmissionOverviewWin::SaveWorkbook(const QString &Name, bool FormsTable)
{
    // An empty path makes the function return false without writing anything or showing a message.
    const QString path = WorkbookFileName(Name);
    if (path.isEmpty())
        return false;
    std::vector<CountRow> rows;
    if (FormsTable) {
        // The forms workbook has no total row, unlike the regions workbook.
        for (const FormSubmission &f : m_formRows)
            rows.push_back({f.Name, f.Key, f.Counts});
    } else {
        for (const RegionSubmission &r : m_regionRows)
            rows.push_back({r.Name, m_bySoum ? r.Soum : r.Aimag, r.Counts});
        // The total has no number, so the writer leaves that cell empty.
        rows.push_back({QStringLiteral("Нийт"), std::nullopt, TotalOf(m_regionRows)});
    }
    std::vector<GridCaption> captions;
    // Captions for columns 1 to 5, the same columns that CountRows::Value maps to counts.
    for (int c = 0; c < CountTitles.size(); ++c)
        captions.push_back(GridCaptionOf(c + 1, CountTitles[c]));
    // The regions sheet is named after the chosen form.
    const QString sheet = FormsTable ? QStringLiteral("Маягтууд") : LabelForm->text();
    QString error;
    // On success, the written path is shown in the status bar; on failure, the writer's error text
    // is shown in the error message.
    if (WriteGridWorkbook(path, sheet, captions, CountRows(std::move(rows)), error)) {
        ShowStatus(this, WrittenStatusText(path));
        return true;
    }
    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, error);
    return false;
}

// Saves without asking for a file name.
bool TSubmissionOverviewWin::SaveFormsWorkbook(const QString &Name)
{
    return SaveWorkbook(Name, true);
}

bool TSubmissionOverviewWin::SaveRegionsWorkbook(const QString &Name)
{
    return SaveWorkbook(Name, false);
}

void TSubmissionOverviewWin::AskAndSaveWorkbook(bool FormsTable)
{
    QFileDialog dialog(this, QStringLiteral("Excel файлд хадгалах"));
    dialog.setObjectName(QStringLiteral("DialogSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Excel (*.xlsx)"));
    // The suggested name is the window's title, followed by the chosen form for the regions table.
    const QString file = AskFileName(
        dialog,
        SuggestedWorkbookName(FormsTable ? windowTitle() : windowTitle() + QStringLiteral(" - ") + LabelForm->text()));
    // An empty name means the dialog was cancelled, so nothing is written.
    if (!file.isEmpty())
        SaveWorkbook(file, FormsTable);
}

bool TSubmissionOverviewWin::SaveChart(const QString &Path)
{
    return SaveChartPicture(*ChartView, Path);
}

} // namespace lumir
