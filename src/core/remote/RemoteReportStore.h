#pragma once
// RemoteReportStore: the store of a program that works through the service (lumir-server) rather than on
// the database. Every operation is one request (ServiceProtocol.h, docs/api.md) over its transport; the
// service decides it as the user the session's token stands for, so this store holds no database account and
// trusts nothing it is told about rights: it only carries the answers back as values and StoreErrors.
//
// What it keeps itself: the session's token and what the login answered (StoreSession, the working year),
// and whether the reads of the scope group read last year (sent with each such read).
//
// Not yet as the SQL store does it: StreamRows receives the rows in one reply and then visits them one at a
// time (the sums, which the service makes beside its database, are what a consolidation asks for here:
// SumsNearData is true); LastYearApart gives nothing (one request at a time); Remember at the login is left to
// the program. A transport that cannot reach the service makes every operation Unavailable, and Available false.

#include "remote/ServiceProtocol.h"
#include "store/ReportStore.h"

#include <memory>

namespace lumir {

class RemoteReportStore final : public ReportStore {
public:
    explicit RemoteReportStore(std::unique_ptr<ServiceTransport> Transport);
    ~RemoteReportStore() override;
    RemoteReportStore(const RemoteReportStore &) = delete;
    RemoteReportStore &operator=(const RemoteReportStore &) = delete;

    ServiceTransport &Transport() { return *m_transport; }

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

private:
    std::unique_ptr<ServiceTransport> m_transport;
    QByteArray m_token;
    StoreSession m_session;
    mutable int m_year = 0; // asked of the service by WorkingYear before a login
    bool m_lastYear = false;
};

} // namespace lumir
