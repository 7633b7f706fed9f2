// The import of a unit's workbook on the largest form (1000 rows x 200 columns, a number in every cell), each
// figure beside a reference measured in the same run, with the ratio printed:
//   .xls   ImportWorkbook (open, read the sheet, find the block, fill the grid)  vs FreeXL reading every
//                                                                                  cell of the same file
//   .xlsx  ImportWorkbook                                     vs openpyxl's read-only mode reading every cell
//                                                                (the system python3, timed inside python)
// and the peak resident size of a process that only imports the .xlsx file.
// The workbooks are written by other programs (xlwt, openpyxl); bench/run-import makes them.
//
//   bench_import BENCH.xls BENCH.xlsx
#include "BestOf.h"
#include "report/ExcelImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <freexl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumir;

namespace {

using bench::Best;
using bench::Runs;
constexpr int Rows = 1000, Columns = 200;

double Import(const QString &Path)
{
    QElapsedTimer t;
    t.start();
    EntryGrid values(Rows, Columns);
    ImportResult result;
    QString error;
    if (!ImportWorkbook(Path, QString(), values, result, error) || result.Filled != Rows * Columns) {
        std::fprintf(stderr, "import failed: %s (%d cells)\n", qPrintable(error), result.Filled);
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double FreeXlRead(const QString &Path)
{
    QElapsedTimer t;
    t.start();
    const void *h = nullptr;
    if (freexl_open(QFile::encodeName(Path).constData(), &h) != FREEXL_OK) {
        std::fprintf(stderr, "FreeXL cannot open %s\n", qPrintable(Path));
        std::exit(1);
    }
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(h, &rows, &columns);
    double sum = 0;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) == FREEXL_OK)
                sum += v.type == FREEXL_CELL_INT ? v.value.int_value : v.type == FREEXL_CELL_DOUBLE ? v.value.double_value : 0;
        }
    freexl_close(h);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (sum <= 0)
        std::exit(1);
    return ms;
}

double OpenpyxlRead(const QString &Path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, time, openpyxl\n"
                            "t = time.perf_counter()\n"
                            "wb = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)\n"
                            "n = 0\n"
                            "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
                            "    n += sum(1 for v in row if v is not None)\n"
                            "print((time.perf_counter() - t) * 1000, n)\n"),
             Path});
    p.waitForFinished(600000);
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    if (p.exitCode() != 0 || out.size() != 2) {
        std::fprintf(stderr, "openpyxl failed: %s\n", p.readAllStandardError().constData());
        std::exit(1);
    }
    return out[0].toDouble();
}

// The peak resident size (MiB) of a child process that does nothing but import Path.
double ImportPeakMiB(const QString &Path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Import(Path);
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const long kib = u.ru_maxrss;
        (void)!write(pipeEnds[1], &kib, sizeof kib);
        _exit(0);
    }
    close(pipeEnds[1]);
    long kib = -1;
    (void)!read(pipeEnds[0], &kib, sizeof kib);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return double(kib) / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_import BENCH.xls BENCH.xlsx\n");
        return 2;
    }
    const QString xls = QString::fromLocal8Bit(argv[1]), xlsx = QString::fromLocal8Bit(argv[2]);
    const double peak = ImportPeakMiB(xlsx); // first, before this process holds anything
    std::printf("Import of a %d x %d workbook, best of %d runs\n", Rows, Columns, Runs);
    const double ours = Best([&] { return Import(xls); });
    const double freexl = Best([&] { return FreeXlRead(xls); });
    std::printf(".xls   import %8.1f ms   FreeXL bare read %8.1f ms   ratio %.2f (target <= 5)\n", ours, freexl,
                ours / freexl);
    const double oursX = Best([&] { return Import(xlsx); });
    const double openpyxl = Best([&] { return OpenpyxlRead(xlsx); });
    std::printf(".xlsx  import %8.1f ms   openpyxl read-only %8.1f ms   openpyxl/import %.2f (target >= 5)\n", oursX,
                openpyxl, openpyxl / oursX);
    std::printf(".xlsx  peak resident size of an importing process: %.1f MiB (target < 200 MB)\n", peak);
    return 0;
}
