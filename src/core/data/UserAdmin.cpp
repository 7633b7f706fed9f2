#include "UserAdmin.h"

#include "Audit.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "foundation/NolCore.h"

#include <algorithm>

namespace lumir {

namespace {
DataError Refused(const QString &Why)
{
    return DataError(DataError::Kind::Usage, Why);
}

// A statistician's units are listed with "USEROWNER like" the user's key, so a "%" or "_" in a key or owner
// would widen that list to units that are not theirs.
bool LettersAndDigits(const QString &Text)
{
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}
} // namespace

QString PasswordRuleText()
{
    return QStringLiteral("Нууц үг дор хаяж %1 тэмдэгт, зөвхөн хоосон зайнаас бүрдээгүй, NUL тэмдэгтгүй, %2 "
                          "байтаас богино байна.")
        .arg(PasswordMinCharacters)
        .arg(PasswordMaxBytes);
}

QString NewPasswordProblem(const QString &Password)
{
    // Characters as a person counts them: a Cyrillic letter is one, whatever its bytes.
    const bool tooShort = Password.toUcs4().size() < PasswordMinCharacters;
    const bool blank = Password.trimmed().isEmpty();
    const bool nul = Password.contains(QChar(u'\0'));
    const bool tooLong = Password.toUtf8().size() > PasswordMaxBytes;
    if (!tooShort && !blank && !nul && !tooLong)
        return {};
    const QString what = tooShort ? QStringLiteral("Нууц үг хэт богино байна. ")
                         : blank ? QStringLiteral("Нууц үг зөвхөн хоосон зайнаас бүрдэж болохгүй. ")
                         : nul ? QStringLiteral("Нууц үгт NUL тэмдэгт байна. ")
                               : QStringLiteral("Нууц үг хэт урт байна. ");
    return what + PasswordRuleText();
}

bool HasAdministrator(TAppDB &Db)
{
    return Db.TableFind(QStringLiteral("LUMIRUSER")) &&
           Db.EventSqlRun(QStringLiteral("select count(*) as N from LUMIRUSER where PERMISSION = 9"), true) &&
           Db.QueryView().AsInteger(QStringLiteral("N")) > 0;
}

void AddUser(TAppDB &Db, const NewUser &User)
{
    // The checks and the insert are one unit, so a name taken a moment before by another client is seen;
    // the unique index of the names refuses what slips through anyway.
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    const QString key = PackUpper(User.Key);
    const QString name = TrimLower(User.Name);
    if (key.size() < 10 || key.size() > 11)
        throw Refused(QStringLiteral("Хэрэглэгчийн түлхүүр 10-11 тэмдэгт байна: ") + key.left(64));
    if (!LettersAndDigits(key) || !LettersAndDigits(PackUpper(User.Owner)))
        throw Refused(QStringLiteral("Хэрэглэгчийн болон хариуцагчийн түлхүүрт зөвхөн үсэг, тоо орно: ") +
                      (LettersAndDigits(key) ? PackUpper(User.Owner) : key).left(64));
    if (name.isEmpty() || name.size() > 100)
        throw Refused(QStringLiteral("Нэвтрэх нэр хоосон эсвэл хэт урт байна."));
    // A name the database would give back changed could be stored but never found again by its text.
    if (HasUnstorableCharacter(User.Name) || HasUnstorableCharacter(User.FullName) || HasUnstorableCharacter(User.Unit))
        throw Refused(QStringLiteral("Нэр") + UnstorableCharacterText());
    if (const QString why = NewPasswordProblem(User.Password); !why.isEmpty())
        throw Refused(why);
    if (TextTrim(User.FullName).size() > 150 || TextTrim(User.Unit).size() > 150)
        throw Refused(QStringLiteral("Нэр эсвэл байгууллагын нэр 150 тэмдэгтээс урт байна."));
    if (Db.EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), name))
        throw Refused(QStringLiteral("Ийм нэвтрэх нэртэй хэрэглэгч аль хэдийн байна: ") + name);
    if (Db.EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERKEY"), key))
        throw Refused(QStringLiteral("Ийм түлхүүртэй хэрэглэгч аль хэдийн байна: ") + key);
    Db.Write(RowInsertStatement(
        QStringLiteral("LUMIRUSER"),
        {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"), QStringLiteral("USERFULL"),
         QStringLiteral("USERADDR"), QStringLiteral("PERMISSION"), QStringLiteral("USEROWNER"),
         QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"), QStringLiteral("REGIONSH"),
         QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")},
        {key, name, HashPassword(User.Password), TextTrim(User.FullName), TextTrim(User.Unit), User.Permission,
         PackUpper(User.Owner), User.OrgKey, User.Aimag, User.Soum, User.OrgType, User.UnitNumber, User.Level}));
    WriteAudit(Db, AuditAction::User, 0, 0, key, QStringLiteral("нэмсэн: ") + name);
    work.Commit();
}

bool SetUserPassword(TAppDB &Db, const QString &Name, const QString &Password)
{
    if (const QString why = NewPasswordProblem(Password); !why.isEmpty())
        throw Refused(why);
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    const int found = Db.EventUserFind(TrimLower(Name));
    if (found == 0)
        return false;
    if (found > 1) // which of them is meant only the administrator knows
        throw Refused(DuplicateUserNameText(TrimLower(Name)));
    Dataset &rows = Db.QueryView();
    const QString key = rows.AsString(QStringLiteral("USERKEY"));
    rows.Edit();
    rows.SetValue(QStringLiteral("USERPASS"), HashPassword(Password));
    rows.Post();
    WriteAudit(Db, AuditAction::User, 0, 0, key, QStringLiteral("нууц үг солисон: ") + TrimLower(Name));
    work.Commit();
    return true;
}

int HashPlainPasswords(TAppDB &Db)
{
    if (!Db.EventSqlRun(QStringLiteral("select USERKEY, USERPASS from LUMIRUSER"), true))
        return 0;
    Dataset &rows = Db.QueryView();
    rows.SetTable(QStringLiteral("LUMIRUSER"), KeyFieldsOf(QStringLiteral("LUMIRUSER")));
    TAppDB::Transaction work(Db);
    int count = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString stored = rows.AsString(QStringLiteral("USERPASS"));
        if (IsPasswordHash(stored) || stored.isEmpty()) // an empty one is a locked account and stays locked
            continue;
        rows.Edit();
        rows.SetValue(QStringLiteral("USERPASS"), HashPassword(stored));
        rows.Post();
        ++count;
    }
    work.Commit();
    return count;
}

} // namespace lumir
