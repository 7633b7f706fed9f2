/*
 * Implements the shared modal dialog base and the free helpers that wire keys, focus and layouts.
 * Key and focus routes are small event-filter objects parented to their control, so each lives as
 * long as the control and sees the key before it. ShowModal is the last step of a dialog's set-up:
 * it turns off auto-default on every push button, fixes or restores the size, places the dialog
 * through the virtual PlaceOverOwner and runs it through RunModal. keyPressEvent then handles the
 * Escape, Return and Enter presses that no route took.
 */
#include "ToolDialog.h"

#include <QTableView>

#include <QHeaderView>

#include "app/AppPictures.h"
#include "app/RememberedSizes.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace lumir {

// The flags leave a title bar and a close box only; auto-fill makes the Window colour set by
// SetBackground paint the dialog.
ToolDialog::ToolDialog(QWidget *Owner, QSize DesignSize, Qt::WindowFlags Extra)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint | Extra),
      m_designSize(DesignSize)
{
    setAutoFillBackground(true);
}

void ToolDialog::SetBackground(const QColor &Colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, Colour);
    setPalette(p);
}

QColor ToolDialog::Background() const
{
    return palette().color(QPalette::Window);
}

QPushButton *ToolDialog::DialogButton(const char *Name, const QString &Caption, int Result, QSize Size)
{
    auto *b = new QPushButton(Caption, this);
    b->setObjectName(QLatin1String(Name));
    // Without auto-default a focused button does not press itself on Enter; only its routes do.
    b->setAutoDefault(false);
    b->setFixedSize(Size);
    // Each button ends the dialog with its own Result through done, which is what ShowModal then
    // returns.
    connect(b, &QPushButton::clicked, this, [this, Result] { done(Result); });
    // Only the first cancel or close button made becomes the Escape target; SetEscapeButton can
    // replace it later.
    if (!m_escape && (Result == ModalCancel || Result == ModalClose))
        m_escape = b;
    return b;
}

void ToolDialog::SetEmblemLayout(QBoxLayout *Content, const QMargins &Margins)
{
    auto *emblem = new QLabel(this);
    emblem->setPixmap(EmblemPicture(53).scaled(60, 53));
    emblem->setFixedSize(60, 53);
    auto *left = new QVBoxLayout;
    left->addWidget(emblem);
    left->addStretch();
    auto *all = new QHBoxLayout(this);
    all->setContentsMargins(Margins);
    all->addLayout(left);
    all->addLayout(Content);
}

int ToolDialog::ShowModal()
{
    ensurePolished();
    // A push button in a dialog presses itself on Enter when it has the focus; ours do only where a route
    // says so (ButtonKeys), so Tab and Enter never fire a button that confirms, undoes or deletes.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    // Dialogs without a layout place their controls themselves and have set their size already.
    const QSize wanted = layout() ? sizeHint() : size();
    if (m_rememberAs.isEmpty()) {
        setFixedSize(wanted.expandedTo(m_designSize));
        PlaceOverOwner();
        return RunModal(*this);
    }
    // With a remembered name the dialog stays resizable, with only the design size as its minimum;
    // when RestoreDialogSize finds no saved size, the same wanted size is used.
    setMinimumSize(m_designSize);
    if (!RestoreDialogSize(this, m_rememberAs))
        resize(wanted.expandedTo(m_designSize));
    PlaceOverOwner();
    const int result = RunModal(*this);
    // Saved after the run, whatever the result was.
    KeepDialogSize(this, m_rememberAs);
    return result;
}

void ToolDialog::RememberSize(const QString &Name)
{
    m_rememberAs = Name;
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setSizeGripEnabled(true);
}

void ToolDialog::PlaceOverOwner()
{
    if (QWidget *owner = parentWidget()) {
        const QRect frame = owner->window()->frameGeometry();
        // Centres on the owner's top-level frame, not on the owner widget itself; without a parent
        // the dialog is not moved.
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
}

void ToolDialog::keyPressEvent(QKeyEvent *Event)
{
    // The keypad flag is dropped so that Escape and Enter from the number pad count the same.
    const Qt::KeyboardModifiers modifiers = Event->modifiers() & ~Qt::KeypadModifier;
    if ((Event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) ||
        (Event->key() == Qt::Key_F4 && modifiers == Qt::ControlModifier)) {
        Event->accept();
        Leave();
        return;
    }
    // Escape with modifiers, Return and Enter are swallowed here, so QDialog neither rejects nor
    // presses a default button on them.
    switch (Event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: Event->accept(); return;
    default: QDialog::keyPressEvent(Event);
    }
}

void ToolDialog::Leave()
{
    // An escape button that can be pressed is clicked; with none set the dialog closes; with one
    // set but hidden or disabled, nothing happens.
    if (m_escape && m_escape->isVisible() && m_escape->isEnabled())
        m_escape->click(); // the button's own way out: a question first where it asks one
    else if (!m_escape)
        close(); // as the close box does
}

namespace {

class KeyRoute : public QObject {
public:
    // Parented to Control, so the route is deleted with it; with several filters on one control,
    // Qt asks the latest installed first.
    KeyRoute(QWidget *Control, std::initializer_list<int> Keys, std::function<void()> Action)
        : QObject(Control), m_keys(Keys), m_action(std::move(Action))
    {
        Control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(Event);
        // Any modifier besides keypad and Shift lets the key pass, so Ctrl+Enter is not routed
        // while Shift+Enter is.
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        if (!m_keys.contains(key->key()))
            return false;
        m_action();
        // Returning true stops the key, so neither the control nor the dialog sees it.
        return true;
    }

private:
    QList<int> m_keys;
    std::function<void()> m_action;
};

class FocusOutRoute : public QObject {
public:
    FocusOutRoute(QWidget *Control, std::function<void(Qt::FocusReason)> Action)
        : QObject(Control), m_action(std::move(Action))
    {
        Control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::FocusOut)
            m_action(static_cast<QFocusEvent *>(Event)->reason());
        // Never consumes the event, so the control still loses the focus as usual.
        return false;
    }

private:
    std::function<void(Qt::FocusReason)> m_action;
};

bool TakesTabFocus(QWidget *w, QWidget *top)
{
    if (!w->isEnabled() || !w->isVisibleTo(top) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    // Of a group of radio buttons only the ticked one is a stop.
    if (auto *radio = qobject_cast<QRadioButton *>(w); radio && radio->autoExclusive() && !radio->isChecked()) {
        for (QObject *sibling : radio->parent()->children())
            if (auto *other = qobject_cast<QRadioButton *>(sibling); other && other->isChecked())
                return false;
    }
    return true;
}

} // namespace

void OnKeys(QWidget *Control, std::initializer_list<int> Keys, std::function<void()> Action)
{
    new KeyRoute(Control, Keys, std::move(Action));
}

void OnEnter(QWidget *Control, std::function<void()> Action)
{
    OnKeys(Control, {Qt::Key_Return, Qt::Key_Enter}, std::move(Action));
}

void OnEscape(QWidget *Control, std::function<void()> Action)
{
    OnKeys(Control, {Qt::Key_Escape}, std::move(Action));
}

void ButtonKeys(QAbstractButton *Button, QAbstractButton *EscapeTo)
{
    OnKeys(Button, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}, [Button] { Button->click(); });
    if (EscapeTo)
        OnEscape(Button, [EscapeTo] { EscapeTo->click(); });
}

void OnFocusOut(QWidget *Control, std::function<void(Qt::FocusReason)> Action)
{
    new FocusOutRoute(Control, std::move(Action));
}

void FocusNext(QWidget *From)
{
    QWidget *top = From->window();
    // Walks the focus chain once around from From; if it comes back without finding a stop, the
    // focus stays where it was.
    for (QWidget *w = From->nextInFocusChain(); w && w != From; w = w->nextInFocusChain()) {
        // Only controls inside From's own window count, not the window itself.
        if (w != top && top->isAncestorOf(w) && TakesTabFocus(w, top)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void EntryKeys(QWidget *Control, QAbstractButton *Cancel)
{
    OnEnter(Control, [Control] { FocusNext(Control); });
    if (Cancel)
        OnEscape(Control, [Cancel] { Cancel->click(); });
}

QLabel *TitledRow(QGridLayout *Form, int Row, const char *Name, const QString &Title, QWidget *Field)
{
    auto *title = new QLabel(Title, Field->parentWidget());
    title->setObjectName(QLatin1String(Name));
    Form->addWidget(title, Row, 0);
    Form->addWidget(Field, Row, 1);
    return title;
}

QHBoxLayout *ButtonRow(std::initializer_list<QWidget *> Buttons, int Gap)
{
    auto *row = new QHBoxLayout;
    // The stretches at both ends centre the group, and spacing goes only between buttons, so three
    // buttons take two Gaps.
    row->addStretch();
    bool first = true;
    for (QWidget *b : Buttons) {
        if (!first)
            row->addSpacing(Gap);
        row->addWidget(b);
        first = false;
    }
    row->addStretch();
    return row;
}

void BottomLineFrame(QLineEdit *Entry)
{
    Entry->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; border: none;"
                                        " border-bottom: 1px solid black; }"
                                        " QLineEdit:disabled { background: rgb(225, 225, 225); color: gray;"
                                        " border-bottom: 1px solid gray; }"));
}

void FitColumns(QTableView *Table)
{
    Table->resizeColumnsToContents();
    QHeaderView *header = Table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    for (int c = 0; c < header->count(); ++c) {
        // A column sized to 60 by its cells whose caption is 80 wide becomes 96: the caption's
        // width plus a 16-pixel allowance.
        const int need = metrics.horizontalAdvance(Table->model()->headerData(c, Qt::Horizontal).toString()) + 16;
        if (header->sectionSize(c) < need)
            header->resizeSection(c, need);
    }
}

} // namespace lumir
