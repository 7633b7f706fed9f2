#pragma once
// The one-button message dialog through which the whole program tells the user something.

#include "ToolDialog.h"

class QLabel;
class QPushButton;

namespace lumir {

class TAppCore;

class TToolMessage : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolMessage(QWidget *Owner);

    // A notice: white text.
    void BrowseMSG(const QColor &SenderColor, const QString &Sender);
    // An error: red text.
    void BrowseERR(const QColor &SenderColor, const QString &Sender);
    // Free form: the caller's caption, text and text colour.
    void ShowTEXT(const QColor &ValueColor, const QColor &ValueCText, const QString &ValueCaption,
                  const QString &ValueText);

private:
    QLabel *TitleMessage;
    QPushButton *BttnClose;
};

// Shows the fixed message Code (captions and texts in AppMessages) in the interface colours of Core.
void ShowAppMessage(TToolMessage &Dialog, const TAppCore &Core, int Code);

} // namespace lumir
