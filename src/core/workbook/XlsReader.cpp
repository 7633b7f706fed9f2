// Excel 97-2003 (.xls) workbooks through our own record reader (BiffRecords). FreeXL was the first choice,
// but it skips formula cells (every total of a real workbook read as blank), gives Booleans as numbers, and
// our fuzzer found a crafted file that makes it write outside a buffer while it opens the file; an import
// must survive any file a unit hands it, so the format is read here, with every length checked.
#include "BiffRecords.h"
#include "WorkbookReader.h"

#include <QFile>

namespace lumir {

namespace {

class XlsWorkbook final : public WorkbookReader {
public:
    explicit XlsWorkbook(QString Path) : m_path(std::move(Path)) {}

    bool Load(QString &Error)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            Error = WorkbookReadFailure(m_path, QStringLiteral("файлыг нээж чадсангүй"));
            return false;
        }
        QString reason;
        if (!m_book.Open(file.read(WorkbookLimits::MaxFileBytes + 1), reason)) {
            Error = WorkbookReadFailure(m_path, reason);
            return false;
        }
        return true;
    }

    QStringList SheetNames() const override { return m_book.SheetNames(); }
    bool IsChartSheet(int Index) const override { return m_book.IsChartSheet(Index); }

    bool ReadSheet(int Index, int MaxRows, int MaxColumns, std::vector<SheetCell> &Cells, QString &Error) override
    {
        QString reason;
        if (m_book.ReadSheet(Index, MaxRows, MaxColumns, Cells, reason, ReadTexts()))
            return true;
        Error = WorkbookReadFailure(m_path, reason);
        return false;
    }

private:
    QString m_path;
    BiffWorkbook m_book;
};

} // namespace

std::unique_ptr<WorkbookReader> OpenXlsWorkbook(const QString &Path, QString &Error)
{
    if (!CheckWorkbookFile(Path, Error))
        return nullptr;
    auto book = std::make_unique<XlsWorkbook>(Path);
    if (!book->Load(Error))
        return nullptr;
    return book;
}

} // namespace lumir
