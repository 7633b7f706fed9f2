// lumir-cli user add | user passwd | users hash-passwords
// Adding a user and setting a password are an administrator's work: both log in as a permission-9 user
// first, since everyone with the shared database's credentials can start this program. The one exception
// is a database without an administrator yet, where the first one is added without a login.
#include "CliLogin.h"

#include "Terminal.h"
#include "data/UserAdmin.h"
#include "foundation/NolCore.h"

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

// Opens the database, makes sure an administrator is at work (or, when FirstAdministrator and the database
// has none yet, that none is needed), asks for the new password and runs Body with both.
int AsAdministrator(const Arguments &Args, bool FirstAdministrator, QTextStream &Err,
                    const std::function<int(TAppDB &, const QString &)> &Body)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    TAppDB &db = cli.Db();
    const int admitted = Guarded(
        Err,
        [&] {
            if (FirstAdministrator && !HasAdministrator(db))
                return 0;
            if (!LogInUser(db, Args, Err))
                return FailureStatus;
            if (!db.CatalogueEditor()) {
                Err << QStringLiteral("Хэрэглэгч нэмэх, нууц үг солих эрх зөвхөн 9-р эрхтэй хэрэглэгчид байна.\n");
                return FailureStatus;
            }
            return 0;
        },
        FailureStatus);
    if (admitted != 0)
        return admitted;
    const std::optional<QString> password = NewPassword(Err);
    if (!password)
        return FailureStatus;
    return Guarded(Err, [&] { return Body(db, *password); });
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
    return AsAdministrator(Args, true, Err, [&](TAppDB &Db, const QString &Password) {
        // Until an administrator exists the only user that may be added without a login is the first one.
        if (u.Permission != 9 && !HasAdministrator(Db)) {
            Err << QStringLiteral("Өгөгдлийн санд 9-р эрхтэй хэрэглэгч алга: эхлээд түүнийг --permission 9 гэж "
                                  "нэмнэ үү.\n");
            return FailureStatus;
        }
        u.Password = Password;
        AddUser(Db, u);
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
    return AsAdministrator(Args, false, Err, [&](TAppDB &Db, const QString &Password) {
        if (!SetUserPassword(Db, Args.Words[2], Password)) {
            Err << QStringLiteral("Хэрэглэгч олдсонгүй: ") << Args.Words[2] << "\n";
            return 1;
        }
        Out << QStringLiteral("Нууц үгийг солив: ") << Args.Words[2] << "\n";
        return 0;
    });
}

int CmdUsersHashPasswords(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return 1;
    return Guarded(Err, [&] {
        const int n = HashPlainPasswords(cli.Db());
        Out << QStringLiteral("Нууцлагдаагүй нууц үгийг нууцлав: %1 хэрэглэгч.\n").arg(n);
        return 0;
    });
}

} // namespace lumir::cli
