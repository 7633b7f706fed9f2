#include "dlgReportSelect.h"

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "dialogs/DatasetGrid.h"
#include "sql/Dataset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumir {

void LocateReportKey(Dataset &Table, int Key)
{
    Table.First();
    if (Key <= 0)
        return;
    while (!Table.Eof() && Table.AsInteger(QStringLiteral("REPORTKEY")) != Key)
        Table.Next();
}

TWindowReportSelect::TWindowReportSelect(QWidget *Owner, const TAppCore &Core)
    : ToolDialog(Owner, QSize(812, 437)), m_core(Core)
{
    setObjectName(QStringLiteral("TWindowReportSelect"));
    setWindowTitle(QStringLiteral("Оруулах тайланг сонгох"));

    auto *PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(41);
    auto *LabelUnit = new QLabel(QStringLiteral("Оруулах нэгжийн нэр"), PanelTop);
    LabelUnit->setObjectName(QStringLiteral("LabelUnit"));
    LabelOrgName = new QLabel(PanelTop);
    LabelOrgName->setObjectName(QStringLiteral("LabelOrgName"));
    QFont bold = LabelOrgName->font();
    bold.setBold(true);
    LabelOrgName->setFont(bold);
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(10, 0, 10, 0);
    top->addWidget(LabelUnit);
    top->addSpacing(12);
    top->addWidget(LabelOrgName, 1);

    using S = GridColumn::Show;
    // The name takes what the other columns leave, so the title of the last one is never cut.
    GridColumn name{QStringLiteral("REPORTNAME"), QStringLiteral("Тайлангийн нэр"), 470};
    name.Stretch = true;
    ViewReport =
        new DatasetGrid(this, {
                                  name,
                                  {QStringLiteral("REPORTROW"), QStringLiteral("Мөр"), 64, S::Number},
                                  {QStringLiteral("REPORTCOL"), QStringLiteral("Багана"), 64, S::Number},
                                  {QStringLiteral("REPORTVALID"), QStringLiteral("Зөв эсэх"), 86, S::Check, 1, 2},
                                  {QStringLiteral("CONFIRM"), QStringLiteral("Баталгаажсан"), 104, S::Check, 1, 0},
                              });
    ViewReport->setObjectName(QStringLiteral("ViewReport"));
    ViewReport->SetRowLines(2);
    ViewReport->setMinimumHeight(360);

    BttnChoice = DialogButton("BttnChoice", texts::ButtonSelect(), ModalOk);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);
    QHBoxLayout *buttons = ButtonRow({BttnChoice, BttnCancel}, 16);
    buttons->setContentsMargins(8, 4, 8, 6);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(PanelTop);
    all->addWidget(ViewReport, 1);
    all->addLayout(buttons);

    setTabOrder(ViewReport, BttnChoice);
    setTabOrder(BttnChoice, BttnCancel);

    // In the grid Enter and Escape only move to the buttons; a double click chooses.
    OnEnter(ViewReport, [this] { BttnChoice->setFocus(Qt::TabFocusReason); });
    OnEscape(ViewReport, [this] { BttnCancel->setFocus(Qt::TabFocusReason); });
    connect(ViewReport, &DatasetGrid::RowDoubleClicked, BttnChoice, &QPushButton::click);
    ButtonKeys(BttnChoice, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);
}

bool TWindowReportSelect::Browse(Dataset &ValueTable, int ValueKey, const QColor &ValueColor)
{
    SetBackground(ValueColor);
    LocateReportKey(ValueTable, ValueKey);
    ViewReport->Bind(&ValueTable);
    LabelOrgName->setText(m_core.AppUser().UserJob() + QStringLiteral(" - ") + m_core.AppUser().UserFullname());
    BttnChoice->setFocus();
    const int result = ShowModal();
    ViewReport->Unbind();
    return result == ModalOk;
}

} // namespace lumir
