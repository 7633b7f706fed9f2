/*
 * Implements the report store over a data module (TAppDB). Each public operation runs its body
 * inside Guarded, which rewords a DataError thrown below as a StoreError. Most changes first call
 * RequireOwnPassword, so a user whose password was reset can do nothing but change it. The store
 * keeps a little state per session: whether the password must change, the forms whose status row
 * for the unit is known, and the unit keys of each form's last scope. ForgetSession clears that
 * state at login, at acting-as and at logout. The offline path registers a copy, reads the unit's
 * forms and reports in one unit of work, and accepts a pack only after checking its copy key, year
 * and scope.
 */
#include "SqlReportStore.h"

#include "app/AppMessages.h"
#include "data/AppDATA.h"
#include "data/Audit.h"
#include "data/AuditNames.h"
#include "data/DemoData.h"
#include "data/OfflineSend.h"
#include "data/OverviewRead.h"
#include "data/RegionAdmin.h"
#include "data/ReportApproval.h"
#include "data/ReportScope.h"
#include "data/StoreErrors.h"
#include "data/StoredReport.h"
#include "data/UserAdmin.h"
#include "foundation/NolCore.h"
#include "pack/PackFile.h"
#include "report/ReportNames.h"
#include "schema/Schema.h"
#include "sql/DataError.h"
#include "sql/SqlText.h"
#include "store/StoreTexts.h"

namespace lumir {

namespace {

// Runs one operation of the data module and words what it throws as the store's error.
template <typename Body> auto Guarded(Body &&Run) -> decltype(Run())
{
    // The return type follows Run(), so a body may return nothing, a flag, an optional or a list.
    // Only DataError is translated; any other exception, including a StoreError thrown by Refuse
    // inside the body, passes through unchanged.
    try {
        return Run();
    } catch (const DataError &e) {
        // AsStoreError picks the store's kind for the data error, and callers such as Available
        // branch on that kind.
        throw AsStoreError(e);
    }
}

// Most refusals in this file that concern rights or session state leave through here as
// StoreErrorKind::Refused. Because it is [[noreturn]], a call can end a branch inside a lambda
// that must otherwise return a value.
[[noreturn]] void Refuse(const QString &Why)
{
    throw StoreError(StoreErrorKind::Refused, Why);
}

// Another unit's report is read by the administrator and by a statistics user whose scope holds the unit; a
// unit reads its own only. Nobody logged in reads nothing anyway.
} // namespace

// Owns the data module: m_owned keeps it alive for the store's life and m_db points into it, so
// every method works through m_db whichever constructor ran.
SqlReportStore::SqlReportStore(TAppCore &Core, const StartProfile &Start)
    : m_owned(std::make_unique<TAppDB>(Core, Start)), m_db(m_owned.get())
{
}

// Borrows the module: m_owned stays empty, and the caller must keep Db alive for as long as the
// store is used.
SqlReportStore::SqlReportStore(TAppDB &Db) : m_db(&Db) {}

// Defined here because LastYearHold is only complete in this file, and the unique_ptr that holds
// it needs the full type to delete it. m_lastYear is declared after m_owned, so it is destroyed
// before the owned module it refers to.
SqlReportStore::~SqlReportStore() = default;

// Clearing m_mustChangeKnown makes Session ask the database again until the next login of this
// store. m_lastYear is not touched here; ActAs resets it itself.
void SqlReportStore::ForgetSession()
{
    m_mustChange = false;
    m_mustChangeKnown = false;
    m_statusKnown.clear();
    m_scopeKeys.clear();
}

void SqlReportStore::RequireReadable(int FormKey, const QString &Unit)
{
    // Passes at once when Unit is empty (the caller's own report), when nobody is logged in, when
    // the unit is the user's own key (both sides compared after PackUpper), or when the user is a
    // catalogue editor.
    const TSarvikDataUser &user = m_db->Core().AppUser();
    if (Unit.isEmpty() || !user.UserLog() || PackUpper(Unit) == PackUpper(user.UserKey()) || m_db->CatalogueEditor())
        return;
    // Only a login with org key 0 gets the scope check; a unit with an org key above 0 asking for
    // another unit's report goes straight to the refusal.
    if (m_db->Core().LoginOrgKey == 0) {
        // The scope the caller has just listed holds the unit as a rule; a unit missing from it is looked for
        // in the scope as it is now before the read is refused.
        const auto known = m_scopeKeys.find(FormKey);
        // The keys cached by the caller's last ReadScope of this form answer first and spare a
        // query.
        if (known != m_scopeKeys.end() && known->second.contains(PackUpper(Unit)))
            return;
        // ReadScope replaces m_scopeKeys[FormKey] as a side effect, so this second lookup sees the
        // current scope; the ReportScope it returns is discarded.
        if (ReadScope(FormKey); m_scopeKeys[FormKey].contains(PackUpper(Unit)))
            return;
    }
    Refuse(OutOfScopeText(Unit));
}

// ----- The session -----

LoginOutcome SqlReportStore::LogIn(const QString &Name, const QString &Password, bool Remember)
{
    return Guarded([&] {
        LoginOutcome outcome;
        // Forgetting comes before the attempt, so a failed login also drops what was remembered of
        // the previous user.
        ForgetSession();
        outcome.Done = m_db->ActionUserLog(Name, Password, Remember);
        // m_mustChange can only be true after a successful login. m_mustChangeKnown records that
        // this store made the login, so Session trusts m_mustChange instead of asking the
        // database.
        m_mustChange = outcome.Done && m_db->LastLoginMustChange();
        m_mustChangeKnown = outcome.Done;
        // Wait and Paused are copied whatever Done is, so a refused login still reports them.
        outcome.Wait = m_db->LastLoginWait();
        outcome.Paused = m_db->LastLoginPaused();
        return outcome;
    });
}

void SqlReportStore::ActAs(const QString &UserKey)
{
    Guarded([&] {
        ForgetSession();
        // Drops any hold on last year, so each request acted out starts on the working year.
        m_lastYear.reset();
        if (!m_db->ActionUserActAs(UserKey))
            Refuse(QStringLiteral("«%1» түлхүүртэй хэрэглэгч алга.").arg(UserKey));
        // Unlike LogIn, the state is known on every path that reaches here, because a failed
        // ActionUserActAs has already refused.
        m_mustChange = m_db->LastLoginMustChange();
        m_mustChangeKnown = true;
    });
}

void SqlReportStore::LogOut()
{
    // Not guarded: whatever UserLogout throws reaches the caller as it is.
    ForgetSession();
    m_db->Core().UserLogout();
}

StoreSession SqlReportStore::Session() const
{
    TAppCore &core = m_db->Core();
    StoreSession s;
    const TSarvikDataUser &user = core.AppUser();
    s.LoggedIn = user.UserLog();
    if (!s.LoggedIn)
        return s;
    s.UserKey = user.UserKey();
    s.Name = user.UserName();
    s.FullName = user.UserFullname();
    s.Job = user.UserJob();
    s.OrgKey = core.LoginOrgKey;
    s.Aimag = core.LoginAimag;
    s.Soum = core.LoginSoum;
    s.UnitNumber = core.LoginUnitNum;
    s.Level = core.LoginLevel;
    // Permission is stored as text. After trimming, " 3 " parses to 3, while "x" fails to parse
    // and gives -1.
    bool number = false;
    const int permission = user.Permission().trimmed().toInt(&number);
    s.Permission = number ? permission : -1;
    // Known from this store's login and the changes since; a login made on the data module directly is asked.
    s.MustChangePassword = m_mustChangeKnown ? m_mustChange : Guarded([&] { return MustChangePassword(*m_db); });
    return s;
}

bool SqlReportStore::ChangePassword(const QString &Old, const QString &New)
{
    return Guarded([&] {
        // The new password is judged before the database is touched, and a non-empty problem text
        // becomes the refusal.
        if (const QString problem = NewPasswordProblem(New); !problem.isEmpty())
            Refuse(problem);
        const bool changed = m_db->ActionUserPass(Old, New);
        // Only a successful change clears the flag; m_mustChangeKnown is left as it was.
        if (changed)
            m_mustChange = false;
        return changed;
    });
}

bool SqlReportStore::SetPassword(const QString &Name, const QString &Password)
{
    return Guarded([&] {
        // Another user's password is the administrator's to set; a user's own only while a reset waits for the
        // change (otherwise the change asks for the old one: ChangePassword).
        const StoreSession session = Session();
        // Both names are trimmed and lowered, so "clerk" set as " Clerk" while a reset waits
        // counts as the user's own.
        const bool ownAfterReset =
            session.LoggedIn && session.MustChangePassword && TrimLower(Name) == TrimLower(session.Name);
        // The order decides the message: anyone but the user changing their own reset password is
        // refused first for their own waiting change, and only then for not being the
        // administrator.
        if (!ownAfterReset)
            RequireOwnPassword();
        if (!session.Administrator() && !ownAfterReset)
            Refuse(AdministratorOnlyText());
        const bool set = SetUserPassword(*m_db, Name, Password);
        // Only the own-after-reset case clears the flag; an administrator setting another user's
        // password leaves the caller's state alone.
        if (set && ownAfterReset)
            m_mustChange = false;
        return set;
    });
}

void SqlReportStore::RequireOwnPassword() const
{
    // Nothing but the change of a password an administrator set is done before it is changed.
    if (m_mustChange)
        Refuse(MustChangePasswordText());
}

int SqlReportStore::WorkingYear() const
{
    return m_db->Year();
}

bool SqlReportStore::Available()
{
    try {
        return Guarded([&] { return m_db->ServerActive(); });
    } catch (const StoreError &e) {
        // Out of reach is the answer asked for, not a failure of the question.
        if (e.Kind() == StoreErrorKind::Unavailable)
            return false;
        // Any other StoreError kind still reaches the caller.
        throw;
    }
}

bool SqlReportStore::Connect()
{
    // Asks the same question as Available, but here an unreachable server comes out as a
    // StoreError rather than false.
    return Guarded([&] { return m_db->ServerActive(); });
}

// ----- Forms -----

std::vector<UnitForm> SqlReportStore::UnitForms()
{
    return Guarded([&] {
        std::vector<UnitForm> forms;
        // A failed status read gives an empty list, not an error.
        if (!m_db->ActionUserStatus())
            return forms;
        Dataset &d = m_db->TviewSTATUS();
        // The CONFIRM field may be absent; in that case Confirmed stays false instead of reading a
        // missing field.
        const bool confirmKept = d.FindField(QStringLiteral("CONFIRM"));
        for (d.First(); !d.Eof(); d.Next()) {
            UnitForm f;
            f.Info.SetKey(d.AsInteger(QStringLiteral("REPORTKEY")));
            f.Info.SetTitle(d.AsString(QStringLiteral("REPORTNAME")));
            f.Info.SetRow(d.AsInteger(QStringLiteral("REPORTROW")));
            f.Info.SetColumn(d.AsInteger(QStringLiteral("REPORTCOL")));
            f.Valid = d.AsInteger(QStringLiteral("REPORTVALID"));
            f.Confirmed = confirmKept && d.AsInteger(QStringLiteral("CONFIRM")) == 1;
            // Each listed form is remembered, which lets SaveReport skip making the status row for
            // it.
            m_statusKnown.insert(f.Info.Key());
            forms.push_back(f);
        }
        // Rewinds the shared view so the next reader finds it on its first row.
        d.First();
        return forms;
    });
}

std::vector<CatalogueEntry> SqlReportStore::Catalogue(int Year)
{
    return Guarded([&] {
        std::vector<CatalogueEntry> entries;
        // A Year of 0 or below (the header default is 0) falls back to the working year. The
        // ReadingYear object is held until the list is built.
        const TAppDB::ReadingYear year(*m_db, Year > 0 ? Year : m_db->Year());
        if (!m_db->ActionBaseReport())
            return entries;
        Dataset &d = m_db->TviewReport();
        for (d.First(); !d.Eof(); d.Next())
            entries.push_back({d.AsInteger(QStringLiteral("REPORTKEY")), d.AsInteger(QStringLiteral("REPORTYEAR")),
                               d.AsInteger(QStringLiteral("REPORTGROUP")), d.AsString(QStringLiteral("REPORTNAME")),
                               d.AsInteger(QStringLiteral("REPORTROW")), d.AsInteger(QStringLiteral("REPORTCOL"))});
        d.First();
        return entries;
    });
}

std::optional<FormDefinition> SqlReportStore::ReadForm(int Key, int Year)
{
    return Guarded([&]() -> std::optional<FormDefinition> {
        FormDefinition form;
        // A form the module does not find gives nullopt rather than an error.
        if (!m_db->BaseFormRead(Key, Year, form))
            return std::nullopt;
        return form;
    });
}

std::vector<FormTitleRow> SqlReportStore::Titles(int FormKey, int Kind)
{
    return Guarded([&] {
        std::vector<FormTitleRow> titles;
        if (!m_db->BaseReportTitle(FormKey, Kind))
            return titles;
        Dataset &d = m_db->TviewTitle();
        // TITLEFRML may be missing; each formula then comes back as an empty string.
        const bool formulas = d.FindField(QStringLiteral("TITLEFRML"));
        for (d.First(); !d.Eof(); d.Next())
            titles.push_back({d.AsInteger(QStringLiteral("TITLENUM")), d.AsString(QStringLiteral("TITLESTR")),
                              formulas ? d.AsString(QStringLiteral("TITLEFRML")) : QString()});
        d.First();
        return titles;
    });
}

void SqlReportStore::CreateForm(FormDefinition &Form)
{
    Guarded([&] {
        RequireOwnPassword();
        QString why;
        // Form is passed on by reference, so the module can change it; a failure's explanation in
        // why becomes the refusal text.
        if (!m_db->ActionFormCreate(Form, why))
            Refuse(why);
    });
}

int SqlReportStore::SaveForm(const FormDefinition &Form)
{
    return Guarded([&] {
        RequireOwnPassword();
        QString why;
        int marked = 0;
        // The module fills marked through the pointer, and its value is returned; if the module
        // leaves it alone, it stays 0.
        if (!m_db->BaseFormSave(Form, why, &marked))
            Refuse(why);
        return marked;
    });
}

int SqlReportStore::ReportsBeyond(int Key, int Rows, int Columns)
{
    return Guarded([&] { return m_db->BaseFormReportsBeyond(Key, Rows, Columns); });
}

YearCopyResult SqlReportStore::CopyYear(int From, int To)
{
    return Guarded([&] {
        RequireOwnPassword();
        YearCopyResult result;
        QString why;
        // The module fills result and explains a failure in why, which becomes the refusal.
        if (!m_db->ActionYearCopy(From, To, result, why))
            Refuse(why);
        return result;
    });
}

bool SqlReportStore::HasCatalogue()
{
    // The server test comes first, so the table lookup is skipped on a closed connection.
    return Guarded([&] { return m_db->ServerActive() && m_db->TableFind(QStringLiteral("LUMIRREPORT")); });
}

// ----- Reports -----

std::optional<StoredReport> SqlReportStore::ReadReport(const ReportInfo &Form, const QString &Unit)
{
    return Guarded([&] {
        // The scope check runs before any read, so a refused caller gets no report data.
        RequireReadable(Form.Key(), Unit);
        return ReadStoredReport(*m_db, Form, Unit);
    });
}

std::optional<EntryGrid> SqlReportStore::ReadLastYear(const ReportInfo &Form, const QString &Unit)
{
    return Guarded([&] {
        RequireReadable(Form.Key(), Unit);
        return m_db->BasePreviousValues(Form, Unit);
    });
}

std::function<std::optional<EntryGrid>()> SqlReportStore::LastYearApart(const ReportInfo &Form)
{
    // The module's reader is fetched under Guarded. An empty function is handed back as it is, so
    // callers can test it for absence.
    std::function<std::optional<EntryGrid>()> read = Guarded([&] { return m_db->PreviousValuesApart(Form); });
    if (!read)
        return read;
    // The reader is moved into the new function, so the returned function owns it. Each later call
    // translates a DataError through Guarded by itself.
    return [read = std::move(read)] { return Guarded(read); };
}

SaveOutcome SqlReportStore::SaveReport(const ReportInfo &Form, const EntryGrid &Values,
                                       const std::optional<SaveFormulas> &Formulas, SaveLines Lines, AuditAction Action)
{
    return Guarded([&] {
        RequireOwnPassword();
        // Only a unit enters reports: a statistics user or the administrator has no report of its own to write.
        if (m_db->Core().AppUser().UserLog() && m_db->Core().LoginOrgKey < 1)
            throw StoreError(StoreErrorKind::Refused, AppMessage(130).Text);
        // The save writes the check's result into the unit's status row of the form, which the unit's form list
        // makes; a save that comes first (an import run by itself) has it made the same way.
        const TSarvikDataUser &user = m_db->Core().AppUser();
        // For example, a unit imports into form 12 without having listed its forms. Since 12 is
        // not in m_statusKnown, the lock is read; if it shows no stored status row, the form list
        // is made. Form 12 is then remembered either way, so this runs at most once per form and
        // session.
        if (user.UserLog() && !m_statusKnown.contains(Form.Key())) {
            if (!ReadReportLock(*m_db, Form.Key(), user.UserKey()).StatusStored)
                m_db->ActionUserStatus();
            m_statusKnown.insert(Form.Key());
        }
        // With Formulas, the overload that also takes the column and row formulas is used; without
        // them, only the values and lines are passed.
        if (Formulas)
            return lumir::SaveReport(*m_db, Form, Values, Formulas->Columns, Formulas->Rows, Lines, Action);
        return lumir::SaveReport(*m_db, Form, Values, Lines, Action);
    });
}

ReportLock SqlReportStore::ReadLock(int FormKey, const QString &Unit)
{
    return Guarded([&] { return ReadReportLock(*m_db, FormKey, Unit); });
}

ApprovalBatch SqlReportStore::Confirm(int FormKey, const QStringList &Units, bool Undo)
{
    // A batch approval requires the caller's own password; the single ConfirmReport below makes no
    // such call.
    return Guarded([&] {
        RequireOwnPassword();
        return ConfirmReports(*m_db, FormKey, Units, Undo);
    });
}

ApprovalResult SqlReportStore::ConfirmReport(int FormKey, const QString &Unit, bool Undo)
{
    return Guarded([&] { return lumir::ConfirmReport(*m_db, FormKey, Unit, Undo); });
}

// ----- The scope and what consolidations and the overview read -----

ReportScope SqlReportStore::ReadScope(int FormKey)
{
    return Guarded([&] {
        ReportScope scope = ReadReportScope(*m_db, FormKey);
        // The cached keys for the form are replaced, not merged, so a unit dropped from the scope
        // also drops out of RequireReadable's cache.
        QSet<QString> &keys = m_scopeKeys[FormKey];
        keys.clear();
        for (const ScopeUnit &u : scope.Units)
            keys.insert(PackUpper(u.Key));
        return scope;
    });
}

bool SqlReportStore::StreamRows(int FormKey, int Columns, const StreamVisit &Visit, qint64 *RowCount, bool ByUnit)
{
    return Guarded([&] { return m_db->ActionReadReportRows(FormKey, Columns, Visit, RowCount, ByUnit); });
}

bool SqlReportStore::SumsNearData() const
{
    return m_db->RemoteDatabase();
}

std::optional<std::vector<SumRow>> SqlReportStore::SumsByRow(int FormKey, int Columns, const QStringList &Units)
{
    return Guarded([&]() -> std::optional<std::vector<SumRow>> {
        // A failed query gives nullopt, which is distinct from an empty list for a query that
        // found no rows.
        if (!m_db->ActionReadSumOf(FormKey, Columns, Units))
            return std::nullopt;
        std::vector<SumRow> rows;
        Dataset &q = m_db->QueryView();
        for (q.First(); !q.Eof(); q.Next()) {
            SumRow r;
            r.Key = q.AsInteger(QStringLiteral("TITLENUM"));
            r.Values.reserve(std::size_t(Columns));
            // Value fields are numbered from 1: with Columns 3, ColumnFieldName(1) to (3) fill
            // Values[0] to Values[2].
            for (int c = 1; c <= Columns; ++c)
                r.Values.push_back(q.AsFloat(ColumnFieldName(c)));
            rows.push_back(std::move(r));
        }
        return rows;
    });
}

bool SqlReportStore::SumsMayOverflow(int FormKey, int Columns)
{
    return Guarded([&] { return m_db->ActionSumsMayOverflow(FormKey, Columns); });
}

std::vector<RegionEntry> SqlReportStore::Regions()
{
    return Guarded([&] {
        std::vector<RegionEntry> regions;
        if (!m_db->ActionBaseRegion())
            return regions;
        Dataset &d = m_db->TviewRegion();
        // The whole list: a consolidation by region may have left the list on one aimag's soums.
        d.SetFiltered(false);
        for (d.First(); !d.Eof(); d.Next())
            regions.push_back({d.AsInteger(QStringLiteral("REGKEY")), d.AsInteger(QStringLiteral("REGIONSA")),
                               d.AsInteger(QStringLiteral("REGIONSS")), d.AsInteger(QStringLiteral("REGIONNODE")),
                               d.AsString(QStringLiteral("REGIONNAME"))});
        d.First();
        return regions;
    });
}

std::vector<AreaRecord> SqlReportStore::Areas()
{
    return Guarded([&] {
        std::vector<AreaRecord> areas;
        // A failed area read gives an empty list.
        if (!m_db->ActionBaseArea(0))
            return areas;
        Dataset &d = m_db->TViewArea();
        for (d.First(); !d.Eof(); d.Next())
            areas.push_back({d.AsInteger(QStringLiteral("AREAKEY")), d.AsInteger(QStringLiteral("AREAGROUP")),
                             d.AsString(QStringLiteral("AREANAME")), d.AsInteger(QStringLiteral("AREANUM")),
                             !d.IsNull(QStringLiteral("AREANUM"))});
        d.First();
        return areas;
    });
}

namespace {

// The sums the data module's last statement left in its query view, one SumRow per row: the key from KeyField,
// value fields 1 ... Columns (an empty sum reads 0).
std::vector<SumRow> SumRowsOf(Dataset &Sums, const QString &KeyField, int Columns)
{
    std::vector<SumRow> rows;
    for (Sums.First(); !Sums.Eof(); Sums.Next()) {
        SumRow r;
        r.Key = Sums.AsInteger(KeyField);
        // max(0, Columns) keeps a negative count from becoming a huge reserve after the cast to
        // size_t; the loop then reads no fields.
        r.Values.reserve(std::size_t(std::max(0, Columns)));
        for (int c = 1; c <= Columns; ++c)
            r.Values.push_back(Sums.AsFloat(ColumnFieldName(c)));
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace

std::optional<std::vector<SumRow>> SqlReportStore::SumsOfAllRows(int FormKey, int Columns)
{
    return Guarded([&]() -> std::optional<std::vector<SumRow>> {
        // The form's value table is checked first; while it does not exist, the sum statement is
        // never sent and the answer is nullopt.
        if (!m_db->TableFind(ValueTableName(FormKey)) || !m_db->ActionReadSum(FormKey, Columns))
            return std::nullopt;
        return SumRowsOf(m_db->QueryView(), QStringLiteral("TITLENUM"), Columns);
    });
}

std::optional<std::vector<SumRow>> SqlReportStore::SumsByArea(int FormKey, int Columns, int Row)
{
    return Guarded([&]() -> std::optional<std::vector<SumRow>> {
        if (!m_db->TableFind(ValueTableName(FormKey)) || !m_db->ActionReadArea(FormKey, Columns, Row))
            return std::nullopt;
        // Same guard as SumsOfAllRows. Row goes to ActionReadArea, and each SumRow is keyed by the
        // region field named here instead of TITLENUM.
        return SumRowsOf(m_db->QueryView(), QStringLiteral("REAGIONSA"), Columns);
    });
}

std::optional<std::vector<AreaRowSum>> SqlReportStore::SumsOfColumn(int FormKey, int Column)
{
    return Guarded([&]() -> std::optional<std::vector<AreaRowSum>> {
        if (!m_db->TableFind(ValueTableName(FormKey)) || !m_db->ActionReadColumn(FormKey, Column))
            return std::nullopt;
        std::vector<AreaRowSum> sums;
        Dataset &q = m_db->QueryView();
        // Each row gives a region key, a title number and the sum of the one Column.
        for (q.First(); !q.Eof(); q.Next())
            sums.push_back({q.AsInteger(QStringLiteral("REAGIONSA")), q.AsInteger(QStringLiteral("TITLENUM")),
                            q.AsFloat(ColumnFieldName(Column))});
        return sums;
    });
}

// Wraps the ReadingYear so the header can hold it by a forward declaration; m_lastYear owns it.
struct SqlReportStore::LastYearHold {
    TAppDB::ReadingYear Year;
};

void SqlReportStore::SetReadingLastYear(bool On)
{
    // Turning reading on twice keeps the first hold rather than making another; turning it off
    // destroys the hold. A working year Y makes the reads use Y - 1.
    if (!On)
        m_lastYear.reset();
    else if (!m_lastYear)
        m_lastYear.reset(new LastYearHold{{*m_db, m_db->Year() - 1}});
}

bool SqlReportStore::HasRegionList()
{
    return Guarded([&] { return m_db->ServerActive() && m_db->TableFind(QStringLiteral("LUMIRREGION")); });
}

std::vector<FormSubmission> SqlReportStore::FormSubmissions()
{
    return Guarded([&] { return ReadFormSubmissions(*m_db); });
}

std::vector<RegionSubmission> SqlReportStore::RegionSubmissions(int FormKey, bool BySoum)
{
    return Guarded([&] { return ReadRegionSubmissions(*m_db, FormKey, BySoum); });
}

std::vector<OpenUnit> SqlReportStore::OpenUnits(int FormKey)
{
    return Guarded([&] { return ReadOpenUnits(*m_db, FormKey); });
}

// ----- Administration and the audit trail -----

bool SqlReportStore::HasAdministrator()
{
    return Guarded([&] { return lumir::HasAdministrator(*m_db); });
}

QList<UserRecord> SqlReportStore::Users(const UserFilter &Filter)
{
    return Guarded([&] { return ListUsers(*m_db, Filter); });
}

int SqlReportStore::ChangeUser(const UserChange &Change)
{
    return Guarded([&] {
        RequireOwnPassword();
        switch (Change.What) {
        // Add goes through the administered path. AddFirstAdministrator sets its flag on a copy,
        // because Change is const.
        case UserChange::Kind::Add: AddAdministeredUser(*m_db, Change.Added); return 0;
        case UserChange::Kind::AddFirstAdministrator: {
            NewUser first = Change.Added;
            first.FirstAdministrator = true;
            AddUser(*m_db, first);
            return 0;
        }
        case UserChange::Kind::Edit: EditUser(*m_db, Change.Edited); return 0;
        case UserChange::Kind::Disable: SetUserDisabled(*m_db, Change.Name, true); return 0;
        case UserChange::Kind::Enable: SetUserDisabled(*m_db, Change.Name, false); return 0;
        case UserChange::Kind::ResetPassword: ResetUserPassword(*m_db, Change.Name, Change.Password); return 0;
        // Only the hashing returns a count, whatever the module reports; every other kind returns
        // 0.
        case UserChange::Kind::HashPlainPasswords: return HashPlainPasswords(*m_db);
        }
        // Reached only for a Kind value outside the listed cases.
        return 0;
    });
}

int SqlReportStore::NextFreeSoum(int Aimag)
{
    return Guarded([&] { return lumir::NextFreeSoum(*m_db, Aimag); });
}

void SqlReportStore::ChangeRegion(const RegionChange &Change)
{
    Guarded([&] {
        RequireOwnPassword();
        // A Kind outside these cases changes nothing.
        switch (Change.What) {
        case RegionChange::Kind::AddSoum: AddSoum(*m_db, Change.Aimag, Change.Soum, Change.Name); break;
        case RegionChange::Kind::Rename: RenameRegion(*m_db, Change.Aimag, Change.Soum, Change.Name); break;
        case RegionChange::Kind::MoveSoum:
            MoveSoum(*m_db, Change.Aimag, Change.Soum, Change.ToAimag, Change.ToSoum);
            break;
        case RegionChange::Kind::AddArea: AddArea(*m_db, Change.Area); break;
        case RegionChange::Kind::EditArea: EditArea(*m_db, Change.Area); break;
        }
    });
}

std::vector<AuditEntry> SqlReportStore::Audit(const AuditQuery &Query)
{
    return Guarded([&] {
        std::vector<AuditEntry> rows;
        QString why;
        // A failed audit read refuses with the module's explanation instead of returning a partial
        // list.
        if (!ReadAudit(*m_db, Query, rows, why))
            Refuse(why);
        return rows;
    });
}

AuditNames SqlReportStore::AuditNamesOf(const std::vector<AuditEntry> &Rows)
{
    return Guarded([&] { return ReadAuditNames(*m_db, Rows); });
}

QString SqlReportStore::UserKeyOf(const QString &Name)
{
    return Guarded([&] {
        // The name is trimmed and lowered before the lookup, unlike UsersNamedExactly, which looks
        // the name up as written.
        const QString name = TextLower(Name.trimmed());
        const int found = m_db->EventUserFind(name);
        // No match is NotFound, and several matches refuse with the lowered name. With exactly one
        // match, the query view holds that user's row and its key is read from it.
        if (found == 0)
            throw StoreError(StoreErrorKind::NotFound, QStringLiteral("«%1» нэртэй хэрэглэгч алга.").arg(Name));
        if (found > 1)
            Refuse(DuplicateUserNameText(name));
        return m_db->QueryView().AsString(QStringLiteral("USERKEY"));
    });
}

// ----- The database itself -----

bool SqlReportStore::SetConnected(bool Value)
{
    return Guarded([&] {
        // Returns the state after the attempt, so asking to open and getting false means the
        // connection did not open.
        m_db->SetServerActive(Value);
        return m_db->ServerActive();
    });
}

void SqlReportStore::SetReadOnly(bool Value)
{
    m_db->SetReadOnly(Value);
}

void SqlReportStore::SetRememberConnection(bool Value)
{
    m_db->SetRememberConnection(Value);
}

void SqlReportStore::SetTrace(std::function<void(const QString &, const QString &)> Sink)
{
    m_db->SetSqlTrace(std::move(Sink));
}

QStringList SqlReportStore::Upgrade(QStringList *Created, QStringList *Added)
{
    return Guarded([&] {
        const QStringList made = m_db->CreateFixedTables(Added);
        // Created may be null, and the list of tables made is then dropped; Added is handed
        // straight to the module.
        if (Created)
            *Created = made;
        // The duplicate login names come back even when nothing was created.
        return m_db->UserNameDuplicates();
    });
}

bool SqlReportStore::HasUserTable()
{
    return Guarded([&] { return m_db->TableFind(QStringLiteral("LUMIRUSER")); });
}

bool SqlReportStore::HasUsers()
{
    return Guarded([&] { return DatabaseHasUsers(*m_db); });
}

int SqlReportStore::UsersNamedExactly(const QString &Name)
{
    return Guarded([&] { return m_db->EventUserFind(Name); });
}

DemoSummary SqlReportStore::LoadDemo()
{
    return Guarded([&] { return LoadDemoData(*m_db); });
}

// ----- The unit's offline copy -----

namespace {

// The logged-in user's form of the working year with its status row, from the unit's form list; nothing when
// the unit does not report it.
std::optional<UnitForm> UnitFormOf(const std::vector<UnitForm> &Forms, int FormKey)
{
    // Returns a copy of the first form with the key.
    for (const UnitForm &f : Forms)
        if (f.Info.Key() == FormKey)
            return f;
    return std::nullopt;
}

QString NotYourFormText(int FormKey)
{
    return QStringLiteral("%1 дугаартай маягт таны энэ оны маягтуудад байхгүй.").arg(FormKey);
}

} // namespace

void SqlReportStore::RequireUnit()
{
    const TSarvikDataUser &user = m_db->Core().AppUser();
    // The checks run in order, and the first that applies decides the message: nobody logged in,
    // then a waiting password change, then an org key below 1.
    if (!user.UserLog())
        Refuse(QStringLiteral("Хэрэглэгч нэвтрээгүй байна."));
    RequireOwnPassword();
    if (m_db->Core().LoginOrgKey < 1)
        throw StoreError(StoreErrorKind::Refused, AppMessage(130).Text);
}

UnitCopy SqlReportStore::PullCopy(const CopyRegistration &Copy)
{
    return Guarded([&] {
        RequireUnit();
        // The copy's id and public key are registered before anything is read; ReceivePack later
        // looks up this registration by the pack's copy id.
        RegisterCopy(*m_db, Copy.CopyId, Copy.PublicKey);
        UnitCopy copy;
        copy.Year = m_db->Year();
        copy.CopyId = Copy.CopyId;
        // Taken is stamped in UTC.
        copy.Taken = QDateTime::currentDateTimeUtc();
        const QString unit = m_db->Core().AppUser().UserKey();
        // UnitForms also remembers these forms in m_statusKnown.
        const std::vector<UnitForm> forms = UnitForms();
        // The value tables are made before the reads, so that the reads' unit of work makes nothing.
        for (const UnitForm &f : forms)
            m_db->EnsureValueTable(f.Info);
        m_db->RunUnit([&] {
            // The lists are emptied at the start of the body, so a repeated run of it does not
            // keep the rows of an earlier one.
            copy.Forms.clear();
            copy.Reports.clear();
            // The user key is escaped with SqlEscape inside quotes. A failed statement or an empty
            // result refuses the whole copy.
            if (!m_db->EventSqlRun(QStringLiteral("select * from LUMIRUSER where USERKEY = '") + SqlEscape(unit) +
                                       QLatin1Char('\''),
                                   true) ||
                m_db->QueryView().IsEmpty())
                Refuse(QStringLiteral("Хэрэглэгчийн мөр олдсонгүй."));
            Dataset &u = m_db->QueryView();
            u.First();
            copy.User.Key = u.AsString(QStringLiteral("USERKEY"));
            copy.User.Name = u.AsString(QStringLiteral("USERNAME"));
            copy.User.FullName = u.AsString(QStringLiteral("USERFULL"));
            copy.User.Unit = u.AsString(QStringLiteral("USERADDR"));
            copy.User.Owner = u.AsString(QStringLiteral("USEROWNER"));
            copy.User.Permission = u.AsInteger(QStringLiteral("PERMISSION"));
            copy.User.OrgKey = u.AsInteger(QStringLiteral("ORGKEY"));
            copy.User.Aimag = u.AsInteger(QStringLiteral("REGIONSA"));
            copy.User.Soum = u.AsInteger(QStringLiteral("REGIONSS"));
            copy.User.OrgType = u.AsInteger(QStringLiteral("REGIONSH"));
            copy.User.UnitNumber = u.AsInteger(QStringLiteral("REGIONSD"));
            copy.User.Level = u.AsInteger(QStringLiteral("REGIONSL"));
            for (const UnitForm &f : forms) {
                FormDefinition definition;
                // A form whose definition cannot be read for the working year is left out of both
                // lists.
                if (!m_db->BaseFormRead(f.Info.Key(), m_db->Year(), definition))
                    continue;
                copy.Forms.push_back(definition);
                CopyReport report;
                report.Form = f;
                report.Lock = ReadReportLock(*m_db, f.Info.Key(), unit);
                report.Version = ReadReportVersion(*m_db, f.Info.Key(), unit);
                // Stored values are read only when the report has a version above 0 or Valid is 1
                // or 2; otherwise Values and RowTitles stay empty.
                if (report.Version > 0 || f.Valid == 1 || f.Valid == 2) {
                    if (std::optional<StoredReport> stored = ReadStoredReport(*m_db, f.Info, unit)) {
                        report.Values = stored->Values;
                        report.RowTitles = stored->RowTitles;
                    }
                }
                // Last year's values are read for every form that is included.
                report.LastYear = m_db->BasePreviousValues(f.Info, unit);
                copy.Reports.push_back(std::move(report));
            }
        });
        return copy;
    });
}

SendResult SqlReportStore::SendReport(const ReportSend &Send)
{
    return Guarded([&] {
        RequireUnit();
        // The form must be in the unit's own list for the working year, and the ReportInfo from
        // that list, not anything in Send, goes to StoreSend.
        const std::optional<UnitForm> form = UnitFormOf(UnitForms(), Send.FormKey);
        if (!form)
            Refuse(NotYourFormText(Send.FormKey));
        return StoreSend(*m_db, form->Info, Send, SendOrigin{});
    });
}

std::vector<SendResult> SqlReportStore::ReceivePack(const QByteArray &File)
{
    return Guarded([&] {
        const TSarvikDataUser &user = m_db->Core().AppUser();
        if (!user.UserLog())
            Refuse(QStringLiteral("Хэрэглэгч нэвтрээгүй байна."));
        RequireOwnPassword();
        // Only a login with org key 0 receives packs.
        if (m_db->Core().LoginOrgKey != 0)
            Refuse(QStringLiteral("Багцыг зөвхөн статистикч хүлээн авна."));
        if (!VersionsReady(*m_db))
            Refuse(VersionsMissingText());
        // The copy id is read without a key. When none is found, ReadPack is run with an empty key
        // only to obtain its explanation for the refusal.
        const std::optional<QString> copyId = PackCopyId(File);
        if (!copyId) {
            QString why;
            ReadPack(File, QByteArray(), &why);
            Refuse(why);
        }
        QString unit;
        QByteArray key;
        // The registration gives the unit and the key, and the pack is then opened with that key.
        if (!ReadCopyKey(*m_db, *copyId, unit, key))
            Refuse(QStringLiteral("Багцыг үүсгэсэн хуулбар (%1) бүртгэлгүй байна.").arg(*copyId));
        QString why;
        const std::optional<Pack> pack = ReadPack(File, key, &why);
        if (!pack)
            Refuse(why);
        // The unit written in the pack must match the unit registered for the copy, compared
        // through PackUpper.
        if (PackUpper(pack->Unit) != PackUpper(unit))
            Refuse(QStringLiteral("Багц өөр нэгжийн нэрээр үүсгэгдсэн байна."));
        if (pack->Year != m_db->Year())
            Refuse(QStringLiteral("Багц %1 оных; ажлын он %2.").arg(pack->Year).arg(m_db->Year()));
        // The receiver's scope must hold the unit by each form the pack carries; a pack that carries none is
        // judged by the first form of the working year, so that it too is refused outside the scope.
        QList<int> scopeForms;
        for (const ReportSend &send : pack->Reports)
            scopeForms << send.FormKey;
        if (scopeForms.isEmpty())
            for (const CatalogueEntry &e : Catalogue(m_db->Year()))
                if (scopeForms.isEmpty())
                    scopeForms << e.Key;
        for (const int formKey : scopeForms) {
            // ReadScope refreshes the cache for each form, so the test below uses the scope as it
            // is now.
            ReadScope(formKey);
            if (!m_scopeKeys[formKey].contains(PackUpper(unit)))
                Refuse(OutOfScopeText(unit));
        }
        // Each report is stored as the unit's, as its own push would store it; the audit rows name the receiver.
        const QString receiver = user.UserKey();
        std::vector<SendResult> results;
        // Restore switches back to the receiver on every way out of the body, refusals and
        // exceptions included. If that switch throws, the user is logged out rather than left
        // acting as the unit.
        struct Restore {
            SqlReportStore &Store;
            QString Key;
            ~Restore()
            {
                try {
                    Store.m_db->ActionUserActAs(Key);
                } catch (...) {
                    Store.m_db->Core().UserLogout();
                }
            }
        } restore{*this, receiver};
        // From here the module acts as the sending unit, so StoreSend writes each report as that
        // unit's own.
        if (!m_db->ActionUserActAs(unit))
            Refuse(QStringLiteral("«%1» түлхүүртэй хэрэглэгч алга.").arg(unit));
        // The unit's status list is read straight from TviewSTATUS rather than through UnitForms,
        // so m_statusKnown, which belongs to the receiver's session, is not changed.
        m_db->ActionUserStatus();
        std::vector<UnitForm> forms;
        {
            Dataset &d = m_db->TviewSTATUS();
            for (d.First(); !d.Eof(); d.Next()) {
                UnitForm f;
                f.Info.SetKey(d.AsInteger(QStringLiteral("REPORTKEY")));
                f.Info.SetTitle(d.AsString(QStringLiteral("REPORTNAME")));
                f.Info.SetRow(d.AsInteger(QStringLiteral("REPORTROW")));
                f.Info.SetColumn(d.AsInteger(QStringLiteral("REPORTCOL")));
                forms.push_back(f);
            }
        }
        // The origin marks each write as a receive and names the receiver in the audit rows.
        const SendOrigin origin{AuditAction::Receive, receiver, QStringLiteral("pack")};
        for (const ReportSend &send : pack->Reports) {
            const std::optional<UnitForm> form = UnitFormOf(forms, send.FormKey);
            // A form the unit does not report gets a Refused result, and the rest of the pack goes
            // on.
            if (!form) {
                SendResult refused;
                refused.FormKey = send.FormKey;
                refused.State = SendState::Refused;
                refused.Why = NotYourFormText(send.FormKey);
                results.push_back(refused);
                continue;
            }
            try {
                results.push_back(StoreSend(*m_db, form->Info, send, origin));
            } catch (const DataError &e) {
                // A report the store refuses (its size) is said so; the others still go.
                if (e.ErrorKind() != DataError::Kind::Usage)
                    throw;
                SendResult refused;
                refused.FormKey = send.FormKey;
                refused.Title = form->Info.Title();
                refused.State = SendState::Refused;
                refused.Why = e.Message();
                results.push_back(refused);
            }
        }
        return results;
    });
}

std::vector<ConflictRecord> SqlReportStore::Conflicts(const ConflictQuery &Query)
{
    return Guarded([&] {
        // Listing conflicts also requires the caller's own password.
        RequireOwnPassword();
        return ReadConflicts(*m_db, Query);
    });
}

void SqlReportStore::TakeServerVersion(int FormKey)
{
    Guarded([&] {
        // Only a logged-in unit with no waiting password change takes the server's values for its
        // form.
        RequireUnit();
        TakeServerValues(*m_db, FormKey);
    });
}

} // namespace lumir
