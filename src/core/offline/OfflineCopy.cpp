// The unit's copy: the pull written into a new file and put in place whole, the reports changed since, the
// push that records every answer as it comes (so a push cut off anywhere leaves each report sent or not, and
// the next push finishes), the pack, and the conflicts the unit decides without a link.
#include "OfflineCopy.h"

#include "CopyDatabase.h"
#include "data/PasswordHash.h"
#include "data/StoredReport.h"
#include "foundation/NolCore.h"
#include "foundation/SafeFile.h"
#include "pack/PackFile.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/RowStatements.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <map>
#include <sodium.h>

namespace lumir {

namespace {

[[noreturn]] void Refuse(const QString &Why)
{
    // Marked noreturn, so a branch can end with it and need no return after it.
    throw StoreError(StoreErrorKind::Refused, Why);
}

void RequireSodium()
{
    // sodium_init may be called again and again. Only a negative result, meaning the library could
    // not start, ends the operation as a program fault.
    if (sodium_init() < 0)
        throw StoreError(StoreErrorKind::ProgramFault, QStringLiteral("Шифрлэлтийн сан ачаалагдсангүй."));
}

// ----- The signing key's secret half, sealed with the user's password -----

QByteArray PasswordKey(const QString &Password, const QByteArray &Salt)
{
    // Derives a secretbox key with Argon2id at the interactive limits. The same password and salt
    // always give the same key, which is how Unseal rebuilds it. Salt must hold
    // crypto_pwhash_SALTBYTES bytes, and a nonzero result is reported as running out of memory.
    const QByteArray typed = Password.toUtf8();
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(key.data()), std::size_t(key.size()), typed.constData(),
                      std::size_t(typed.size()), reinterpret_cast<const unsigned char *>(Salt.constData()),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw StoreError(StoreErrorKind::Server, QStringLiteral("Түлхүүрийг битүүмжлэх санах ой хүрэлцсэнгүй."));
    return key;
}

// base64 of salt, nonce and the sealed secret.
QString Seal(const QByteArray &Secret, const QString &Password)
{
    RequireSodium();
    // A fresh random salt and nonce for every seal, so sealing the same secret twice gives
    // different text.
    QByteArray salt(crypto_pwhash_SALTBYTES, '\0'), nonce(crypto_secretbox_NONCEBYTES, '\0');
    randombytes_buf(salt.data(), std::size_t(salt.size()));
    randombytes_buf(nonce.data(), std::size_t(nonce.size()));
    QByteArray key = PasswordKey(Password, salt);
    // The box holds the MAC followed by the ciphertext, so it is MACBYTES longer than the secret.
    QByteArray box(qsizetype(crypto_secretbox_MACBYTES) + Secret.size(), '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(box.data()),
                          reinterpret_cast<const unsigned char *>(Secret.constData()), std::size_t(Secret.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(key.constData()));
    // The derived key is wiped as soon as the box is made.
    sodium_memzero(key.data(), std::size_t(key.size()));
    // Layout: salt, then nonce, then box. Unseal splits the bytes at the same offsets.
    return QString::fromLatin1((salt + nonce + box).toBase64());
}

// The secret half when Password unseals it; nothing when it does not (or the sealed text is damaged).
std::optional<QByteArray> Unseal(const QString &Sealed, const QString &Password)
{
    RequireSodium();
    const QByteArray all = QByteArray::fromBase64(Sealed.toLatin1());
    const qsizetype head = qsizetype(crypto_pwhash_SALTBYTES + crypto_secretbox_NONCEBYTES);
    // The text must hold the salt, the nonce and more than a MAC. Text that is too short,
    // including empty text, gives nothing before any key is derived.
    if (all.size() <= head + qsizetype(crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray salt = all.left(crypto_pwhash_SALTBYTES);
    const QByteArray nonce = all.mid(crypto_pwhash_SALTBYTES, crypto_secretbox_NONCEBYTES);
    const QByteArray box = all.mid(head);
    QByteArray key = PasswordKey(Password, salt);
    // The secret is MACBYTES shorter than the box.
    QByteArray secret(box.size() - qsizetype(crypto_secretbox_MACBYTES), '\0');
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char *>(secret.data()), reinterpret_cast<const unsigned char *>(box.constData()),
        std::size_t(box.size()), reinterpret_cast<const unsigned char *>(nonce.constData()),
        reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), std::size_t(key.size()));
    // A wrong password or altered bytes fail the MAC check and give nothing.
    if (opened != 0)
        return std::nullopt;
    return secret;
}

// A copy's id: 32 letters and digits, drawn by the operating system's generator.
QString NewCopyId()
{
    RequireSodium();
    // The alphabet has 62 characters. sizeof counts the terminating zero, hence the minus one, so
    // randombytes_uniform draws evenly from 0 to 61.
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    for (int i = 0; i < 32; ++i)
        id += QLatin1Char(Alphabet[randombytes_uniform(sizeof Alphabet - 1)]);
    return id;
}

// ----- Writing a pull -----

// A report the copy keeps through a refresh: changed and not sent, or in conflict.
struct KeptReport {
    CopyReportRow Row;
    StoredReport Stored;
    // Set only for a report in conflict whose conflict kept server values.
    std::optional<EntryGrid> Server;
};

// What a refresh takes over from the copy it replaces.
struct OldCopy {
    CopyRow Copy;
    std::map<int, int> Versions; // the copy's version of each report: it never goes down
    // Only reports changed since the last pull or send, or in conflict, keyed by form key.
    std::map<int, KeptReport> Kept;
    QSet<int> TakePending; // the server's values taken, the service not told yet
};

QVariant Stamp(const QDateTime &When)
{
    // An invalid time is stored as NULL, and a valid one always in UTC.
    return When.isValid() ? QVariant(When.toUTC()) : QVariant();
}

// The grid fitted to a form of another size; nothing when a value would fall outside it.
std::optional<EntryGrid> Fitted(const EntryGrid &Values, int Rows, int Columns)
{
    // The new grid has at least one row and one column. Only non-empty cells are checked, so a
    // shrunken form still fits when its lost cells are empty. For example, 5x4 values fit a 4x4
    // form when row 5 is empty, and give nothing when any cell of row 5 holds a value.
    EntryGrid out(std::max(1, Rows), std::max(1, Columns));
    for (int r = 1; r <= Values.Rows(); ++r)
        for (int c = 1; c <= Values.Columns(); ++c) {
            if (Values.IsEmpty(r, c))
                continue;
            if (r > out.Rows() || c > out.Columns())
                return std::nullopt;
            out.SetValue(r, c, Values.Value(r, c));
        }
    return out;
}

// Writes a pull's rows into the new copy file, inside the transaction the caller opens. Status
// keys and sheet keys count up from 1 within one writer, which holds as long as the file's tables
// start empty. It also remembers which value tables it has already created.
class PullWriter {
public:
    PullWriter(TAppDB &Db, const UnitCopy &Pulled) : m_db(Db), m_pulled(Pulled) {}

    void User(const QString &Password)
    {
        // The unit's user row. The password typed for this pull is hashed for local login, the
        // name is trimmed and lowercased, and the account is written neither disabled nor forced
        // to change its password.
        const UserRecord &u = m_pulled.User;
        m_db.Write(RowInsertStatement(
            QStringLiteral("LUMIRUSER"),
            {QStringLiteral("USERKEY"), QStringLiteral("USERNAME"), QStringLiteral("USERPASS"),
             QStringLiteral("USERFULL"), QStringLiteral("USERADDR"), QStringLiteral("PERMISSION"),
             QStringLiteral("USEROWNER"), QStringLiteral("ORGKEY"), QStringLiteral("REGIONSA"),
             QStringLiteral("REGIONSS"), QStringLiteral("REGIONSH"), QStringLiteral("REGIONSD"),
             QStringLiteral("REGIONSL"), QStringLiteral("USERDISABLED"), QStringLiteral("MUSTCHANGE")},
            {u.Key, TrimLower(u.Name), HashPassword(Password), u.FullName, u.Unit, u.Permission, u.Owner, u.OrgKey,
             u.Aimag, u.Soum, u.OrgType, u.UnitNumber, u.Level, 0, 0}));
    }

    void Form(const FormDefinition &F)
    {
        m_db.Write(RowInsertStatement(QStringLiteral("LUMIRREPORT"),
                                      {QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"),
                                       QStringLiteral("REPORTGROUP"), QStringLiteral("REPORTNAME"),
                                       QStringLiteral("REPORTROW"), QStringLiteral("REPORTCOL")},
                                      {F.Key, m_pulled.Year, F.Group, F.Name, F.Rows, F.Columns}));
        // Column titles are written as TITLETYPE 1 and row titles as TITLETYPE 2, each numbered
        // from 1 in list order.
        for (const FormulaOf kind : {FormulaOf::Column, FormulaOf::Row}) {
            const auto &titles = kind == FormulaOf::Column ? F.ColumnTitles : F.RowTitles;
            for (std::size_t i = 0; i < titles.size(); ++i)
                m_db.Write(RowInsertStatement(
                    QStringLiteral("LUMIRTITLE"),
                    {QStringLiteral("REPORTKEY"), QStringLiteral("TITLETYPE"), QStringLiteral("TITLENUM"),
                     QStringLiteral("TITLESTR"), QStringLiteral("TITLEFRML")},
                    {F.Key, kind == FormulaOf::Column ? 1 : 2, int(i) + 1, titles[i].Text, titles[i].Formula}));
        }
    }

    // The status row and the values of one report, pulled or kept.
    void Report(const FormDefinition &F, const CopyReport &Pulled, const KeptReport *Kept, int Version,
                bool TakePending)
    {
        const UserRecord &u = m_pulled.User;
        // A kept report is written unconfirmed, with no confirmer and no time. A pulled report
        // keeps the server's confirmation, with the lock's owner and time.
        const bool confirmed = !Kept && Pulled.Form.Confirmed;
        // Validity comes from the kept row when the copy's values are kept, otherwise from the
        // pulled form.
        m_db.Write(
            RowInsertStatement(QStringLiteral("LUMIRSTATUS"),
                               {QStringLiteral("STATUSKEY"), QStringLiteral("USERKEY"), QStringLiteral("ORGKEY"),
                                QStringLiteral("REPORTKEY"), QStringLiteral("REPORTYEAR"), QStringLiteral("REPORTNAME"),
                                QStringLiteral("REPORTCOL"), QStringLiteral("REPORTROW"), QStringLiteral("REPORTVALID"),
                                QStringLiteral("CONFIRM"), QStringLiteral("ERRORMSG"), QStringLiteral("CREATED"),
                                QStringLiteral("CONFIRMBY"), QStringLiteral("CONFIRMED"), QStringLiteral("VERSION")},
                               {++m_statusKey, u.Key, u.OrgKey, F.Key, m_pulled.Year, F.Name, F.Columns, F.Rows,
                                Kept ? Kept->Row.Valid : Pulled.Form.Valid, confirmed ? 1 : 0, QString(),
                                QDateTime::currentDateTimeUtc(), confirmed ? QVariant(Pulled.Lock.By) : QVariant(),
                                confirmed ? Stamp(Pulled.Lock.When) : QVariant(), Version}));

        std::optional<EntryGrid> values;
        QStringList rowTitles;
        // Kept values take precedence over pulled ones. With neither, no sheet rows are written
        // for this year.
        if (Kept) {
            values = Kept->Stored.Values;
            rowTitles = Kept->Stored.RowTitles;
        } else if (Pulled.Values) {
            values = Pulled.Values;
            rowTitles = Pulled.RowTitles;
        }
        if (values)
            Sheet(F, m_pulled.Year, *values, rowTitles);
        // Last year's values, when pulled, go into the same value table under the previous year,
        // without row titles.
        if (Pulled.LastYear)
            Sheet(F, m_pulled.Year - 1, *Pulled.LastYear, {});

        // A kept report carries over its base, synced version and conflict unchanged. A pulled
        // report starts with its base at the server's version, synced equal to the copy's version
        // (so Changed() is false) and no conflict.
        if (Kept) {
            const CopyReportRow &k = Kept->Row;
            CopyReportRowWrite(F.Key, k.Base, k.Synced, k.ConflictKey, k.ServerVersion, k.ServerHas, k.Conflicted,
                               k.TakePending, k.Why);
            if (Kept->Server)
                ServerCells(F.Key, *Kept->Server);
        } else {
            CopyReportRowWrite(F.Key, Pulled.Version, Version, 0, 0, false, {}, TakePending, {});
        }
    }

    void CopyReportRowWrite(int Key, int Base, int Synced, int Conflict, int ServerVersion, bool ServerHas,
                            const QDateTime &Conflicted, bool TakePending, const QString &Why)
    {
        // An empty Why is stored as NULL.
        m_db.Write(RowInsertStatement(
            QStringLiteral("LUMIRCOPYREPORT"),
            {QStringLiteral("REPORTKEY"), QStringLiteral("BASEVERSION"), QStringLiteral("SYNCED"),
             QStringLiteral("CONFLICTKEY"), QStringLiteral("SERVERVERSION"), QStringLiteral("SERVERHAS"),
             QStringLiteral("CONFLICTED"), QStringLiteral("TAKEPENDING"), QStringLiteral("WHY")},
            {Key, Base, Synced, Conflict, ServerVersion, ServerHas ? 1 : 0, Stamp(Conflicted), TakePending ? 1 : 0,
             Why.isEmpty() ? QVariant() : Why}));
    }

    void ServerCells(int Key, const EntryGrid &Server)
    {
        // Only non-empty cells get a row; ServerValues reads the missing ones back as empty.
        for (int r = 1; r <= Server.Rows(); ++r)
            for (int c = 1; c <= Server.Columns(); ++c)
                if (!Server.IsEmpty(r, c))
                    m_db.Write(RowInsertStatement(QStringLiteral("LUMIRCOPYSERVER"),
                                                  {QStringLiteral("REPORTKEY"), QStringLiteral("ROWNUM"),
                                                   QStringLiteral("COLNUM"), QStringLiteral("SERVERVALUE")},
                                                  {Key, r, c, Server.Value(r, c)}));
    }

    void Copy(const CopyRow &Row)
    {
        m_db.Write(RowInsertStatement(QStringLiteral("LUMIRCOPY"),
                                      {QStringLiteral("COPYID"), QStringLiteral("SERVICE"), QStringLiteral("CAFILE"),
                                       QStringLiteral("UNITKEY"), QStringLiteral("USERNAME"),
                                       QStringLiteral("REPORTYEAR"), QStringLiteral("PUBKEY"),
                                       QStringLiteral("SECRETKEY"), QStringLiteral("PULLED"), QStringLiteral("SENT")},
                                      {Row.CopyId, Row.Service, Row.CaFile, Row.Unit, Row.UserName, Row.Year,
                                       Row.PublicKey, Row.SealedKey, Stamp(Row.Pulled), Stamp(Row.Sent)}));
    }

private:
    // One year's values of the unit's report of F, a row for every row of the form.
    void Sheet(const FormDefinition &F, int Year, const EntryGrid &Values, const QStringList &RowTitles)
    {
        const QString table = ValueTableName(F.Key);
        // A form's value table is created once per writer, the first time any year of that form is
        // written.
        if (!m_tables.contains(F.Key)) {
            m_db.EventSqlRun(ValueTableCreateStatement(table, F.Columns), false);
            m_db.EventSqlRun(ValueTableIndexStatement(table), false);
            m_tables.insert(F.Key);
        }
        const UserRecord &u = m_pulled.User;
        QStringList fields = {QStringLiteral("SHEETKEY"),  QStringLiteral("USERKEY"),   QStringLiteral("REPORTYEAR"),
                              QStringLiteral("TITLESTR"),  QStringLiteral("TITLENUM"),  QStringLiteral("ORGKEY"),
                              QStringLiteral("REAGIONSA"), QStringLiteral("REAGIONSS"), QStringLiteral("REAGIONSH")};
        for (int c = 1; c <= F.Columns; ++c)
            fields << ColumnFieldName(c);
        // Sheet keys count per form from 1 across both years, so this year's rows and last year's
        // never share a key. For example, a 3-row form gets keys 1 to 3 and then 4 to 6.
        int &next = m_sheetKeys[F.Key];
        for (int r = 1; r <= F.Rows; ++r) {
            // The title is the stored one, otherwise the form's title for that row, otherwise a
            // generated one; the result is cut to 150 characters.
            QString title = r - 1 < RowTitles.size() ? RowTitles.at(r - 1) : QString();
            if (title.isEmpty() && std::size_t(r - 1) < F.RowTitles.size())
                title = F.RowTitles[std::size_t(r - 1)].Text;
            if (title.isEmpty())
                title = GeneratedRowTitle(r);
            QVariantList row = {++next, u.Key, Year, title.left(150), r, u.OrgKey, u.Aimag, u.Soum, u.UnitNumber};
            // Every column of the form gets a field. Cells beyond the values' size, and empty
            // cells, are NULL.
            for (int c = 1; c <= F.Columns; ++c)
                row << (r <= Values.Rows() && c <= Values.Columns() && !Values.IsEmpty(r, c)
                            ? QVariant(Values.Value(r, c))
                            : QVariant());
            m_db.Write(RowInsertStatement(table, fields, row));
        }
    }

    TAppDB &m_db;
    const UnitCopy &m_pulled;
    int m_statusKey = 0;
    QSet<int> m_tables;
    std::map<int, int> m_sheetKeys;
};

// Reads what a refresh keeps of the copy File is.
OldCopy ReadOldCopy(const QString &File, const StoreSession &Session)
{
    OldCopy old;
    // Opened read-only, so reading what to keep leaves the old file untouched.
    CopyDatabase copy(File, true);
    if (!copy.IsCopy())
        Refuse(NotACopyText(File) + QStringLiteral(" Хуулбарыг шинэ файлд татна уу."));
    old.Copy = copy.Copy();
    // Unit keys are compared after PackUpper, so the two keys are matched in PackUpper's form
    // rather than character for character.
    if (PackUpper(old.Copy.Unit) != PackUpper(Session.UserKey))
        Refuse(QStringLiteral("%1 файл өөр нэгжийн (%2) хуулбар тул түүнийг шинэчлэх боломжгүй.")
                   .arg(QDir::toNativeSeparators(File), old.Copy.Unit));
    for (const CopyReportRow &r : copy.Reports()) {
        // Every report's version is remembered, so the refreshed copy never counts a version down.
        // Only changed or conflicting reports keep their values.
        old.Versions[r.FormKey] = r.Version;
        if (r.TakePending)
            old.TakePending.insert(r.FormKey);
        if (!r.Changed() && !r.InConflict())
            continue;
        KeptReport k;
        k.Row = r;
        // Values logs the read-only module in as the unit before it reads.
        k.Stored = copy.Values(r);
        if (r.InConflict())
            k.Server = copy.ServerValues(r);
        old.Kept.emplace(r.FormKey, std::move(k));
    }
    return old;
}

StoredReport Shaped(const StoredReport &Stored, const FormDefinition &Form, const QString &Title)
{
    StoredReport out = Stored;
    // A stored report of the same size is returned as it is. Otherwise it is refitted, and the
    // whole refresh is refused when an unsent value would fall outside the new form.
    if (Stored.Values.Rows() == Form.Rows && Stored.Values.Columns() == Form.Columns)
        return out;
    const std::optional<EntryGrid> fitted = Fitted(Stored.Values, Form.Rows, Form.Columns);
    if (!fitted)
        Refuse(QStringLiteral("«%1» маягтын хэмжээ серверт өөрчлөгдсөн бөгөөд хуулбарт илгээгдээгүй утга шинэ "
                              "хэмжээнээс гадна үлдэх тул хуулбарыг шинэчилсэнгүй. Эхлээд тайлангаа илгээнэ үү.")
                   .arg(Title));
    out.Values = *fitted;
    return out;
}

// ----- The copy's answers -----

void RecordAnswer(CopyDatabase &Copy, const ReportSend &Send, const SendResult &Result)
{
    TAppDB &db = Copy.Db();
    // Each answer is written in its own transaction, so a push cut off between reports leaves
    // every answer already received recorded.
    CopyGuarded([&] {
        TAppDB::Transaction work(db);
        switch (Result.State) {
        case SendState::Sent:
            // The base becomes the server's new version and synced becomes the version that was
            // sent. Changed() is cleared only if the copy's version has not moved since the send
            // was built. The conflict and any kept server values are dropped.
            db.Write({QStringLiteral("update LUMIRCOPYREPORT set BASEVERSION = ?, SYNCED = ?, CONFLICTKEY = 0, "
                                     "SERVERVERSION = 0, SERVERHAS = 0, CONFLICTED = NULL, WHY = NULL "
                                     "where REPORTKEY = ?"),
                      {Result.Version, Send.CopyVersion, Send.FormKey}});
            db.Write({QStringLiteral("delete from LUMIRCOPYSERVER where REPORTKEY = ?"), {Send.FormKey}});
            break;
        case SendState::Conflict: {
            // A conflict that comes without a key is stored as -1, so InConflict() still holds.
            // Why is cut to the column's 250 characters.
            db.Write({QStringLiteral("update LUMIRCOPYREPORT set CONFLICTKEY = ?, SERVERVERSION = ?, SERVERHAS = ?, "
                                     "CONFLICTED = ?, WHY = ? where REPORTKEY = ?"),
                      {Result.ConflictKey != 0 ? Result.ConflictKey : -1, Result.Version, Result.Server ? 1 : 0,
                       QDateTime::currentDateTimeUtc(), Result.Why.left(250), Send.FormKey}});
            // Earlier server cells are replaced, not merged.
            db.Write({QStringLiteral("delete from LUMIRCOPYSERVER where REPORTKEY = ?"), {Send.FormKey}});
            if (Result.Server)
                for (int r = 1; r <= Result.Server->Rows(); ++r)
                    for (int c = 1; c <= Result.Server->Columns(); ++c)
                        if (!Result.Server->IsEmpty(r, c))
                            db.Write(RowInsertStatement(QStringLiteral("LUMIRCOPYSERVER"),
                                                        {QStringLiteral("REPORTKEY"), QStringLiteral("ROWNUM"),
                                                         QStringLiteral("COLNUM"), QStringLiteral("SERVERVALUE")},
                                                        {Send.FormKey, r, c, Result.Server->Value(r, c)}));
            break;
        }
        // Only the reason is stored and the versions stay, so the report is still changed and goes
        // again on the next push.
        case SendState::Refused:
            db.Write({QStringLiteral("update LUMIRCOPYREPORT set WHY = ? where REPORTKEY = ?"),
                      {Result.Why.left(250), Send.FormKey}});
            break;
        }
        work.Commit();
    });
}

void RequireCopyUser(CopyDatabase &Copy, ReportStore &Service)
{
    const CopyRow row = Copy.Copy();
    const StoreSession session = Service.Session();
    // The service must be logged in as the copy's own unit, compared after PackUpper. The message
    // names the copy's user.
    if (!session.LoggedIn || PackUpper(session.UserKey) != PackUpper(row.Unit))
        Refuse(QStringLiteral("Хуулбарыг зөвхөн түүний нэгжийн хэрэглэгч (%1) нэвтэрч илгээнэ.").arg(row.UserName));
}

CopyReportRow RequireConflict(CopyDatabase &Copy, int FormKey)
{
    // NotFound when the copy's report list has no such form (which includes one without a status
    // row for the year). Refused when the report has no open conflict.
    const std::optional<CopyReportRow> r = Copy.Report(FormKey);
    if (!r)
        throw StoreError(StoreErrorKind::NotFound, QStringLiteral("Хуулбарт %1 түлхүүртэй маягт алга.").arg(FormKey));
    if (!r->InConflict())
        Refuse(QStringLiteral("«%1» тайланд шийдэх зөрчил алга.").arg(r->Title));
    return *r;
}

void ClearConflict(TAppDB &Db, int FormKey)
{
    // Called inside the caller's transaction, together with its other update.
    Db.Write({QStringLiteral("update LUMIRCOPYREPORT set CONFLICTKEY = 0, SERVERVERSION = 0, SERVERHAS = 0, "
                             "CONFLICTED = NULL, WHY = NULL where REPORTKEY = ?"),
              {FormKey}});
    Db.Write({QStringLiteral("delete from LUMIRCOPYSERVER where REPORTKEY = ?"), {FormKey}});
}

// The sends of every changed report of the copy.
std::vector<std::pair<CopyReportRow, ReportSend>> ChangedSends(CopyDatabase &Copy)
{
    // Each send carries the copy's values, the base they were edited from, the copy id and the
    // copy's current version. RecordAnswer later stores that version as synced.
    const CopyRow row = Copy.Copy();
    std::vector<std::pair<CopyReportRow, ReportSend>> sends;
    for (const CopyReportRow &r : Copy.Reports()) {
        if (!r.Changed())
            continue;
        ReportSend s;
        s.FormKey = r.FormKey;
        // Values logs in as the unit again for each report; the call does nothing when the module
        // already is.
        s.Values = Copy.Values(r).Values;
        s.Base = r.Base;
        s.CopyId = row.CopyId;
        s.CopyVersion = r.Version;
        sends.emplace_back(r, std::move(s));
    }
    return sends;
}

} // namespace

std::optional<CopyInfo> ReadCopyInfo(const QString &File)
{
    // Gives nothing for a database that is not a copy. A file that cannot be opened throws from
    // CopyDatabase instead.
    CopyDatabase copy(File, true);
    if (!copy.IsCopy())
        return std::nullopt;
    const CopyRow row = copy.Copy();
    CopyInfo info;
    info.CopyId = row.CopyId;
    info.Service = row.Service;
    info.CaFile = row.CaFile;
    info.Unit = row.Unit;
    info.UserName = row.UserName;
    info.Year = row.Year;
    info.Pulled = row.Pulled;
    info.Sent = row.Sent;
    return info;
}

PullSummary PullCopyInto(ReportStore &Service, const QString &ServiceAddress, const QString &CaFile,
                         const QString &Password, const QString &File)
{
    const StoreSession session = Service.Session();
    // Only a logged-in user of a unit with OrgKey 1 or more may pull.
    if (!session.LoggedIn)
        Refuse(QStringLiteral("Хуулбар татахын өмнө сервист нэвтэрнэ үү."));
    if (session.OrgKey < 1)
        Refuse(QStringLiteral("Хуулбарыг зөвхөн тайлан гаргадаг нэгжийн хэрэглэгч татна."));

    // Asked before anything is registered: a folder, a link or a database the program has open is no copy's
    // place.
    if (const QString problem = WriteTargetProblem(File); !problem.isEmpty())
        Refuse(QStringLiteral("Хуулбарыг %1 файлд бичих боломжгүй: %2").arg(QDir::toNativeSeparators(File), problem));
    // A refresh keeps the copy's id and key, and its reports not yet sent.
    std::optional<OldCopy> old;
    // An existing file must be an older copy of the same unit. ReadOldCopy refuses anything else
    // before the service is asked.
    if (QFileInfo::exists(File))
        old = ReadOldCopy(File, session);

    CopyRow row;
    PackKeys keys;
    if (old) {
        row.CopyId = old->Copy.CopyId;
        keys.Public = QByteArray::fromBase64(old->Copy.PublicKey.toLatin1());
        // A password that no longer opens the old key leaves Secret empty, so the pull falls into
        // the new-copy branch below.
        if (const std::optional<QByteArray> secret = Unseal(old->Copy.SealedKey, Password))
            keys.Secret = *secret;
    }
    if (keys.Secret.isEmpty()) {
        // A new copy, or one whose user's password has changed since (its key cannot be opened any more): a
        // new id and key, which the service registers as another copy of the unit. The reports the copy keeps
        // are sent under the new id; their base versions still decide.
        row.CopyId = NewCopyId();
        keys = NewPackKeys();
    }
    // The key is sealed with the password given now, so the new file opens with it even when the
    // old one was sealed with another.
    row.PublicKey = QString::fromLatin1(keys.Public.toBase64());
    row.SealedKey = Seal(keys.Secret, Password);
    // The secret half is wiped once sealed; only the public half is sent to the service.
    sodium_memzero(keys.Secret.data(), std::size_t(keys.Secret.size()));

    const UnitCopy pulled = Service.PullCopy({row.CopyId, keys.Public});
    // Data for a user other than the session's is treated as a faulty answer from the service.
    if (PackUpper(pulled.User.Key) != PackUpper(session.UserKey))
        throw StoreError(StoreErrorKind::Server, QStringLiteral("Серверээс ирсэн хуулбарын өгөгдөл бүрэн бус байна."));
    // All checks on kept reports come before any file is written. The working year must be
    // unchanged and every kept form must still be pulled, otherwise the refresh is refused and the
    // old file stays as it is.
    if (old && !old->Kept.empty()) {
        if (pulled.Year != old->Copy.Year)
            Refuse(QStringLiteral("Серверийн ажлын он %1 болсон боловч хуулбарт %2 оны илгээгдээгүй %3 тайлан байна: "
                                  "эхлээд тэдгээрийг илгээнэ үү.")
                       .arg(pulled.Year)
                       .arg(old->Copy.Year)
                       .arg(old->Kept.size()));
        for (const auto &[key, kept] : old->Kept) {
            const bool pulledToo = std::any_of(pulled.Forms.begin(), pulled.Forms.end(),
                                               [key = key](const FormDefinition &f) { return f.Key == key; });
            if (!pulledToo)
                Refuse(QStringLiteral("«%1» маягт серверийн %2 оны маягтуудад алга болсон тул хуулбарын илгээгдээгүй "
                                      "тайланг хадгалах газаргүй; хуулбарыг шинэчилсэнгүй.")
                           .arg(kept.Row.Title)
                           .arg(pulled.Year));
        }
    }
    row.Service = ServiceAddress;
    row.CaFile = CaFile;
    row.Unit = pulled.User.Key;
    row.UserName = TrimLower(pulled.User.Name);
    row.Year = pulled.Year;
    // Uses the service's time of the pull when it gives one, otherwise now. Sent carries over from
    // the old copy.
    row.Pulled = pulled.Taken.isValid() ? pulled.Taken.toUTC() : QDateTime::currentDateTimeUtc();
    if (old)
        row.Sent = old->Copy.Sent;

    PullSummary summary;
    // The new copy is built in a temporary file beside the target. The old file is replaced only
    // by the Commit below, and a throw before that leaves the target as it was.
    PendingFile pending(File);
    if (!pending.Ok())
        throw StoreError(StoreErrorKind::Refused, pending.Error());
    {
        // Closed at the end of this block, before the rename.
        CopyDatabase copy(pending.Path());
        TAppDB &db = copy.Db();
        CopyGuarded([&] {
            // Tables are created before the transaction opens; every row then goes in through one
            // transaction.
            db.CreateFixedTables();
            db.CreateTables(CopyTables());
            TAppDB::Transaction work(db);
            PullWriter writer(db, pulled);
            writer.User(Password);
            std::map<int, const CopyReport *> reports;
            for (const CopyReport &r : pulled.Reports)
                reports[r.Form.Info.Key()] = &r;
            for (const FormDefinition &f : pulled.Forms) {
                writer.Form(f);
                // Headings and forms without columns get their form and title rows, but no report.
                if (f.IsHeading() || f.Columns < 1)
                    continue;
                ++summary.Forms;
                const CopyReport none;
                // A form the service sent no report for is written from an empty CopyReport.
                const CopyReport &report = reports.count(f.Key) ? *reports.at(f.Key) : none;
                // The copy's old version carries over; a report the copy never had starts at 0.
                const int version = old && old->Versions.count(f.Key) ? old->Versions.at(f.Key) : 0;
                const KeptReport *kept = nullptr;
                KeptReport shaped;
                if (old && old->Kept.count(f.Key)) {
                    // A working copy of the kept report is refitted to the form's current size.
                    // Server values that no longer fit keep their old size.
                    shaped = old->Kept.at(f.Key);
                    shaped.Stored = Shaped(shaped.Stored, f, shaped.Row.Title);
                    if (shaped.Server)
                        shaped.Server = Fitted(*shaped.Server, f.Rows, f.Columns).value_or(*shaped.Server);
                    kept = &shaped;
                    summary.KeptLocal << f.Name;
                } else {
                    // Pulled values must match the form's size exactly.
                    if (report.Values && (report.Values->Rows() != f.Rows || report.Values->Columns() != f.Columns))
                        throw StoreError(StoreErrorKind::Server,
                                         QStringLiteral("Серверээс ирсэн «%1» тайлангийн хэмжээ маягтынхаас өөр байна.")
                                             .arg(f.Name));
                    if (report.Values)
                        ++summary.Reports;
                }
                // A choice of the server's values still pending survives the refresh, so the next
                // push still tells the service.
                writer.Report(f, report, kept, version, old && old->TakePending.contains(f.Key));
            }
            // LUMIRCOPY's row is written last, in the same transaction as every other row.
            writer.Copy(row);
            work.Commit();
        });
    }
    if (!pending.Commit())
        throw StoreError(StoreErrorKind::Unavailable, pending.Error());
    return summary;
}

std::vector<ChangedReport> ChangedReports(const QString &File)
{
    CopyDatabase copy(File, true);
    std::vector<ChangedReport> changed;
    // Lists every changed report, with whether it is also in conflict.
    for (const CopyReportRow &r : copy.Reports())
        if (r.Changed())
            changed.push_back({r.FormKey, r.Title, r.Base, r.Version, r.InConflict()});
    return changed;
}

std::vector<SendResult> PushCopy(const QString &File, ReportStore &Service,
                                 const std::function<void(const SendResult &)> &Line)
{
    // Opened writable, since each answer is recorded as soon as it comes.
    CopyDatabase copy(File);
    const CopyRow row = copy.Copy();
    RequireCopyUser(copy, Service);
    // The years must match before anything is sent.
    if (const int year = Service.WorkingYear(); year != row.Year)
        Refuse(QStringLiteral("Серверийн ажлын он (%1) хуулбарынхаас (%2) өөр тул хуулбарыг илгээх боломжгүй.")
                   .arg(year)
                   .arg(row.Year));

    // The unit's choices of the server's values made without a link are told first.
    for (const CopyReportRow &r : copy.Reports()) {
        // Pending choices are told before any send, and each flag is cleared as soon as the
        // service has that choice.
        if (!r.TakePending)
            continue;
        try {
            Service.TakeServerVersion(r.FormKey);
        } catch (const StoreError &e) {
            // Nothing open to close any more (the conflict was settled otherwise): the choice has been made.
            if (e.Kind() != StoreErrorKind::NotFound && e.Kind() != StoreErrorKind::Refused)
                throw;
        }
        copy.Run(QStringLiteral("update LUMIRCOPYREPORT set TAKEPENDING = 0 where REPORTKEY = ?"), {r.FormKey});
    }

    std::vector<SendResult> results;
    // The sends are read after the pending flags are cleared. Reports saved by TakeServer have
    // synced equal to their version, so they are not among them.
    for (const auto &[report, send] : ChangedSends(copy)) {
        SendResult result;
        try {
            result = Service.SendReport(send);
        } catch (const StoreError &e) {
            // A send the service would not take is this report's answer; a link that failed ends the push.
            if (e.Kind() != StoreErrorKind::Refused && e.Kind() != StoreErrorKind::Locked &&
                e.Kind() != StoreErrorKind::NotFound)
                throw;
            // A refusal becomes a Refused answer with the service's message, and that report goes
            // again on the next push.
            result.FormKey = send.FormKey;
            result.State = SendState::Refused;
            result.Why = e.Message();
        }
        if (result.Title.isEmpty())
            result.Title = report.Title;
        // The form key is always the one that was sent, whatever the answer carries.
        result.FormKey = send.FormKey;
        // Recorded before the next send starts, so a push cut off later keeps this answer.
        RecordAnswer(copy, send, result);
        results.push_back(result);
        if (Line)
            Line(result);
    }
    // SENT is stamped only when at least one report got an answer.
    if (!results.empty())
        copy.Run(QStringLiteral("update LUMIRCOPY set SENT = ?"), {QDateTime::currentDateTimeUtc()});
    return results;
}

QByteArray PackCopy(const QString &File, const QString &Password)
{
    // Opened read-only: packing records nothing, so the same changes go into the next pack or push
    // too.
    CopyDatabase copy(File, true);
    const CopyRow row = copy.Copy();
    Pack pack;
    pack.CopyId = row.CopyId;
    pack.Unit = row.Unit;
    pack.UserName = row.UserName;
    pack.Year = row.Year;
    pack.Packed = QDateTime::currentDateTimeUtc();
    for (auto &[report, send] : ChangedSends(copy))
        pack.Reports.push_back(std::move(send));
    // An empty pack is refused before the password is tried.
    if (pack.Reports.empty())
        Refuse(QStringLiteral("Хуулбарт илгээх өөрчлөлт алга: багц бичсэнгүй."));
    // Only the password the copy was last pulled or refreshed with opens the key.
    std::optional<QByteArray> secret = Unseal(row.SealedKey, Password);
    if (!secret)
        Refuse(QStringLiteral("Нууц үг хуулбарын түлхүүрийг нээсэнгүй: хуулбарыг татсан үеийн нууц үгээ оруулна уу."));
    QByteArray file = WritePack(pack, *secret);
    // The secret half is wiped once the pack is written.
    sodium_memzero(secret->data(), std::size_t(secret->size()));
    return file;
}

std::vector<CopyConflict> CopyConflicts(const QString &File)
{
    CopyDatabase copy(File, true);
    std::vector<CopyConflict> conflicts;
    for (const CopyReportRow &r : copy.Reports()) {
        if (!r.InConflict())
            continue;
        CopyConflict c;
        c.FormKey = r.FormKey;
        c.Title = r.Title;
        c.ServerVersion = r.ServerVersion;
        c.Server = copy.ServerValues(r);
        c.Mine = copy.Values(r).Values;
        // Cells are compared over the copy's grid. A server cell outside that grid, or a report
        // without server values, counts as empty, and only cells that differ are listed. For
        // example, mine 5 against an empty server cell gives one entry.
        for (int row = 1; row <= c.Mine.Rows(); ++row)
            for (int col = 1; col <= c.Mine.Columns(); ++col) {
                const std::optional<double> mine = c.Mine.Cell(row, col);
                const std::optional<double> server = c.Server && row <= c.Server->Rows() && col <= c.Server->Columns()
                                                         ? c.Server->Cell(row, col)
                                                         : std::nullopt;
                if (mine != server)
                    c.Cells.push_back({row, col, server, mine});
            }
        conflicts.push_back(std::move(c));
    }
    return conflicts;
}

void KeepMine(const QString &File, int FormKey)
{
    CopyDatabase copy(File);
    // Keeping the copy's values moves its base to the server's version, so the next push sends
    // them as edited from that version. The values, version and synced version are untouched, so
    // Changed() stays as it was.
    const CopyReportRow r = RequireConflict(copy, FormKey);
    CopyGuarded([&] {
        TAppDB::Transaction work(copy.Db());
        copy.Db().Write({QStringLiteral("update LUMIRCOPYREPORT set BASEVERSION = ? where REPORTKEY = ?"),
                         {r.ServerVersion, FormKey}});
        ClearConflict(copy.Db(), FormKey);
        work.Commit();
    });
}

void TakeServer(const QString &File, int FormKey, ReportStore *Service)
{
    CopyDatabase copy(File);
    const CopyReportRow r = RequireConflict(copy, FormKey);
    if (Service)
        RequireCopyUser(copy, *Service);
    // Without kept server values the server had none, so the copy's report is saved as an empty
    // grid of its size.
    const EntryGrid server = copy.ServerValues(r).value_or(EntryGrid(std::max(1, r.Rows), std::max(1, r.Columns)));
    copy.ActAsUnit();
    ReportInfo info;
    info.SetKey(r.FormKey);
    info.SetTitle(r.Title);
    info.SetRow(r.Rows);
    info.SetColumn(r.Columns);
    CopyGuarded([&] {
        TAppDB &db = copy.Db();
        // The value table is made sure of before the transaction opens.
        db.EnsureValueTable(info);
        TAppDB::Transaction work(db);
        // The server's values become the copy's through the copy's own save (its check, status and version);
        // the report is then in step with the server's version.
        SaveReport(db, info, server, SaveLines::FirstOnly);
        // Reads back, in the same transaction, the version the save just gave the status row; 0
        // when that row is missing.
        const QList<QVariantList> version =
            copy.Read(QStringLiteral("select VERSION from LUMIRSTATUS where REPORTKEY = ") + QString::number(FormKey) +
                          QStringLiteral(" and REPORTYEAR = ") + QString::number(copy.Copy().Year),
                      {QStringLiteral("VERSION")});
        const int now = version.isEmpty() ? 0 : version.front().front().toInt();
        // Setting synced to that version makes the report unchanged, and TAKEPENDING marks that
        // the service is still to be told.
        db.Write({QStringLiteral("update LUMIRCOPYREPORT set BASEVERSION = ?, SYNCED = ?, TAKEPENDING = 1 "
                                 "where REPORTKEY = ?"),
                  {r.ServerVersion, now, FormKey}});
        ClearConflict(db, FormKey);
        work.Commit();
    });
    // With a service at hand, the choice is told at once and the flag cleared. If
    // TakeServerVersion throws, the local change is already committed and TAKEPENDING stays set
    // for the next push.
    if (Service) {
        Service->TakeServerVersion(FormKey);
        copy.Run(QStringLiteral("update LUMIRCOPYREPORT set TAKEPENDING = 0 where REPORTKEY = ?"), {FormKey});
    }
}

} // namespace lumir
