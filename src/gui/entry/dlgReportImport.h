#pragma once
// The import dialog: the unit opens its own workbook (.xls or .xlsx), picks a sheet and sees the sheet's
// first rows and columns in a preview, with the found row-number column and column-number row marked, so
// it sees what will be read before it imports. The entry window then asks it for every cell's value.
// Finding the block and the values themselves come from the import core (report/ExcelImport).

#include "dialogs/ToolDialog.h"
#include "report/ExcelImport.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace lumir {

class TToolMessage;
class ImportPreviewModel;

class TWindowImport : public ToolDialog {
    Q_OBJECT
public:
    TWindowImport(QWidget *Owner, TToolMessage *Messages);
    ~TWindowImport() override;

    // For a form of ValueColumn columns and ValueRow rows: empties the sheet list and the preview and shows
    // the dialog. True when the user pressed "Импорт хийх".
    bool Browse(const QColor &ValueColor, int ValueColumn, int ValueRow);
    // The value of column ValueC, row ValueR of the form (from 1).
    double EventGetCellValue(int ValueC, int ValueR) const { return m_import.EventGetCellValue(ValueC, ValueR); }
    const ExcelImport &Import() const { return m_import; }

    // What the open button does once a file is chosen: reads the workbook, lists its sheets and shows the
    // first. A file that cannot be read is told in a message naming it and why; the dialog stays as it was.
    bool OpenWorkbook(const QString &Path);
    // Shows sheet Index of the open workbook.
    void ShowSheet(int Index);

    // The kind of the last file chosen: 1 .xls, 2 .xlsx, 0 any other.
    int VolExcelFtype = 0;

private:
    void ChooseWorkbook();
    void ConfirmImport();
    void ClearPreview();
    void Refresh();

    TToolMessage *m_messages;
    ExcelImport m_import;
    std::unique_ptr<WorkbookReader> VolExcelFile;
    ImportPreviewModel *m_model;
    QColor m_background;
    QPushButton *BttnExcelOpen;
    QLabel *LabelSheet;
    QComboBox *ComboSheetName;
    QTableView *ExcelDataView;
    QLabel *LabelFound;
    QPushButton *BttnSave;
    QPushButton *BttnCancel;
};

} // namespace lumir
