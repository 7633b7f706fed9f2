/*
 * Shows the working year's catalogue of forms in a modal grid and reports which button closed it.
 * Browse copies the listable entries into m_forms and m_table in the same order, so a grid row
 * index is also an index into m_forms, which Chosen and Locate rely on. The row current at closing
 * is kept in m_chosen, so Chosen can be read after Browse returns.
 */
#include "dlgReportView.h"

#include "app/AppTexts.h"
#include "dialogs/ListGrid.h"
#include "entry/dlgReportSelect.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumir {

namespace {
// The dialog result of the next-year button, which Browse turns into 3.
constexpr int ModalYearCopy = 100;
} // namespace

TWindowReportNameView::TWindowReportNameView(QWidget *Owner) : ToolDialog(Owner, QSize(613, 455), Qt::Tool)
{
    setObjectName(QStringLiteral("TWindowReportNameView"));
    setWindowTitle(QStringLiteral("Тайлангийн маягт"));

    using S = GridColumn::Show;
    GridColumn name{QStringLiteral("REPORTNAME"), QStringLiteral("Тайлангийн нэр"), 481};
    name.Stretch = true;
    DBGridReportName = new ListGrid(this, {
                                              name,
                                              {QStringLiteral("REPORTCOL"), QStringLiteral("Багана"), 64, S::Number},
                                              {QStringLiteral("REPORTROW"), QStringLiteral("Мөр"), 64, S::Number},
                                          });
    DBGridReportName->setObjectName(QStringLiteral("DBGridReportName"));
    DBGridReportName->setMinimumHeight(417);

    BttnAdd = DialogButton("BttnAdd", texts::ButtonNew(), ModalYes);
    BttnEdit = DialogButton("BttnEdit", texts::ButtonSelect(), ModalOk);
    BttnClose = DialogButton("BttnClose", texts::ButtonClose(), ModalClose);
    // Opens the next year: the working year's catalogue copied with its keys.
    BttnYear = DialogButton("BttnYear", QStringLiteral("Дараа &он"), ModalYearCopy);
    BttnYear->setToolTip(QStringLiteral("Ажлын оны маягтуудыг дараа онд хуулна"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addWidget(BttnYear);
    buttons->addStretch();
    buttons->addWidget(BttnAdd);
    buttons->addWidget(BttnEdit);
    buttons->addWidget(BttnClose);

    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->setSpacing(0);
    all->addWidget(DBGridReportName, 1);
    all->addLayout(buttons);

    setTabOrder(DBGridReportName, BttnYear);
    setTabOrder(BttnYear, BttnAdd);
    setTabOrder(BttnAdd, BttnEdit);
    setTabOrder(BttnEdit, BttnClose);

    // Enter in the grid presses the edit/select button, and Escape presses close.
    OnEnter(DBGridReportName, [this] { BttnEdit->click(); });
    OnEscape(DBGridReportName, [this] { BttnClose->click(); });
    ButtonKeys(BttnAdd, BttnClose);
    ButtonKeys(BttnYear, BttnClose);
    ButtonKeys(BttnEdit, BttnClose);
    ButtonKeys(BttnClose, BttnClose);
}

int TWindowReportNameView::Browse(const std::vector<CatalogueEntry> &Catalogue, const QColor &ValueColor, bool ValuePer,
                                  int ValueLast)
{
    SetBackground(ValueColor);
    // Groups have no rows or columns and are never listed.
    m_forms.clear();
    m_table = GridTable{{QStringLiteral("REPORTKEY"), QStringLiteral("REPORTNAME"), QStringLiteral("REPORTCOL"),
                         QStringLiteral("REPORTROW")},
                        {}};
    // An entry is listed only with at least one column and one row, and it is appended to both
    // lists at once so they stay aligned. For example, a catalogue of a group, a 5×10 form and a
    // 3×4 form lists two rows.
    for (const CatalogueEntry &e : Catalogue)
        if (e.Columns > 0 && e.Rows > 0) {
            m_forms.push_back(e);
            m_table.Rows.append({e.Key, e.Name, e.Columns, e.Rows});
        }
    DBGridReportName->Bind(&m_table);
    // The row of ValueLast is current on opening, by LocateReportKey's rules.
    DBGridReportName->SetCurrentRow(LocateReportKey(m_table, ValueLast));
    // Without ValuePer only choosing is offered: the edit button is captioned as select, and the
    // new and next-year buttons are hidden.
    BttnEdit->setText(ValuePer ? texts::ButtonEdit() : texts::ButtonSelect());
    BttnAdd->setVisible(ValuePer);
    BttnYear->setVisible(ValuePer);
    DBGridReportName->setFocus();
    const int result = ShowModal();
    // The current row is read before Unbind, so it is the row at closing.
    m_chosen = DBGridReportName->CurrentRow();
    DBGridReportName->Unbind();
    // Edit/select gives 1, new gives 2, next year gives 3, and close or any other result gives 0.
    switch (result) {
    case ModalOk: return 1;
    case ModalYes: return 2;
    case ModalYearCopy: return 3;
    default: return 0;
    }
}

std::optional<CatalogueEntry> TWindowReportNameView::Chosen() const
{
    // An empty grid (-1) or a row beyond m_forms gives nothing.
    if (m_chosen < 0 || m_chosen >= int(m_forms.size()))
        return std::nullopt;
    return m_forms[std::size_t(m_chosen)];
}

bool TWindowReportNameView::Locate(int Key)
{
    for (int r = 0; r < int(m_forms.size()); ++r)
        if (m_forms[std::size_t(r)].Key == Key) {
            DBGridReportName->SetCurrentRow(r);
            return true;
        }
    return false;
}

} // namespace lumir
