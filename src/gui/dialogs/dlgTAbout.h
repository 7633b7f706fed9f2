#pragma once
// The about box.

#include "ToolDialog.h"

class QFrame;
class QPushButton;

namespace lumir {

class TWindowAbout : public ToolDialog {
    Q_OBJECT
public:
    explicit TWindowAbout(QWidget *Owner);
    // Browse's answer when the user asked for the user guide.
    static constexpr int HelpResult = 100;

    int Browse(const QColor &Value, const QString &ValueTitle);

private:
    QFrame *Board;
    QPushButton *OKButton;
    QPushButton *HelpButton;
};

} // namespace lumir
