// lumir-cli offline pull | push | conflicts | keep | take | pack | receive: the unit's own copy for work
// without a link. A pull makes or refreshes the copy from the service (or a database); the copy is then
// worked on as any embedded database (--database file:COPY.db); a push sends what changed in it to where it
// came from, one line a form; a pack carries the same reports as one signed file to a statistics user, who
// receives it; conflicts are listed (the service's to a statistics user, the copy's with its cells to the
// unit) and chosen (keep or take) by the unit.
//
// Exit status: 0 all done (every report sent), 1 a conflict or a refusal (the sentence says why), 2 the
// command was used wrongly, or the login, the database, the link or a file failed.
#include "CliLogin.h"

#include "offline/OfflineCopy.h"
#include "pack/PackFile.h"
#include "store/StoreTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumir::cli {

namespace {

constexpr int RefusedStatus = 1;

QString UsageText()
{
    return QStringLiteral(
        "Хэрэглэх нь:\n"
        "  lumir-cli offline pull --database DSN --user НЭР --copy ФАЙЛ.db\n"
        "  lumir-cli offline push --copy ФАЙЛ.db --user НЭР\n"
        "  lumir-cli offline conflicts --user НЭР [--database DSN] [--form ТҮЛХҮҮР] [--unit НЭГЖ] [--all]\n"
        "  lumir-cli offline conflicts --copy ФАЙЛ.db --user НЭР\n"
        "  lumir-cli offline keep|take --copy ФАЙЛ.db --user НЭР --form ТҮЛХҮҮР\n"
        "  lumir-cli offline pack --copy ФАЙЛ.db --user НЭР ГАРАЛТ.lumir\n"
        "  lumir-cli offline receive ФАЙЛ.lumir --database DSN --user НЭР\n");
}

int Usage(QTextStream &Err)
{
    Err << UsageText();
    return FailureStatus;
}

// A store's error: what the user or the data refused is a refusal (1); the link, the database or the program
// failing is a failure (2).
int ErrorStatus(const StoreError &E)
{
    switch (E.Kind()) {
    case StoreErrorKind::Refused:
    case StoreErrorKind::NotFound:
    case StoreErrorKind::Locked:
    case StoreErrorKind::Conflict: return RefusedStatus;
    case StoreErrorKind::Unavailable:
    case StoreErrorKind::Server:
    case StoreErrorKind::ProgramFault: break;
    }
    return FailureStatus;
}

// Runs Body; a store's error is said and gives its status, anything else is a failure.
int Checked(QTextStream &Err, const std::function<int()> &Body)
{
    try {
        return Body();
    } catch (const StoreError &e) {
        Err << StoreErrorText(e) << "\n";
        return ErrorStatus(e);
    } catch (const std::exception &e) {
        Err << QStringLiteral("Тушаалыг гүйцэтгэж чадсангүй: ") << QString::fromUtf8(e.what()) << "\n";
        return FailureStatus;
    }
}

QString CopyFile(const Arguments &Args)
{
    return Args.Option(QStringLiteral("--copy")).value_or(QString()).trimmed();
}

// The DSN a copy remembers for its pushes: a database file by its absolute path, so that a push from
// another folder reaches the same file; anything else as given.
QString RememberedSource(const QString &Dsn)
{
    const QString text = Dsn.trimmed();
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return text;
    return QStringLiteral("file:") + QFileInfo(text.mid(5)).absoluteFilePath();
}

// One report's outcome of a push or a receive, as its line says it.
QString ResultLine(const SendResult &R)
{
    const QString form = QStringLiteral("%1 маягт «%2»").arg(R.FormKey).arg(R.Title);
    switch (R.State) {
    case SendState::Sent:
        if (R.AlreadyStored)
            return QStringLiteral("%1: сервер эдгээр утгыг аль хэдийн хадгалсан байна (хувилбар %2).")
                .arg(form)
                .arg(R.Version);
        return QStringLiteral("%1: илгээв (хувилбар %2, %3).")
            .arg(form)
            .arg(R.Version)
            .arg(R.Check.Correct ? QStringLiteral("шалгалтад зөв") : QStringLiteral("шалгалтад алдаатай"));
    case SendState::Conflict:
        // Why says what differs and that nothing was stored.
        return QStringLiteral("%1: зөрчил (серверийн хувилбар %2) — %3").arg(form).arg(R.Version).arg(R.Why);
    case SendState::Refused: return QStringLiteral("%1: татгалзав — %2").arg(form, R.Why);
    }
    return form;
}

// The lines of results; 0 when every report was sent, else 1.
int ResultsStatus(const std::vector<SendResult> &Results)
{
    for (const SendResult &r : Results)
        if (r.State != SendState::Sent)
            return RefusedStatus;
    return 0;
}

QString Number(const std::optional<double> &Value)
{
    return Value ? QString::number(*Value, 'g', 15) : QStringLiteral("хоосон");
}

QString CellLine(const ConflictCell &C, const QString &Unit)
{
    return QStringLiteral("    %1-р мөр, %2-р багана: сервер %3, %4 %5")
        .arg(C.Row)
        .arg(C.Column)
        .arg(Number(C.Server), Unit, Number(C.Unit));
}

// A command on the copy (keep, take, pack, the copy's conflicts): the user of --user logs in to the copy
// itself, by the password hash its pull kept, and Body runs with the copy's facts and the password. The
// copy's own folder is where it is; --database names nothing here.
int OnCopy(const Arguments &Args, QTextStream &Err,
           const std::function<int(const QString &File, const CopyInfo &, const QString &Password)> &Body)
{
    const QString file = CopyFile(Args);
    if (file.isEmpty() || Args.Option(QStringLiteral("--database")))
        return Usage(Err);
    if (!QFileInfo(file).isFile()) {
        Err << QStringLiteral("«%1» хуулбарын файл алга.\n").arg(file);
        return FailureStatus;
    }
    std::optional<CopyInfo> info;
    if (const int status = Checked(Err,
                                   [&] {
                                       info = ReadCopyInfo(file);
                                       return 0;
                                   });
        status != 0)
        return FailureStatus;
    if (!info) {
        Err << QStringLiteral("«%1» нь нэгжийн хуулбар биш (offline pull-ийн хийсэн файл биш).\n").arg(file);
        return FailureStatus;
    }
    Arguments onCopy = Args;
    onCopy.Options.insert(QStringLiteral("--database"), QStringLiteral("file:") + file);
    CliDatabase cli(onCopy, Err);
    if (!cli.Ok())
        return FailureStatus;
    // The login only proves the user: it leaves no stamp in the copy, whose changes are the commands' own.
    cli.SetReadOnly(true);
    QString password;
    const int status = Checked(Err, [&] {
        const std::optional<StoreSession> user = LogInUser(cli.Store(), onCopy, Err, &password);
        if (!user)
            return FailureStatus;
        cli.Store().LogOut();
        return 0;
    });
    if (status != 0)
        return status == RefusedStatus ? FailureStatus : status;
    return Checked(Err, [&] { return Body(file, *info, password); });
}

int Pull(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString file = CopyFile(Args);
    const std::optional<QString> dsn = Args.Option(QStringLiteral("--database"));
    if (Args.Words.size() != 2 || file.isEmpty() || !dsn || dsn->trimmed().isEmpty())
        return Usage(Err);
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    const bool service = dsn->trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    // The authority the copy's pushes will check the service by: the one in force now.
    QString ca;
    if (service) {
        ca = qEnvironmentVariable("LUMIR_CA_FILE").trimmed();
        if (!ca.isEmpty())
            ca = QFileInfo(ca).absoluteFilePath();
    }
    QString password;
    return Checked(Err, [&] {
        const std::optional<StoreSession> user = LogInUser(cli.Store(), Args, Err, &password);
        if (!user)
            return FailureStatus;
        if (user->OrgKey < 1) {
            Err << QStringLiteral("Хуулбарыг зөвхөн тайлан гаргадаг нэгж татна: %1 нь нэгж биш.\n").arg(user->Name);
            return RefusedStatus;
        }
        const PullSummary done = PullCopyInto(cli.Store(), RememberedSource(*dsn), ca, password, file);
        Out << QStringLiteral("«%1» хуулбарт %2 маягт, серверийн %3 тайлан татав.\n")
                   .arg(file)
                   .arg(done.Forms)
                   .arg(done.Reports);
        for (const QString &form : done.KeptLocal)
            Out << QStringLiteral("%1: хуулбарт өөрчилсөн, илгээгээгүй тайланг хэвээр үлдээв.\n").arg(form);
        return 0;
    });
}

int Push(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString file = CopyFile(Args);
    if (Args.Words.size() != 2 || file.isEmpty() || Args.Option(QStringLiteral("--database")))
        return Usage(Err);
    if (!QFileInfo(file).isFile()) {
        Err << QStringLiteral("«%1» хуулбарын файл алга.\n").arg(file);
        return FailureStatus;
    }
    std::optional<CopyInfo> info;
    if (Checked(Err, [&] {
            info = ReadCopyInfo(file);
            return 0;
        }) != 0)
        return FailureStatus;
    if (!info) {
        Err << QStringLiteral("«%1» нь нэгжийн хуулбар биш (offline pull-ийн хийсэн файл биш).\n").arg(file);
        return FailureStatus;
    }
    // Another user's copy is refused before anything is asked of its service.
    const QString name = Args.Option(QStringLiteral("--user")).value_or(QString()).trimmed();
    if (!name.isEmpty() && name.toLower() != info->UserName.toLower()) {
        Err << QStringLiteral("«%1» хуулбар %2 хэрэглэгчийнх: %3 нэрээр илгээхгүй.\n").arg(file, info->UserName, name);
        return RefusedStatus;
    }
    // The copy goes back where it came from. An authority named now (LUMIR_CA_FILE) is taken before the one
    // the pull used: the service's certificate may have been renewed since.
    Arguments toSource = Args;
    toSource.Options.insert(QStringLiteral("--database"), info->Service);
    const QString named = qEnvironmentVariable("LUMIR_CA_FILE").trimmed();
    const QString ca = named.isEmpty() ? info->CaFile : named;
    CliDatabase cli(toSource, Err, CliDatabase::Reach::Any, ca);
    if (!cli.Ok())
        return FailureStatus;
    return Checked(Err, [&] {
        const std::optional<StoreSession> user = LogInUser(cli.Store(), toSource, Err);
        if (!user)
            return FailureStatus;
        if (user->UserKey != info->Unit) {
            Err << QStringLiteral("«%1» хуулбар %2 хэрэглэгчийнх: %3 нэрээр илгээхгүй.\n")
                       .arg(file, info->UserName, user->Name);
            return RefusedStatus;
        }
        // Pushed even when nothing changed: a choice of the server's values made without a link is told now.
        const std::vector<SendResult> results = PushCopy(file, cli.Store(), [&](const SendResult &R) {
            Out << ResultLine(R) << "\n";
            Out.flush();
        });
        if (results.empty())
            Out << QStringLiteral("Илгээх өөрчлөлт алга: хуулбарын тайлангууд серверийнхтэй нэг байна.\n");
        return ResultsStatus(results);
    });
}

int ServiceConflicts(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    ConflictQuery query;
    query.OpenOnly = !Args.Flags.contains(QStringLiteral("--all"));
    if (Args.Words.size() != 2 || !IntOption(Args, QStringLiteral("--form"), 1, query.Form, Err))
        return Usage(Err);
    return AsUser(Args, true, Err, [&](ReportStore &Store, const StoreSession &) {
        return Checked(Err, [&] {
            if (const std::optional<QString> login = Args.Option(QStringLiteral("--unit"))) {
                try {
                    query.Unit = Store.UserKeyOf(login->trimmed());
                } catch (const StoreError &e) {
                    if (e.Kind() != StoreErrorKind::NotFound)
                        throw;
                    Err << QStringLiteral("«%1» нэртэй нэгж алга.\n").arg(*login);
                    return RefusedStatus;
                }
            }
            const std::vector<ConflictRecord> rows = Store.Conflicts(query);
            if (rows.empty())
                Out << (query.OpenOnly ? QStringLiteral("Нээлттэй зөрчил алга.\n") : QStringLiteral("Зөрчил алга.\n"));
            for (const ConflictRecord &c : rows) {
                QString state;
                switch (c.Choice) {
                case ConflictChoice::Open: state = QStringLiteral("шийдээгүй"); break;
                case ConflictChoice::Unit: state = QStringLiteral("нэгжийнхийг хадгалсан"); break;
                case ConflictChoice::Server: state = QStringLiteral("серверийнхийг авсан"); break;
                }
                const QString unit = c.UnitName.isEmpty() ? c.Unit : c.UnitName;
                // The unit sends its own pushes; a pack is sent by the statistics user who received it.
                const QString sender = c.SentBy == c.Unit ? unit : c.SentBy;
                Out << QStringLiteral("%1 маягт «%2», %3: %4 нүд ялгаатай (нэгжийн суурь хувилбар %5, серверийн %6); "
                                      "%7, %8, илгээсэн: %9; %10\n")
                           .arg(c.FormKey)
                           .arg(c.FormTitle, unit)
                           .arg(c.Cells.size())
                           .arg(c.Base)
                           .arg(c.ServerVersion)
                           .arg(c.When.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                c.Origin == QLatin1String("pack") ? QStringLiteral("багцаар")
                                                                  : QStringLiteral("илгээлтээр"),
                                sender, state);
                for (const ConflictCell &cell : c.Cells)
                    Out << CellLine(cell, QStringLiteral("нэгж")) << "\n";
            }
            return 0;
        });
    });
}

int CopyConflictList(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 2 || Args.Option(QStringLiteral("--form")) || Args.Option(QStringLiteral("--unit")) ||
        Args.Flags.contains(QStringLiteral("--all")))
        return Usage(Err);
    return OnCopy(Args, Err, [&](const QString &File, const CopyInfo &, const QString &) {
        const std::vector<CopyConflict> rows = CopyConflicts(File);
        if (rows.empty())
            Out << QStringLiteral("Хуулбарт зөрчил алга.\n");
        for (const CopyConflict &c : rows) {
            Out << QStringLiteral("%1 маягт «%2»: серверийн %3-р хувилбартай %4 нүд ялгаатай\n")
                       .arg(c.FormKey)
                       .arg(c.Title)
                       .arg(c.ServerVersion)
                       .arg(c.Cells.size());
            for (const ConflictCell &cell : c.Cells)
                Out << CellLine(cell, QStringLiteral("хуулбар")) << "\n";
        }
        return 0;
    });
}

int Choose(const Arguments &Args, bool Keep, QTextStream &Out, QTextStream &Err)
{
    int form = 0;
    if (Args.Words.size() != 2 || !IntOption(Args, QStringLiteral("--form"), 1, form, Err) || form == 0)
        return Usage(Err);
    return OnCopy(Args, Err, [&](const QString &File, const CopyInfo &, const QString &) {
        if (Keep) {
            KeepMine(File, form);
            Out << QStringLiteral("%1 маягт: хуулбарын утгыг үлдээв; дараагийн илгээлт (offline push) серверт "
                                  "хадгална.\n")
                       .arg(form);
        } else {
            TakeServer(File, form);
            Out << QStringLiteral("%1 маягт: серверийн утгыг хуулбарт авав; дараагийн илгээлт (offline push) "
                                  "сервист мэдэгдэнэ.\n")
                       .arg(form);
        }
        return 0;
    });
}

int MakePack(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3)
        return Usage(Err);
    const QString target = Args.Words[2];
    return OnCopy(Args, Err, [&](const QString &File, const CopyInfo &, const QString &Password) {
        const std::size_t reports = ChangedReports(File).size();
        const QByteArray pack = PackCopy(File, Password);
        QString error;
        if (!WriteFileSafely(target, pack, error)) {
            Err << error << "\n";
            return FailureStatus;
        }
        Out << QStringLiteral("%1 тайланг «%2» файлд гарын үсэгтэй багцлав.\n").arg(reports).arg(target);
        return 0;
    });
}

int Receive(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3 || !Args.Option(QStringLiteral("--database")))
        return Usage(Err);
    const QString path = Args.Words[2];
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        Err << QStringLiteral("«%1» багц файлыг уншиж чадсангүй.\n").arg(path);
        return FailureStatus;
    }
    if (file.size() > MaxPackBytes) {
        Err << QStringLiteral("«%1» файл багцад хэт том (%2 МБ-аас их): хүлээж авсангүй.\n")
                   .arg(path)
                   .arg(MaxPackBytes / (1024 * 1024));
        return RefusedStatus;
    }
    const QByteArray bytes = file.read(MaxPackBytes + 1);
    return AsUser(Args, false, Err, [&](ReportStore &Store, const StoreSession &) {
        return Checked(Err, [&] {
            const std::vector<SendResult> results = Store.ReceivePack(bytes);
            for (const SendResult &r : results)
                Out << ResultLine(r) << "\n";
            return ResultsStatus(results);
        });
    });
}

} // namespace

int CmdOffline(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const QString what = Args.Words.value(1);
    if (what == QLatin1String("pull"))
        return Pull(Args, Out, Err);
    if (what == QLatin1String("push"))
        return Push(Args, Out, Err);
    if (what == QLatin1String("conflicts"))
        return Args.Option(QStringLiteral("--copy")) ? CopyConflictList(Args, Out, Err)
                                                     : ServiceConflicts(Args, Out, Err);
    if (what == QLatin1String("keep") || what == QLatin1String("take"))
        return Choose(Args, what == QLatin1String("keep"), Out, Err);
    if (what == QLatin1String("pack"))
        return MakePack(Args, Out, Err);
    if (what == QLatin1String("receive"))
        return Receive(Args, Out, Err);
    return Usage(Err);
}

} // namespace lumir::cli
