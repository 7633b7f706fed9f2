#pragma once
// SqlReportStore: the store of a program that talks to the database itself, over the data module (TAppDB) and
// the operations written on it. It is the one place where the seam meets SQL: the windows and commands hold a
// ReportStore and never see the data module, its datasets or a statement.
//
// Besides the store's operations it offers what only a store that owns a database does: opening and closing
// the connection, setting up and upgrading the tables, the statement trace, a visit that only reads. The
// programs' start-up and `lumir-cli db` use these; nothing else needs them.

#include "store/DemoSet.h"
#include "store/ReportStore.h"

#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

namespace lumir {

class TAppCore;
class TAppDB;
struct StartProfile;

class SqlReportStore final : public ReportStore {
public:
    // A store of its own data module, made as the program starts (see TAppDB's constructor).
    SqlReportStore(TAppCore &Core, const StartProfile &Start);
    // A store over a data module that lives elsewhere (the tests' scratch databases).
    explicit SqlReportStore(TAppDB &Db);
    ~SqlReportStore() override;
    SqlReportStore(const SqlReportStore &) = delete;
    SqlReportStore &operator=(const SqlReportStore &) = delete;

    // ----- ReportStore -----
    LoginOutcome LogIn(const QString &Name, const QString &Password, bool Remember) override;
    void LogOut() override;
    StoreSession Session() const override;
    bool ChangePassword(const QString &Old, const QString &New) override;
    bool SetPassword(const QString &Name, const QString &Password) override;
    int WorkingYear() const override;
    bool Available() override;
    bool Connect() override;

    std::vector<UnitForm> UnitForms() override;
    std::vector<CatalogueEntry> Catalogue(int Year = 0) override;
    std::optional<FormDefinition> ReadForm(int Key, int Year = 0) override;
    std::vector<FormTitleRow> Titles(int FormKey, int Kind) override;
    void CreateForm(FormDefinition &Form) override;
    int SaveForm(const FormDefinition &Form) override;
    int ReportsBeyond(int Key, int Rows, int Columns) override;
    YearCopyResult CopyYear(int From, int To) override;
    bool HasCatalogue() override;

    std::optional<StoredReport> ReadReport(const ReportInfo &Form, const QString &Unit = QString()) override;
    std::optional<EntryGrid> ReadLastYear(const ReportInfo &Form, const QString &Unit = QString()) override;
    std::function<std::optional<EntryGrid>()> LastYearApart(const ReportInfo &Form) override;
    SaveOutcome SaveReport(const ReportInfo &Form, const EntryGrid &Values,
                           const std::optional<SaveFormulas> &Formulas = std::nullopt, SaveLines Lines = SaveLines::All,
                           AuditAction Action = AuditAction::Save) override;
    ReportLock ReadLock(int FormKey, const QString &Unit) override;
    ApprovalBatch Confirm(int FormKey, const QStringList &Units, bool Undo) override;
    ApprovalResult ConfirmReport(int FormKey, const QString &Unit, bool Undo) override;
    UnitCopy PullCopy(const CopyRegistration &Copy) override;
    SendResult SendReport(const ReportSend &Send) override;
    std::vector<SendResult> ReceivePack(const QByteArray &File) override;
    std::vector<ConflictRecord> Conflicts(const ConflictQuery &Query) override;
    void TakeServerVersion(int FormKey) override;

    ReportScope ReadScope(int FormKey) override;
    bool StreamRows(int FormKey, int Columns, const StreamVisit &Visit, qint64 *RowCount = nullptr,
                    bool ByUnit = true) override;
    bool SumsNearData() const override;
    std::optional<std::vector<SumRow>> SumsByRow(int FormKey, int Columns, const QStringList &Units) override;
    bool SumsMayOverflow(int FormKey, int Columns) override;
    std::vector<RegionEntry> Regions() override;
    std::vector<AreaRecord> Areas() override;
    std::vector<FormSubmission> FormSubmissions() override;
    std::vector<RegionSubmission> RegionSubmissions(int FormKey, bool BySoum) override;
    std::vector<OpenUnit> OpenUnits(int FormKey) override;
    std::optional<std::vector<SumRow>> SumsOfAllRows(int FormKey, int Columns) override;
    std::optional<std::vector<SumRow>> SumsByArea(int FormKey, int Columns, int Row) override;
    std::optional<std::vector<AreaRowSum>> SumsOfColumn(int FormKey, int Column) override;
    void SetReadingLastYear(bool On) override;
    bool HasRegionList() override;

    bool HasAdministrator() override;
    QList<UserRecord> Users(const UserFilter &Filter = {}) override;
    int ChangeUser(const UserChange &Change) override;
    int NextFreeSoum(int Aimag) override;
    void ChangeRegion(const RegionChange &Change) override;
    std::vector<AuditEntry> Audit(const AuditQuery &Query) override;
    AuditNames AuditNamesOf(const std::vector<AuditEntry> &Rows) override;
    QString UserKeyOf(const QString &Name) override;

    // ----- Acting for the service -----

    // Makes the user whose key is UserKey the logged-in user of this store, from the user's row as a login reads
    // it (no password, no login stamp), and forgets what the store remembered of the user before: the service
    // calls it for every request of a session, so a user disabled or moved meanwhile is refused or rescoped at
    // once. Refused when there is no such user or the user is disabled; a password waiting for its change after
    // a reset is kept (only the change is then done).
    void ActAs(const QString &UserKey);

    // ----- The database itself -----

    // Opens (Value true) or closes the connection; true when it is open afterwards.
    bool SetConnected(bool Value);
    // A visit that only reads: no login stamp, no tables made (see TAppDB::SetReadOnly).
    void SetReadOnly(bool Value);
    // Whether connections that opened are remembered for the next start.
    void SetRememberConnection(bool Value);
    // Every statement sent goes to Sink: the canonical text and the engine's text.
    void SetTrace(std::function<void(const QString &Canonical, const QString &Engine)> Sink);
    // Creates what the database lacks (tables, columns, indexes); Created receives the tables made, Added the
    // columns and indexes added to older tables. The login names held by more than one user are returned.
    QStringList Upgrade(QStringList *Created = nullptr, QStringList *Added = nullptr);
    // What `lumir-cli db` looks at besides Upgrade: whether the user table is there, whether it has rows, and
    // how many users have exactly the login name Name (the rows of a name Upgrade found doubled; a login looks
    // names up as they are written).
    bool HasUserTable();
    bool HasUsers();
    int UsersNamedExactly(const QString &Name);
    // Loads the demonstration data set (DemoSet.h) into an empty database, making the tables it lacks; Refused
    // when the user table has rows already.
    DemoSummary LoadDemo();

    // The data module under the store, for the code below the seam and the tests. Windows and commands never
    // call it.
    TAppDB &Data() { return *m_db; }

private:
    struct LastYearHold;

    // Refuses a change while the logged-in user's password waits for its change after a reset.
    void RequireOwnPassword() const;
    // Refuses (StoreError Refused) anybody but a logged-in unit whose password needs no change.
    void RequireUnit();
    // Refuses the read of another unit's report unless the user is the administrator or a statistics user whose
    // scope holds the unit.
    void RequireReadable(int FormKey, const QString &Unit);
    // What the store remembers of the logged-in user goes with a login and a logout.
    void ForgetSession();

    std::unique_ptr<TAppDB> m_owned;
    TAppDB *m_db = nullptr;
    std::unique_ptr<LastYearHold> m_lastYear; // set while the reads read last year
    bool m_mustChange = false;                // as the login found it; the user's own change of the password clears it
    bool m_mustChangeKnown = false;           // the login was this store's, so m_mustChange is the user's state
    // The forms whose status row of the logged-in unit is known to exist (its form list made them).
    QSet<int> m_statusKnown;
    // The unit keys (as the login stamps them) of the scope last read of each form.
    std::map<int, QSet<QString>> m_scopeKeys;
};

} // namespace lumir
