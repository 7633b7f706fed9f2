#pragma once
// The type, name and size of a new form.

#include "dialogs/ToolDialog.h"

#include <QSpinBox>
#include <functional>

class QComboBox;
class QLabel;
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
    // true keeps what the properties hold. "Хадгалах" refuses a form without rows or columns and then asks
    // Save, which stores the entry or gives the reason; a refusal keeps the dialog open with the reason
    // shown, so nothing typed is lost. True when saved.
    bool Browse(const QColor &ValueColor, bool ValueEdit, std::function<bool(QString &Why)> Save = {});
    QString Refusal() const;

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
    bool Accept(QString &Why);
    void TrySave();

    QComboBox *EntryReportType;
    QLineEdit *EntryReportName;
    WholeNumberEdit *EntryRow;
    WholeNumberEdit *EntryCol;
    QPushButton *BttnSave;
    QPushButton *BttnCancel;
    QLabel *LabelWhy;
    std::function<bool(QString &)> m_save;
    bool m_saved = false;
};

} // namespace lumir
