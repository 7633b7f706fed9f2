/*
 * Runs the command-line tool: Run hands calc straight to its handler, parses every other argument
 * list with the value-less names from FlagNames, and answers --version and --help first. It then
 * finds the command's entry in KnownOptions and refuses any option that entry does not take,
 * reports a parse error only after that, and finally dispatches on the first one or two words to a
 * Cmd handler. Usage prints the help text and returns 2, so each error path can end with return
 * Usage(err).
 */
#include "CliCommands.h"

#include "CliDatabase.h"
#include "app/AppTexts.h"
#include "report/ExcelImport.h"

#include <QTextStream>
#include <cstdio>

namespace lumir::cli {

namespace {
// Writes the whole help text to the given stream and returns the misuse exit status; Run's --help
// path prints to standard output and ignores that status, returning 0 instead.
int Usage(QTextStream &Stream)
{
    // The sizes of the window that workbook show reads when there is no form; they fill the two
    // placeholders near the end of the text.
    const ExcelImport window = WorkbookShowWindow();
    // The first arg call fills %1 with the rows and the second fills %2 with the columns; the
    // "50%" earlier in the text is left alone, because no digit follows its percent sign.
    Stream << QStringLiteral("Хэрэглэх нь: lumir-cli [--database DSN] [--trace-sql ФАЙЛ] КОМАНД\n"
                             "  db init                   өгөгдлийн сан, тогтмол хүснэгтүүдийг үүсгэнэ\n"
                             "  db demo [--if-empty]      db init-ийн үүсгэсэн санд туршилтын өгөгдөл ачаална\n"
                             "  user add НЭР --key ТҮЛХҮҮР --user АДМИН [...]   хэрэглэгч нэмнэ (нууц үгийг асууна)\n"
                             "  user passwd НЭР --user АДМИН   хэрэглэгчийн нууц үгийг солино\n"
                             "  users hash-passwords --user АДМИН   энгийн бичигдсэн нууц үгийг нууцална\n"
                             "  user list --user АДМИН [--aimag N] [--type N] [--text ҮГ]   хэрэглэгчдийн жагсаалт\n"
                             "  user disable|enable НЭР --user АДМИН   хэрэглэгчийг хаана, нээнэ\n"
                             "  user reset НЭР --user АДМИН   түр нууц үг тавина (хэрэглэгч нэвтрэхдээ солино)\n"
                             "  tour                      туршилтын өгөгдлөөр аялал: нэгж, шалгалт, статистикч\n"
                             "  form list --user НЭР      ажлын оны тайлангийн маягтууд\n"
                             "  form export ТҮЛХҮҮР ФАЙЛ.json --user НЭР   маягтыг JSON файлд бичнэ\n"
                             "  form import ФАЙЛ.json [--key ТҮЛХҮҮР|new] --user НЭР   маягтыг файлаас хадгална\n"
                             "  year copy ОН ОН --user НЭР   нэг оны маягтуудыг нөгөө онд хуулна\n"
                             "  check --user НЭР --form ДУГААР   хадгалсан тайланг шалгаж алдааг мөр мөрөөр бичнэ\n"
                             "      [--previous [--ratio ХУВЬ]]   өмнөх онтой харьцуулж анхааруулна (0.5 = 50%)\n"
                             "  export --user НЭР --form ДУГААР ФАЙЛ.xlsx   хадгалсан тайланг Excel файлд бичнэ\n"
                             "  import --user НЭР --form ДУГААР ФАЙЛ.xls|xlsx [--sheet ДУГААР|НЭР] [--dry-run]\n"
                             "                            нэгжийн Excel файлаас тайланг бөглөж шалгаад хадгална\n"
                             "  workbook show ФАЙЛ.xls|xlsx [--sheet ДУГААР|НЭР] [--rows МӨР] [--columns БАГАНА]\n"
                             "                            импортын уншдаг нүднүүд: A1<TAB>төрөл<TAB>утга; өгөгдлийн\n"
                             "                            сан, нэвтрэлт хэрэггүй; цонх нь маягтгүй үед хамгийн том\n"
                             "                            маягтынх (%1 мөр, %2 багана)\n"
                             "  status --user НЭР --form ТҮЛХҮҮР   нэгжүүдийн тайлангийн төлөв\n"
                             "      [--summary [--csv ФАЙЛ|-]]   аймаг бүрээр тоолсон нь (CSV: aimag,name,...)\n"
                             "  consolidate --user НЭР --form ТҮЛХҮҮР [--mode total|region|organisation]\n"
                             "      [--row N | --column N] [--type КОД] [--summary] [--csv ФАЙЛ|-] [--xlsx ФАЙЛ]\n"
                             "                            тайланг нэгтгэж бодно\n"
                             "  confirm --user НЭР --form ТҮЛХҮҮР --unit НЭГЖ [--undo]\n"
                             "                            нэгжийн зөв тайланг баталгаажуулна (--undo: цуцална)\n"
                             "  audit --user НЭР [--form ТҮЛХҮҮР] [--unit НЭГЖ]   өөрчлөлтийн бүртгэл\n"
                             "  offline pull --database DSN --user НЭР --copy ФАЙЛ.db\n"
                             "                            нэгжийн хуулбарыг сервисээс татна (байвал шинэчилнэ)\n"
                             "  offline push --copy ФАЙЛ.db --user НЭР   хуулбарт өөрчилсөн тайлануудыг илгээнэ\n"
                             "  offline conflicts --user НЭР [--form ТҮЛХҮҮР] [--unit НЭГЖ] [--all]\n"
                             "                            сервис дээрх зөрчлүүд (статистикчийн хүрээнд)\n"
                             "  offline conflicts --copy ФАЙЛ.db --user НЭР   хуулбарын зөрчлүүд, нүд нүдээр\n"
                             "  offline keep|take --copy ФАЙЛ.db --user НЭР --form ТҮЛХҮҮР\n"
                             "                            зөрчилд хуулбарын утгыг үлдээнэ | серверийнхийг авна\n"
                             "  offline pack --copy ФАЙЛ.db --user НЭР ГАРАЛТ.lumir\n"
                             "                            өөрчилсөн тайлануудыг гарын үсэгтэй нэг файлд багцална\n"
                             "  offline receive ФАЙЛ.lumir --user НЭР   нэгжийн багцыг хүлээн авч хадгална\n"
                             "  calc [ТОМЪЁО]             томъёог бодно (ТОМЪЁОгүй бол мөр бүрийг стандарт оролтоос)\n"
                             "  --version | --help\n"
                             "DSN: file:ЗАМ | memory: | mysql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН | "
                             "mssql://ХЭРЭГЛЭГЧ@ХОСТ:ПОРТ/САН?auth=windows|server\n"
                             "Өгөгдлийн сангийн нууц үг: LUMIR_DB_PASSWORD орчны хувьсагч, эсвэл асууна.\n"
                             "Хэрэглэгчийн нууц үг (--user): LUMIR_USER_PASSWORD орчны хувьсагч, эсвэл асууна.\n")
                  .arg(window.SheetRows())
                  .arg(window.SheetColumns());
    // Exit status 2 marks a usage error; every error path in Run returns this value through
    // Usage(err).
    return 2;
}

// The options each command takes besides --database and --trace-sql. A word the command does not know is
// refused before anything is opened: a mistyped --dry-run would otherwise save what was meant to be tried.
struct CommandOptions {
    // Run matches an entry either by the first two words joined with one space or by the first
    // word alone, so the entry "form" also covers "form list" and "form export".
    QString Command; // the first word, or the first two words
    // Options this command accepts, written with their leading dashes; --database and --trace-sql
    // are accepted for every command in UnknownOption and are never listed here.
    QStringList Options;
};

// Built once on first call as a function-local static. Run stops at the first entry that matches,
// so the order only matters if two entries could match the same words. A command with no entry
// here, such as a lone "offline", skips the option check entirely.
const QList<CommandOptions> &KnownOptions()
{
    static const QList<CommandOptions> table = {
        {QStringLiteral("db init"), {}},
        {QStringLiteral("db demo"), {QStringLiteral("--if-empty")}},
        {QStringLiteral("user add"),
         {QStringLiteral("--user"), QStringLiteral("--key"), QStringLiteral("--full"), QStringLiteral("--unit"),
          QStringLiteral("--permission"), QStringLiteral("--org"), QStringLiteral("--aimag"), QStringLiteral("--soum"),
          QStringLiteral("--type"), QStringLiteral("--number"), QStringLiteral("--level"), QStringLiteral("--owner")}},
        {QStringLiteral("user passwd"), {QStringLiteral("--user")}},
        {QStringLiteral("users hash-passwords"), {QStringLiteral("--user")}},
        {QStringLiteral("user list"),
         {QStringLiteral("--user"), QStringLiteral("--aimag"), QStringLiteral("--type"), QStringLiteral("--text")}},
        {QStringLiteral("user disable"), {QStringLiteral("--user")}},
        {QStringLiteral("user enable"), {QStringLiteral("--user")}},
        {QStringLiteral("user reset"), {QStringLiteral("--user")}},
        {QStringLiteral("tour"), {}},
        {QStringLiteral("form"), {QStringLiteral("--user"), QStringLiteral("--key")}},
        {QStringLiteral("year copy"), {QStringLiteral("--user")}},
        {QStringLiteral("check"),
         {QStringLiteral("--user"), QStringLiteral("--form"), QStringLiteral("--previous"), QStringLiteral("--ratio")}},
        {QStringLiteral("export"), {QStringLiteral("--user"), QStringLiteral("--form")}},
        {QStringLiteral("import"),
         {QStringLiteral("--user"), QStringLiteral("--form"), QStringLiteral("--sheet"), QStringLiteral("--dry-run")}},
        {QStringLiteral("workbook"),
         {QStringLiteral("--sheet"), QStringLiteral("--rows"), QStringLiteral("--columns")}},
        {QStringLiteral("status"),
         {QStringLiteral("--user"), QStringLiteral("--form"), QStringLiteral("--summary"), QStringLiteral("--csv")}},
        {QStringLiteral("consolidate"),
         {QStringLiteral("--user"), QStringLiteral("--form"), QStringLiteral("--mode"), QStringLiteral("--row"),
          QStringLiteral("--column"), QStringLiteral("--type"), QStringLiteral("--summary"), QStringLiteral("--csv"),
          QStringLiteral("--xlsx")}},
        {QStringLiteral("confirm"),
         {QStringLiteral("--user"), QStringLiteral("--form"), QStringLiteral("--unit"), QStringLiteral("--undo")}},
        {QStringLiteral("audit"), {QStringLiteral("--user"), QStringLiteral("--form"), QStringLiteral("--unit")}},
        {QStringLiteral("offline pull"), {QStringLiteral("--user"), QStringLiteral("--copy")}},
        {QStringLiteral("offline push"), {QStringLiteral("--user"), QStringLiteral("--copy")}},
        {QStringLiteral("offline conflicts"),
         {QStringLiteral("--user"), QStringLiteral("--copy"), QStringLiteral("--form"), QStringLiteral("--unit"),
          QStringLiteral("--all")}},
        {QStringLiteral("offline keep"),
         {QStringLiteral("--user"), QStringLiteral("--copy"), QStringLiteral("--form")}},
        {QStringLiteral("offline take"),
         {QStringLiteral("--user"), QStringLiteral("--copy"), QStringLiteral("--form")}},
        {QStringLiteral("offline pack"), {QStringLiteral("--user"), QStringLiteral("--copy")}},
        {QStringLiteral("offline receive"), {QStringLiteral("--user")}},
    };
    return table;
}

// Options that take no value. Run passes this list to Arguments::Parse, and UnknownOption treats
// any of these names found among the valued options as an error. --version and --help appear only
// here, because Run answers them before any command's options are checked.
const QStringList &FlagNames()
{
    static const QStringList flags = {QStringLiteral("--if-empty"), QStringLiteral("--version"),
                                      QStringLiteral("--help"),     QStringLiteral("--summary"),
                                      QStringLiteral("--dry-run"),  QStringLiteral("--undo"),
                                      QStringLiteral("--previous"), QStringLiteral("--all")};
    return flags;
}

// The first option the command does not take, or a flag given a value (--dry-run=no would be read as no
// flag at all); empty when all are well.
QString UnknownOption(const cli::Arguments &Args, const CommandOptions &Command)
{
    // Sorted so that the same arguments always report the same name first, whatever order the keys
    // come back in.
    QStringList given = Args.Options.keys();
    given.sort();
    for (const QString &o : given)
        if (FlagNames().contains(o))
            return o + QLatin1Char('=') + Args.Options.value(o);
    // Flags are added after the valued options, so a valued option the command lacks is reported
    // before a flag it lacks.
    given << Args.Flags;
    for (const QString &o : given)
        if (o != QLatin1String("--database") && o != QLatin1String("--trace-sql") && !Command.Options.contains(o))
            return o;
    return {};
}

} // namespace

// Arguments[0] is the program's own name and is skipped. The result is the process exit status: 0
// for --version and --help, 2 for misuse, otherwise whatever the chosen handler returns.
int Run(const QStringList &Arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A formula may begin with a minus sign, so calc takes its words before options are read.
    if (Arguments.size() >= 2 && Arguments.at(1) == QLatin1String("calc"))
        return CmdCalc(Arguments.mid(2));
    // From here on, only the arguments after the program name are parsed; a flag's presence is
    // tested in args.Flags, and a valued option's presence in args.Options.
    const cli::Arguments args = Arguments::Parse(Arguments.mid(1), FlagNames());
    if (args.Flags.contains(QStringLiteral("--version"))) {
        out << texts::ApplicationTitle() << " " << QStringLiteral(LUMIR_VERSION) << "\n";
        return 0;
    }
    if (args.Flags.contains(QStringLiteral("--help"))) {
        Usage(out);
        return 0;
    }
    // At most two words joined by one space: ["user","add","bold"] gives "user add", a single word
    // gives itself, and no words give an empty string.
    const QString command = args.Words.mid(0, 2).join(QLatin1Char(' '));
    // An entry matches by the joined words or by the first word alone; for ["check","5"] the
    // joined text "check 5" fails but the first word matches the "check" entry.
    for (const CommandOptions &known : KnownOptions()) {
        if (known.Command != command && known.Command != args.Words.value(0))
            continue;
        if (const QString unknown = UnknownOption(args, known); !unknown.isEmpty()) {
            // %1 receives the entry's command name and %2 the offending option, possibly in
            // name=value form.
            err << QStringLiteral("lumir-cli: «%1» командад «%2» сонголт байхгүй.\n").arg(known.Command, unknown);
            return Usage(err);
        }
        break;
    }
    // After the unknown options: a mistyped option said to lack its value would send the user the wrong way.
    if (!args.Error.isEmpty()) {
        // The parser's message is shown only when every given option was known to the command.
        err << QStringLiteral("lumir-cli: ") << args.Error << "\n";
        return Usage(err);
    }
    // Commands with subcommands are compared as the joined two words, so any words after the
    // second are left to the handler.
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
    if (command == QLatin1String("user list"))
        return CmdUserList(args, out, err);
    // Both words go to one handler, which must tell disable from enable by itself.
    if (command == QLatin1String("user disable") || command == QLatin1String("user enable"))
        return CmdUserDisable(args, out, err);
    if (command == QLatin1String("user reset"))
        return CmdUserReset(args, out, err);
    // Only the first word is tested from here on, so subcommands such as list, export and import,
    // and any further words, are left to the handler.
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
    if (args.Words.value(0) == QLatin1String("confirm"))
        return CmdConfirm(args, out, err);
    if (args.Words.value(0) == QLatin1String("audit"))
        return CmdAudit(args, out, err);
    // The option table checks the offline subcommands one by one, but all of them, including an
    // unknown subcommand, reach this one handler.
    if (args.Words.value(0) == QLatin1String("offline"))
        return CmdOffline(args, out, err);
    // With no words at all, no message is printed, only the usage text.
    if (!args.Words.isEmpty())
        err << QStringLiteral("lumir-cli: тодорхойгүй команд: ") << command << "\n";
    // Returns 2 from Usage for an unknown or missing command.
    return Usage(err);
}

} // namespace lumir::cli
