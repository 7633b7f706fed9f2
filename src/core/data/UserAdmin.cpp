/*
 * Administers the LUMIRUSER table: adding, listing, editing, disabling and enabling users, and
 * setting, resetting and hashing passwords, each as a function over the data module's TAppDB.
 * Every write first calls RequireAudit, then runs in one TAppDB::Transaction and records a
 * WriteAudit row before Commit (HashPlainPasswords only when it changed something), so a refusal
 * thrown before Commit leaves the unit uncommitted. Lookups leave the found row in Db.QueryView(),
 * which the following lines edit with Edit, SetValue and Post. A later lookup replaces that row,
 * so each function finishes with one row before it reads the next. Administrator-only operations
 * begin with RequireAdministrator.
 */
#include "UserAdmin.h"

#include "Audit.h"
#include "PasswordHash.h"
#include "foundation/NolCore.h"
#include "schema/Schema.h"

#include <algorithm>

namespace lumir {

namespace {
// Every refusal is a DataError of kind Usage that carries the sentence shown to the user.
DataError Refused(const QString &Why)
{
    return DataError(DataError::Kind::Usage, Why);
}

// A statistician's units are listed with "USEROWNER like" the user's key, so a "%" or "_" in a key or owner
// would widen that list to units that are not theirs.
bool LettersAndDigits(const QString &Text)
{
    // Also true for an empty text, so an empty owner passes. Each character must be a letter or
    // digit in Unicode's sense.
    return std::all_of(Text.begin(), Text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Refuses with AdministratorOnlyText unless Db.CatalogueEditor() holds. Each administrator
// operation calls it before it opens its unit or reads a row.
void RequireAdministrator(TAppDB &Db)
{
    if (!Db.CatalogueEditor())
        throw Refused(AdministratorOnlyText());
}

// Puts QueryView on the one user row of login name Name (all its columns).
void FindOneUser(TAppDB &Db, const QString &Name)
{
    // The count of rows with the TrimLower form of the name. Both zero and several are refused, so
    // every caller goes on with exactly one row.
    const int found = Db.EventUserFind(TrimLower(Name));
    if (found == 0)
        throw Refused(QStringLiteral("Хэрэглэгч олдсонгүй: ") + Name.left(100));
    if (found > 1)
        throw Refused(DuplicateUserNameText(TrimLower(Name)));
}

// The disabled and must-change flags live in two columns that a database made by an older version lacks.
void RequireUserFlags(const Dataset &Row)
{
    // Checked on the row that QueryView holds, before any Edit, because the callers read or write
    // both columns.
    if (!Row.FindField(QStringLiteral("USERDISABLED")) || !Row.FindField(QStringLiteral("MUSTCHANGE")))
        throw Refused(QStringLiteral("Өгөгдлийн сангийн хэрэглэгчийн хүснэгт хуучин байна: эхлээд "
                                     "\"lumir-cli db init\" командыг ажиллуулна уу."));
}

// The names and the unit a user row keeps: what the database would give back changed, and what would not show
// as itself on one line of a list or the change log, is refused (see StoredTextProblem).
void RequireStorableNames(const QString &Name, const QString &FullName, const QString &Unit)
{
    // StoredTextProblem gives an empty text for an acceptable value. The problems are checked in
    // the order login name, full name, unit, and the first non-empty one becomes the refusal.
    for (const QString &problem : {StoredTextProblem(QStringLiteral("Нэвтрэх нэр"), Name),
                                   StoredTextProblem(QStringLiteral("Овог нэр"), FullName),
                                   StoredTextProblem(QStringLiteral("Байгууллагын нэр"), Unit)})
        if (!problem.isEmpty())
            throw Refused(problem);
}

bool IsLoggedInUser(TAppDB &Db, const QString &Key)
{
    // Both sides go through PackUpper, so two spellings that PackUpper makes equal count as the
    // same user.
    return PackUpper(Key) == PackUpper(Db.Core().AppUser().UserKey());
}

} // namespace

bool MustChangePassword(TAppDB &Db)
{
    const TSarvikDataUser &user = Db.Core().AppUser();
    // Gives false unless a user is logged in, exactly one row carries their TextLower name, that
    // row has the MUSTCHANGE column, and the flag is non-zero.
    return user.UserLog() && Db.EventUserFind(TextLower(user.UserName())) == 1 &&
           Db.QueryView().FindField(QStringLiteral("MUSTCHANGE")) &&
           Db.QueryView().AsInteger(QStringLiteral("MUSTCHANGE")) != 0;
}

bool HasAdministrator(TAppDB &Db)
{
    // The steps short-circuit: a missing LUMIRUSER table, a failed query or a count of 0 each give
    // false.
    return Db.TableFind(QStringLiteral("LUMIRUSER")) &&
           Db.EventSqlRun(QStringLiteral("select count(*) as N from LUMIRUSER where PERMISSION = 9"), true) &&
           Db.QueryView().AsInteger(QStringLiteral("N")) > 0;
}

namespace {

// The administrators counted inside the open unit under a lock of the rows read, so that another unit adding
// one waits for this one (SQLite's unit holds the file's write lock from its start).
int AdministratorsLocked(TAppDB &Db)
{
    QString count = QStringLiteral("select count(*) as N from LUMIRUSER where PERMISSION = 9");
    // The same count as HasAdministrator, with a lock that depends on the engine: MariaDB appends
    // "for update", SQL Server gets an updlock, holdlock table hint, and SQLite runs the query
    // unchanged.
    if (Db.Engine() == SqlEngine::MariaDB)
        count += QStringLiteral(" for update");
    else if (Db.Engine() == SqlEngine::SqlServer)
        count.replace(QStringLiteral("from LUMIRUSER"), QStringLiteral("from LUMIRUSER with (updlock, holdlock)"));
    // A query that fails counts as 0 administrators.
    return Db.EventSqlRun(count, true) ? Db.QueryView().AsInteger(QStringLiteral("N")) : 0;
}

} // namespace

void AddUser(TAppDB &Db, const NewUser &User)
{
    // The checks and the insert are one unit, so a name taken a moment before by another client is seen;
    // the unique index of the names refuses what slips through anyway.
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    // The key and the name are normalised once here, and these forms are both checked and stored.
    const QString key = PackUpper(User.Key);
    const QString name = TrimLower(User.Name);
    // The length is checked on the PackUpper form, so a key of 9 or 12 characters is refused. The
    // key shown in the message is cut to 64 characters.
    if (key.size() < 10 || key.size() > 11)
        throw Refused(QStringLiteral("Хэрэглэгчийн түлхүүр 10-11 тэмдэгт байна: ") + key.left(64));
    // The message shows the key when the key fails and the owner otherwise. For example, a key
    // "AB_1234567" is shown even if the owner is also bad.
    if (!LettersAndDigits(key) || !LettersAndDigits(PackUpper(User.Owner)))
        throw Refused(QStringLiteral("Хэрэглэгчийн болон хариуцагчийн түлхүүрт зөвхөн үсэг, тоо орно: ") +
                      (LettersAndDigits(key) ? PackUpper(User.Owner) : key).left(64));
    // The TrimLower form of the name must have 1 to 100 characters.
    if (name.isEmpty() || name.size() > 100)
        throw Refused(QStringLiteral("Нэвтрэх нэр хоосон эсвэл хэт урт байна."));
    // A name the database would give back changed could be stored but never found again by its text.
    RequireStorableNames(User.Name, User.FullName, User.Unit);
    // The password rule is NewPasswordProblem's, and an empty answer means the password is
    // acceptable.
    if (const QString why = NewPasswordProblem(User.Password); !why.isEmpty())
        throw Refused(why);
    if (TextTrim(User.FullName).size() > 150 || TextTrim(User.Unit).size() > 150)
        throw Refused(QStringLiteral("Нэр эсвэл байгууллагын нэр 150 тэмдэгтээс урт байна."));
    // The name is looked up before the key, so a user who repeats both is told about the name.
    if (Db.EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERNAME"), name))
        throw Refused(QStringLiteral("Ийм нэвтрэх нэртэй хэрэглэгч аль хэдийн байна: ") + name);
    if (Db.EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERKEY"), key))
        throw Refused(QStringLiteral("Ийм түлхүүртэй хэрэглэгч аль хэдийн байна: ") + key);
    // A FirstAdministrator add succeeds only for permission 9 while the locked count is 0. A
    // second client adding a first administrator at the same time waits on that lock and then
    // counts 1.
    if (User.FirstAdministrator && (User.Permission != 9 || AdministratorsLocked(Db) > 0))
        throw Refused(QStringLiteral(
            "Өгөгдлийн санд 9-р эрхтэй хэрэглэгч аль хэдийн байна: түүгээр нэвтэрч хэрэглэгч нэмнэ үү."));
    // Only HashPassword's result is stored as the password. The names are trimmed, the key and
    // owner go through PackUpper, and the thirteen columns match the thirteen values in order.
    Db.Write(RowInsertStatement(
        QStringLiteral("LUMIRUSER"),
        {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"), QStringLiteral("USERFULL"),
         QStringLiteral("USERADDR"), QStringLiteral("PERMISSION"), QStringLiteral("USEROWNER"),
         QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"), QStringLiteral("REGIONSS"), QStringLiteral("REGIONSH"),
         QStringLiteral("REGIONSD"), QStringLiteral("REGIONSL")},
        {key, name, HashPassword(User.Password), TextTrim(User.FullName), TextTrim(User.Unit), User.Permission,
         PackUpper(User.Owner), User.OrgKey, User.Aimag, User.Soum, User.OrgType, User.UnitNumber, User.Level}));
    // The audit row names the new user's key, not the logged-in user's, and its text carries the
    // name.
    WriteAudit(Db, AuditAction::User, 0, 0, key, QStringLiteral("нэмсэн: ") + name);
    work.Commit();
}

bool SetUserPassword(TAppDB &Db, const QString &Name, const QString &Password)
{
    // The password rule is checked before any database work, so a password that breaks it opens no
    // transaction.
    if (const QString why = NewPasswordProblem(Password); !why.isEmpty())
        throw Refused(why);
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    // A missing user gives false instead of a throw.
    const int found = Db.EventUserFind(TrimLower(Name));
    if (found == 0)
        return false;
    if (found > 1) // which of them is meant only the administrator knows
        throw Refused(DuplicateUserNameText(TrimLower(Name)));
    Dataset &rows = Db.QueryView();
    const QString key = rows.AsString(QStringLiteral("USERKEY"));
    rows.Edit();
    rows.SetValue(QStringLiteral("USERPASS"), HashPassword(Password));
    // Read before MUSTCHANGE is cleared below. It is true only when the flag is pending and the
    // row is the logged-in user's own.
    const bool ownPending = rows.FindField(QStringLiteral("MUSTCHANGE")) &&
                            rows.AsInteger(QStringLiteral("MUSTCHANGE")) != 0 &&
                            IsLoggedInUser(Db, rows.AsString(QStringLiteral("USERKEY")));
    // The flag is cleared only on one's own row, so an administrator who sets another user's
    // password leaves that user's pending change as it was.
    if (rows.FindField(QStringLiteral("MUSTCHANGE")) && IsLoggedInUser(Db, rows.AsString(QStringLiteral("USERKEY"))))
        rows.SetValue(QStringLiteral("MUSTCHANGE"), 0);
    rows.Post();
    if (ownPending) // the login that waited for this password counts from now
        Db.EventLastLogin();
    WriteAudit(Db, AuditAction::User, 0, 0, key, QStringLiteral("нууц үг солисон: ") + TrimLower(Name));
    work.Commit();
    return true;
}

int HashPlainPasswords(TAppDB &Db)
{
    RequireAdministrator(Db);
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    // A failed select returns 0 and writes nothing.
    if (!Db.EventSqlRun(QStringLiteral("select USERKEY, USERPASS from LUMIRUSER"), true))
        return 0;
    Dataset &rows = Db.QueryView();
    // Ties the result to LUMIRUSER and its key fields, which the Edit and Post below write
    // through.
    rows.SetTable(QStringLiteral("LUMIRUSER"), KeyFieldsOf(QStringLiteral("LUMIRUSER")));
    int count = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString stored = rows.AsString(QStringLiteral("USERPASS"));
        if (IsPasswordHash(stored) || stored.isEmpty()) // an empty one is a locked account and stays locked
            continue;
        rows.Edit();
        // The stored plain text itself is hashed, so each user's password keeps working. A second
        // run finds only hashes and returns 0.
        rows.SetValue(QStringLiteral("USERPASS"), HashPassword(stored));
        rows.Post();
        ++count;
    }
    if (count > 0) // one row for the whole change; a run that found nothing plain changed nothing
        WriteAudit(Db, AuditAction::User, 0, 0, QString(),
                   QStringLiteral("энгийн бичигдсэн нууц үгийг нууцалсан: %1 хэрэглэгч").arg(count));
    work.Commit();
    return count;
}

// Performs AddUser's checks and insert with the administrator check first; AddUser's
// FirstAdministrator rule still applies to User.
void AddAdministeredUser(TAppDB &Db, const NewUser &User)
{
    RequireAdministrator(Db);
    AddUser(Db, User);
}

QList<UserRecord> ListUsers(TAppDB &Db, const UserFilter &Filter)
{
    RequireAdministrator(Db);
    QList<UserRecord> out;
    // All rows are read and then filtered here, not in SQL. Rows come ordered by name, then key,
    // and a failed query gives an empty list.
    if (!Db.EventSqlRun(QStringLiteral("select * from LUMIRUSER order by USERNAME, USERKEY"), true))
        return out;
    Dataset &rows = Db.QueryView();
    // Reads a flag column as false when the table lacks it, so listing works on an older table.
    const auto flag = [&](const char *Field) {
        const QString f = QString::fromLatin1(Field);
        return rows.FindField(f) && rows.AsInteger(f) != 0;
    };
    const QString text = TextTrim(Filter.Text);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        UserRecord u;
        u.Key = rows.AsString(QStringLiteral("USERKEY"));
        u.Name = rows.AsString(QStringLiteral("USERNAME"));
        u.FullName = rows.AsString(QStringLiteral("USERFULL"));
        u.Unit = rows.AsString(QStringLiteral("USERADDR"));
        u.Owner = rows.AsString(QStringLiteral("USEROWNER"));
        u.Permission = rows.AsInteger(QStringLiteral("PERMISSION"));
        u.OrgKey = rows.AsInteger(QStringLiteral("ORGKEY"));
        u.Aimag = rows.AsInteger(QStringLiteral("REGIONSA"));
        u.Soum = rows.AsInteger(QStringLiteral("REGIONSS"));
        u.OrgType = rows.AsInteger(QStringLiteral("REGIONSH"));
        u.UnitNumber = rows.AsInteger(QStringLiteral("REGIONSD"));
        u.Level = rows.AsInteger(QStringLiteral("REGIONSL"));
        u.Disabled = flag("USERDISABLED");
        u.MustChange = flag("MUSTCHANGE");
        // A filter value of 0 matches every user.
        if (Filter.Aimag != 0 && u.Aimag != Filter.Aimag)
            continue;
        if (Filter.OrgType != 0 && u.OrgType != Filter.OrgType)
            continue;
        // The fields are joined with line breaks, so a search text without a line break matches
        // inside one field only. For example, with full name "Bat" and unit "Erdene", "tEr" finds
        // nothing. The match ignores case.
        if (!text.isEmpty() &&
            !(u.Key + QLatin1Char('\n') + u.Name + QLatin1Char('\n') + u.FullName + QLatin1Char('\n') + u.Unit)
                 .contains(text, Qt::CaseInsensitive))
            continue;
        out << u;
    }
    return out;
}

void EditUser(TAppDB &Db, const UserRecord &User)
{
    RequireAdministrator(Db);
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    const QString key = PackUpper(User.Key);
    const QString name = TrimLower(User.Name);
    if (name.isEmpty() || name.size() > 100)
        throw Refused(QStringLiteral("Нэвтрэх нэр хоосон эсвэл хэт урт байна."));
    RequireStorableNames(User.Name, User.FullName, User.Unit);
    if (TextTrim(User.FullName).size() > 150 || TextTrim(User.Unit).size() > 150)
        throw Refused(QStringLiteral("Нэр эсвэл байгууллагын нэр 150 тэмдэгтээс урт байна."));
    // Only the owner's characters are checked here. The key only has to find an existing row
    // below.
    if (!LettersAndDigits(PackUpper(User.Owner)))
        throw Refused(QStringLiteral("Хариуцагчийн түлхүүрт зөвхөн үсэг, тоо орно: ") + PackUpper(User.Owner).left(64));
    // Permission must be a number from 0 to 9.
    if (User.Permission < 0 || User.Permission > 9)
        throw Refused(QStringLiteral("Эрх 0-ээс 9 хүртэлх тоо байна."));
    // Checked against the incoming key: a logged-in administrator who edits their own row must
    // keep permission 9.
    if (IsLoggedInUser(Db, key) && User.Permission != 9)
        throw Refused(QStringLiteral("Өөрийн 9-р эрхийг хасах боломжгүй: өгөгдлийн сан администраторгүй үлдэж "
                                     "болно."));
    // Another user may hold the name already; the unique index would refuse it too, less clearly.
    if (Db.EventUserFind(name) > 0 && PackUpper(Db.QueryView().AsString(QStringLiteral("USERKEY"))) != key)
        throw Refused(QStringLiteral("Ийм нэвтрэх нэртэй хэрэглэгч аль хэдийн байна: ") + name);
    // This lookup replaces QueryView with the row of the key, and that row is the one edited. The
    // name check above has to come first because it reads QueryView from EventUserFind.
    if (!Db.EventRecordFind(QStringLiteral("LUMIRUSER"), QStringLiteral("USERKEY"), key))
        throw Refused(QStringLiteral("Ийм түлхүүртэй хэрэглэгч олдсонгүй: ") + key.left(64));
    Dataset &row = Db.QueryView();
    row.Edit();
    row.SetValue(QStringLiteral("USERNAME"), name);
    row.SetValue(QStringLiteral("USERFULL"), TextTrim(User.FullName));
    row.SetValue(QStringLiteral("USERADDR"), TextTrim(User.Unit));
    row.SetValue(QStringLiteral("USEROWNER"), PackUpper(User.Owner));
    row.SetValue(QStringLiteral("PERMISSION"), User.Permission);
    row.SetValue(QStringLiteral("ORGKEY"), User.OrgKey);
    row.SetValue(QStringLiteral("REGIONSA"), User.Aimag);
    row.SetValue(QStringLiteral("REGIONSS"), User.Soum);
    row.SetValue(QStringLiteral("REGIONSH"), User.OrgType);
    row.SetValue(QStringLiteral("REGIONSD"), User.UnitNumber);
    row.SetValue(QStringLiteral("REGIONSL"), User.Level);
    row.Post();
    WriteAudit(Db, AuditAction::User, 0, 0, key,
               QStringLiteral("засварласан: %1, эрх %2").arg(name).arg(User.Permission));
    work.Commit();
}

void SetUserDisabled(TAppDB &Db, const QString &Name, bool Disabled)
{
    RequireAdministrator(Db);
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    // FindOneUser leaves the single matching row in QueryView for the checks and the edit.
    FindOneUser(Db, Name);
    Dataset &row = Db.QueryView();
    RequireUserFlags(row);
    // Refusing self-disable comes before the no-change check, so an administrator naming
    // themselves always gets that sentence.
    if (Disabled && IsLoggedInUser(Db, row.AsString(QStringLiteral("USERKEY"))))
        throw Refused(QStringLiteral("Өөрийгөө хаах боломжгүй: өгөгдлийн сан администраторгүй үлдэж болно."));
    // Nothing to change is no change: it is said, and not written to the change log as if it were one.
    if ((row.AsInteger(QStringLiteral("USERDISABLED")) != 0) == Disabled)
        throw Refused((Disabled ? QStringLiteral("Хэрэглэгч аль хэдийн хаалттай байна: ")
                                : QStringLiteral("Хэрэглэгч хаалттай биш байна: ")) +
                      TrimLower(Name).left(100));
    row.Edit();
    row.SetValue(QStringLiteral("USERDISABLED"), Disabled ? 1 : 0);
    row.Post();
    WriteAudit(Db, AuditAction::User, 0, 0, row.AsString(QStringLiteral("USERKEY")),
               (Disabled ? QStringLiteral("хаасан: ") : QStringLiteral("нээсэн: ")) + TrimLower(Name));
    work.Commit();
}

void ResetUserPassword(TAppDB &Db, const QString &Name, const QString &Temporary)
{
    // Order of steps: the administrator check, then the password rule, then the audit check. No
    // row is touched before FindOneUser.
    RequireAdministrator(Db);
    if (const QString why = NewPasswordProblem(Temporary); !why.isEmpty())
        throw Refused(why);
    RequireAudit(Db);
    TAppDB::Transaction work(Db);
    FindOneUser(Db, Name);
    Dataset &row = Db.QueryView();
    RequireUserFlags(row);
    row.Edit();
    row.SetValue(QStringLiteral("USERPASS"), HashPassword(Temporary));
    // MustChangePassword reads this flag at the user's next login, and SetUserPassword clears it
    // only when the user sets their own password.
    row.SetValue(QStringLiteral("MUSTCHANGE"), 1);
    row.Post();
    WriteAudit(Db, AuditAction::User, 0, 0, row.AsString(QStringLiteral("USERKEY")),
               QStringLiteral("нууц үгийг шинэчилсэн: ") + TrimLower(Name));
    work.Commit();
}

} // namespace lumir
