// lumir-cli user add | passwd | reset | disable | enable | list, users hash-passwords
// Adding a user, setting a password and hashing the plain ones are an administrator's work: both log in as a
// permission-9 user first, since everyone with the shared database's credentials can start this program. The one
// exception is a database without an administrator yet, where the first one is added without a login.
#include "CliLogin.h"

#include "Terminal.h"
#include "foundation/NolCore.h"
#include "store/StoreTexts.h"

namespace lumir::cli {

namespace {

// A new user password: asked twice on a terminal, else the first line of standard input.
std::optional<QString> NewPassword(QTextStream &Err)
{
    std::optional<QString> first;
    if (InputIsTerminal()) {
        first = ReadSecret(QStringLiteral("Шинэ нууц үг: "));
        const std::optional<QString> again = ReadSecret(QStringLiteral("Шинэ нууц үгээ дахин оруулна уу: "));
        if (first && again && *first != *again) {
            Err << QStringLiteral("Хоёр нууц үг таарахгүй байна.\n");
            return std::nullopt;
        }
    } else {
        first = ReadLine();
    }
    if (!first) {
        Err << QStringLiteral("Нууц үг хоосон байна. ") << PasswordRuleText() << "\n";
        return std::nullopt;
    }
    if (const QString why = NewPasswordProblem(*first); !why.isEmpty()) {
        Err << why << "\n";
        return std::nullopt;
    }
    return first;
}

// Logs in the user of --user and makes sure it is an administrator (or, when FirstAdministrator and the
// database has none yet, that none is needed): 0 when admitted, NotAdministrator when the user is none,
// FailureStatus when the login fails. User receives the session of the login (none: not logged in).
int AdmitAdministrator(ReportStore &Store, const Arguments &Args, bool FirstAdministrator, int NotAdministrator,
                       QTextStream &Err, StoreSession *User = nullptr)
{
    return Guarded(
        Err,
        [&] {
            if (FirstAdministrator && !Store.HasAdministrator())
                return 0;
            const std::optional<StoreSession> user = LogInUser(Store, Args, Err);
            if (!user)
                return FailureStatus;
            if (User)
                *User = *user;
            if (!user->Administrator()) {
                Err << AdministratorOnlyText() << "\n";
                return NotAdministrator;
            }
            return 0;
        },
        FailureStatus);
}

// Opens the database, admits the administrator (see AdmitAdministrator), asks for the new password and runs
// Body with the store, the login's session and the password.
int AsAdministrator(const Arguments &Args, bool FirstAdministrator, QTextStream &Err,
                    const std::function<int(ReportStore &, const StoreSession &, const QString &)> &Body,
                    int NotAdministrator = FailureStatus)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    ReportStore &store = cli.Store();
    StoreSession user;
    if (const int admitted = AdmitAdministrator(store, Args, FirstAdministrator, NotAdministrator, Err, &user);
        admitted != 0)
        return admitted;
    const std::optional<QString> password = NewPassword(Err);
    if (!password)
        return FailureStatus;
    return Guarded(Err, [&] { return Body(store, user, *password); });
}

} // namespace

int CmdUserAdd(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user add НЭР --key ТҮЛХҮҮР --user НЭР [--full НЭР] "
                              "[--unit БАЙГУУЛЛАГА] [--permission N] [--org N] [--aimag N] [--soum N] [--type N] "
                              "[--number N] [--level N] [--owner ТҮЛХҮҮР]\n");
        return FailureStatus;
    }
    NewUser u;
    u.Name = Args.Words[2];
    u.Key = Args.Option(QStringLiteral("--key")).value_or(QString());
    u.FullName = Args.Option(QStringLiteral("--full")).value_or(QString());
    u.Unit = Args.Option(QStringLiteral("--unit")).value_or(QString());
    u.Owner = Args.Option(QStringLiteral("--owner")).value_or(QString());
    if (!IntOption(Args, QStringLiteral("--permission"), 0, u.Permission, Err) ||
        !IntOption(Args, QStringLiteral("--org"), 0, u.OrgKey, Err) ||
        !IntOption(Args, QStringLiteral("--aimag"), 0, u.Aimag, Err) ||
        !IntOption(Args, QStringLiteral("--soum"), 0, u.Soum, Err) ||
        !IntOption(Args, QStringLiteral("--type"), 0, u.OrgType, Err) ||
        !IntOption(Args, QStringLiteral("--number"), 0, u.UnitNumber, Err) ||
        !IntOption(Args, QStringLiteral("--level"), 0, u.Level, Err))
        return FailureStatus;
    return AsAdministrator(Args, true, Err, [&](ReportStore &Store, const StoreSession &User, const QString &Password) {
        // Until an administrator exists the only user that may be added without a login is the first one.
        if (u.Permission != 9 && !Store.HasAdministrator()) {
            Err << QStringLiteral("Өгөгдлийн санд 9-р эрхтэй хэрэглэгч алга: эхлээд түүнийг --permission 9 гэж "
                                  "нэмнэ үү.\n");
            return FailureStatus;
        }
        u.Password = Password;
        // Without a login (AdmitAdministrator found no administrator) it is the first one.
        UserChange add;
        add.What = User.LoggedIn ? UserChange::Kind::Add : UserChange::Kind::AddFirstAdministrator;
        add.Added = u;
        Store.ChangeUser(add);
        Out << QStringLiteral("Хэрэглэгч нэмэв: ") << TrimLower(u.Name) << "\n";
        return 0;
    });
}

int CmdUserPasswd(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user passwd НЭР --user НЭР\n");
        return FailureStatus;
    }
    return AsAdministrator(Args, false, Err, [&](ReportStore &Store, const StoreSession &, const QString &Password) {
        if (!Store.SetPassword(Args.Words[2], Password)) {
            Err << QStringLiteral("Хэрэглэгч олдсонгүй: ") << Args.Words[2] << "\n";
            return 1;
        }
        Out << QStringLiteral("Нууц үгийг солив: ") << Args.Words[2] << "\n";
        return 0;
    });
}

int CmdUserReset(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user reset НЭР --user АДМИН\n");
        return FailureStatus;
    }
    return AsAdministrator(
        Args, false, Err,
        [&](ReportStore &Store, const StoreSession &, const QString &Password) {
            UserChange reset;
            reset.What = UserChange::Kind::ResetPassword;
            reset.Name = Args.Words[2];
            reset.Password = Password;
            Store.ChangeUser(reset);
            Out << QStringLiteral("Түр нууц үг тавив, хэрэглэгч дараагийн нэвтрэхдээ солино: ") << Args.Words[2]
                << "\n";
            return 0;
        },
        1);
}

// user disable | enable NAME: the row stays, and with it every report of the user.
int CmdUserDisable(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    const bool disable = Args.Words.value(1) == QLatin1String("disable");
    if (Args.Words.size() != 3) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user disable|enable НЭР --user АДМИН\n");
        return FailureStatus;
    }
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    if (const int admitted = AdmitAdministrator(cli.Store(), Args, false, 1, Err); admitted != 0)
        return admitted;
    return Guarded(Err, [&] {
        UserChange change;
        change.What = disable ? UserChange::Kind::Disable : UserChange::Kind::Enable;
        change.Name = Args.Words[2];
        cli.Store().ChangeUser(change);
        Out << (disable ? QStringLiteral("Хэрэглэгчийг хаав: ") : QStringLiteral("Хэрэглэгчийг нээв: "))
            << Args.Words[2] << "\n";
        return 0;
    });
}

int CmdUserList(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    UserFilter filter;
    filter.Text = Args.Option(QStringLiteral("--text")).value_or(QString());
    if (Args.Words.size() != 2 || !IntOption(Args, QStringLiteral("--aimag"), 0, filter.Aimag, Err) ||
        !IntOption(Args, QStringLiteral("--type"), 0, filter.OrgType, Err)) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user list --user АДМИН [--aimag N] [--type N] [--text ҮГ]\n");
        return FailureStatus;
    }
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    cli.SetReadOnly(true); // a list only reads
    if (const int admitted = AdmitAdministrator(cli.Store(), Args, false, 1, Err); admitted != 0)
        return admitted;
    return Guarded(Err, [&] {
        const QList<UserRecord> users = cli.Store().Users(filter);
        QList<QStringList> table{{QStringLiteral("Түлхүүр"), QStringLiteral("Нэр"), QStringLiteral("Овог нэр"),
                                  QStringLiteral("Эрх"), QStringLiteral("Аймаг"), QStringLiteral("Сум"),
                                  QStringLiteral("Хаалттай")}};
        for (const UserRecord &u : users)
            table << QStringList{u.Key,
                                 u.Name,
                                 u.FullName,
                                 QString::number(u.Permission),
                                 QString::number(u.Aimag),
                                 QString::number(u.Soum),
                                 u.Disabled ? QStringLiteral("тийм") : QStringLiteral("үгүй")};
        QList<qsizetype> width(table.first().size(), 0);
        for (const QStringList &row : table)
            for (qsizetype c = 0; c < row.size(); ++c)
                width[c] = qMax(width[c], row[c].size());
        for (const QStringList &row : table) {
            QString line;
            for (qsizetype c = 0; c < row.size(); ++c)
                line += row[c].leftJustified(width[c] + 2);
            Out << line.trimmed() << "\n";
        }
        return 0;
    });
}

// Rewrites every plain password: an administrator's work like the rest of the user table (status 2 when the
// login fails, 1 when the user is no administrator).
int CmdUsersHashPasswords(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 2) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli users hash-passwords --user АДМИН\n");
        return FailureStatus;
    }
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    if (const int admitted = AdmitAdministrator(cli.Store(), Args, false, 1, Err); admitted != 0)
        return admitted;
    return Guarded(Err, [&] {
        UserChange hash;
        hash.What = UserChange::Kind::HashPlainPasswords;
        const int n = cli.Store().ChangeUser(hash);
        Out << QStringLiteral("Нууцлагдаагүй нууц үгийг нууцлав: %1 хэрэглэгч.\n").arg(n);
        return 0;
    });
}

} // namespace lumir::cli
