#pragma once
// The type, name and size of a new form.

#include "dialogs/ToolDialog.h"

#include <QSpinBox>

class QComboBox;
class QPushButton;

namespace lumir {

// A whole number shown with digit grouping and negative numbers in brackets.
class WholeNumberEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit WholeNumberEdit(QWidget *Parent);

protected:
    QString textFromValue(int Value) const override;
    int valueFromText(const QString &Text) const override;
    QValidator::State validate(QString &Text, int &Pos) const override;
};

class TWindowsReportTitleNew : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowsReportTitleNew(QWidget *Owner);

    // ValueEdit false starts from an empty form entry (type "Тайлан", no name, 0 rows, 0 columns);
    // true keeps what the properties hold. True when saved.
    bool Browse(const QColor &ValueColor, bool ValueEdit);

    QString SheetTitle() const;
    void SetSheetTitle(const QString &Value);
    // The sizes count only for a form; a group has none.
    int SheetRow() const;
    void SetSheetRow(int Value);
    int SheetCol() const;
    void SetSheetCol(int Value);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool IsReport() const;
    void TypeLeft();

    QComboBox *EntryReportType;
    QLineEdit *EntryReportName;
    WholeNumberEdit *EntryRow;
    WholeNumberEdit *EntryCol;
    QPushButton *BttnSave;
    QPushButton *BttnCancel;
};

} // namespace lumir
