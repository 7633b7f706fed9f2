/*
 * Edits a form definition: its name, group and sizes, the text and formula of every column and row
 * title, and a preview of the entry grid. The working copy m_form follows the widgets. Size
 * changes go through SizesChanged, which rebuilds both title tables, and title edits go through
 * TitlesChanged. Both end in Revalidate, which rechecks every formula, enables Save only when
 * ValidateForm reports nothing, and redraws the preview. m_filling is raised while the code writes
 * to the widgets itself, so the signals this causes do not feed back into these handlers. Changed
 * compares against m_opened, the form as first displayed.
 */
#include "winReportEdit.h"

#include "app/AppTexts.h"
#include "foundation/NolCore.h"
#include "report/ReportNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lumir {

namespace {

// Columns of both title tables: the title text, its formula, and a read-only column holding the
// reason a formula was refused.
constexpr int TextColumn = 0;
constexpr int FormulaColumn = 1;
constexpr int ReasonColumn = 2;

const QColor BadColour(255, 215, 215);

// Title and formula cells edit in a line limited to what the catalogue keeps; every keystroke reaches the
// table at once, so a formula is judged while it is typed and not only when the cell is left.
class TitleDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        auto *line = new QLineEdit(Parent);
        line->setMaxLength(Index.column() == TextColumn ? FormDefinition::MaxTitleLength
                                                        : FormDefinition::MaxFormulaLength);
        // textEdited fires only on user typing, not on setText, so committing here cannot loop
        // with setEditorData. createEditor is const, hence the const_cast needed to emit
        // commitData.
        connect(line, &QLineEdit::textEdited, this, [this, line] {
            auto *self = const_cast<TitleDelegate *>(this);
            emit self->commitData(line);
        });
        return line;
    }
    // The table hands every change back to the open editor; the same text again must not move the cursor
    // of someone typing in the middle of a formula.
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(Editor);
        // When the model text equals the editor's text, the editor is left alone, so its cursor
        // stays where it was.
        if (line && line->text() == Index.data(Qt::EditRole).toString())
            return;
        QStyledItemDelegate::setEditorData(Editor, Index);
    }
};

QTableWidget *TitleTable(QWidget *Parent, const char *Name)
{
    auto *t = new QTableWidget(0, 3, Parent);
    t->setObjectName(QString::fromLatin1(Name));
    t->setHorizontalHeaderLabels({QStringLiteral("Гарчиг"), QStringLiteral("Томъёо"), QStringLiteral("Алдаа")});
    t->horizontalHeader()->resizeSection(TextColumn, 230);
    t->horizontalHeader()->resizeSection(FormulaColumn, 120);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setDefaultSectionSize(22);
    t->setItemDelegate(new TitleDelegate(t));
    // Any trigger opens the editor, a typed key included, so typing on a selected cell starts
    // editing at once.
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    return t;
}

QSpinBox *Number(QWidget *Parent, const char *Name, int Min, int Max)
{
    auto *s = new QSpinBox(Parent);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(Min, Max);
    s->setAlignment(Qt::AlignRight);
    s->setMinimumWidth(90);
    return s;
}

QTableWidgetItem *Cell(const QString &Text, bool Editable)
{
    auto *item = new QTableWidgetItem(Text);
    if (!Editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TWindowReportEdit::TWindowReportEdit(QWidget *Owner) : ToolDialog(Owner, QSize(1000, 620))
{
    setObjectName(QStringLiteral("TWindowReportEdit"));
    setWindowTitle(QStringLiteral("Тайлангийн маягт засварлах"));

    EntryReportName = new QLineEdit(this);
    EntryReportName->setObjectName(QStringLiteral("EntryReportName"));
    EntryReportName->setMaxLength(FormDefinition::MaxNameLength);
    EntryReportName->setPlaceholderText(QStringLiteral("Тайлангийн нэр"));
    BottomLineFrame(EntryReportName);
    // Group has no change handler; the next Revalidate reads its value into m_form.
    EntryGroup = Number(this, "EntryGroup", 0, 999999);
    // Rows and columns start at 1; Fill limits a stored size to these ranges before showing it.
    EntryRow = Number(this, "EntryRow", 1, ReportInfo::MaxRows);
    EntryCol = Number(this, "EntryCol", 1, ReportInfo::MaxColumns);

    auto *head = new QGridLayout;
    head->setHorizontalSpacing(10);
    TitledRow(head, 0, "TitleReportName", QStringLiteral("Тайлангийн нэр :"), EntryReportName);
    auto *sizes = new QHBoxLayout;
    for (const auto &[name, title, field] : {std::tuple{"TitleGroup", QStringLiteral("Бүлэг :"), EntryGroup},
                                             std::tuple{"TitleRow", QStringLiteral("Мөр :"), EntryRow},
                                             std::tuple{"TitleCol", QStringLiteral("Багана :"), EntryCol}}) {
        auto *label = new QLabel(title, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(field);
        sizes->addWidget(label);
        sizes->addWidget(field);
        sizes->addSpacing(16);
    }
    sizes->addStretch();
    head->addLayout(sizes, 1, 1);

    GridColumns = TitleTable(this, "GridColumns");
    GridRows = TitleTable(this, "GridRows");
    PageTitles = new QTabWidget(this);
    PageTitles->setObjectName(QStringLiteral("PageTitles"));
    PageTitles->addTab(GridColumns, QStringLiteral("Баганууд"));
    PageTitles->addTab(GridRows, QStringLiteral("Мөрүүд"));

    GridPreview = new QTableWidget(this);
    GridPreview->setObjectName(QStringLiteral("GridPreview"));
    GridPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPreview->verticalHeader()->setDefaultSectionSize(22);
    GridPreview->horizontalHeader()->setDefaultSectionSize(90);
    auto *previewTitle = new QLabel(QStringLiteral("Оруулах цонхонд ингэж харагдана:"), this);
    previewTitle->setObjectName(QStringLiteral("TitlePreview"));
    auto *preview = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(previewTitle);
    previewLayout->addWidget(GridPreview, 1);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(PageTitles);
    split->addWidget(preview);
    split->setSizes({560, 420});

    LabelState = new QLabel(this);
    LabelState->setObjectName(QStringLiteral("LabelState"));
    LabelState->setWordWrap(true);
    LabelState->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));
    BttnSave = DialogButton("BttnSave", texts::ButtonSave(), ModalNone);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);
    // Saving asks the caller first; the dialog closes only when the form was stored.
    disconnect(BttnSave, nullptr, this, nullptr);
    connect(BttnSave, &QPushButton::clicked, this, &TWindowReportEdit::TrySave);
    disconnect(BttnCancel, nullptr, this, nullptr);
    connect(BttnCancel, &QPushButton::clicked, this, &TWindowReportEdit::TryCancel);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(LabelState, 1);
    bottom->addWidget(BttnSave);
    bottom->addWidget(BttnCancel);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(12, 12, 12, 10);
    all->addLayout(head);
    all->addWidget(split, 1);
    all->addLayout(bottom);

    setTabOrder(EntryReportName, EntryGroup);
    setTabOrder(EntryGroup, EntryRow);
    setTabOrder(EntryRow, EntryCol);
    setTabOrder(EntryCol, PageTitles);
    EntryKeys(EntryReportName, BttnCancel);
    ButtonKeys(BttnSave, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);

    connect(EntryReportName, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            Revalidate();
    });
    for (QSpinBox *s : {EntryRow, EntryCol})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!m_filling)
                SizesChanged();
        });
    for (QTableWidget *t : {GridColumns, GridRows})
        connect(t, &QTableWidget::itemChanged, this, [this, t](QTableWidgetItem *Item) {
            // Reason cells are written by Revalidate, so their changes are ignored here; m_filling
            // covers the code's other writes.
            if (!m_filling && Item->column() != ReasonColumn)
                TitlesChanged(t);
        });
}

bool TWindowReportEdit::Browse(const QColor &ValueColor, FormDefinition &Form, Saver Save)
{
    m_save = std::move(Save);
    SetBackground(ValueColor);
    Fill(Form);
    EntryReportName->setFocus();
    // Form is written back only on a save; a cancelled run leaves the caller's copy as it was.
    const bool saved = ShowModal() == ModalOk;
    if (saved)
        Form = m_form;
    m_save = nullptr;
    return saved;
}

void TWindowReportEdit::Fill(const FormDefinition &Form)
{
    m_form = Form;
    m_opened = Form;
    // A stored size outside the limits is brought within them before display, so a form stored
    // with 0 rows opens with 1.
    m_form.Resize(RangeLimit(Form.Rows, 1, ReportInfo::MaxRows), RangeLimit(Form.Columns, 1, ReportInfo::MaxColumns));
    // m_filling stops each setValue from triggering SizesChanged; it runs once below, after all
    // fields are set.
    m_filling = true;
    EntryReportName->setText(m_form.Name);
    EntryGroup->setValue(m_form.Group);
    EntryRow->setValue(m_form.Rows);
    EntryCol->setValue(m_form.Columns);
    m_filling = false;
    LabelState->clear();
    SizesChanged();
    // Taken after SizesChanged and Revalidate have pulled name and group from the fields, so
    // opening and cancelling at once counts as unchanged even when a size was adjusted.
    m_opened = m_form; // as the fields show it, sizes within the limits
}

bool TWindowReportEdit::Changed() const
{
    const auto same = [](const std::vector<FormTitle> &A, const std::vector<FormTitle> &B) {
        // The four-iterator std::equal also tells lists of different lengths apart; only Text and
        // Formula are compared.
        return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](const FormTitle &X, const FormTitle &Y) {
            return X.Text == Y.Text && X.Formula == Y.Formula;
        });
    };
    return m_form.Name != m_opened.Name || m_form.Group != m_opened.Group || m_form.Rows != m_opened.Rows ||
           m_form.Columns != m_opened.Columns || !same(m_form.ColumnTitles, m_opened.ColumnTitles) ||
           !same(m_form.RowTitles, m_opened.RowTitles);
}

void TWindowReportEdit::TryCancel()
{
    if (Changed() && !AskYesNo(this, QStringLiteral("FormUnsavedQuestion"), windowTitle(),
                               QStringLiteral("Маягтын өөрчлөлтийг хадгалаагүй байна. Хадгалахгүйгээр хаах уу?")))
        return;
    done(ModalCancel);
}

void TWindowReportEdit::SizesChanged()
{
    // m_form is resized before the tables are rebuilt, so Title(kind, i) below is reached for
    // every i from 1 to n.
    m_form.Resize(EntryRow->value(), EntryCol->value());
    // setItem emits itemChanged; without m_filling, each cell would call TitlesChanged halfway
    // through the rebuild.
    m_filling = true;
    for (const FormulaOf kind : {FormulaOf::Column, FormulaOf::Row}) {
        QTableWidget *t = kind == FormulaOf::Column ? GridColumns : GridRows;
        const int n = kind == FormulaOf::Column ? m_form.Columns : m_form.Rows;
        t->setRowCount(n);
        for (int i = 1; i <= n; ++i) {
            const FormTitle &title = m_form.Title(kind, i);
            t->setItem(i - 1, TextColumn, Cell(title.Text, true));
            t->setItem(i - 1, FormulaColumn, Cell(title.Formula, true));
            t->setItem(i - 1, ReasonColumn, Cell(QString(), false));
        }
    }
    m_filling = false;
    Revalidate();
}

void TWindowReportEdit::TitlesChanged(QTableWidget *Table)
{
    const FormulaOf kind = Table == GridColumns ? FormulaOf::Column : FormulaOf::Row;
    // Copies every row of the edited table, not only the changed cell. The items exist because
    // SizesChanged filled all three cells of each row.
    for (int i = 0; i < Table->rowCount(); ++i) {
        FormTitle &t = m_form.Title(kind, i + 1);
        t.Text = Table->item(i, TextColumn)->text();
        t.Formula = Table->item(i, FormulaColumn)->text();
    }
    Revalidate();
}

// Every formula again: a change of size can make a formula that was right point outside the form.
void TWindowReportEdit::Revalidate()
{
    m_form.Name = EntryReportName->text();
    m_form.Group = EntryGroup->value();
    m_bad = 0;
    // Setting reason text and the formula background emits itemChanged, and the handler does not
    // exclude the formula column. Without m_filling this would call TitlesChanged and Revalidate
    // again without end.
    m_filling = true;
    for (const FormulaOf kind : {FormulaOf::Column, FormulaOf::Row}) {
        QTableWidget *t = kind == FormulaOf::Column ? GridColumns : GridRows;
        for (int i = 0; i < t->rowCount(); ++i) {
            // Each formula is checked against the current sizes, so shrinking the form can turn an
            // accepted formula into a refused one.
            const std::optional<QString> why =
                ValidateFormula(kind, i + 1, m_form.Title(kind, i + 1).Formula, m_form.Rows, m_form.Columns);
            m_bad += why ? 1 : 0;
            t->item(i, ReasonColumn)->setText(why.value_or(QString()));
            t->item(i, ReasonColumn)->setToolTip(why.value_or(QString()));
            t->item(i, FormulaColumn)->setBackground(why ? QBrush(BadColour) : QBrush());
        }
    }
    m_filling = false;
    const std::vector<FormProblem> problems = ValidateForm(m_form);
    // Save follows ValidateForm's result; m_bad feeds only the status text and BadFormulas.
    BttnSave->setEnabled(problems.empty());
    // The first problem in full: the reason column of a long formula may not show all of it.
    QString state = problems.empty() ? QString() : problems.front().Message;
    if (m_bad > 0)
        state = QString::number(m_bad) + QStringLiteral(" томъёо алдаатай, засаж байж хадгална. ") + state;
    LabelState->setText(state);
    RefreshPreview();
}

void TWindowReportEdit::RefreshPreview()
{
    GridPreview->clear();
    GridPreview->setRowCount(m_form.Rows);
    // Column 0 holds the row titles, so the grid has one column more than the form, and form
    // column c is grid column c.
    GridPreview->setColumnCount(m_form.Columns + 1);
    QStringList captions{QStringLiteral("Үзүүлэлт")};
    for (int c = 1; c <= m_form.Columns; ++c) {
        // A title written "upper|lower" is shown on two levels, as in the entry window.
        const QString text = TextTrim(m_form.Title(FormulaOf::Column, c).Text);
        // An empty title shows the column number; "A|B" becomes the two lines A and B.
        captions << (text.isEmpty() ? QString::number(c) : QString(text).replace(QLatin1Char('|'), QLatin1Char('\n')));
    }
    GridPreview->setHorizontalHeaderLabels(captions);
    const QFontMetrics metrics(GridPreview->horizontalHeader()->font());
    for (int c = 1; c <= m_form.Columns; ++c) {
        int wide = 0;
        for (const QString &line : captions[c].split(QLatin1Char('\n')))
            wide = qMax(wide, metrics.horizontalAdvance(line));
        // The width is the widest caption line plus 20 pixels, kept between 60 and 240: a
        // 300-pixel line gives 240 and a 10-pixel line gives 60.
        GridPreview->setColumnWidth(c, qBound(60, wide + 20, 240));
    }
    for (int r = 1; r <= m_form.Rows; ++r) {
        const QString text = TextTrim(m_form.Title(FormulaOf::Row, r).Text);
        GridPreview->setItem(r - 1, 0, Cell(text.isEmpty() ? UntitledRowName(r) : text, false));
    }
    GridPreview->setColumnWidth(0, 200);
}

FormDefinition TWindowReportEdit::Sheet() const
{
    return m_form;
}

void TWindowReportEdit::TrySave()
{
    // Rechecks first, so whether Save is enabled reflects the fields as they are now, not the last
    // signal handled.
    Revalidate();
    if (!BttnSave->isEnabled() || !m_save)
        return;
    FormDefinition form = m_form;
    // The name is trimmed only in the copy handed to the saver; on a refusal, m_form keeps the
    // name as typed.
    form.Name = TextTrim(form.Name);
    QString why;
    if (!m_save(form, why)) {
        // The dialog stays open with the refusal shown; the next Revalidate replaces it with the
        // validation state.
        LabelState->setText(why);
        return;
    }
    // Browse copies m_form out, so the caller receives the trimmed form that was stored.
    m_form = form;
    done(ModalOk);
}

} // namespace lumir
