#pragma once
// The audit window: who changed what and when (saves, imports, confirmations, catalogue and user changes),
// newest first, for the administrator (every row) and statistics users (the rows of their units).

#include "dialogs/ToolDialog.h"

class QLabel;
class QTableWidget;

namespace lumir {

class ReportStore;

class TWindowAudit : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowAudit(QWidget *Owner);
    // Reads the rows the logged-in user may see and shows them; a user who may see none is told why.
    void Browse(ReportStore &Store, const QColor &ValueColor);
    QTableWidget *Rows() const { return GridAudit; }
    QString Note() const;

signals:
    // F1 in the list: the guide's page about it is wanted. A modal dialog does not pass the key on to the
    // main window's help command.
    void HelpWanted();

protected:
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QTableWidget *GridAudit;
    QLabel *LabelNote;
};

} // namespace lumir
