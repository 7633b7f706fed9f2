#pragma once
// One sheet of a report grid written as an .xlsx workbook: three caption rows (a band over the columns that
// share it, the column's own caption below, then the column's number as a number in a cell of its own),
// then one row per record of text, number or empty cells. The numbers row is what the import looks for, so a
// workbook we wrote reads back into the form it came from. Every grid export goes through this class.
//
// The workbook is written in constant-memory mode: each row goes to a temporary file as soon as the next
// one starts, so a 1000 x 200 grid costs little memory. Rows must therefore be written in order.
//
// Failures are not thrown: a call that fails records a Mongolian sentence (Error()) and every later call
// does nothing; Close() returns false then.

#include "foundation/SafeFile.h"

#include <QString>
#include <memory>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace lumir {

class XlsxWriter {
public:
    struct Column {
        QString Band;     // the upper caption; adjacent columns with the same non-empty band share one cell
        QString Caption;  // the lower caption; without a band it stands over both caption rows
        int Number = 0;   // written into the numbers row when above 0
        double Width = 0; // in characters; 0 keeps the default
    };
    static constexpr int CaptionRows = 3;

    // Starts a workbook for Path with one sheet. The file itself is created by Close(), through a temporary
    // file beside it; a Path that exists and is no regular file is refused.
    explicit XlsxWriter(const QString &Path, const QString &SheetName = QString());
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // The caption rows and the column widths; the rows and columns before FrozenColumns stay in view.
    bool WriteCaptions(const std::vector<Column> &Columns, int FrozenColumns);
    // Starts the next data row; the cells then follow from the first column on.
    void NextRow();
    // Control characters other than tab and line break cannot stand in the workbook's XML and are left out.
    void Text(const QString &Value);
    // A value that is not finite cannot be stored in a workbook: the export fails instead.
    void Number(double Value);
    void Empty();

    // Writes the file and releases the workbook. False, with Error() telling why, when anything failed.
    bool Close();
    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }

private:
    struct Release {
        void operator()(lxw_workbook *Workbook) const;
    };
    bool Check(int Result);
    void Fail(const QString &Detail);

    QString m_path;
    PendingFile m_file;
    std::unique_ptr<lxw_workbook, Release> m_book;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_captionFormat = nullptr;
    int m_row = -1;
    int m_column = 0;
    QString m_error;
};

// Text without the characters XML 1.0 cannot hold (controls other than tab, line break and carriage return,
// unpaired surrogates, U+FFFE and U+FFFF).
QString XmlSafeText(const QString &Text);

// ".xlsx" appended to Name unless it already ends in it (in any letter case); blanks around Name removed.
// Empty when Name is blank.
QString WorkbookFileName(const QString &Name);
// The workbook name a save dialog offers for a grid titled Title: the title with the characters that some
// file system refuses (path separators, wildcards, quotes, control characters) and the dots and blanks at
// its ends replaced or dropped, then ".xlsx". Empty when nothing of the title is left.
QString SuggestedWorkbookName(const QString &Title);

} // namespace lumir
