#pragma once
// Asking for the old password and the new one twice.

#include "ToolDialog.h"

#include <functional>

class QLabel;
class QPushButton;

namespace lumir {

class TToolChangePass : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolChangePass(QWidget *Owner);

    // "Солих" refuses a new password the repeat does not match and then asks Change, which changes it or
    // gives the reason; a refusal keeps the dialog open with the reason and what was typed. True when changed.
    bool Browse(const QColor &SColor, std::function<bool(QString &Why)> Change = {});
    QString Refusal() const;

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
    QLabel *LabelWhy;
    std::function<bool(QString &)> m_change;
    bool m_changed = false;

    bool Accept(QString &Why);
    void TryChange();
};

} // namespace lumir
