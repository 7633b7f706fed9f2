#pragma once
// Choosing the form to enter from the user's status rows of the working year.

#include "dialogs/GridTable.h"
#include "dialogs/ToolDialog.h"
#include "store/StoreTypes.h"

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace lumir {

class ListGrid;
class TAppCore;

class TWindowReportSelect : public ToolDialog {
    Q_OBJECT
public:
    TWindowReportSelect(QWidget *Owner, const TAppCore &Core);

    // Shows Forms from the row of form ValueKey (0: from the first row; a key that is not listed: from the
    // last row). True when a form was chosen; Chosen() then names it.
    bool Browse(const std::vector<UnitForm> &Forms, int ValueKey, const QColor &ValueColor);
    // The form of the list's current row; nothing when the list is empty or no row is current.
    std::optional<UnitForm> Chosen() const;
    // Makes the row of form Key current; false when the list has no such form.
    bool Locate(int Key);

private:
    const TAppCore &m_core;
    std::vector<UnitForm> m_forms;
    GridTable m_table;
    int m_chosen = -1; // the row current when the dialog closed
    QLabel *LabelOrgName;
    ListGrid *ViewReport;
    QPushButton *BttnChoice;
    QPushButton *BttnCancel;
};

// The row a list of forms opens on: the first, or when Key > 0 the first row whose REPORTKEY is Key; when no
// row has it, the last (-1 for an empty list).
int LocateReportKey(const GridTable &Table, int Key);

} // namespace lumir
