/*
 * Logs in the user named by --user for the commands that act as a user, and runs their work on the
 * opened store. AsUserOn opens a CliDatabase, applies the read-only choice and then runs LogInUser
 * and Body inside Guarded, so a store error exits with FailureStatus. AsUser is AsUserOn for
 * bodies that only need the store. IntOption reads a whole-number option against a minimum.
 */
#include "CliLogin.h"

#include "Terminal.h"
#include "app/AppTexts.h"
#include "foundation/NolCore.h"
#include "store/StoreTexts.h"

namespace lumir::cli {

int AsUserOn(const Arguments &Args, bool ReadOnly, QTextStream &Err,
             const std::function<int(CliDatabase &, const StoreSession &)> &Body)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    // This is set before LogInUser runs, so it is already in force during the login as well as
    // during Body.
    cli.SetReadOnly(ReadOnly);
    return Guarded(
        Err,
        [&] {
            const std::optional<StoreSession> user = LogInUser(cli.Store(), Args, Err);
            return user ? Body(cli, *user) : FailureStatus;
        },
        FailureStatus);
}

int AsUser(const Arguments &Args, bool ReadOnly, QTextStream &Err,
           const std::function<int(ReportStore &, const StoreSession &)> &Body)
{
    return AsUserOn(Args, ReadOnly, Err,
                    [&](CliDatabase &Cli, const StoreSession &User) { return Body(Cli.Store(), User); });
}

std::optional<StoreSession> LogInUser(ReportStore &Store, const Arguments &Args, QTextStream &Err, QString *Password)
{
    // A name made only of spaces counts as no name.
    const QString name = Args.Option(QStringLiteral("--user")).value_or(QString()).trimmed();
    if (name.isEmpty()) {
        Err << QStringLiteral("Хэрэглэгчийн нэрийг --user НЭР гэж өгнө үү.\n");
        return std::nullopt;
    }
    QString password;
    // The environment variable wins whenever it is set, even if it is empty; an empty password is
    // then tried.
    if (qEnvironmentVariableIsSet("LUMIR_USER_PASSWORD")) {
        password = qEnvironmentVariable("LUMIR_USER_PASSWORD");
    } else if (InputIsTerminal()) {
        password = ReadSecret(name + QStringLiteral(" хэрэглэгчийн нууц үг: ")).value_or(QString());
    } else {
        Err << QStringLiteral("Хэрэглэгчийн нууц үгийг LUMIR_USER_PASSWORD орчны хувьсагчид өгнө үү.\n");
        return std::nullopt;
    }
    // Any session the store already holds is ended before the new login.
    Store.LogOut();
    const LoginOutcome login = Store.LogIn(name, password, false);
    if (!login.Done) {
        // During a pause the password was not looked at: only the pause is said.
        if (!login.Paused || login.Wait <= 0)
            Err << texts::LoginRefused() << "\n";
        if (login.Wait > 0)
            Err << LoginWaitText(login.Wait) << "\n";
        return std::nullopt;
    }
    const StoreSession session = Store.Session();
    // A password an administrator set is known to two people: nothing is done with it but changing it, and
    // here that is only an administrator's user passwd of their own name.
    const bool ownPasswordChange = Args.Words.size() == 3 && Args.Words[0] == QLatin1String("user") &&
                                   Args.Words[1] == QLatin1String("passwd") &&
                                   TrimLower(Args.Words[2]) == TrimLower(name);
    // "user passwd Bat --user bat" passes because the names compare trimmed and lower-cased.
    if (session.MustChangePassword && !ownPasswordChange) {
        Store.LogOut();
        Err << MustChangePasswordText() << "\n";
        return std::nullopt;
    }
    if (Password)
        *Password = password;
    return session;
}

bool IntOption(const Arguments &Args, const QString &Name, int Minimum, int &Value, QTextStream &Err)
{
    const std::optional<QString> text = Args.Option(Name);
    if (!text)
        return true;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    // " 5 " is accepted after trimming; "5x", or "0" when Minimum is 1, is refused and Value is
    // left unchanged.
    if (!ok || v < Minimum) {
        Err << QStringLiteral("Буруу утга: ") << Name << " " << *text << "\n";
        return false;
    }
    Value = v;
    return true;
}

} // namespace lumir::cli
