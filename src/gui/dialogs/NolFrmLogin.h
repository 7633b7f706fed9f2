#pragma once
// Asking for a user name and password, and whether to remember the name.

#include "ToolDialog.h"

class QCheckBox;
class QPushButton;

namespace lumir {

class TToolLogin : public ToolDialog {
    Q_OBJECT
public:
    explicit TToolLogin(QWidget *Owner);

    // Sender: a user name to offer; empty or "guest" offers the guest name instead.
    bool Browse(const QColor &SenderColor, const QString &Sender);

    // The name trimmed and in lower case.
    QString Username() const;
    void SetUsername(const QString &Value);
    // The password exactly as typed.
    QString Password() const;
    bool Save() const;
    void SetSave(bool Value);

private:
    QLineEdit *EntryUsername;
    QLineEdit *EntryPassword;
    QCheckBox *CheckRemember;
    QPushButton *BttnLogin;
    QPushButton *BttnCancel;
};

} // namespace lumir
