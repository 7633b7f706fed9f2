/*
 * Builds and runs the password change dialog: three masked entries, a hidden red reason label, and
 * the change and cancel buttons. Browse clears the entries, stores the Change callback and shows
 * the dialog. The change button runs TryChange, which calls Accept; on success it sets m_changed
 * and closes with ModalOk, otherwise it shows the refusal. Accept first needs NewPass to be
 * non-empty and then defers to the callback, if there is one.
 */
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

    // The three entries share the same length cap, masked echo, width and bottom-line frame.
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

    BttnLogin = new QPushButton(texts::ButtonChange(), this);
    BttnLogin->setObjectName(QStringLiteral("BttnLogin"));
    // Turned off so that taking focus does not make this the dialog's default button.
    BttnLogin->setAutoDefault(false);
    BttnLogin->setFixedSize(121, 25);
    connect(BttnLogin, &QPushButton::clicked, this, &TToolChangePass::TryChange);
    // Cancel is given ModalCancel through DialogButton. The change button is instead connected to
    // TryChange, so a refused password does not close the dialog.
    BttnCancel = DialogButton("BttnCancel", texts::ButtonCancel(), ModalCancel);

    auto *right = new QVBoxLayout;
    right->addLayout(form);
    LabelWhy = new QLabel(this);
    LabelWhy->setObjectName(QStringLiteral("LabelWhy"));
    LabelWhy->setWordWrap(true);
    LabelWhy->setStyleSheet(QStringLiteral("QLabel { color: rgb(170, 0, 0); }"));
    LabelWhy->hide();
    right->addWidget(LabelWhy);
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
        // Compares untrimmed text, so "ab " against "ab" shows red even though NewPass, which
        // trims, accepts that pair.
        const bool same = EntryPassRepeat->text() == EntryPassNew->text();
        EntryPassRepeat->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: black; border: none;"
                                                      " border-bottom: 1px solid black; }")
                                           .arg(same ? QStringLiteral("white") : QStringLiteral("red")));
    });
    EntryPassOld->setFocus();
}

bool TToolChangePass::Browse(const QColor &SColor, std::function<bool(QString &Why)> Change)
{
    SetBackground(SColor);
    for (QLineEdit *e : {EntryPassOld, EntryPassNew, EntryPassRepeat})
        e->clear();
    LabelWhy->clear();
    LabelWhy->hide();
    m_change = std::move(Change);
    // Reset on every call, so a success from an earlier Browse does not count for this one.
    m_changed = false;
    // The focus stays where it was when the dialog last closed.
    QString why;
    // A caller that closes the dialog as accepted without pressing "Солих" gets the same checks.
    const bool changed = ShowModal() == ModalOk && (m_changed || Accept(why));
    // Dropped so the callback, and whatever it captures, is not kept past this call.
    m_change = {};
    return changed;
}

QString TToolChangePass::Refusal() const
{
    // The last reason TryChange showed. Browse clears it, so it is empty when nothing has been
    // refused since.
    return LabelWhy->text();
}

bool TToolChangePass::Accept(QString &Why)
{
    // NewPass is empty both for a mismatch and for fewer than two characters, so both cases get
    // this one reason.
    if (NewPass().isEmpty()) {
        Why = QStringLiteral("Солих нууц үгийг зөв бичнэ үү!");
        return false;
    }
    // With no callback, any agreeing pair is accepted; with one, its result decides and it fills
    // Why.
    return !m_change || m_change(Why);
}

void TToolChangePass::TryChange()
{
    QString why;
    if (Accept(why)) {
        m_changed = true;
        done(ModalOk);
        return;
    }
    // The entries keep what was typed, so the user can correct it and press again.
    LabelWhy->setText(why);
    LabelWhy->show();
}

QString TToolChangePass::OldPass() const
{
    return EntryPassOld->text();
}

QString TToolChangePass::NewPass() const
{
    const QString n = TextTrim(EntryPassNew->text());
    const QString r = TextTrim(EntryPassRepeat->text());
    // Both sides are trimmed first: " ab " and "ab" agree and give "ab", while "a" and "a" are
    // refused for length.
    if (n.size() == r.size() && n.size() >= 2 && r == n)
        return n;
    return {};
}

} // namespace lumir
