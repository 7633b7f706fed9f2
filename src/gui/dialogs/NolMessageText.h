#pragma once
// The list of error lines, for example the failed checks of a report. A double click copies the list; where
// the caller can show what a line names, choosing the line (double click or Enter) tells it which one, and
// the list then stands beside the grid rather than over the cells it names. Escape and Space close it.

#include "ToolDialog.h"

#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

namespace lumir {

class TToolErrorText : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolErrorText(QWidget *Owner);

    // Shows a copy of Sender's lines, in order.
    void BrowseMSG(const QColor &SenderColor, const QStringList &Sender);
    // The same; Choose receives the number (from 0) of every line the user chooses while the list is open.
    void BrowseMSG(const QColor &SenderColor, const QStringList &Sender, std::function<void(int)> Choose);
    // The same; the list keeps clear of the screen rectangle Keep gives (the chosen cell), also after a choice.
    void BrowseMSG(const QColor &SenderColor, const QStringList &Sender, std::function<void(int)> Choose,
                   std::function<QRect()> Keep);

    // What a double click puts on the clipboard: a heading line and every line, each ended by CR LF.
    QString ClipboardText() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void PlaceOverOwner() override;

private:
    void ChooseLine(int Line);

    QListWidget *ListBoxError;
    std::function<void(int)> m_choose;
    std::function<QRect()> m_keep;
    QPushButton *BttnClose;
};

} // namespace lumir
