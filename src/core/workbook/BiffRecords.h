#pragma once
// Excel 97-2003 (.xls) workbooks, read by our own code: the compound document (the .xls container) and the
// workbook's records (BIFF8, and BIFF5 as far as the import needs; the older versions are told apart and
// refused as too old). Only what the import needs is read: the
// worksheet names, and for each cell its place, its kind and its number; a formula cell gives the value the
// file stored with it, a number with a date or time format is a date. Every sector, chain and record is
// checked against the file's size, so a damaged or hostile file ends the read, never the program.

#include "WorkbookReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace lumir {

class BiffWorkbook {
public:
    // Reads the container and the workbook globals of File (the whole .xls file). False, with a Mongolian
    // reason (no file name, no full stop), when it is not an .xls workbook, is damaged or is encrypted.
    bool Open(const QByteArray &File, QString &Reason);
    QStringList SheetNames() const { return m_names; }
    bool IsChartSheet(int Index) const
    {
        return Index >= 0 && static_cast<std::size_t>(Index) < m_charts.size() && m_charts[std::size_t(Index)];
    }
    // As WorkbookReader::ReadSheet; with Texts, text, Boolean and error cells carry what they show.
    bool ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells, QString &Reason,
                   bool Texts = false) const;

private:
    QByteArray m_book;              // the workbook stream
    QStringList m_names;            // the worksheets and chart sheets
    std::vector<bool> m_charts;     // by sheet: a chart sheet, listed but never read
    std::vector<quint32> m_offsets; // where each worksheet's records begin in the stream
    std::vector<bool> m_xfDates;    // by cell format: its number format shows dates
    // The shared texts (SST and its CONTINUE records, as places in the stream), read when first needed.
    std::vector<std::pair<qsizetype, qsizetype>> m_sstParts;
    mutable QStringList m_sharedTexts;
    mutable bool m_sharedTextsRead = false;
    bool m_biff8 = true;

    void ReadSharedTexts() const;
};

// A number format shows a date or time (built-in format Id, or Code for a format of the workbook's own).
bool IsBuiltInDateFormat(int Id);
bool IsDateFormatCode(QStringView Code);

} // namespace lumir
