// Arbitrary bytes as a workbook for one of the two readers (LUMIR_FUZZ_XLSX picks .xlsx, else .xls). Nothing
// may crash, hang or read out of bounds; every cell a sheet gives must lie inside the window asked for and
// carry a number only when it is a number. Both readers read a path, so each input goes to a scratch file.
#include "workbook/WorkbookReader.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace lumir;

namespace {
void Check(bool Condition, int Line)
{
    if (!Condition) {
        std::fprintf(stderr, "FuzzWorkbook.cpp:%d: requirement failed\n", Line);
        std::abort();
    }
}
#define Require(Condition) Check((Condition), __LINE__)

#ifdef LUMIR_FUZZ_XLSX
constexpr const char *Suffix = ".xlsx";
#else
constexpr const char *Suffix = ".xls";
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    static const QString path = QStringLiteral("/dev/shm/lumir-fuzz-%1%2").arg(getpid()).arg(QLatin1String(Suffix));
    std::FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return 0;
    std::fwrite(Data, 1, Size, f);
    std::fclose(f);

    QString error;
    const std::unique_ptr<WorkbookReader> book = OpenWorkbook(path, error);
    if (!book) {
        Require(!error.isEmpty());
        return 0;
    }
    const QStringList names = book->SheetNames();
    // Every other sheet with its texts, so the shared-text tables are read too.
    for (int sheet = 0; sheet < names.size() && sheet < 4; ++sheet) {
        book->SetReadTexts(sheet % 2 == 0);
        std::vector<SheetCell> cells;
        error.clear();
        const int rows = 60, columns = 30;
        if (!book->ReadSheet(sheet, rows, columns, cells, error)) {
            Require(!error.isEmpty() && cells.empty());
            continue;
        }
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const SheetCell &c = cells[i];
            Require(c.Row >= 0 && c.Row < rows && c.Column >= 0 && c.Column < columns);
            Require(c.Kind != CellKind::Blank);
            Require(c.Kind == CellKind::Number ? std::isfinite(c.Number) : c.Number == 0);
            Require(c.Text.size() <= WorkbookLimits::MaxTextChars && (book->ReadTexts() || c.Text.isEmpty()));
            if (i > 0)
                Require(cells[i - 1].Row < c.Row || (cells[i - 1].Row == c.Row && cells[i - 1].Column < c.Column));
        }
    }
    return 0;
}
