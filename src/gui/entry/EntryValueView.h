#pragma once
// The value grid of an entry window and its cell editor: Enter ends the typing in a cell and goes on in the
// next one, as Tab does, both while typing and on a cell that is not being edited.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QStyledItemDelegate>
#include <QTableView>

namespace lumir {

// Enter ends the typing in a cell and goes on in the next one, as Tab does. A value the grid refuses (the
// user is told why) leaves the cursor on its cell, so the next typing does not land one cell further on.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        const QByteArray property = Editor->metaObject()->userProperty().name();
        m_refused = !property.isEmpty() && !Model->setData(Index, Editor->property(property.constData()), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *Editor, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(Event);
            const bool back = key->key() == Qt::Key_Backtab ||
                              (key->key() == Qt::Key_Tab && key->modifiers().testFlag(Qt::ShiftModifier));
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab || back) {
                auto *w = static_cast<QWidget *>(Editor);
                m_refused = false;
                emit commitData(w);
                emit closeEditor(w, m_refused ? QAbstractItemDelegate::NoHint
                                    : back    ? QAbstractItemDelegate::EditPreviousItem
                                              : QAbstractItemDelegate::EditNextItem);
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

private:
    mutable bool m_refused = false; // the last value given to the model was refused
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
