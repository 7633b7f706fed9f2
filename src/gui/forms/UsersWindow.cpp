/*
 * Builds the administrator's user window and its modal forms. Each change to a filter drives
 * Refresh, which reads the matching users from the store and rewrites the table, then selects the
 * row whose login name was chosen before. Each action reads the chosen login name from the table,
 * collects values in a modal form built by RunForm, and hands one UserChange to the store's
 * ChangeUser. Attempt turns a StoreError into its text, so a refusal ends in the note or in the
 * open form's reason line instead of escaping as an exception.
 */
#include "UsersWindow.h"

#include "app/AppTexts.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/ToolDialog.h"
#include "foundation/NolCore.h"
#include "store/ReportStore.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumir {

namespace {

// Values run from 0 to Maximum; QSpinBox clamps a Value outside that range to its nearest end.
QSpinBox *NumberBox(QWidget *Parent, const char *Name, int Maximum, int Value)
{
    auto *box = new QSpinBox(Parent);
    box->setObjectName(QLatin1String(Name));
    box->setRange(0, Maximum);
    box->setValue(Value);
    return box;
}

// Secret switches the edit to password echo, so the typed text is shown masked while text() still
// returns it as typed.
QLineEdit *TextBox(QWidget *Parent, const char *Name, const QString &Value, bool Secret = false)
{
    auto *edit = new QLineEdit(Value, Parent);
    edit->setObjectName(QLatin1String(Name));
    if (Secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Shows a dialog of the fields in Form with a line for the reason and the buttons Accept (captioned AcceptText)
// and Cancel. Accepting closes it only when Accept, which returns the reason for a refusal, refuses nothing, so
// nothing typed is lost. Tab walks the fields in the order the form shows them, then the buttons.
int RunForm(QDialog &D, QFormLayout *Form, const QString &AcceptText, const std::function<QString()> &Accept)
{
    // The reason line starts empty and is rewritten on every press of Accept, so only the latest
    // refusal is shown.
    auto *why = new QLabel(&D);
    why->setObjectName(QStringLiteral("DialogWhy"));
    why->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &D);
    buttons->button(QDialogButtonBox::Ok)->setText(AcceptText);
    buttons->button(QDialogButtonBox::Cancel)->setText(texts::ButtonCancel());
    // The fields were made in another order than the rows show them.
    QWidget *previous = nullptr;
    // Chains the tab order row by row through the widgets in the field column. A row whose field
    // is not a widget is skipped rather than breaking the chain. With no field widget at all, the
    // buttons keep their default tab place.
    for (int r = 0; r < Form->rowCount(); ++r) {
        QLayoutItem *item = Form->itemAt(r, QFormLayout::FieldRole);
        QWidget *field = item ? item->widget() : nullptr;
        if (!field)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, field);
        previous = field;
    }
    if (previous)
        QWidget::setTabOrder(previous, buttons);
    // Cancel closes with ModalCancel without calling Accept, so nothing is stored.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &D, [&D] { D.done(ModalCancel); });
    // Accept runs on every press and must return an empty string for the dialog to close with
    // ModalOk. A non-empty answer stays in the reason line, and the fields keep what was typed.
    // Capturing by reference holds because RunModal returns before this function does.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &D, [&] {
        const QString refused = Accept();
        why->setText(refused);
        if (refused.isEmpty())
            D.done(ModalOk);
    });
    // Adding Form to the layout installed on D makes the caller's QFormLayout a child of the
    // dialog's layout, owned from here on.
    auto *all = new QVBoxLayout(&D);
    all->addLayout(Form);
    all->addWidget(why);
    all->addWidget(buttons);
    return RunModal(D);
}

// The fields of one user. New: the key and the first password are asked too. The dialog stays open with the
// reason while Store refuses, so nothing typed is lost.
bool UserDialog(QWidget *Parent, UserRecord &User, bool New,
                const std::function<QString(const UserRecord &, const QString &)> &Store)
{
    // The dialog lives on the stack for this call. Every field is its child, so all of them go
    // away with it after RunForm returns.
    QDialog d(Parent);
    d.setObjectName(QStringLiteral("UserDialog"));
    d.setWindowTitle(New ? QStringLiteral("Хэрэглэгч нэмэх") : QStringLiteral("Хэрэглэгч засах"));
    auto *form = new QFormLayout;
    QLineEdit *key = TextBox(&d, "UserKey", User.Key);
    // The key can be typed only for a new user. When editing, it is shown but fixed, so the record
    // sent to Store keeps User.Key.
    key->setEnabled(New);
    QLineEdit *name = TextBox(&d, "UserName", User.Name);
    QLineEdit *full = TextBox(&d, "UserFull", User.FullName);
    QLineEdit *unit = TextBox(&d, "UserUnit", User.Unit);
    QLineEdit *owner = TextBox(&d, "UserOwner", User.Owner);
    // Only a new user gets a password field. For an edit the pointer stays null and Store receives
    // an empty string.
    QLineEdit *password = New ? TextBox(&d, "UserPassword", QString(), true) : nullptr;
    // Permission is limited to 0–9, the organisation code to 0–99999, and the other codes to 0–99.
    QSpinBox *permission = NumberBox(&d, "UserPermission", 9, User.Permission);
    QSpinBox *org = NumberBox(&d, "UserOrg", 99999, User.OrgKey);
    QSpinBox *aimag = NumberBox(&d, "UserAimag", 99, User.Aimag);
    QSpinBox *soum = NumberBox(&d, "UserSoum", 99, User.Soum);
    QSpinBox *type = NumberBox(&d, "UserType", 99, User.OrgType);
    QSpinBox *number = NumberBox(&d, "UserNumber", 99, User.UnitNumber);
    QSpinBox *level = NumberBox(&d, "UserLevel", 99, User.Level);
    form->addRow(QStringLiteral("Түлхүүр"), key);
    form->addRow(QStringLiteral("Нэвтрэх нэр"), name);
    // The password row sits right after the login name, and only for a new user, so the edit form
    // has one row fewer.
    if (New)
        form->addRow(QStringLiteral("Нууц үг"), password);
    form->addRow(QStringLiteral("Овог нэр"), full);
    form->addRow(QStringLiteral("Байгууллага"), unit);
    form->addRow(QStringLiteral("Хариуцагчийн түлхүүр"), owner);
    form->addRow(QStringLiteral("Эрх"), permission);
    form->addRow(QStringLiteral("Байгууллагын код (0: статистик)"), org);
    form->addRow(QStringLiteral("Аймаг"), aimag);
    form->addRow(QStringLiteral("Сум"), soum);
    form->addRow(QStringLiteral("Байгууллагын төрөл"), type);
    form->addRow(QStringLiteral("Дугаар"), number);
    form->addRow(QStringLiteral("Түвшин"), level);
    // The accept step copies User and overwrites only the shown fields. Fields the form does not
    // show, such as Disabled and MustChange, keep their original values. User itself is replaced
    // only when Store returns no reason, so a cancelled or refused dialog leaves the caller's
    // record unchanged.
    return RunForm(d, form, texts::ButtonSave(), [&] {
               UserRecord u = User;
               u.Key = key->text();
               u.Name = name->text();
               u.FullName = full->text();
               u.Unit = unit->text();
               u.Owner = owner->text();
               u.Permission = permission->value();
               u.OrgKey = org->value();
               u.Aimag = aimag->value();
               u.Soum = soum->value();
               u.OrgType = type->value();
               u.UnitNumber = number->value();
               u.Level = level->value();
               const QString refused = Store(u, password ? password->text() : QString());
               if (refused.isEmpty())
                   User = u;
               return refused;
           }) == ModalOk;
}

// The reason a change was refused, or empty when it was made.
QString Attempt(const std::function<void()> &Change)
{
    // Only StoreError is turned into text; any other exception from Change passes on to the
    // caller. An empty result therefore means Change returned normally.
    try {
        Change();
        return {};
    } catch (const StoreError &e) {
        return StoreErrorText(e);
    }
}

} // namespace

UsersWindow::UsersWindow(ReportStore &Store, QWidget *Parent) : QWidget(Parent), m_store(Store)
{
    setObjectName(QStringLiteral("UsersWindow"));
    setWindowTitle(QStringLiteral("Хэрэглэгчид"));
    m_aimag = NumberBox(this, "FilterAimag", 99, 0);
    m_aimag->setSpecialValueText(QStringLiteral("Бүх аймаг"));
    m_type = NumberBox(this, "FilterType", 99, 0);
    m_type->setSpecialValueText(QStringLiteral("Бүх төрөл"));
    m_text = TextBox(this, "FilterText", QString());
    m_text->setPlaceholderText(QStringLiteral("Хайх үг"));
    // Every change to a filter box or to the search text reads the list from the store again at
    // once, which means one read per keystroke.
    for (QSpinBox *box : {m_aimag, m_type})
        connect(box, &QSpinBox::valueChanged, this, &UsersWindow::Refresh);
    connect(m_text, &QLineEdit::textChanged, this, &UsersWindow::Refresh);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QStringLiteral("UserList"));
    // Ten columns match the ten cells Refresh writes per row. Column 1 holds the login name that
    // ChosenName reads.
    m_list->setColumnCount(10);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Түлхүүр"), QStringLiteral("Нэвтрэх нэр"),
                                       QStringLiteral("Овог нэр"), QStringLiteral("Байгууллага"), QStringLiteral("Эрх"),
                                       QStringLiteral("Аймаг"), QStringLiteral("Сум"), QStringLiteral("Төрөл"),
                                       QStringLiteral("Идэвхгүй"), QStringLiteral("Нууц үг солих")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place; every change goes through the buttons below.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("UsersNote"));
    m_note->setWordWrap(true);

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Аймаг"), this));
    filter->addWidget(m_aimag);
    filter->addWidget(new QLabel(QStringLiteral("Байгууллагын төрөл"), this));
    filter->addWidget(m_type);
    filter->addWidget(m_text, 1);

    auto *buttons = new QHBoxLayout;
    // Each button is a child of the window and is added to the row in call order. Run is called on
    // every click.
    const auto button = [&](const char *Name, const QString &Caption, const std::function<void()> &Run) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QLatin1String(Name));
        connect(b, &QPushButton::clicked, this, Run);
        buttons->addWidget(b);
    };
    button("UserAdd", QStringLiteral("Нэмэх"), [this] { AddUser(); });
    button("UserEdit", QStringLiteral("Засах"), [this] { EditUser(); });
    button("UserReset", QStringLiteral("Нууц үг шинэчлэх"), [this] { ResetPassword(); });
    // Not "Хаах": every window closes with that word.
    button("UserDisable", QStringLiteral("Идэвхгүй болгох"), [this] { SetDisabled(true); });
    button("UserEnable", QStringLiteral("Идэвхжүүлэх"), [this] { SetDisabled(false); });
    buttons->addStretch(1);

    auto *all = new QVBoxLayout(this);
    all->addLayout(filter);
    all->addWidget(m_list, 1);
    all->addWidget(m_note);
    all->addLayout(buttons);
    resize(760, 480);
    // The first read happens here, so the list is filled before the window is shown. A store error
    // at this point lands in the note.
    Refresh();
}

void UsersWindow::Refresh()
{
    // The chosen login name is taken before the rows are rewritten, so the same user can be
    // selected again after the read.
    const QString chosen = ChosenName();
    QList<UserRecord> users;
    // On a read error, the note shows the reason and users stays empty, so the table is emptied
    // rather than left with stale rows. On success the note is left alone, which keeps the answer
    // an action has just written.
    if (const QString why = Attempt([&] {
            users = m_store.Users({m_aimag->value(), m_type->value(), m_text->text()});
        });
        !why.isEmpty())
        m_note->setText(why);
    m_list->setRowCount(int(users.size()));
    const QString yes = QStringLiteral("тийм");
    // Row r shows users[r] in the order the store returned them. Each row whose Name equals the
    // earlier choice is selected in turn, so with duplicates the last one stays selected.
    for (int r = 0; r < users.size(); ++r) {
        const UserRecord &u = users[r];
        const QStringList cells = {u.Key,
                                   u.Name,
                                   u.FullName,
                                   u.Unit,
                                   QString::number(u.Permission),
                                   QString::number(u.Aimag),
                                   QString::number(u.Soum),
                                   QString::number(u.OrgType),
                                   u.Disabled ? yes : QString(),
                                   u.MustChange ? yes : QString()};
        for (int c = 0; c < cells.size(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (u.Name == chosen)
            m_list->selectRow(r);
    }
    FitColumns(m_list);
}

QString UsersWindow::ChosenName() const
{
    // currentRow is -1 when no row is current. A missing cell also gives an empty name, which
    // every action treats as nothing chosen.
    const int row = m_list->currentRow();
    return row >= 0 && m_list->item(row, 1) ? m_list->item(row, 1)->text() : QString();
}

QString UsersWindow::Note() const
{
    return m_note->text();
}

void UsersWindow::Apply(const std::function<void()> &Change, const QString &Done)
{
    // The note is written before Refresh, which leaves it alone unless its own read fails. In that
    // case the read error replaces Done or the refusal.
    const QString why = Attempt(Change);
    m_note->setText(why.isEmpty() ? Done : why);
    Refresh();
}

void UsersWindow::AddUser()
{
    UserRecord user;
    // Maps the form's record onto a NewUser with the typed password and sends one Add change. The
    // returned text is empty when the store took it, and that empty answer is what lets UserDialog
    // close.
    const auto store = [this](const UserRecord &U, const QString &Password) {
        return Attempt([&] {
            NewUser n;
            n.Key = U.Key;
            n.Name = U.Name;
            n.Password = Password;
            n.FullName = U.FullName;
            n.Unit = U.Unit;
            n.Owner = U.Owner;
            n.Permission = U.Permission;
            n.OrgKey = U.OrgKey;
            n.Aimag = U.Aimag;
            n.Soum = U.Soum;
            n.OrgType = U.OrgType;
            n.UnitNumber = U.UnitNumber;
            n.Level = U.Level;
            UserChange change;
            change.What = UserChange::Kind::Add;
            change.Added = n;
            m_store.ChangeUser(change);
        });
    };
    if (UserDialog(this, user, true, store)) {
        // The note shows the login name as TrimLower returns it, not the text as typed.
        m_note->setText(QStringLiteral("Хэрэглэгч нэмэв: ") + TrimLower(user.Name));
        Refresh();
    }
}

void UsersWindow::EditUser()
{
    const QString name = ChosenName();
    if (name.isEmpty())
        return;
    // The store is searched with the login name as text. Among the users found, the one whose Name
    // equals it exactly is used; with several exact matches, the last one wins.
    UserFilter only;
    only.Text = name;
    UserRecord user;
    QList<UserRecord> found;
    if (const QString why = Attempt([&] { found = m_store.Users(only); }); !why.isEmpty()) {
        m_note->setText(why);
        return;
    }
    for (const UserRecord &u : found)
        if (u.Name == name)
            user = u;
    // An edit ignores the password argument and sends the whole edited record as one Edit change.
    const auto store = [this](const UserRecord &U, const QString &) {
        return Attempt([&] {
            UserChange change;
            change.What = UserChange::Kind::Edit;
            change.Edited = U;
            m_store.ChangeUser(change);
        });
    };
    if (UserDialog(this, user, false, store)) {
        m_note->setText(QStringLiteral("Хэрэглэгчийг засав: ") + TrimLower(user.Name));
        Refresh();
    }
}

void UsersWindow::ResetPassword()
{
    const QString name = ChosenName();
    if (name.isEmpty())
        return;
    QDialog d(this);
    d.setObjectName(QStringLiteral("ResetDialog"));
    d.setWindowTitle(QStringLiteral("Нууц үг шинэчлэх: ") + name);
    QLineEdit *first = TextBox(&d, "ResetPassword", QString(), true);
    QLineEdit *again = TextBox(&d, "ResetAgain", QString(), true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Түр нууц үг"), first);
    form->addRow(QStringLiteral("Дахин"), again);
    // The two entries are compared before the store is asked, and a mismatch keeps the dialog open
    // with the reason and sends nothing. For example, typing "a1" then "a2" is refused locally,
    // while "a1" twice sends a ResetPassword change for the chosen name.
    const auto accept = [&] {
        return first->text() != again->text() ? QStringLiteral("Хоёр нууц үг таарахгүй байна.") : Attempt([&] {
            UserChange change;
            change.What = UserChange::Kind::ResetPassword;
            change.Name = name;
            change.Password = first->text();
            m_store.ChangeUser(change);
        });
    };
    // The list is read again only after the store accepted the new password; a cancel leaves note
    // and list unchanged.
    if (RunForm(d, form, texts::ButtonSave(), accept) == ModalOk) {
        m_note->setText(QStringLiteral("Түр нууц үг тавив, хэрэглэгч дараагийн нэвтрэхдээ солино: ") + name);
        Refresh();
    }
}

void UsersWindow::SetDisabled(bool Disabled)
{
    const QString name = ChosenName();
    if (name.isEmpty())
        return;
    // A disabled user cannot log in until enabled again: asked first, "Үгүй" the default.
    if (Disabled && !AskYesNo(this, QStringLiteral("DisableUserQuestion"), QStringLiteral("Идэвхгүй болгох"),
                              QStringLiteral("%1 хэрэглэгчийг идэвхгүй болгох уу? Идэвхжүүлэх хүртэл тэр "
                                             "нэвтэрч чадахгүй; тайлангууд нь хэвээр үлдэнэ.")
                                  .arg(name)))
        return;
    // Enabling asks no question. Both directions send one change naming the chosen user, and Apply
    // shows the done text with that name or the store's reason.
    Apply(
        [&] {
            UserChange change;
            change.What = Disabled ? UserChange::Kind::Disable : UserChange::Kind::Enable;
            change.Name = name;
            m_store.ChangeUser(change);
        },
        (Disabled ? QStringLiteral("Хэрэглэгчийг идэвхгүй болгов: ") : QStringLiteral("Хэрэглэгчийг идэвхжүүлэв: ")) +
            name);
}

} // namespace lumir
