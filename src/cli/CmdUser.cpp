// lumir-cli user add | user passwd | users hash-passwords
#include "CliDatabase.h"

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
    if (!first || first->isEmpty()) {
        Err << QStringLiteral("Нууц үг хоосон байна.\n");
        return std::nullopt;
    }
    return first;
}

// Opens the database, asks for the new password and runs Body with both.
int WithNewPassword(const Arguments &Args, QTextStream &Err, const std::function<int(TAppDB &, const QString &)> &Body)
{
    CliDatabase cli(Args, Err);
    if (!cli.Ok())
        return 1;
    const std::optional<QString> password = NewPassword(Err);
    if (!password)
        return 1;
    return Guarded(Err, [&] { return Body(cli.Db(), *password); });
}

bool IntOption(const Arguments &Args, const char *Name, int &Value, QTextStream &Err)
{
    const std::optional<QString> text = Args.Option(QString::fromLatin1(Name));
    if (!text)
        return true;
    bool ok = false;
    Value = text->trimmed().toInt(&ok);
    if (!ok)
        Err << QStringLiteral("Тоо биш байна: ") << QString::fromLatin1(Name) << " " << *text << "\n";
    return ok;
}

} // namespace

int CmdUserAdd(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user add НЭР --key ТҮЛХҮҮР [--full НЭР] [--unit БАЙГУУЛЛАГА] "
                              "[--permission N] [--org N] [--aimag N] [--soum N] [--type N] [--number N] [--level N] "
                              "[--owner ТҮЛХҮҮР]\n");
        return 2;
    }
    NewUser u;
    u.Name = Args.Words[2];
    u.Key = Args.Option(QStringLiteral("--key")).value_or(QString());
    u.FullName = Args.Option(QStringLiteral("--full")).value_or(QString());
    u.Unit = Args.Option(QStringLiteral("--unit")).value_or(QString());
    u.Owner = Args.Option(QStringLiteral("--owner")).value_or(QString());
    if (!IntOption(Args, "--permission", u.Permission, Err) || !IntOption(Args, "--org", u.OrgKey, Err) ||
        !IntOption(Args, "--aimag", u.Aimag, Err) || !IntOption(Args, "--soum", u.Soum, Err) ||
        !IntOption(Args, "--type", u.OrgType, Err) || !IntOption(Args, "--number", u.UnitNumber, Err) ||
        !IntOption(Args, "--level", u.Level, Err))
        return 2;
    return WithNewPassword(Args, Err, [&](TAppDB &Db, const QString &Password) {
        u.Password = Password;
        AddUser(Db, u);
        Out << QStringLiteral("Хэрэглэгч нэмэв: ") << TrimLower(u.Name) << "\n";
        return 0;
    });
}

int CmdUserPasswd(const Arguments &Args, QTextStream &Out, QTextStream &Err)
{
    if (Args.Words.size() != 3) {
        Err << QStringLiteral("Хэрэглэх нь: lumir-cli user passwd НЭР\n");
        return 2;
    }
    return WithNewPassword(Args, Err, [&](TAppDB &Db, const QString &Password) {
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
