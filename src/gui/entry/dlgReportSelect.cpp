/*
 * Lets the unit pick which report form to enter, from a grid that shows each form's title, its row
 * and column counts, whether it is valid and whether it is confirmed. Browse builds a table from
 * the given forms, binds it to the grid, sets the current row from the requested key and runs the
 * dialog modally. After the dialog closes, Chosen returns the form at the remembered row. Table
 * rows follow the order of m_forms, so a grid row index is also an index into m_forms, and both
 * Chosen and Locate depend on this.
 */
#include "dlgReportSelect.h"

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "dialogs/ListGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumir {

// Picks the row to start on: -1 for an empty table, row 0 when Key is zero or negative, the row
// whose REPORTKEY equals Key, and otherwise the last row. With keys 5, 7 and 9, Key 7 gives 1, Key
// 8 gives 2 and Key 0 gives 0.
int LocateReportKey(const GridTable &Table, int Key)
{
    if (Table.Rows.isEmpty())
        return -1;
    if (Key <= 0)
        return 0;
    for (int r = 0; r < Table.Rows.size(); ++r)
        if (Table.Value(r, QStringLiteral("REPORTKEY")).toInt() == Key)
            return r;
    // A key that is not listed falls back to the last row rather than to none, so a non-empty
    // table always yields a row within range.
    return int(Table.Rows.size()) - 1;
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
        new ListGrid(this, {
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
    // A double click presses the choice button, so it ends the dialog in the same way as choosing
    // with that button.
    connect(ViewReport, &ListGrid::RowDoubleClicked, BttnChoice, &QPushButton::click);
    ButtonKeys(BttnChoice, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);
}

bool TWindowReportSelect::Browse(const std::vector<UnitForm> &Forms, int ValueKey, const QColor &ValueColor)
{
    SetBackground(ValueColor);
    m_forms = Forms;
    m_table = GridTable{{QStringLiteral("REPORTKEY"), QStringLiteral("REPORTNAME"), QStringLiteral("REPORTROW"),
                         QStringLiteral("REPORTCOL"), QStringLiteral("REPORTVALID"), QStringLiteral("CONFIRM")},
                        {}};
    // Rows are appended in the order of the forms, with Confirmed stored as 1 or 0, so grid row r
    // describes m_forms[r].
    for (const UnitForm &f : m_forms)
        m_table.Rows.append(
            {f.Info.Key(), f.Info.Title(), f.Info.Row(), f.Info.Column(), f.Valid, f.Confirmed ? 1 : 0});
    ViewReport->Bind(&m_table);
    // The caller's key only positions the start row; an unknown key lands on the last form.
    ViewReport->SetCurrentRow(LocateReportKey(m_table, ValueKey));
    LabelOrgName->setText(m_core.AppUser().UserJob() + QStringLiteral(" - ") + m_core.AppUser().UserFullname());
    BttnChoice->setFocus();
    const int result = ShowModal();
    // The choice outlives the grid's binding: the caller asks for it after the dialog closed.
    const int chosen = ViewReport->CurrentRow();
    ViewReport->Unbind();
    m_chosen = chosen;
    return result == ModalOk;
}

std::optional<UnitForm> TWindowReportSelect::Chosen() const
{
    // An index outside m_forms gives no form rather than reading past the end of the vector.
    if (m_chosen < 0 || m_chosen >= int(m_forms.size()))
        return std::nullopt;
    return m_forms[std::size_t(m_chosen)];
}

bool TWindowReportSelect::Locate(int Key)
{
    // Searches m_forms by key and relies on the shared order to move the grid. Unlike
    // LocateReportKey, it leaves the current row unchanged and returns false when no form has this
    // key.
    for (int r = 0; r < int(m_forms.size()); ++r)
        if (m_forms[std::size_t(r)].Info.Key() == Key) {
            ViewReport->SetCurrentRow(r);
            return true;
        }
    return false;
}

} // namespace lumir
