#pragma once
// A store kept in memory, for tests that need a store without a database: the login and the session, the
// unit's forms, the catalogue with its changes, and reports saved, checked and read back, with the rules the
// contract states for them (tests/core/store runs it). It keeps no administration: users, regions, the
// confirmation, the scope's counts, the consolidation's reads and the audit trail fail with ProgramFault, and the
// contract's tests of those skip it. Of a unit's copy it keeps the reports' versions, the send's rule and the
// unit's own conflicts; a pull and a pack's receipt (which need the copies' keys and a statistics user's scope)
// fail with ProgramFault too.

#include "data/LoginThrottle.h"
#include "store/ReportStore.h"

#include <QDateTime>
#include <map>
#include <tuple>
#include <vector>

namespace lumir::test {

class MemoryReportStore final : public ReportStore {
public:
    struct User {
        UserRecord Record;
        QString Password;
    };
    // A unit's report of a form in a year, with its status row.
    struct Report {
        EntryGrid Values{1, 1};
        QStringList RowTitles; // as stored with the values; an empty one reads as the generated title
        int Valid = 0;         // 1 correct, 2 with errors, else not entered
        bool Confirmed = false;
        QString By; // the confirming user's key
        QDateTime When;
        int Version = 0; // one more with every store of the values
        QString CopyId;  // the copy whose send stored them last; empty after a save
        int CopyVersion = 0;
    };
    using ReportKey = std::tuple<int, int, QString>; // form key, year, unit key
    struct Data {
        int Year = 2021;
        std::vector<User> Users;
        std::vector<FormDefinition> Forms; // every year's catalogue; a form's titles are shared by its years
        std::map<ReportKey, Report> Reports;
        std::vector<ConflictRecord> Conflicts; // in the order recorded
    };

    explicit MemoryReportStore(Data Start);
    // A store that cannot reach its data: Available is false and every other operation fails as Unavailable.
    void SetReachable(bool Value) { m_reachable = Value; }

    LoginOutcome LogIn(const QString &Name, const QString &Password, bool Remember) override;
    void LogOut() override;
    StoreSession Session() const override;
    bool ChangePassword(const QString &Old, const QString &New) override;
    bool SetPassword(const QString &Name, const QString &Password) override;
    int WorkingYear() const override { return m_data.Year; }
    bool Available() override { return m_reachable; }
    bool Connect() override
    {
        Reach();
        return true;
    }

    std::vector<UnitForm> UnitForms() override;
    std::vector<CatalogueEntry> Catalogue(int Year = 0) override;
    std::optional<FormDefinition> ReadForm(int Key, int Year = 0) override;
    std::vector<FormTitleRow> Titles(int FormKey, int Kind) override;
    void CreateForm(FormDefinition &Form) override;
    int SaveForm(const FormDefinition &Form) override;
    int ReportsBeyond(int Key, int Rows, int Columns) override;
    YearCopyResult CopyYear(int From, int To) override;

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
    bool SumsNearData() const override { return false; }
    std::optional<std::vector<SumRow>> SumsByRow(int FormKey, int Columns, const QStringList &Units) override;
    std::optional<std::vector<SumRow>> SumsOfAllRows(int FormKey, int Columns) override;
    std::optional<std::vector<SumRow>> SumsByArea(int FormKey, int Columns, int Row) override;
    std::optional<std::vector<AreaRowSum>> SumsOfColumn(int FormKey, int Column) override;
    void SetReadingLastYear(bool On) override;
    bool SumsMayOverflow(int FormKey, int Columns) override;
    std::vector<RegionEntry> Regions() override;
    std::vector<AreaRecord> Areas() override;
    std::vector<FormSubmission> FormSubmissions() override;
    std::vector<RegionSubmission> RegionSubmissions(int FormKey, bool BySoum) override;
    std::vector<OpenUnit> OpenUnits(int FormKey) override;

    bool HasAdministrator() override;
    QString UserKeyOf(const QString &Name) override;
    QList<UserRecord> Users(const UserFilter &Filter = {}) override;
    int ChangeUser(const UserChange &Change) override;
    int NextFreeSoum(int Aimag) override;
    void ChangeRegion(const RegionChange &Change) override;
    std::vector<AuditEntry> Audit(const AuditQuery &Query) override;
    AuditNames AuditNamesOf(const std::vector<AuditEntry> &Rows) override;

private:
    void Reach() const;
    [[noreturn]] void NotKept() const;
    User *Find(const QString &Name);
    // The unit whose report a read is about (empty: the logged-in unit's own); nothing when nobody is logged in,
    // Refused when the reader's scope does not hold it.
    std::optional<QString> ReadableUnit(const QString &Unit) const;
    const User *LoggedIn() const;
    FormDefinition *Form(int Key, int Year);
    void RequireEditor() const;
    // Nothing but the change of a password an administrator set is done before it is changed.
    void RequireOwnPassword() const;
    // Whether the logged-in user may read Unit's reports (its own, the administrator, a statistics user over it).
    bool Reads(const QString &Unit) const;

    Data m_data;
    QString m_user; // the logged-in user's key; empty: nobody
    QString m_typedName;
    LoginThrottle m_throttle;
    bool m_reachable = true;
};

} // namespace lumir::test
