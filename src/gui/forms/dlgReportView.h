#pragma once
// The form catalogue: for the catalogue command the list with a New button for editors, for the viewing
// and calculation commands the form picker.

#include "dialogs/GridTable.h"
#include "dialogs/ToolDialog.h"
#include "store/StoreTypes.h"

#include <optional>
#include <vector>

class QPushButton;

namespace lumir {

class ListGrid;

class TWindowReportNameView : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowReportNameView(QWidget *Owner);

    // Lists the forms of Catalogue that have rows and columns, from form ValueLast on (0: from the
    // first). ValuePer: editing rights (a New button, "Edit" in place of "Choose").
    // 1: closed by the Edit/Choose button, 2: by the New button, 3: by the new-year button (editors only),
    // 0: closed otherwise.
    int Browse(const std::vector<CatalogueEntry> &Catalogue, const QColor &ValueColor, bool ValuePer, int ValueLast);
    // The form of the list's current row when the dialog closed; nothing when the list was empty.
    std::optional<CatalogueEntry> Chosen() const;
    // Makes the row of form Key current; false when the list has no such form.
    bool Locate(int Key);

private:
    // The forms listed (headings left out) and the grid's table of them.
    std::vector<CatalogueEntry> m_forms;
    GridTable m_table;
    int m_chosen = -1; // the row current when the dialog closed
    ListGrid *DBGridReportName;
    QPushButton *BttnAdd;
    QPushButton *BttnEdit;
    QPushButton *BttnYear;
    QPushButton *BttnClose;
};

} // namespace lumir
