#pragma once
// The table every consolidation fills and every result window shows: a label column, a number column and the
// value fields, with a total row where the mode has one. The windows show it, the command line writes it as
// CSV or a workbook, the tests read it.

#include "report/GridCaption.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace lumir {

class Dataset;

// The result table: ROWKEY, TITLESTR, TITLENUM, ROWORG and the value fields Column0001 ... ColumnNNNN.
// An empty (null) ROWKEY or TITLENUM is held as nothing; a value field stays empty until something is
// added into it.
class ResultTable {
public:
    static constexpr int TitleSize = 120;
    static constexpr int OrgSize = 11;

    struct Row {
        std::optional<int> RowKey;
        QString TitleStr;
        std::optional<int> TitleNum;
        QString RowOrg;
        std::vector<double> Values;
        std::vector<bool> Filled;
        int Aimag = -1; // the aimag a region row belongs to (-1: not a region row)

        bool IsGroup() const { return !TitleNum || *TitleNum == 0; }
        std::optional<double> Value(int Column) const // 1-based
        {
            return Filled[std::size_t(Column - 1)] ? std::optional<double>(Values[std::size_t(Column - 1)])
                                                   : std::nullopt;
        }
        void Add(int Column, double V)
        {
            Values[std::size_t(Column - 1)] += V;
            Filled[std::size_t(Column - 1)] = true;
        }
        void Set(int Column, double V)
        {
            Values[std::size_t(Column - 1)] = V;
            Filled[std::size_t(Column - 1)] = true;
        }
    };

    void Clear(int ValueFields);
    int ValueFields() const { return m_fields; }
    int RowCount() const { return int(m_rows.size()); }
    const Row &At(int Index) const { return m_rows[std::size_t(Index)]; }
    Row &At(int Index) { return m_rows[std::size_t(Index)]; }
    // Appends a row; labels longer than the field are cut.
    Row &Append(std::optional<int> RowKey, const QString &TitleStr, std::optional<int> TitleNum,
                const QString &RowOrg = QString());

    // The first row with that number or key; -1 when there is none.
    int FindTitleNum(int Value) const;
    int FindRowKey(int Value) const;

    // The table as a grid shows it: the field names ROWKEY, TITLESTR, TITLENUM, ROWORG, Column0001 ... and one
    // record per row, an empty key, number, unit or value as a null QVariant, the values as doubles.
    QStringList FieldNames() const;
    QList<QVariantList> Records() const;
    // The same as an in-memory dataset: the four fields and the value fields as doubles.
    void Fill(Dataset &Target) const;
    // The header ROWKEY,TITLESTR,TITLENUM,ROWORG,Column0001,... and one line per row, RFC 4180 quoting,
    // empty fields for empty values, numbers with up to 15 significant digits.
    QString Csv() const;

private:
    int m_fields = 0;
    std::vector<Row> m_rows;
};

// One CSV field: RFC 4180 quoting, and a text that starts like a formula made plain text for a spreadsheet.
QString CsvField(const QString &Text);

// A number as the exports write it: up to 15 significant digits, no trailing zeros, no exponent for
// ordinary magnitudes.
QString ResultNumberText(double Value);

// Writes the table as a one-sheet workbook the way the windows show it, the value fields under Captions (field
// c at c - 1). False, with the reason in Error, when the file cannot be written.
bool ExportResultWorkbook(const ResultTable &Table, const std::vector<GridCaption> &Captions, const QString &Path,
                          QString *Error);

} // namespace lumir
