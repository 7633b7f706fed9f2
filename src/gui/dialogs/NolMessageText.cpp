/*
 * Shows error lines in a modal list and lets the caller react to a chosen line. BrowseMSG fills
 * the list and keeps the Choose and Keep callbacks only while the dialog runs. An event filter on
 * the list and on its viewport turns a double click into a clipboard copy plus a choice, and Enter
 * into a choice. ChooseLine calls the caller back and then re-places the dialog clear of the
 * rectangle Keep reports.
 */
#include "NolMessageText.h"

#include "app/AppTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace lumir {

TToolErrorText::TToolErrorText(QWidget *Owner) : ToolDialog(Owner, QSize(520, 309))
{
    setObjectName(QStringLiteral("TToolErrorText"));
    setWindowTitle(QStringLiteral("Алдаануудын мэдээлэл"));

    ListBoxError = new QListWidget(this);
    ListBoxError->setObjectName(QStringLiteral("ListBoxError"));
    ListBoxError->setGeometry(0, 0, 520, 270);
    ListBoxError->setFrameShape(QFrame::NoFrame);
    ListBoxError->setFocusPolicy(Qt::ClickFocus);
    ListBoxError->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every line is one line high: the list need not measure each of a long check's lines.
    ListBoxError->setUniformItemSizes(true);
    ListBoxError->setStyleSheet(QStringLiteral("QListWidget { background: rgb(255, 251, 240); color: black; }"));
    // Mouse events arrive at the viewport and key presses at the list itself, so both are
    // filtered.
    ListBoxError->viewport()->installEventFilter(this);
    ListBoxError->installEventFilter(this);

    BttnClose = DialogButton("BttnClose", texts::ButtonYes(), ModalOk, QSize(120, 25));
    BttnClose->move(200, 276);
    OnKeys(BttnClose, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}, [this] { BttnClose->click(); });
    resize(520, 309);
}

void TToolErrorText::BrowseMSG(const QColor &SenderColor, const QStringList &Sender)
{
    BrowseMSG(SenderColor, Sender, {});
}

void TToolErrorText::BrowseMSG(const QColor &SenderColor, const QStringList &Sender, std::function<void(int)> Choose)
{
    BrowseMSG(SenderColor, Sender, std::move(Choose), {});
}

void TToolErrorText::BrowseMSG(const QColor &SenderColor, const QStringList &Sender, std::function<void(int)> Choose,
                               std::function<QRect()> Keep)
{
    SetBackground(SenderColor);
    ListBoxError->clear();
    ListBoxError->addItems(Sender);
    BttnClose->setFocus();
    m_choose = std::move(Choose);
    m_keep = std::move(Keep);
    ShowModal();
    // Cleared after the run so that a later call without callbacks does not reuse this caller's
    // ones.
    m_choose = {};
    m_keep = {};
}

// Beside the owner window when the screen has room, else inside it at the side away from the kept cell.
void TToolErrorText::PlaceOverOwner()
{
    ToolDialog::PlaceOverOwner();
    const QWidget *owner = parentWidget();
    if (!m_keep || !owner)
        return;
    const QRect keep = m_keep();
    const QRect window = owner->window()->frameGeometry();
    const QScreen *screen = owner->window()->screen();
    const QRect room = screen ? screen->availableGeometry() : window;
    const QRect frame = frameGeometry();
    // Centred vertically on the owner window but clamped to the screen's free area; the max keeps
    // the range valid when the dialog is taller than that area.
    const int y = std::clamp(window.center().y() - frame.height() / 2, room.top(),
                             std::max(room.top(), room.bottom() - frame.height()));
    const int margin = 8;
    // Tried in order: just right of the window, inside its right edge, inside its left edge, just
    // left of it. For a window spanning x 100 to 899 and a frame 520 wide, these are 900, 371, 108
    // and -420. The first that fits on screen and misses the kept rectangle wins; if none fits,
    // the centred place from the base class stays.
    const int sides[] = {window.right() + 1, window.right() - frame.width() - margin, window.left() + margin,
                         window.left() - frame.width()};
    for (const int x : sides) {
        const QRect at(QPoint(x, y), frame.size());
        if (room.contains(at) && !at.intersects(keep)) {
            move(at.topLeft()); // a window's position is its frame's
            return;
        }
    }
}

void TToolErrorText::ChooseLine(int Line)
{
    // A double click below the last item arrives as -1 and is ignored, as is any choice when no
    // Choose was given.
    if (!m_choose || Line < 0 || Line >= ListBoxError->count())
        return;
    m_choose(Line);
    // Placed again after each choice, using the rectangle Keep reports at that moment rather than
    // when the list opened.
    PlaceOverOwner();
}

QString TToolErrorText::ClipboardText() const
{
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("Алдаа") + eol;
    for (int i = 0; i < ListBoxError->count(); ++i)
        text += ListBoxError->item(i)->text() + eol;
    return text;
}

bool TToolErrorText::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        // Every double click copies the whole list, on the frame as well as on the viewport; only
        // on the viewport does it also choose the line under the pointer.
        QApplication::clipboard()->setText(ClipboardText());
        if (Watched == ListBoxError->viewport()) {
            const QListWidgetItem *item = ListBoxError->itemAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
            ChooseLine(item ? ListBoxError->row(item) : -1);
        }
        // Consumed, so the list itself does nothing more with the double click.
        return true;
    }
    if (Event->type() == QEvent::KeyPress && Watched == ListBoxError) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseLine(ListBoxError->currentRow());
            return true;
        }
        // Space and Escape close through the button instead of reaching the dialog's own key
        // handling.
        if (key == Qt::Key_Escape || key == Qt::Key_Space) {
            BttnClose->click();
            return true;
        }
    }
    return ToolDialog::eventFilter(Watched, Event);
}

} // namespace lumir
