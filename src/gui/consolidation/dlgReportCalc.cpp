/*
 * Implements the options dialog shown before a consolidation. The choices live in m_options: the
 * radio and list signals pass the user's changes to it, and ShowOptions copies it back into the
 * widgets wholesale with m_showing raised, so those copies are not written back. Browse resets the
 * choices, reads the form's scope into m_scope and m_units, shows its counts and runs the dialog
 * modally. The confirm and undo buttons confirm the selected units' reports or withdraw their
 * confirmation, then read the scope again and restore the cursor and selection by key.
 */
#include "dlgReportCalc.h"

#include "ValueColumns.h"

#include "dialogs/ListGrid.h"
#include "report/GridCaption.h"
#include "store/ReportStore.h"
#include "store/StoreTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumir {

namespace {

// A radio group whose buttons stand side by side; the group's button ids are the item indexes.
QGroupBox *RadioGroup(QWidget *Parent, const char *Name, const QString &Caption, const QStringList &Items,
                      QButtonGroup *&Group, QRadioButton **Buttons = nullptr)
{
    // The button group is a child of the box, so both go with it.
    auto *box = new QGroupBox(Caption, Parent);
    box->setObjectName(QString::fromLatin1(Name));
    Group = new QButtonGroup(box);
    auto *row = new QHBoxLayout(box);
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items[i], box);
        // Room for the mark and the whole caption, however the style measures its own hint.
        b->setMinimumWidth(qMax(b->sizeHint().width(), b->fontMetrics().horizontalAdvance(Items[i]) + 36));
        // Ids are item indexes, so idClicked's id and m_options' Mode and Kind index the Items
        // lists in the order given here.
        Group->addButton(b, i);
        row->addWidget(b);
        // When given, Buttons must have room for one entry per item; ShowOptions ticks the title
        // buttons one by one through m_titleRadios.
        if (Buttons)
            Buttons[i] = b;
    }
    return box;
}

} // namespace

TWindowReportCalc::TWindowReportCalc(QWidget *Owner) : ToolDialog(Owner, QSize(640, 470), Qt::Tool)
{
    setObjectName(QStringLiteral("TWindowReportCalc"));
    RememberSize(objectName());
    setWindowTitle(QStringLiteral("Тайлан бодолт"));

    auto *panelTop = new QWidget(this);
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    // The two choice groups, the title row and the last-year box, each at its own height.
    panelTop->setFixedHeight(190);
    RadioReport = RadioGroup(
        panelTop, "RadioReport", QStringLiteral("Тайлан бодох хэлбэр"),
        {QStringLiteral("Нэгдсэн дүн"), QStringLiteral("Бүс нутаг"), QStringLiteral("Байгууллага")}, m_reportGroup);
    RadioTitle = RadioGroup(panelTop, "RadioTitle", QStringLiteral("Тайлан"),
                            {QStringLiteral("Мөр"), QStringLiteral("Багана")}, m_titleGroup, m_titleRadios);
    LabelOrgType = new QLabel(QStringLiteral("Байгууллагын төрлөөр"), panelTop);
    ListOrgType = new QListWidget(panelTop);
    ListOrgType->setObjectName(QStringLiteral("ListOrgType"));
    // The list's rows follow OrgTypeItems, which is what m_options.OrgTypeIndex counts in.
    ListOrgType->addItems(OrgTypeItems());
    LabelTitle = new QLabel(QStringLiteral("Гарчиг"), panelTop);
    ComboTitle = new QComboBox(panelTop);
    ComboTitle->setObjectName(QStringLiteral("ComboTitle"));
    ComboTitle->setEditable(false);
    ComboTitle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboTitle->setMinimumContentsLength(20);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(LabelTitle);
    titleRow->addWidget(ComboTitle, 1);
    auto *left = new QVBoxLayout;
    left->addWidget(RadioReport);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(RadioTitle);
    left->addLayout(kindRow);
    left->addLayout(titleRow);
    CheckLastYear = new QCheckBox(QStringLiteral("Өмнөх оны дүнг хажууд нь"), panelTop);
    CheckLastYear->setObjectName(QStringLiteral("CheckLastYear"));
    CheckLastYear->setToolTip(QStringLiteral("Нэгдсэн тайланд утгын багана бүрийн хажууд өмнөх оны дүн"));
    left->addWidget(CheckLastYear);
    auto *right = new QVBoxLayout;
    right->addWidget(LabelOrgType);
    right->addWidget(ListOrgType, 1);
    auto *top = new QHBoxLayout(panelTop);
    top->setContentsMargins(6, 4, 6, 4);
    top->addLayout(left, 3);
    top->addLayout(right, 2);

    GridOrgName = ScopeListGrid(this, 377);

    auto *panelInfo = new QWidget(this);
    panelInfo->setObjectName(QStringLiteral("PanelInfo"));
    LabelCaption = new QLabel(QStringLiteral("Тайлан оруулалт:"), panelInfo);
    QFont bold = LabelCaption->font();
    bold.setBold(true);
    LabelCaption->setFont(bold);
    LabelTotal = new QLabel(panelInfo);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelEntry = new QLabel(panelInfo);
    LabelEntry->setObjectName(QStringLiteral("LabelEntry"));
    LabelWrong = new QLabel(panelInfo);
    LabelWrong->setObjectName(QStringLiteral("LabelWrong"));
    LabelNoEntry = new QLabel(panelInfo);
    LabelNoEntry->setObjectName(QStringLiteral("LabelNoEntry"));
    BttnCalc = DialogButton("BttnCalc", QStringLiteral("&Бодох"), ModalOk, QSize(199, 25));
    BttnCancel = DialogButton("BttnCancel", QStringLiteral("&Болих"), ModalCancel, QSize(199, 25));
    ButtonKeys(BttnCalc, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);
    // The statistician confirms the correct reports seen in the list, several at once, without leaving.
    GridOrgName->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BttnConfirm = new QPushButton(QStringLiteral("Баталгаажуулах"), panelInfo);
    BttnConfirm->setObjectName(QStringLiteral("BttnConfirm"));
    // Confirm and undo share ActionConfirm; the flag chooses whether confirmation is withdrawn.
    connect(BttnConfirm, &QPushButton::clicked, this, [this] { ActionConfirm(false); });
    BttnUndo = new QPushButton(QStringLiteral("Баталгаажуулалт цуцлах"), panelInfo);
    BttnUndo->setObjectName(QStringLiteral("BttnUndo"));
    connect(BttnUndo, &QPushButton::clicked, this, [this] { ActionConfirm(true); });
    LabelConfirm = new QLabel(panelInfo);
    LabelConfirm->setObjectName(QStringLiteral("LabelConfirm"));
    LabelConfirm->setWordWrap(true);
    auto *info = new QVBoxLayout(panelInfo);
    for (QWidget *w :
         {static_cast<QWidget *>(LabelCaption), static_cast<QWidget *>(LabelTotal), static_cast<QWidget *>(LabelEntry),
          static_cast<QWidget *>(LabelWrong), static_cast<QWidget *>(LabelNoEntry)})
        info->addWidget(w);
    info->addStretch(1);
    info->addWidget(BttnConfirm, 0, Qt::AlignHCenter);
    info->addWidget(BttnUndo, 0, Qt::AlignHCenter);
    info->addWidget(LabelConfirm);
    info->addWidget(BttnCalc, 0, Qt::AlignHCenter);
    info->addWidget(BttnCancel, 0, Qt::AlignHCenter);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(4);
    middle->addWidget(GridOrgName);
    middle->addWidget(panelInfo, 1);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 6);
    all->setSpacing(2);
    all->addWidget(panelTop);
    all->addLayout(middle, 1);

    connect(m_reportGroup, &QButtonGroup::idClicked, this, &TWindowReportCalc::RadioReportChanging);
    connect(m_titleGroup, &QButtonGroup::idClicked, this, &TWindowReportCalc::RadioTitleChanging);
    connect(ComboTitle, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // Clearing and refilling the combo in ShowOptions changes its index to -1 and back;
        // m_showing keeps those changes from overwriting the chosen title.
        if (!m_showing)
            m_options.SetTitleIndex(Index);
    });
    connect(ListOrgType, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (!m_showing)
            m_options.SetOrgTypeIndex(Row);
    });
}

QStringList TWindowReportCalc::Titles(int Kind) const
{
    QStringList titles;
    // Before the first Browse there is no store, and the title list is empty.
    if (!m_store)
        return titles;
    // Captioned on one line by the rule the grids follow, never as the stored "upper|lower" text.
    for (const FormTitleRow &t : m_store->Titles(VolReport.Key(), Kind))
        titles << GridCaptionOf(t.Number, t.Text).OneLine();
    return titles;
}

void TWindowReportCalc::RadioReportChanging(int NewIndex)
{
    // m_options decides the new mode and reads titles again through the callback when it needs
    // them; ShowOptions then redraws every widget from it.
    m_options.ModeChanging(NewIndex, [this](int Kind) { return Titles(Kind); });
    ShowOptions();
}

void TWindowReportCalc::RadioTitleChanging(int NewIndex)
{
    m_options.KindChanging(NewIndex, [this](int Kind) { return Titles(Kind); });
    ShowOptions();
}

void TWindowReportCalc::ShowOptions()
{
    m_showing = true;
    m_reportGroup->button(m_options.Mode())->setChecked(true);
    RadioTitle->setEnabled(m_options.KindEnabled());
    // No kind chosen: neither radio button is ticked.
    m_titleGroup->setExclusive(false);
    for (int k = 0; k < 2; ++k)
        m_titleRadios[k]->setChecked(m_options.Kind() == k);
    m_titleGroup->setExclusive(true);
    ComboTitle->clear();
    ComboTitle->addItems(m_options.Titles());
    ComboTitle->setCurrentIndex(m_options.TitleIndex());
    ComboTitle->setEnabled(m_options.KindEnabled());
    ListOrgType->setCurrentRow(m_options.OrgTypeIndex());
    ListOrgType->setEnabled(m_options.OrgTypeEnabled());
    m_showing = false;
}

bool TWindowReportCalc::LastYear() const
{
    return CheckLastYear->isChecked();
}

bool TWindowReportCalc::Browse(ReportStore &Store, const ReportInfo &ValueReport, const QColor &ValueColor)
{
    SetBackground(ValueColor);
    VolError.clear();
    m_store = &Store;
    // Each Browse starts from reset choices and an unticked last-year box, so the previous
    // calculation's choices do not carry over.
    m_options.Reset();
    CheckLastYear->setChecked(false);
    VolReport.Assign(&ValueReport);
    ShowOptions();
    LabelConfirm->clear();
    // An unlisted scope ends here: the dialog is not shown and Browse returns false.
    if (!ReadScope())
        return false;
    BttnCalc->setFocus();
    const int result = ShowModal();
    GridOrgName->Unbind();
    return result == ModalOk;
}

bool TWindowReportCalc::ReadScope()
{
    // The grid points at m_units, so it is unbound before that table is replaced.
    GridOrgName->Unbind();
    m_scope = m_store->ReadScope(VolReport.Key());
    m_units = ScopeTable(m_scope);
    if (!m_scope.Listed)
        return false;
    m_counts = CountScope(m_scope);
    VolError = m_counts.ErrorLines;
    const QStringList texts = ScopeCountTexts(m_counts);
    // ScopeCountTexts' first four lines fill the total, entered, wrong and not-entered labels in
    // that order.
    LabelTotal->setText(texts[0]);
    LabelEntry->setText(texts[1]);
    LabelWrong->setText(texts[2]);
    LabelNoEntry->setText(texts[3]);
    GridOrgName->Bind(&m_units);
    return true;
}

int TWindowReportCalc::ActionConfirm(bool Undo)
{
    if (!m_store)
        return 0;
    // The selection and cursor are read before ReadScope unbinds the grid and loses them.
    const QStringList units = SelectedScopeUnits(GridOrgName, m_scope);
    const QString current = CurrentScopeUnit(GridOrgName, m_scope);
    const ApprovalBatch batch = m_store->Confirm(VolReport.Key(), units, Undo);
    ReadScope();
    RebindScopeList(GridOrgName, &m_units, m_scope, current, units); // the same units stay highlighted
    // The first line sums up the batch, then comes one line per refused unit; the return value is
    // the number of units done.
    QStringList lines{ApprovalBatchText(batch, Undo)};
    lines << batch.Refused;
    LabelConfirm->setText(lines.join(QLatin1Char('\n')));
    return batch.Done;
}

} // namespace lumir
