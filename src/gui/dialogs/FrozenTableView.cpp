#include "FrozenTableView.h"

#include "BandHeader.h"

#include <QHeaderView>
#include <QScrollBar>

namespace lumir {

FrozenTableView::FrozenTableView(int FrozenColumns, QWidget *Parent)
    : QTableView(Parent), m_frozen(new QTableView(this)), m_count(FrozenColumns)
{
    setHorizontalHeader(new BandHeader(this));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);

    m_frozen->setObjectName(QStringLiteral("FrozenColumns"));
    m_frozen->setHorizontalHeader(new BandHeader(m_frozen));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->verticalHeader()->hide();
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(ScrollPerPixel);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setEditTriggers(NoEditTriggers);
    // The grid's own heading was made after the frozen view and would lie on top of it: scrolled sideways,
    // the value columns' captions would pass over the leading columns while their cells pass under them.
    m_frozen->raise();

    // Widths and heights follow the grid; the two scroll up and down together.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int Logical, int, int Size) {
        if (Logical < m_count) {
            m_frozen->setColumnWidth(Logical, Size);
            LayOutFrozen();
        }
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int Logical, int, int Size) { m_frozen->setRowHeight(Logical, Size); });
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
}

void FrozenTableView::setModel(QAbstractItemModel *Model)
{
    QTableView::setModel(Model);
    m_frozen->setModel(Model);
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->setWordWrap(wordWrap());
    if (Model) {
        // A model that lays out its columns anew (a new result, other fields) resets the view.
        connect(Model, &QAbstractItemModel::modelReset, this, &FrozenTableView::ShowFrozenColumnsOnly,
                Qt::UniqueConnection);
        connect(Model, &QAbstractItemModel::columnsInserted, this, &FrozenTableView::ShowFrozenColumnsOnly,
                Qt::UniqueConnection);
    }
    ShowFrozenColumnsOnly();
}

void FrozenTableView::ShowFrozenColumnsOnly()
{
    if (!model())
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        m_frozen->setColumnHidden(c, c >= m_count);
        if (c < m_count)
            m_frozen->setColumnWidth(c, columnWidth(c));
    }
    LayOutFrozen();
    m_frozen->show();
}

int FrozenTableView::FrozenWidth() const
{
    int width = 0;
    for (int c = 0; model() && c < m_count && c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    return width;
}

void FrozenTableView::LayOutFrozen()
{
    const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    m_frozen->setGeometry(left + frameWidth(), frameWidth(), FrozenWidth(),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->raise(); // above a heading set later, too
}

void FrozenTableView::resizeEvent(QResizeEvent *Event)
{
    QTableView::resizeEvent(Event);
    LayOutFrozen();
}

void FrozenTableView::updateGeometries()
{
    QTableView::updateGeometries();
    LayOutFrozen();
}

QModelIndex FrozenTableView::moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers)
{
    const QModelIndex current = QTableView::moveCursor(Action, Modifiers);
    if (current.isValid() && current.column() >= m_count) {
        const int hidden = FrozenWidth() - visualRect(current).left();
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
    return current;
}

void FrozenTableView::scrollTo(const QModelIndex &Index, ScrollHint Hint)
{
    QTableView::scrollTo(Index, Hint);
    // A value cell that came to lie under the leading columns is brought out from under them.
    if (Index.isValid() && Index.column() >= m_count) {
        const int hidden = FrozenWidth() - visualRect(Index).left();
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
}

} // namespace lumir
