#include "NolFrmChange.h"

#include "app/AppTexts.h"
#include "foundation/NolCore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumir {

TToolChangePass::TToolChangePass(QWidget *Owner) : ToolDialog(Owner, QSize(404, 131), Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TToolChangePass"));
    setWindowTitle(QStringLiteral("Нууц үг өөрчлөх"));

    const auto entry = [this](const char *Name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(Name));
        e->setMaxLength(35);
        e->setPlaceholderText(QStringLiteral("Password"));
        e->setEchoMode(QLineEdit::Password);
        e->setFixedWidth(228);
        BottomLineFrame(e);
        return e;
    };
    EntryPassOld = entry("EntryPassOld");
    EntryPassNew = entry("EntryPassNew");
    EntryPassRepeat = entry("EntryPassRepeat");
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    TitledRow(form, 0, "TitlePassOld", QStringLiteral("Хуучин нууц үг:"), EntryPassOld);
    TitledRow(form, 1, "TitlePassNew", QStringLiteral("Шинэ нууц үг:"), EntryPassNew);
    TitledRow(form, 2, "TitlePassRepeat", QStringLiteral("Давтсан нууц үг:"), EntryPassRepeat);

    BttnLogin = DialogButton("BttnLogin", texts::ButtonChange(), ModalOk);
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addSpacing(6);
    right->addLayout(ButtonRow({BttnLogin, BttnCancel}, 28));
    SetEmblemLayout(right, QMargins(6, 8, 8, 8));

    setTabOrder(EntryPassOld, EntryPassNew);
    setTabOrder(EntryPassNew, EntryPassRepeat);
    setTabOrder(EntryPassRepeat, BttnLogin);
    setTabOrder(BttnLogin, BttnCancel);

    for (QLineEdit *e : {EntryPassOld, EntryPassNew, EntryPassRepeat})
        EntryKeys(e, BttnCancel);
    ButtonKeys(BttnLogin, BttnCancel);
    ButtonKeys(BttnCancel, BttnCancel);
    // A repeat that does not match the new password shows red until it does.
    OnFocusOut(EntryPassRepeat, [this](Qt::FocusReason) {
        const bool same = EntryPassRepeat->text() == EntryPassNew->text();
        EntryPassRepeat->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black; border: none;"
                                                      " border-bottom: 1px solid black; }")
                                           .arg(same ? QStringLiteral("white") : QStringLiteral("red")));
    });
    EntryPassOld->setFocus();
}

bool TToolChangePass::Browse(const QColor &SColor)
{
    SetBackground(SColor);
    for (QLineEdit *e : {EntryPassOld, EntryPassNew, EntryPassRepeat})
        e->clear();
    // The focus stays where it was when the dialog last closed.
    return ShowModal() == ModalOk;
}

QString TToolChangePass::OldPass() const
{
    return EntryPassOld->text();
}

QString TToolChangePass::NewPass() const
{
    const QString n = TextTrim(EntryPassNew->text());
    const QString r = TextTrim(EntryPassRepeat->text());
    if (n.size() == r.size() && n.size() >= 2 && r == n)
        return n;
    return {};
}

} // namespace lumir
