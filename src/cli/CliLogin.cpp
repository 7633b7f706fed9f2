#include "CliLogin.h"

#include "Terminal.h"
#include "app/AppTexts.h"
#include "data/UserAdmin.h"
#include "foundation/NolCore.h"

namespace lumir::cli {

int AsUser(const Arguments &Args, bool ReadOnly, QTextStream &Err, const std::function<int(TAppDB &)> &Body)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return FailureStatus;
    cli.Db().SetReadOnly(ReadOnly);
    return Guarded(
        Err, [&] { return LogInUser(cli.Db(), Args, Err) ? Body(cli.Db()) : FailureStatus; }, FailureStatus);
}

bool LogInUser(TAppDB &Db, const Arguments &Args, QTextStream &Err)
{
    const QString name = Args.Option(QStringLiteral("--user")).value_or(QString()).trimmed();
    if (name.isEmpty()) {
        Err << QStringLiteral("Хэрэглэгчийн нэрийг --user НЭР гэж өгнө үү.\n");
        return false;
    }
    QString password;
    if (qEnvironmentVariableIsSet("LUMIR_USER_PASSWORD")) {
        password = qEnvironmentVariable("LUMIR_USER_PASSWORD");
    } else if (InputIsTerminal()) {
        password = ReadSecret(name + QStringLiteral(" хэрэглэгчийн нууц үг: ")).value_or(QString());
    } else {
        Err << QStringLiteral("Хэрэглэгчийн нууц үгийг LUMIR_USER_PASSWORD орчны хувьсагчид өгнө үү.\n");
        return false;
    }
    Db.Core().UserLogout();
    if (!Db.ActionUserLog(name, password, false)) {
        // During a pause the password was not looked at: only the pause is said.
        if (!Db.LastLoginPaused() || Db.LastLoginWait() <= 0)
            Err << texts::LoginRefused() << "\n";
        if (Db.LastLoginWait() > 0)
            Err << LoginWaitText(Db.LastLoginWait()) << "\n";
        return false;
    }
    // A password an administrator set is known to two people: nothing is done with it but changing it, and
    // here that is only an administrator's user passwd of their own name.
    const bool ownPasswordChange = Args.Words.size() == 3 && Args.Words[0] == QLatin1String("user") &&
                                   Args.Words[1] == QLatin1String("passwd") &&
                                   TrimLower(Args.Words[2]) == TrimLower(name);
    if (MustChangePassword(Db) && !ownPasswordChange) {
        Db.Core().UserLogout();
        Err << MustChangePasswordText() << "\n";
        return false;
    }
    return true;
}

bool IntOption(const Arguments &Args, const QString &Name, int Minimum, int &Value, QTextStream &Err)
{
    const std::optional<QString> text = Args.Option(Name);
    if (!text)
        return true;
    bool ok = false;
    const int v = text->trimmed().toInt(&ok);
    if (!ok || v < Minimum) {
        Err << QStringLiteral("Буруу утга: ") << Name << " " << *text << "\n";
        return false;
    }
    Value = v;
    return true;
}

} // namespace lumir::cli
