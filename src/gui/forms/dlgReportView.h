#pragma once
// The form catalogue: for the catalogue command the list with a New button for editors, for the viewing
// and calculation commands the form picker.

#include "dialogs/ToolDialog.h"

class QPushButton;

namespace lumir {

class Dataset;
class DatasetGrid;

class TWindowReportNameView : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowReportNameView(QWidget *Owner);

    // Lists the forms of ValueTable that have rows and columns, from form ValueLast on (0: from the
    // first). ValuePer: editing rights (a New button, "Edit" in place of "Choose").
    // 1: closed by the Edit/Choose button, 2: by the New button, 3: by the new-year button (editors only),
    // 0: closed otherwise.
    int Browse(Dataset &ValueTable, const QColor &ValueColor, bool ValuePer, int ValueLast);

private:
    DatasetGrid *DBGridReportName;
    QPushButton *BttnAdd;
    QPushButton *BttnEdit;
    QPushButton *BttnYear;
    QPushButton *BttnClose;
};

} // namespace lumir
