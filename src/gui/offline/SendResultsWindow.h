#pragma once
// What a push did, one line a form: sent, in conflict, or refused, each with its reason, and at the end what
// stopped the push when the link broke off midway (the next push sends the rest).

#include "dialogs/ToolDialog.h"
#include "store/StoreTypes.h"

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace lumir {

class SendResultsWindow : public ToolDialog {
    Q_OBJECT
public:
    explicit SendResultsWindow(QWidget *Owner);

    // Results in the order they came; Stopped: why the push ended early (empty: it went through).
    void Browse(const QColor &Colour, const std::vector<SendResult> &Results, const QString &Stopped);

    // A result's state and reason as the list shows them.
    static QString StateText(const SendResult &Result);
    static QString ReasonText(const SendResult &Result);

private:
    QLabel *TitleSummary;
    QTableWidget *GridResults;
    QPushButton *BttnClose;
};

} // namespace lumir
