#include "NolMessageText.h"

#include "app/AppTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>

namespace lumir {

TToolErrorText::TToolErrorText(QWidget *Owner) : ToolDialog(Owner, QSize(409, 309))
{
    setObjectName(QStringLiteral("TToolErrorText"));
    setWindowTitle(QStringLiteral("Алдаануудын мэдээлэл"));

    ListBoxError = new QListWidget(this);
    ListBoxError->setObjectName(QStringLiteral("ListBoxError"));
    ListBoxError->setGeometry(0, 0, 409, 270);
    ListBoxError->setFrameShape(QFrame::NoFrame);
    ListBoxError->setFocusPolicy(Qt::ClickFocus);
    ListBoxError->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every line is one line high: the list need not measure each of a long check's lines.
    ListBoxError->setUniformItemSizes(true);
    ListBoxError->setStyleSheet(QStringLiteral("QListWidget { background: rgb(255, 251, 240); color: black; }"));
    ListBoxError->viewport()->installEventFilter(this);
    ListBoxError->installEventFilter(this);

    BttnClose = DialogButton("BttnClose", texts::ButtonYes(), ModalOk, QSize(120, 25));
    BttnClose->move(133, 276);
    OnKeys(BttnClose, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}, [this] { BttnClose->click(); });
    resize(409, 309);
}

void TToolErrorText::BrowseMSG(const QColor &SenderColor, const QStringList &Sender)
{
    BrowseMSG(SenderColor, Sender, {});
}

void TToolErrorText::BrowseMSG(const QColor &SenderColor, const QStringList &Sender, std::function<void(int)> Choose)
{
    SetBackground(SenderColor);
    ListBoxError->clear();
    ListBoxError->addItems(Sender);
    BttnClose->setFocus();
    m_choose = std::move(Choose);
    ShowModal();
    m_choose = {};
}

void TToolErrorText::ChooseLine(int Line)
{
    if (m_choose && Line >= 0 && Line < ListBoxError->count())
        m_choose(Line);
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
        QApplication::clipboard()->setText(ClipboardText());
        if (Watched == ListBoxError->viewport()) {
            const QListWidgetItem *item = ListBoxError->itemAt(static_cast<QMouseEvent *>(Event)->position().toPoint());
            ChooseLine(item ? ListBoxError->row(item) : -1);
        }
        return true;
    }
    if (Event->type() == QEvent::KeyPress && Watched == ListBoxError) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseLine(ListBoxError->currentRow());
            return true;
        }
    }
    return ToolDialog::eventFilter(Watched, Event);
}

} // namespace lumir
