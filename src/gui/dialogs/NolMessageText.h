#pragma once
// The list of error lines, for example the failed checks of a report. A double click copies the list.

#include "ToolDialog.h"

#include <QStringList>

class QListWidget;
class QPushButton;

namespace lumir {

class TToolErrorText : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolErrorText(QWidget *Owner);

    // Shows a copy of Sender's lines, in order.
    void BrowseMSG(const QColor &SenderColor, const QStringList &Sender);

    // What a double click puts on the clipboard: a heading line and every line, each ended by CR LF.
    QString ClipboardText() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QListWidget *ListBoxError;
    QPushButton *BttnClose;
};

} // namespace lumir
