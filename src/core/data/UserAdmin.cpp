#include "UserAdmin.h"

#include "PasswordHash.h"
#include "Schema.h"
#include "foundation/NolCore.h"

namespace lumir {

namespace {
DataError Refused(const QString &Why)
{
    return DataError(DataError::Kind::Usage, Why);
}
} // namespace

void AddUser(TAppDB &Db, const NewUser &User)
{
    const QString key = PackUpper(User.Key);
    const QString name = TrimLower(User.Name);
    if (key.size() < 10 || key.size() > 11)
        throw Refused(QStringLiteral("Хэрэглэгчийн түлхүүр 10-11 тэмдэгт байна: ") + key.left(64));
    if (name.isEmpty() || name.size() > 100)
        throw Refused(QStringLiteral("Нэвтрэх нэр хоосон эсвэл хэт урт байна."));
    // A name the database would give back changed could be stored but never found again by its text.
    if (HasUnstorableCharacter(User.Name) || HasUnstorableCharacter(User.FullName) ||
        HasUnstorableCharacter(User.Unit))
        throw Refused(QStringLiteral("Нэр") + UnstorableCharacterText());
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
}

bool SetUserPassword(TAppDB &Db, const QString &Name, const QString &Password)
{
    if (!Db.EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), TrimLower(Name)))
        return false;
    Dataset &rows = Db.QueryView();
    const QString hash = HashPassword(Password);
    for (rows.First(); !rows.Eof(); rows.Next()) { // a name given twice: every row of it
        rows.Edit();
        rows.SetValue(QStringLiteral("USERPASS"), hash);
        rows.Post();
    }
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
        if (IsPasswordHash(stored))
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
