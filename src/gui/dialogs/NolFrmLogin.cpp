/*
 * Builds and runs the login dialog: a user name entry, a masked password entry, a remember box,
 * and login and cancel buttons, with keys that walk forward through the fields. Browse resets the
 * fields and offers either the sender's name with remember ticked or the fixed guest name. It puts
 * the focus where typing should start and returns whether the dialog closed with ModalOk. The
 * caller then reads Username, Password and Save.
 */
#include "NolFrmLogin.h"

#include "app/AppTexts.h"
#include "foundation/NolCore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumir {

namespace {
// Offered when no real sender is given. Browse compares the shown name against it to choose where
// the focus goes.
const QString GuestName = QStringLiteral("GuestUser");
}

TToolLogin::TToolLogin(QWidget *Owner) : ToolDialog(Owner, QSize(428, 128), Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TToolLogin"));
    setWindowTitle(QStringLiteral("Хэрэглэгч нэвтрэх"));

    EntryUsername = new QLineEdit(this);
    EntryUsername->setObjectName(QStringLiteral("EntryUsername"));
    EntryUsername->setPlaceholderText(QStringLiteral("Username"));
    EntryPassword = new QLineEdit(this);
    EntryPassword->setObjectName(QStringLiteral("EntryPassword"));
    EntryPassword->setPlaceholderText(QStringLiteral("Password"));
    EntryPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit *e : {EntryUsername, EntryPassword}) {
        e->setMaxLength(35);
        e->setFixedWidth(228);
        BottomLineFrame(e);
    }
    CheckRemember = new QCheckBox(QStringLiteral("Санах"), this);
    CheckRemember->setObjectName(QStringLiteral("CheckRemember"));

    BttnLogin = DialogButton("BttnLogin", texts::ButtonLogin(), ModalOk);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    TitledRow(form, 0, "TitleUsername", QStringLiteral("Хэрэглэгч:"), EntryUsername);
    TitledRow(form, 1, "TitlePassword", QStringLiteral("Нууц үг:"), EntryPassword);
    form->addWidget(CheckRemember, 2, 1);

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addSpacing(4);
    right->addLayout(ButtonRow({BttnLogin, BttnCancel}, 31));
    SetEmblemLayout(right, QMargins(8, 10, 12, 12));

    setTabOrder(EntryUsername, EntryPassword);
    setTabOrder(EntryPassword, CheckRemember);
    setTabOrder(CheckRemember, BttnLogin);
    setTabOrder(BttnLogin, BttnCancel);

    EntryKeys(EntryUsername, BttnCancel);
    EntryKeys(EntryPassword, BttnCancel);
    // On the check box, Enter moves on to the login button and Escape presses cancel, matching the
    // entries.
    OnEnter(CheckRemember, [this] { BttnLogin->setFocus(Qt::TabFocusReason); });
    OnEscape(CheckRemember, [this] { BttnCancel->click(); });
    ButtonKeys(BttnLogin, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);
    // A typed password is followed by the login button. Only moves forward are redirected: a click or
    // Shift+Tab goes where the user asked.
    OnFocusOut(EntryPassword, [this](Qt::FocusReason Reason) {
        // With an empty password, Tab goes on to the remember box as usual.
        if (Reason == Qt::TabFocusReason && !EntryPassword->text().isEmpty())
            BttnLogin->setFocus(Qt::TabFocusReason);
    });
}

bool TToolLogin::Browse(const QColor &SenderColor, const QString &Sender)
{
    SetBackground(SenderColor);
    EntryUsername->clear();
    EntryPassword->clear();
    CheckRemember->setChecked(false);
    // For example, Sender "bold" is shown with remember ticked, while "" or exactly "guest" shows
    // GuestName unticked.
    if (!Sender.isEmpty() && Sender != QStringLiteral("guest")) {
        SetUsername(Sender);
        CheckRemember->setChecked(true);
    } else {
        SetUsername(GuestName);
    }
    // A real name offered: only the password is missing.
    const QString shown = EntryUsername->text();
    // Decided on the text actually shown, so the focus skips to the password only when a name
    // other than GuestName is in place.
    if (!shown.isEmpty() && shown != GuestName) {
        CheckRemember->setChecked(true);
        EntryPassword->setFocus();
    } else {
        // Typing replaces the offered guest name.
        EntryUsername->selectAll();
        EntryUsername->setFocus();
    }
    return ShowModal() == ModalOk;
}

QString TToolLogin::Username() const
{
    return TrimLower(EntryUsername->text());
}

void TToolLogin::SetUsername(const QString &Value)
{
    // An empty value is set as empty without passing through TextTrim.
    EntryUsername->setText(Value.isEmpty() ? QString() : TextTrim(Value));
}

QString TToolLogin::Password() const
{
    return EntryPassword->text();
}

bool TToolLogin::Save() const
{
    // Read after Browse returns. It is true when the user ticked it and also when Browse ticked it
    // for an offered name.
    return CheckRemember->isChecked();
}

void TToolLogin::SetSave(bool Value)
{
    CheckRemember->setChecked(Value);
}

} // namespace lumir
