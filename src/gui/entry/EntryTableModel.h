#pragma once
// The values of an entry window as an item model, shared by its two grids (the row titles beside, the values
// scrolling): column 0 the row title, column 1 the row number, column c + 1 the form's column c, captioned by
// the rule every grid follows. Cells show their value with 15 digits, empty cells show nothing; a typed value
// is read as the entry text rules say, and a cell found wrong by the check stays marked until it is edited.

#include "report/EntryText.h"
#include "report/GridCaption.h"
#include "report/PreviousYear.h"
#include "store/StoreTypes.h"

#include <QAbstractTableModel>
#include <QColor>
#include <optional>
#include <vector>

namespace lumir {

// The decimal separator of the user's settings, which a typed or pasted value may use beside ".".
QChar EntryDecimalPoint();

class EntryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    EntryTableModel(StoredReport Report, QColor Mark, QObject *Parent)
        : QAbstractTableModel(Parent), m_report(std::move(Report)), m_mark(Mark),
          m_marked(std::size_t(m_report.Values.Rows()) * std::size_t(m_report.Values.Columns()), 0)
    {
        QStringList titles = m_report.ColumnTitles.mid(0, FormColumns());
        while (titles.size() < FormColumns())
            titles << QString();
        m_captions = GridCaptionsOf(titles);
    }

    const StoredReport &Stored() const { return m_report; }
    int FormRows() const { return m_report.Values.Rows(); }
    int FormColumns() const { return m_report.Values.Columns(); }

    int rowCount(const QModelIndex &Parent = {}) const override { return Parent.isValid() ? 0 : FormRows(); }
    int columnCount(const QModelIndex &Parent = {}) const override
    {
        return Parent.isValid() ? 0 : FormColumns() + 2;
    }

    QVariant data(const QModelIndex &Index, int Role) const override
    {
        const int r = Index.row() + 1, c = Index.column() - 1;
        switch (Role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (Index.column() == 0)
                return m_report.RowTitles.value(Index.row());
            if (Index.column() == 1)
                return r;
            // Last year's value goes on a second line of the cell; typing edits this year's value only.
            if (Role == Qt::DisplayRole && ShowsPrevious())
                return EntryValueText(m_report.Values.Cell(r, c)) + QLatin1Char('\n') +
                       EntryValueText(PreviousCell(r, c));
            return EntryValueText(m_report.Values.Cell(r, c));
        case Qt::ToolTipRole:
            if (Index.column() >= 2 && ShowsPrevious())
                return PreviousYearTip(m_report.Values.Cell(r, c), PreviousCell(r, c));
            return {};
        case Qt::TextAlignmentRole:
            if (Index.column() == 0)
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
            if (Index.column() == 1)
                return QVariant::fromValue(Qt::AlignCenter);
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (Index.column() >= 2 && IsMarked(r, c))
                return m_mark;
            return {};
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &Index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (Index.column() >= 2)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override
    {
        if (Role != Qt::EditRole || Index.column() < 2)
            return false;
        const QString text = Value.toString();
        const EntryValue v = ReadEntryValue(text, EntryDecimalPoint());
        if (!v.Ok) {
            emit Refused(text);
            return false;
        }
        const int r = Index.row() + 1, c = Index.column() - 1;
        if (v.Value == m_report.Values.Cell(r, c))
            return true;
        if (v.Value)
            m_report.Values.SetValue(r, c, *v.Value);
        else
            m_report.Values.SetEmpty(r, c);
        Changed({{r, c}});
        return true;
    }

    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || (Role != Qt::DisplayRole && Role != GridBandRole))
            return QAbstractTableModel::headerData(Section, Orientation, Role);
        if (Section == 0)
            return Role == GridBandRole ? QString() : QStringLiteral("Тайлан");
        if (Section == 1)
            return Role == GridBandRole ? QString() : QStringLiteral("№");
        const GridCaption &caption = m_captions[std::size_t(Section - 2)];
        return Role == GridBandRole ? caption.Band : caption.Lower();
    }

    // A paste, a deletion or a typed value: the cells are redrawn and lose their check mark.
    void Changed(const std::vector<std::pair<int, int>> &Cells)
    {
        if (Cells.empty())
            return;
        int top = FormRows(), left = FormColumns(), bottom = 1, right = 1;
        for (const auto &[r, c] : Cells) {
            m_marked[Slot(r, c)] = 0;
            top = std::min(top, r), bottom = std::max(bottom, r);
            left = std::min(left, c), right = std::max(right, c);
        }
        emit dataChanged(index(top - 1, left + 1), index(bottom - 1, right + 1));
        emit Edited();
    }
    EntryGrid &Values() { return m_report.Values; }

    bool IsMarked(int Row, int Column) const
    {
        return Row >= 1 && Row <= FormRows() && Column >= 1 && Column <= FormColumns() && m_marked[Slot(Row, Column)];
    }
    void SetMarks(const std::vector<EntryCheckLine> &Lines)
    {
        std::fill(m_marked.begin(), m_marked.end(), 0);
        for (const EntryCheckLine &l : Lines)
            if (IsInside(l.Row, l.Column))
                m_marked[Slot(l.Row, l.Column)] = 1;
        emit dataChanged(index(0, 2), index(FormRows() - 1, FormColumns() + 1), {Qt::BackgroundRole});
    }

    // Last year's values of the same unit (nothing: there is no report of last year) and whether the cells
    // show them.
    void SetPrevious(std::optional<EntryGrid> Last) { m_previous = std::move(Last); }
    const std::optional<EntryGrid> &Previous() const { return m_previous; }
    bool ShowsPrevious() const { return m_showPrevious && m_previous; }
    void SetShowPrevious(bool Value)
    {
        m_showPrevious = Value;
        emit dataChanged(index(0, 2), index(FormRows() - 1, FormColumns() + 1), {Qt::DisplayRole, Qt::ToolTipRole});
    }

signals:
    void Edited();
    void Refused(const QString &Text);

private:
    bool IsInside(int Row, int Column) const
    {
        return Row >= 1 && Row <= FormRows() && Column >= 1 && Column <= FormColumns();
    }
    std::size_t Slot(int Row, int Column) const
    {
        return std::size_t(Row - 1) * std::size_t(FormColumns()) + std::size_t(Column - 1);
    }

    // Cells last year's form did not have show as empty.
    std::optional<double> PreviousCell(int Row, int Column) const
    {
        if (Row > m_previous->Rows() || Column > m_previous->Columns())
            return std::nullopt;
        return m_previous->Cell(Row, Column);
    }

    StoredReport m_report;
    std::optional<EntryGrid> m_previous;
    bool m_showPrevious = false;
    std::vector<GridCaption> m_captions;
    QColor m_mark;
    std::vector<std::uint8_t> m_marked;
};

} // namespace lumir
