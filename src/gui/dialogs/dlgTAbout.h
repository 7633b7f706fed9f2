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

    int Browse(const QColor &Value, const QString &ValueTitle);

private:
    QFrame *Board;
    QPushButton *OKButton;
};

} // namespace lumir
