#include "MemoryReportStore.h"

#include "foundation/NolCore.h"
#include "report/ReportNames.h"
#include "store/StoreTexts.h"

#include <QRegularExpression>
#include <algorithm>

namespace lumir::test {

namespace {

// Throws a Refused StoreError carrying Why. Being noreturn, it can end a path in a function that
// returns a value.
[[noreturn]] void Refuse(const QString &Why)
{
    throw StoreError(StoreErrorKind::Refused, Why);
}

const QString NotEditor = QStringLiteral("Тайлангийн маягтыг зөвхөн 9-р түвшний эрхтэй хэрэглэгч өөрчилнө.");

// Numbers the titles from 1 in their order and pairs each index with its formula, empty formulas
// included. Three titles give indexes 1, 2 and 3.
std::vector<FormulaTitle> Formulas(const std::vector<FormTitle> &Titles)
{
    std::vector<FormulaTitle> out;
    for (std::size_t i = 0; i < Titles.size(); ++i)
        out.push_back({int(i) + 1, Titles[i].Formula});
    return out;
}

// True when any cell outside the first Rows by Columns holds a value other than zero. Zero cells
// beyond the bounds do not count, so shrinking over them loses nothing. In a 5x4 grid cut to 4x4,
// cell (5,2) holding 7 gives true, and holding 0 gives false.
bool HoldsBeyond(const EntryGrid &Values, int Rows, int Columns)
{
    for (int r = 1; r <= Values.Rows(); ++r)
        for (int c = 1; c <= Values.Columns(); ++c)
            if ((r > Rows || c > Columns) && !Values.IsEmpty(r, c) && Values.Value(r, c) != 0)
                return true;
    return false;
}

} // namespace

MemoryReportStore::MemoryReportStore(Data Start) : m_data(std::move(Start)) {}

// Every public operation calls this first, so turning m_reachable off makes the whole store fail
// as Unavailable.
void MemoryReportStore::Reach() const
{
    if (!m_reachable)
        throw StoreError(StoreErrorKind::Unavailable, QStringLiteral("Өгөгдөлтэй холбогдож чадсангүй."));
}

// Reachability is checked first, so an unreachable store still reports Unavailable rather than
// ProgramFault. Otherwise it always throws, which is why its callers end without a return
// statement.
void MemoryReportStore::NotKept() const
{
    Reach();
    throw StoreError(StoreErrorKind::ProgramFault,
                     QStringLiteral("Санах ойн туршилтын хадгалалт энэ үйлдлийг хийдэггүй."));
}

// Compares the stored Record.Name exactly with TrimLower of the argument, so a stored name matches
// only if it already has that form. Returns the first match or nullptr.
MemoryReportStore::User *MemoryReportStore::Find(const QString &Name)
{
    for (User &u : m_data.Users)
        if (u.Record.Name == TrimLower(Name))
            return &u;
    return nullptr;
}

// Looks the user up by key on each call, so no pointer into Users is held between calls. Returns
// nullptr when nobody is logged in or the key is no longer among the users.
const MemoryReportStore::User *MemoryReportStore::LoggedIn() const
{
    if (m_user.isEmpty())
        return nullptr;
    for (const User &u : m_data.Users)
        if (u.Record.Key == m_user)
            return &u;
    return nullptr;
}

// A Year of zero or less means the store's current year (m_data.Year). The first form with that
// key and year is returned.
FormDefinition *MemoryReportStore::Form(int Key, int Year)
{
    for (FormDefinition &f : m_data.Forms)
        if (f.Key == Key && f.Year == (Year > 0 ? Year : m_data.Year))
            return &f;
    return nullptr;
}

// The password check comes first, so a user who must change the password gets that refusal even
// with permission 9. With nobody logged in, the NotEditor refusal follows.
void MemoryReportStore::RequireEditor() const
{
    RequireOwnPassword();
    const User *u = LoggedIn();
    if (!u || u->Record.Permission != 9)
        Refuse(NotEditor);
}

// Does nothing when nobody is logged in. Callers that need a session check for it themselves.
void MemoryReportStore::RequireOwnPassword() const
{
    if (const User *u = LoggedIn(); u && u->Record.MustChange)
        Refuse(MustChangePasswordText());
}

// Own unit (both keys compared after PackUpper) or permission 9 reads anything. A user with a
// nonzero OrgKey reads only its own. A user with OrgKey 0 reads units with OrgKey above 0 in its
// Aimag (0 means every aimag) and its Soum (0 means the whole aimag). For me at Aimag 3, Soum 0, a
// unit at Aimag 3, Soum 5 is readable and one at Aimag 4 is not. The first user with that key
// decides, and an unknown unit reads as false.
bool MemoryReportStore::Reads(const QString &Unit) const
{
    const User *me = LoggedIn();
    if (!me)
        return false;
    if (PackUpper(Unit) == PackUpper(me->Record.Key) || me->Record.Permission == 9)
        return true;
    if (me->Record.OrgKey != 0)
        return false;
    for (const User &u : m_data.Users)
        if (PackUpper(u.Record.Key) == PackUpper(Unit))
            return u.Record.OrgKey > 0 &&
                   (me->Record.Aimag == 0 ||
                    (u.Record.Aimag == me->Record.Aimag && (me->Record.Soum == 0 || u.Record.Soum == me->Record.Soum)));
    return false;
}

// ----- The session -----

LoginOutcome MemoryReportStore::LogIn(const QString &Name, const QString &Password, bool)
{
    Reach();
    // The session is dropped before anything else, so a paused or failed attempt leaves nobody
    // logged in.
    m_user.clear();
    LoginOutcome outcome;
    const QString name = TrimLower(Name);
    // The throttle is keyed by the trimmed, lower-cased name. While a pause remains, the password
    // is not even compared.
    if (const int wait = m_throttle.Remaining(name); wait > 0) {
        outcome.Wait = wait;
        outcome.Paused = true;
        return outcome;
    }
    User *u = Find(name);
    // An unknown name, an empty name and a wrong password all count as one failure. Wait then
    // reports the pause that failure left, which may be zero.
    if (!u || name.isEmpty() || u->Password != Password) {
        m_throttle.Failed(name);
        outcome.Wait = m_throttle.Remaining(name);
        return outcome;
    }
    // A disabled user is refused only after the password matched, and the throttle is not reset
    // for them.
    if (u->Record.Disabled)
        Refuse(DisabledUserText());
    m_throttle.Succeeded(name);
    m_user = u->Record.Key;
    // The name is kept as typed, untrimmed, because Session reports it as Name and SetPassword
    // compares against it.
    m_typedName = Name;
    outcome.Done = true;
    return outcome;
}

void MemoryReportStore::LogOut()
{
    m_user.clear();
}

StoreSession MemoryReportStore::Session() const
{
    // With nobody logged in, a default StoreSession is returned with LoggedIn unset. Job is taken
    // from the record's Unit.
    StoreSession s;
    const User *u = LoggedIn();
    if (!u)
        return s;
    s.LoggedIn = true;
    s.UserKey = u->Record.Key;
    s.Name = m_typedName;
    s.FullName = u->Record.FullName;
    s.Job = u->Record.Unit;
    s.OrgKey = u->Record.OrgKey;
    s.Aimag = u->Record.Aimag;
    s.Soum = u->Record.Soum;
    s.UnitNumber = u->Record.UnitNumber;
    s.Level = u->Record.Level;
    s.Permission = u->Record.Permission;
    s.MustChangePassword = u->Record.MustChange;
    return s;
}

bool MemoryReportStore::ChangePassword(const QString &Old, const QString &New)
{
    Reach();
    // The new password is judged before the old one is compared, so a weak new password is refused
    // even when the old one is wrong.
    if (const QString problem = NewPasswordProblem(New); !problem.isEmpty())
        Refuse(problem);
    const User *me = LoggedIn();
    // Looked up again by name to get a writable record. Having no session or a wrong old password
    // returns false rather than throwing.
    User *u = me ? Find(me->Record.Name) : nullptr;
    if (!u || u->Password != Old)
        return false;
    u->Password = New;
    u->Record.MustChange = false;
    return true;
}

bool MemoryReportStore::SetPassword(const QString &Name, const QString &Password)
{
    Reach();
    const StoreSession s = Session();
    // Besides administrators, only a logged-in user who must change the password may set it, and
    // only their own, compared by trimmed, lower-cased name.
    const bool ownAfterReset = s.LoggedIn && s.MustChangePassword && TrimLower(Name) == TrimLower(s.Name);
    if (!s.Administrator() && !ownAfterReset)
        Refuse(AdministratorOnlyText());
    if (const QString problem = NewPasswordProblem(Password); !problem.isEmpty())
        Refuse(problem);
    User *u = Find(Name);
    if (!u)
        return false;
    u->Password = Password;
    // The flag is cleared only when the user sets their own password. An administrator setting
    // another user's password leaves that user's MustChange as it was.
    if (u->Record.Key == m_user)
        u->Record.MustChange = false;
    return true;
}

// ----- Forms -----

std::vector<UnitForm> MemoryReportStore::UnitForms()
{
    Reach();
    std::vector<UnitForm> forms;
    // Without a session the list is empty rather than refused.
    if (m_user.isEmpty())
        return forms;
    for (const FormDefinition &f : m_data.Forms) {
        // Only forms of the current year with at least one column are listed.
        if (f.Year != m_data.Year || f.Columns <= 0)
            continue;
        // Because this inserts a default Report for each listed form, a later ReadLock for the
        // unit finds StatusStored true.
        Report &r = m_data.Reports[{f.Key, f.Year, m_user}]; // the status row a unit's list makes
        UnitForm u;
        u.Info.SetKey(f.Key);
        u.Info.SetTitle(f.Name);
        u.Info.SetRow(f.Rows);
        u.Info.SetColumn(f.Columns);
        u.Valid = r.Valid;
        u.Confirmed = r.Confirmed;
        forms.push_back(u);
    }
    // Ordered by QString's operator<, which compares UTF-16 code units rather than by locale.
    std::sort(forms.begin(), forms.end(),
              [](const UnitForm &A, const UnitForm &B) { return A.Info.Title() < B.Info.Title(); });
    return forms;
}

std::vector<CatalogueEntry> MemoryReportStore::Catalogue(int Year)
{
    Reach();
    std::vector<CatalogueEntry> entries;
    for (const FormDefinition &f : m_data.Forms)
        if (f.Year == (Year > 0 ? Year : m_data.Year))
            entries.push_back({f.Key, f.Year, f.Group, f.Name, f.Rows, f.Columns});
    // Ordered by Group, then by Name within a group.
    std::sort(entries.begin(), entries.end(), [](const CatalogueEntry &A, const CatalogueEntry &B) {
        return std::tie(A.Group, A.Name) < std::tie(B.Group, B.Name);
    });
    return entries;
}

std::optional<FormDefinition> MemoryReportStore::ReadForm(int Key, int Year)
{
    Reach();
    if (const FormDefinition *f = Form(Key, Year))
        return *f;
    return std::nullopt;
}

std::vector<FormTitleRow> MemoryReportStore::Titles(int FormKey, int Kind)
{
    Reach();
    std::vector<FormTitleRow> rows;
    const FormDefinition *f = Form(FormKey, 0);
    if (!f)
        return rows;
    // Kind 1 selects the column titles; any other Kind selects the row titles. Titles are numbered
    // from 1, and a missing current-year form gives an empty list.
    const std::vector<FormTitle> &titles = Kind == 1 ? f->ColumnTitles : f->RowTitles;
    for (std::size_t i = 0; i < titles.size(); ++i)
        rows.push_back({int(i) + 1, titles[i].Text, titles[i].Formula});
    return rows;
}

void MemoryReportStore::CreateForm(FormDefinition &Form)
{
    Reach();
    RequireEditor();
    FormDefinition form = Form;
    // A temporary key of 1 lets the form pass validation. The real key, one above the largest key
    // in any year, is set below: with keys 3 and 7 present the new form gets 8, and an empty store
    // gives 1.
    form.Key = 1;
    form.Year = form.Year > 0 ? form.Year : m_data.Year;
    form.Resize(form.Rows, form.Columns);
    if (const std::vector<FormProblem> problems = ValidateForm(form); !problems.empty())
        Refuse(problems.front().Message);
    int key = 0;
    for (const FormDefinition &f : m_data.Forms)
        key = std::max(key, f.Key);
    form.Key = key + 1;
    m_data.Forms.push_back(form);
    // Written back so the caller learns the assigned key and the year used.
    Form = form;
}

int MemoryReportStore::SaveForm(const FormDefinition &Form)
{
    Reach();
    RequireEditor();
    FormDefinition form = Form;
    form.Year = form.Year > 0 ? form.Year : m_data.Year;
    form.Resize(form.Rows, form.Columns);
    if (const std::vector<FormProblem> problems = ValidateForm(form); !problems.empty())
        Refuse(problems.front().Message);
    if (form.Key < 1)
        Refuse(QStringLiteral("Тайлангийн түлхүүр 1 ... 999999 байна."));
    // Counts reports of this key in every year whose non-zero values fall outside the new size.
    // Any such report refuses the whole save before anything changes.
    if (const int lost = ReportsBeyond(form.Key, form.Rows, form.Columns); lost > 0)
        Refuse(QStringLiteral("Маягтыг багасгавал %1 хадгалсан тайлангийн утга алдагдана. Хэмжээг өөрчилсөнгүй.")
                   .arg(lost));
    if (FormDefinition *stored = this->Form(form.Key, form.Year))
        *stored = form;
    else
        m_data.Forms.push_back(form);
    // The titles belong to the key: every year of it has them.
    for (FormDefinition &f : m_data.Forms)
        if (f.Key == form.Key) {
            // The titles are copied to every year of the key, each copy then resized to its own
            // year's rows and columns.
            f.ColumnTitles = form.ColumnTitles;
            f.RowTitles = form.RowTitles;
            f.Resize(f.Rows, f.Columns);
        }
    // The confirmed reports the changed formulas fail.
    int failing = 0;
    // Each confirmed report of the key, in any year, is checked against the new formulas, and the
    // count of failing ones is returned. Their values and Confirmed state are left untouched.
    for (const auto &[key, report] : m_data.Reports) {
        if (std::get<0>(key) != form.Key || !report.Confirmed)
            continue;
        EntryCheck check;
        failing +=
            !check.CheckEntryValues(report.Values, Formulas(form.ColumnTitles), Formulas(form.RowTitles)).Correct();
    }
    return failing;
}

int MemoryReportStore::ReportsBeyond(int Key, int Rows, int Columns)
{
    Reach();
    int count = 0;
    for (const auto &[key, report] : m_data.Reports)
        count += std::get<0>(key) == Key && HoldsBeyond(report.Values, Rows, Columns);
    return count;
}

YearCopyResult MemoryReportStore::CopyYear(int From, int To)
{
    Reach();
    RequireEditor();
    // Both years must lie in 1900 to 2100 inclusive.
    if (From < 1900 || From > 2100 || To < 1900 || To > 2100)
        Refuse(QStringLiteral("Он 1900-2100 хооронд байна."));
    if (From == To)
        Refuse(QStringLiteral("Хуулах хоёр он өөр байх ёстой."));
    YearCopyResult result;
    std::vector<FormDefinition> copies;
    for (const FormDefinition &f : m_data.Forms) {
        if (f.Year != From)
            continue;
        // Each form is reported as its key, a space and its name, for example "12 " followed by
        // the name.
        const QString name = QString::number(f.Key) + QLatin1Char(' ') + f.Name;
        if (Form(f.Key, To)) {
            result.Present << name;
        } else {
            FormDefinition copy = f;
            copy.Year = To;
            copies.push_back(copy);
            result.Copied << name;
        }
    }
    // The copies are appended only after the loop, since pushing into m_data.Forms while the
    // range-for walks it could invalidate the loop's iterators.
    m_data.Forms.insert(m_data.Forms.end(), copies.begin(), copies.end());
    return result;
}

// ----- Reports -----

std::optional<QString> MemoryReportStore::ReadableUnit(const QString &Unit) const
{
    Reach();
    if (m_user.isEmpty())
        return std::nullopt;
    // An empty Unit means the logged-in user's own. A unit out of scope throws Refused rather than
    // giving nullopt, which means only that nobody is logged in.
    const QString unit = Unit.isEmpty() ? m_user : Unit;
    if (!Reads(unit))
        Refuse(OutOfScopeText(unit));
    return unit;
}

std::optional<StoredReport> MemoryReportStore::ReadReport(const ReportInfo &Form, const QString &Unit)
{
    const std::optional<QString> read = ReadableUnit(Unit);
    if (!read)
        return std::nullopt;
    const QString &unit = *read;
    StoredReport report;
    report.Info.Assign(&Form);
    // The grid is sized from the caller's ReportInfo, not from the stored form. Column titles come
    // from the current-year form, filled up to that many columns.
    const int rows = report.Info.Row(), columns = report.Info.Column();
    report.Values = EntryGrid(rows, columns);
    report.ColumnTitles = QStringList(columns);
    for (int r = 1; r <= rows; ++r)
        report.RowTitles << GeneratedRowTitle(r);
    if (const FormDefinition *f = this->Form(Form.Key(), 0)) {
        for (std::size_t c = 0; c < f->ColumnTitles.size() && int(c) < columns; ++c)
            report.ColumnTitles[qsizetype(c)] = f->ColumnTitles[c].Text;
        report.ColumnFormulas = Formulas(f->ColumnTitles);
        report.RowFormulas = Formulas(f->RowTitles);
    }
    // Only the current year's report is read. Stored values are copied only where both the stored
    // and requested sizes reach.
    const auto stored = m_data.Reports.find({Form.Key(), m_data.Year, unit});
    if (stored != m_data.Reports.end()) {
        const Report &r = stored->second;
        report.Version = r.Version;
        for (int row = 1; row <= std::min(rows, r.Values.Rows()); ++row) {
            // A stored row title replaces the generated one only when it is non-empty.
            if (row <= r.RowTitles.size() && !r.RowTitles[row - 1].isEmpty())
                report.RowTitles[row - 1] = r.RowTitles[row - 1];
            for (int c = 1; c <= std::min(columns, r.Values.Columns()); ++c)
                if (!r.Values.IsEmpty(row, c))
                    report.Values.SetValue(row, c, r.Values.Value(row, c));
        }
    }
    return report;
}

std::optional<EntryGrid> MemoryReportStore::ReadLastYear(const ReportInfo &Form, const QString &Unit)
{
    const std::optional<QString> read = ReadableUnit(Unit);
    if (!read)
        return std::nullopt;
    const QString &unit = *read;
    const auto stored = m_data.Reports.find({Form.Key(), m_data.Year - 1, unit});
    // A last-year report with Valid 0 was never saved through a check, so it counts as absent.
    if (stored == m_data.Reports.end() || stored->second.Valid == 0)
        return std::nullopt;
    // The result takes the current form's size, and last year's cells are copied where both
    // overlap. A 10x4 report read into a 12x5 form leaves rows 11 and 12 and column 5 empty.
    EntryGrid grid(Form.Row(), Form.Column());
    const EntryGrid &last = stored->second.Values;
    for (int r = 1; r <= std::min(grid.Rows(), last.Rows()); ++r)
        for (int c = 1; c <= std::min(grid.Columns(), last.Columns()); ++c)
            if (!last.IsEmpty(r, c))
                grid.SetValue(r, c, last.Value(r, c));
    return grid;
}

std::function<std::optional<EntryGrid>()> MemoryReportStore::LastYearApart(const ReportInfo &)
{
    // The returned std::function is empty, so it tests false.
    return {}; // one thing at a time
}

SaveOutcome MemoryReportStore::SaveReport(const ReportInfo &Form, const EntryGrid &Values,
                                          const std::optional<SaveFormulas> &Formulas, SaveLines Lines, AuditAction)
{
    Reach();
    if (m_user.isEmpty())
        Refuse(QStringLiteral("Хэрэглэгч нэвтрээгүй байна."));
    RequireOwnPassword();
    const FormDefinition *f = this->Form(Form.Key(), 0);
    if (!f)
        throw StoreError(StoreErrorKind::NotFound, QStringLiteral("Ийм маягт алга: %1").arg(Form.Key()));
    // A confirmed report is locked and the save throws Locked with the lock's text.
    if (const ReportLock lock = ReadLock(Form.Key(), m_user); lock.Locked)
        throw StoreError(StoreErrorKind::Locked, lock.Text());
    EntryCheck check;
    check.SetFirstErrorOnly(Lines == SaveLines::FirstOnly);
    // Formulas passed by the caller take the place of the form's own formulas.
    const EntryCheckResult result =
        Formulas ? check.CheckEntryValues(Values, Formulas->Columns, Formulas->Rows)
                 : check.CheckEntryValues(Values, test::Formulas(f->ColumnTitles), test::Formulas(f->RowTitles));
    Report &r = m_data.Reports[{Form.Key(), m_data.Year, m_user}];
    // The values are stored whatever the check says: Valid is 1 when correct and 2 otherwise.
    r.Values = Values;
    r.Valid = result.Correct() ? 1 : 2;
    ++r.Version;
    // Clearing the copy marks means a later SendReport with the earlier copy id is not taken as a
    // repeat of what is stored.
    r.CopyId.clear();
    r.CopyVersion = 0;
    return SaveOutcome{result.Correct(), result.Texts(), result.Failure};
}

ReportLock MemoryReportStore::ReadLock(int FormKey, const QString &Unit)
{
    Reach();
    ReportLock lock;
    // Without a report row for the current year, the lock is default: not stored and not locked.
    const auto stored = m_data.Reports.find({FormKey, m_data.Year, Unit});
    if (stored == m_data.Reports.end())
        return lock;
    lock.StatusStored = true;
    // A report is locked exactly when it is confirmed.
    lock.Locked = stored->second.Confirmed;
    if (lock.Locked) {
        lock.By = stored->second.By;
        lock.When = stored->second.When;
        // The fallback name stays only when no user has the By key. If several users match, the
        // last one wins.
        lock.ByName = QStringLiteral("статистикч");
        for (const User &u : m_data.Users)
            if (u.Record.Key == lock.By)
                lock.ByName = u.Record.FullName;
    }
    return lock;
}

// ----- What this store does not keep -----

ApprovalBatch MemoryReportStore::Confirm(int, const QStringList &, bool)
{
    // Each operation of this section throws through NotKept.
    NotKept();
}
ReportScope MemoryReportStore::ReadScope(int)
{
    NotKept();
}
bool MemoryReportStore::StreamRows(int, int, const StreamVisit &, qint64 *, bool)
{
    NotKept();
}
// The consolidation's sums and last year's reads are the SQL store's: this store does not keep them.
std::optional<std::vector<SumRow>> MemoryReportStore::SumsOfAllRows(int, int)
{
    NotKept();
}

std::optional<std::vector<SumRow>> MemoryReportStore::SumsByArea(int, int, int)
{
    NotKept();
}

std::optional<std::vector<AreaRowSum>> MemoryReportStore::SumsOfColumn(int, int)
{
    NotKept();
}

void MemoryReportStore::SetReadingLastYear(bool On)
{
    // Turning last-year reading off is accepted and does nothing; only turning it on throws.
    if (On)
        NotKept();
}

ApprovalResult MemoryReportStore::ConfirmReport(int, const QString &, bool)
{
    NotKept();
}

QString MemoryReportStore::UserKeyOf(const QString &Name)
{
    Reach();
    if (const User *u = Find(Name))
        return u->Record.Key;
    // The name is cut to 100 characters in the message.
    throw StoreError(StoreErrorKind::NotFound, QStringLiteral("Хэрэглэгч олдсонгүй: ") + Name.left(100));
}

std::optional<std::vector<SumRow>> MemoryReportStore::SumsByRow(int, int, const QStringList &)
{
    NotKept();
}
bool MemoryReportStore::SumsMayOverflow(int, int)
{
    NotKept();
}
std::vector<RegionEntry> MemoryReportStore::Regions()
{
    NotKept();
}
std::vector<AreaRecord> MemoryReportStore::Areas()
{
    NotKept();
}
std::vector<FormSubmission> MemoryReportStore::FormSubmissions()
{
    NotKept();
}
std::vector<RegionSubmission> MemoryReportStore::RegionSubmissions(int, bool)
{
    NotKept();
}
std::vector<OpenUnit> MemoryReportStore::OpenUnits(int)
{
    NotKept();
}
int MemoryReportStore::ChangeUser(const UserChange &)
{
    NotKept();
}
int MemoryReportStore::NextFreeSoum(int)
{
    NotKept();
}
void MemoryReportStore::ChangeRegion(const RegionChange &)
{
    NotKept();
}
std::vector<AuditEntry> MemoryReportStore::Audit(const AuditQuery &)
{
    NotKept();
}
AuditNames MemoryReportStore::AuditNamesOf(const std::vector<AuditEntry> &)
{
    NotKept();
}

// ----- The users, read -----

bool MemoryReportStore::HasAdministrator()
{
    Reach();
    // Any user with permission 9 counts, whether logged in or not, and no session is needed.
    return std::any_of(m_data.Users.begin(), m_data.Users.end(),
                       [](const User &u) { return u.Record.Permission == 9; });
}

QList<UserRecord> MemoryReportStore::Users(const UserFilter &Filter)
{
    Reach();
    const User *me = LoggedIn();
    // Only a logged-in user with permission 9 may list users.
    if (!me || me->Record.Permission != 9)
        Refuse(AdministratorOnlyText());
    QList<UserRecord> out;
    for (const User &u : m_data.Users) {
        const UserRecord &r = u.Record;
        // An Aimag or OrgType of 0 in the filter means any.
        if ((Filter.Aimag != 0 && r.Aimag != Filter.Aimag) || (Filter.OrgType != 0 && r.OrgType != Filter.OrgType))
            continue;
        // The trimmed text is searched case-insensitively in key, name, full name and unit joined
        // with newlines, so one match cannot run across two fields.
        if (!Filter.Text.trimmed().isEmpty() &&
            !(r.Key + QLatin1Char('\n') + r.Name + QLatin1Char('\n') + r.FullName + QLatin1Char('\n') + r.Unit)
                 .contains(Filter.Text.trimmed(), Qt::CaseInsensitive))
            continue;
        out << r;
    }
    // Ordered by login name.
    std::sort(out.begin(), out.end(), [](const UserRecord &A, const UserRecord &B) { return A.Name < B.Name; });
    return out;
}

// ----- The unit's offline copy -----

UnitCopy MemoryReportStore::PullCopy(const CopyRegistration &)
{
    NotKept();
}

SendResult MemoryReportStore::SendReport(const ReportSend &Send)
{
    Reach();
    const User *user = LoggedIn();
    if (!user)
        Refuse(QStringLiteral("Хэрэглэгч нэвтрээгүй байна."));
    RequireOwnPassword();
    // Only a unit, meaning an OrgKey of 1 or more, may send. Statistics users are refused.
    if (user->Record.OrgKey < 1)
        Refuse(QStringLiteral("Тайланг зөвхөн нэгж илгээнэ."));
    const FormDefinition *f = Form(Send.FormKey, 0);
    if (!f || f->Columns <= 0)
        Refuse(QStringLiteral("%1 дугаартай маягт таны энэ оны маягтуудад байхгүй.").arg(Send.FormKey));
    // The values must have exactly the form's current rows and columns.
    if (Send.Values.Rows() != f->Rows || Send.Values.Columns() != f->Columns)
        Refuse(QStringLiteral("«%1» маягтын утга %2 мөр, %3 баганатай байх ёстой.")
                   .arg(f->Name)
                   .arg(f->Rows)
                   .arg(f->Columns));
    if (Send.Base < 0 || Send.CopyVersion < 0)
        Refuse(QStringLiteral("Хувилбарын дугаар сөрөг байж болохгүй."));
    // The copy id must be 16 to 64 letters, digits, underscores or hyphens.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{16,64}$")).match(Send.CopyId).hasMatch())
        Refuse(QStringLiteral("Хуулбарын дугаар буруу байна."));
    SendResult result;
    result.FormKey = f->Key;
    result.Title = f->Name;
    // The report row is created here if missing, so Version reports what the server held before
    // this send.
    Report &r = m_data.Reports[{f->Key, m_data.Year, m_user}];
    result.Version = r.Version;
    // A confirmed report is returned as Refused with the lock text rather than thrown.
    if (const ReportLock lock = ReadLock(f->Key, m_user); lock.Locked) {
        result.State = SendState::Refused;
        result.Why = lock.Text();
        return result;
    }
    const bool sameCopy = !r.CopyId.isEmpty() && r.CopyId == Send.CopyId;
    // The same copy id and copy version is a repeat of a send already stored. It is answered as
    // Sent and AlreadyStored without writing anything.
    if (sameCopy && r.CopyVersion == Send.CopyVersion) {
        result.State = SendState::Sent;
        result.AlreadyStored = true;
        result.Check.Correct = r.Valid == 1;
        return result;
    }
    // Finds the first open conflict of this unit and form in the current year. It is re-run
    // because resolving one changes what it finds.
    const auto openConflict = [&] {
        return std::find_if(m_data.Conflicts.begin(), m_data.Conflicts.end(), [&](const ConflictRecord &c) {
            return c.Unit == m_user && c.FormKey == f->Key && c.Year == m_data.Year && c.Choice == ConflictChoice::Open;
        });
    };
    // Accepted when the sender's base is the server's version, or when the same copy sends a newer
    // copy version. With the server at Version 3, Base 3 stores the values as version 4, while
    // Base 2 from another copy goes on to the conflict path.
    if (r.Version == Send.Base || (sameCopy && r.CopyVersion < Send.CopyVersion)) {
        EntryCheck check;
        const EntryCheckResult checked =
            check.CheckEntryValues(Send.Values, test::Formulas(f->ColumnTitles), test::Formulas(f->RowTitles));
        r.Values = Send.Values;
        r.Valid = checked.Correct() ? 1 : 2;
        ++r.Version;
        r.CopyId = Send.CopyId;
        r.CopyVersion = Send.CopyVersion;
        // Each open conflict for the form is closed as the unit's choice. The loop ends because a
        // closed record no longer matches.
        for (auto c = openConflict(); c != m_data.Conflicts.end(); c = openConflict()) {
            c->Choice = ConflictChoice::Unit;
            c->Chosen = QDateTime::currentDateTimeUtc();
            c->ChosenBy = m_user;
        }
        result.State = SendState::Sent;
        result.Version = r.Version;
        result.Check = SaveOutcome{checked.Correct(), checked.Texts(), checked.Failure};
        return result;
    }
    // The server counts as holding a report once it has a version or a checked state. Only then
    // are its values copied into the comparison grid; otherwise the grid stays empty.
    const bool held = r.Version > 0 || r.Valid == 1 || r.Valid == 2;
    EntryGrid server(f->Rows, f->Columns);
    if (held)
        for (int row = 1; row <= std::min(f->Rows, r.Values.Rows()); ++row)
            for (int c = 1; c <= std::min(f->Columns, r.Values.Columns()); ++c)
                if (!r.Values.IsEmpty(row, c))
                    server.SetValue(row, c, r.Values.Value(row, c));
    std::vector<ConflictCell> cells;
    // Every cell of the form's size is compared, and each difference records the server's cell
    // next to the sent one.
    for (int row = 1; row <= f->Rows; ++row)
        for (int c = 1; c <= f->Columns; ++c)
            if (server.Cell(row, c) != Send.Values.Cell(row, c))
                cells.push_back({row, c, server.Cell(row, c), Send.Values.Cell(row, c)});
    // Sent values equal to the server's make no conflict and are answered as already stored.
    if (cells.empty()) {
        result.State = SendState::Sent;
        result.AlreadyStored = true;
        result.Check.Correct = r.Valid == 1;
        return result;
    }
    // An open conflict is reused and refreshed, so repeated conflicting sends update one record
    // instead of adding more.
    auto open = openConflict();
    if (open == m_data.Conflicts.end()) {
        ConflictRecord c;
        // Keys follow the count: the first record gets 1, the second 2, while records are only
        // appended.
        c.Key = int(m_data.Conflicts.size()) + 1;
        c.Unit = m_user;
        c.UnitName = user->Record.Unit;
        c.FormKey = f->Key;
        c.Year = m_data.Year;
        c.FormTitle = f->Name;
        m_data.Conflicts.push_back(c);
        open = m_data.Conflicts.end() - 1;
    }
    open->Base = Send.Base;
    open->ServerVersion = r.Version;
    open->When = QDateTime::currentDateTimeUtc();
    open->SentBy = m_user;
    open->Origin = QStringLiteral("push");
    open->Cells = cells;
    result.State = SendState::Conflict;
    result.ConflictKey = open->Key;
    // Server is filled only when the server holds a report.
    if (held)
        result.Server = server;
    result.Why =
        QStringLiteral("Серверийн тайлан хуулбарыг авснаас хойш өөрчлөгдсөн: %1 нүд ялгаатай.").arg(cells.size());
    return result;
}

std::vector<SendResult> MemoryReportStore::ReceivePack(const QByteArray &)
{
    NotKept();
}

std::vector<ConflictRecord> MemoryReportStore::Conflicts(const ConflictQuery &Query)
{
    Reach();
    const User *user = LoggedIn();
    if (!user)
        return {};
    // Only a unit's own: a statistics user's scope is not kept here.
    if (user->Record.OrgKey < 1)
        NotKept();
    std::vector<ConflictRecord> out;
    // Walked from the back, so the newest records come first.
    for (auto c = m_data.Conflicts.rbegin(); c != m_data.Conflicts.rend(); ++c) {
        // Only the logged-in unit's own conflicts of the current year are kept. A Query.Unit
        // naming another unit therefore yields nothing.
        if (c->Unit != m_user || c->Year != m_data.Year || (Query.Form != 0 && c->FormKey != Query.Form) ||
            (!Query.Unit.isEmpty() && c->Unit != Query.Unit) || (Query.OpenOnly && c->Choice != ConflictChoice::Open))
            continue;
        out.push_back(*c);
        // Cell lists are dropped unless the query asks for them.
        if (!Query.Cells)
            out.back().Cells.clear();
    }
    return out;
}

void MemoryReportStore::TakeServerVersion(int FormKey)
{
    Reach();
    const User *user = LoggedIn();
    if (!user)
        Refuse(QStringLiteral("Хэрэглэгч нэвтрээгүй байна."));
    RequireOwnPassword();
    if (user->Record.OrgKey < 1)
        Refuse(QStringLiteral("Тайланг зөвхөн нэгж илгээнэ."));
    // Each open conflict of the form is closed as the server's choice. The stored report is not
    // changed, and with no open conflict nothing happens.
    for (ConflictRecord &c : m_data.Conflicts)
        if (c.Unit == m_user && c.FormKey == FormKey && c.Year == m_data.Year && c.Choice == ConflictChoice::Open) {
            c.Choice = ConflictChoice::Server;
            c.Chosen = QDateTime::currentDateTimeUtc();
            c.ChosenBy = m_user;
        }
}

} // namespace lumir::test
