#pragma once
// The form editor: a form's name, group and sizes, the titles of its columns and rows with their formulas,
// and a preview of the entry grid as the entry window will show it. Formulas are checked as they are typed,
// by the same rules the stored form must pass; a form with a bad formula cannot be saved. Saving goes
// through the caller's function, so the dialog itself never touches the database and stays open, with the
// reason shown, when the caller refuses.

#include "dialogs/ToolDialog.h"
#include "report/FormDefinition.h"

#include <functional>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QPushButton;

namespace lumir {

class TWindowReportEdit : public ToolDialog {
    Q_OBJECT
public:
    // Stores a form; false with the reason in Why when it was not stored.
    using Saver = std::function<bool(const FormDefinition &Form, QString &Why)>;

    explicit TWindowReportEdit(QWidget *Owner);

    // Shows Form for editing; true when it was saved through Save (Form then holds what was saved).
    bool Browse(const QColor &ValueColor, FormDefinition &Form, Saver Save);

    // The form as the fields hold it now.
    FormDefinition Sheet() const;
    // The number of formulas that cannot be saved as they stand.
    int BadFormulas() const { return m_bad; }
    // Whether anything differs from the form as it was opened.
    bool Changed() const;

private:
    void Fill(const FormDefinition &Form);
    void SizesChanged();
    void TitlesChanged(QTableWidget *Table);
    void Revalidate();
    void RefreshPreview();
    void TrySave();
    // Cancel (the button, Escape, Ctrl+F4): with changes, asks first whether to leave them unsaved.
    void TryCancel();

    QLineEdit *EntryReportName;
    QSpinBox *EntryGroup;
    QSpinBox *EntryRow;
    QSpinBox *EntryCol;
    QTabWidget *PageTitles;
    QTableWidget *GridColumns;
    QTableWidget *GridRows;
    QTableWidget *GridPreview;
    QLabel *LabelState;
    QPushButton *BttnSave;
    QPushButton *BttnCancel;

    FormDefinition m_form;
    FormDefinition m_opened;
    Saver m_save;
    int m_bad = 0;
    bool m_filling = false;
};

} // namespace lumir
