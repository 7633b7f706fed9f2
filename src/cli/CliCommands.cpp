#include "CliCommands.h"

#include "CliDatabase.h"
#include "app/AppTexts.h"
#include "report/ExcelImport.h"

#include <QTextStream>
#include <cstdio>

namespace lumir::cli {

namespace {
int Usage(QTextStream &Stream)
{
    const ExcelImport window = WorkbookShowWindow();
    Stream << QStringLiteral("Хэрэглэх нь: lumir-cli [--database DSN] [--trace-sql ФАЙЛ] КОМАНД\n"
                             "  db init                   тогтмол хүснэгтүүдийг үүсгэнэ\n"
                             "  db demo [--if-empty]      туршилтын өгөгдөл ачаална\n"
                             "  user add НЭР --key ТҮЛХҮҮР [...]   хэрэглэгч нэмнэ (нууц үгийг асууна)\n"
                             "  user passwd НЭР           хэрэглэгчийн нууц үгийг солино\n"
                             "  users hash-passwords      энгийн бичигдсэн нууц үгийг нууцална\n"
                             "  tour                      туршилтын өгөгдлөөр аялал: нэгж, шалгалт, статистикч\n"
                             "  form list --user НЭР      ажлын оны тайлангийн маягтууд\n"
                             "  form export ТҮЛХҮҮР ФАЙЛ.json --user НЭР   маягтыг JSON файлд бичнэ\n"
                             "  form import ФАЙЛ.json [--key ТҮЛХҮҮР|new] --user НЭР   маягтыг файлаас хадгална\n"
                             "  year copy ОН ОН --user НЭР   нэг оны маягтуудыг нөгөө онд хуулна\n"
                             "  check --user НЭР --form ДУГААР   хадгалсан тайланг шалгаж алдааг мөр мөрөөр бичнэ\n"
                             "  export --user НЭР --form ДУГААР ФАЙЛ.xlsx   хадгалсан тайланг Excel файлд бичнэ\n"
                             "  import --user НЭР --form ДУГААР ФАЙЛ.xls|xlsx [--sheet ДУГААР|НЭР] [--dry-run]\n"
                             "                            нэгжийн Excel файлаас тайланг бөглөж шалгаад хадгална\n"
                             "  workbook show ФАЙЛ.xls|xlsx [--sheet ДУГААР|НЭР] [--rows МӨР] [--columns БАГАНА]\n"
                             "                            импортын уншдаг нүднүүд: A1<TAB>төрөл<TAB>утга; өгөгдлийн\n"
                             "                            сан, нэвтрэлт хэрэггүй; цонх нь маягтгүй үед хамгийн том\n"
                             "                            маягтынх (%1 мөр, %2 багана)\n"
                             "  status --user НЭР --form ТҮЛХҮҮР   нэгжүүдийн тайлангийн төлөв\n"
                             "  consolidate --user НЭР --form ТҮЛХҮҮР [--mode total|region|organisation]\n"
                             "      [--row N | --column N] [--type КОД] [--summary] [--csv ФАЙЛ|-] [--xlsx ФАЙЛ]\n"
                             "                            тайланг нэгтгэж бодно\n"
                             "  calc [ТОМЪЁО]             томъёог бодно (ТОМЪЁОгүй бол мөр бүрийг стандарт оролтоос)\n"
                             "  --version | --help\n"
                             "DSN: file:ЗАМ | memory: | mysql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН | "
                             "mssql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН?auth=windows|server\n"
                             "Өгөгдлийн сангийн нууц үг: LUMIR_DB_PASSWORD орчны хувьсагч, эсвэл асууна.\n"
                             "Хэрэглэгчийн нууц үг (--user): LUMIR_USER_PASSWORD орчны хувьсагч, эсвэл асууна.\n")
                  .arg(window.SheetRows())
                  .arg(window.SheetColumns());
    return 2;
}
} // namespace

int Run(const QStringList &Arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A formula may begin with a minus sign, so calc takes its words before options are read.
    if (Arguments.size() >= 2 && Arguments.at(1) == QLatin1String("calc"))
        return CmdCalc(Arguments.mid(2));
    const cli::Arguments args = Arguments::Parse(
        Arguments.mid(1), {QStringLiteral("--if-empty"), QStringLiteral("--version"), QStringLiteral("--help"), QStringLiteral("--summary"),
                       QStringLiteral("--dry-run")});
    if (args.Flags.contains(QStringLiteral("--version"))) {
        out << texts::ApplicationTitle() << " " << QStringLiteral(LUMIR_VERSION) << "\n";
        return 0;
    }
    if (args.Flags.contains(QStringLiteral("--help"))) {
        Usage(out);
        return 0;
    }
    const QString command = args.Words.mid(0, 2).join(QLatin1Char(' '));
    if (command == QLatin1String("db init"))
        return CmdDbInit(args, out, err);
    if (command == QLatin1String("db demo"))
        return CmdDbDemo(args, out, err);
    if (command == QLatin1String("user add"))
        return CmdUserAdd(args, out, err);
    if (command == QLatin1String("user passwd"))
        return CmdUserPasswd(args, out, err);
    if (command == QLatin1String("users hash-passwords"))
        return CmdUsersHashPasswords(args, out, err);
    if (args.Words.value(0) == QLatin1String("form"))
        return CmdForm(args, out, err);
    if (command == QLatin1String("year copy"))
        return CmdYearCopy(args, out, err);
    if (args.Words.value(0) == QLatin1String("check"))
        return CmdCheck(args, out, err);
    if (args.Words.value(0) == QLatin1String("export"))
        return CmdExport(args, out, err);
    if (args.Words.value(0) == QLatin1String("import"))
        return CmdImport(args, out, err);
    if (args.Words.value(0) == QLatin1String("workbook"))
        return CmdWorkbook(args, out, err);
    if (args.Words.value(0) == QLatin1String("tour"))
        return CmdTour(args, out, err);
    if (args.Words.value(0) == QLatin1String("consolidate"))
        return CmdConsolidate(args, out, err);
    if (args.Words.value(0) == QLatin1String("status"))
        return CmdStatus(args, out, err);
    if (!args.Words.isEmpty())
        err << QStringLiteral("lumir-cli: тодорхойгүй команд: ") << command << "\n";
    return Usage(err);
}

} // namespace lumir::cli
