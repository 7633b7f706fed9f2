#pragma once
// The administrator's window of users: the list with its filter, and adding, editing, resetting a password,
// disabling and enabling. Every change goes through the store's user administration, which checks the rights
// and the values again; this window only collects them and shows the answer.

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace lumir {

class ReportStore;
struct UserRecord;

class UsersWindow : public QWidget {
    Q_OBJECT
public:
    explicit UsersWindow(ReportStore &Store, QWidget *Parent = nullptr);

    // Reads the list again with the filter's values.
    void Refresh();
    // The login name of the chosen row; empty when none is chosen.
    QString ChosenName() const;
    // The last answer to a change: what was done, or why it was refused.
    QString Note() const;

private:
    void AddUser();
    void EditUser();
    void ResetPassword();
    void SetDisabled(bool Disabled);
    // Runs Change and shows Done, or the reason it was refused; the list is read again either way.
    void Apply(const std::function<void()> &Change, const QString &Done);

    ReportStore &m_store;
    QSpinBox *m_aimag;
    QSpinBox *m_type;
    QLineEdit *m_text;
    QTableWidget *m_list;
    QLabel *m_note;
};

} // namespace lumir
