#pragma once
// Asking for the old password and the new one twice.

#include "ToolDialog.h"

class QPushButton;

namespace lumir {

class TToolChangePass : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolChangePass(QWidget *Owner);

    bool Browse(const QColor &SColor);

    // The old password exactly as typed.
    QString OldPass() const;
    // The new password when both entries agree (trimmed, case-sensitive, at least 2 characters), else empty.
    QString NewPass() const;

private:
    QLineEdit *EntryPassOld;
    QLineEdit *EntryPassNew;
    QLineEdit *EntryPassRepeat;
    QPushButton *BttnLogin;
    QPushButton *BttnCancel;
};

} // namespace lumir
