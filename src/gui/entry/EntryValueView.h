#pragma once
// The value grid of an entry window and its cell editor: Enter ends the typing in a cell and goes on in the
// next one, as Tab does, both while typing and on a cell that is not being edited.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

namespace lumir {

// Enter ends the typing in a cell and goes on in the next one, as Tab does.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject *Editor, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *w = static_cast<QWidget *>(Editor);
                emit commitData(w);
                emit closeEditor(w, QAbstractItemDelegate::EditNextItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Editor, Event);
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return w;
    }
};

// The value grid: Enter moves on like Tab; editing actions work on the selected cells.
class EntryValueView : public QTableView {
public:
    using QTableView::QTableView;

    // Ends typing in a cell, keeping what was typed.
    void FinishEditing()
    {
        if (state() != EditingState)
            return;
        QWidget *editor = QApplication::focusWidget();
        if (editor && viewport()->isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *Event) override
    {
        if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && state() != EditingState) {
            const QModelIndex next = moveCursor(MoveNext, Event->modifiers());
            if (next.isValid())
                setCurrentIndex(next);
            return;
        }
        QTableView::keyPressEvent(Event);
    }
};

} // namespace lumir
