#include "NolFrmChange.h"

#include "NolFrmServer.h"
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

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(10);
    const std::pair<const char *, QString> titles[] = {
        {"TitlePassOld", QStringLiteral("Хуучин нууц үг:")},
        {"TitlePassNew", QStringLiteral("Шинэ нууц үг:")},
        {"TitlePassRepeat", QStringLiteral("Давтсан нууц үг:")},
    };
    const char *names[] = {"EntryPassOld", "EntryPassNew", "EntryPassRepeat"};
    QLineEdit *entries[3];
    for (int row = 0; row < 3; ++row) {
        auto *title = new QLabel(titles[row].second, this);
        title->setObjectName(QLatin1String(titles[row].first));
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(names[row]));
        e->setMaxLength(35);
        e->setPlaceholderText(QStringLiteral("Password"));
        e->setEchoMode(QLineEdit::Password);
        e->setFixedWidth(228);
        BottomLineFrame(e);
        form->addWidget(title, row, 0);
        form->addWidget(e, row, 1);
        entries[row] = e;
    }
    EntryPassOld = entries[0];
    EntryPassNew = entries[1];
    EntryPassRepeat = entries[2];

    BttnLogin = new QPushButton(texts::ButtonChange(), this);
    BttnLogin->setObjectName(QStringLiteral("BttnLogin"));
    BttnCancel = new QPushButton(texts::ButtonCancel(), this);
    BttnCancel->setObjectName(QStringLiteral("BttnCancel"));
    for (QPushButton *b : {BttnLogin, BttnCancel}) {
        b->setAutoDefault(false);
        b->setFixedSize(121, 25);
    }
    connect(BttnLogin, &QPushButton::clicked, this, [this] { done(ModalOk); });
    connect(BttnCancel, &QPushButton::clicked, this, [this] { done(ModalCancel); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BttnLogin);
    buttons->addSpacing(28);
    buttons->addWidget(BttnCancel);
    buttons->addStretch();

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addSpacing(6);
    right->addLayout(buttons);

    auto *all = new QHBoxLayout(this);
    all->setContentsMargins(6, 8, 8, 8);
    auto *icon = new QVBoxLayout;
    icon->addWidget(DialogEmblem(this));
    icon->addStretch();
    all->addLayout(icon);
    all->addLayout(right);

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

QString TToolChangePass::OldPass() const { return EntryPassOld->text(); }

QString TToolChangePass::NewPass() const
{
    const QString n = TextTrim(EntryPassNew->text());
    const QString r = TextTrim(EntryPassRepeat->text());
    if (n.size() == r.size() && n.size() >= 2 && r == n)
        return n;
    return {};
}

} // namespace lumir
