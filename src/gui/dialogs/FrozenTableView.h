#pragma once
// A report grid whose leading columns (the row label and its number) stay in view while the value columns
// scroll sideways: a second view over the same model and selection lies on top of the first columns and
// follows the grid's rows, widths and scrolling. Both headings caption columns by the band rule
// (BandHeader), so they stand equally high.

#include <QTableView>

namespace lumir {

class FrozenTableView : public QTableView {
public:
    FrozenTableView(int FrozenColumns, QWidget *Parent);

    void setModel(QAbstractItemModel *Model) override;
    void scrollTo(const QModelIndex &Index, ScrollHint Hint = EnsureVisible) override;
    // The view that shows the leading columns.
    QTableView *FrozenPart() const { return m_frozen; }

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;

private:
    int FrozenWidth() const;
    void ShowFrozenColumnsOnly();
    void LayOutFrozen();

    QTableView *m_frozen;
    int m_count;
};

} // namespace lumir
