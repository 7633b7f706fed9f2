#pragma once
// ReportStore: the seam between the program and where its data lives. Every window and every command asks
// for its data through these typed operations and gets values back (StoreTypes.h); none of them sees a
// connection, a statement or a row bound to one. The first store speaks SQL to the database (SqlReportStore);
// a service client and a unit's offline copy implement the same operations and pass the same contract tests
// (tests/core/store).
//
// The rules every store keeps:
// - An operation acts as the logged-in user of its session and refuses what that user may not do, with a
//   StoreError of kind Refused and a Mongolian sentence; it does not trust the caller to have asked first.
// - An operation that changes data does all of it or none of it, and records its audit row with it.
// - Whatever fails is a StoreError (StoreError.h); no other exception leaves a store.
// - "The working year" is the session's year of entry; reads of last year say so in their names.

#include "StoreError.h"
#include "StoreTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace lumir {

// A change of the user table, by an administrator (the first administrator of an empty database needs no
// login). Which fields count depends on the kind.
struct UserChange {
    enum class Kind { Add, AddFirstAdministrator, Edit, Disable, Enable, ResetPassword, HashPlainPasswords };
    Kind What = Kind::Add;
    NewUser Added;     // Add, AddFirstAdministrator
    UserRecord Edited; // Edit
    QString Name;      // Disable, Enable, ResetPassword: the login name
    QString Password;  // ResetPassword: the temporary password
};

// A change of the region list or the area table, by an administrator.
struct RegionChange {
    enum class Kind { AddSoum, Rename, MoveSoum, AddArea, EditArea };
    Kind What = Kind::AddSoum;
    int Aimag = 0, Soum = 0;     // AddSoum, Rename, MoveSoum: the region
    int ToAimag = 0, ToSoum = 0; // MoveSoum: its new code
    QString Name;                // AddSoum, Rename
    AreaRecord Area;             // AddArea, EditArea
};

class ReportStore {
public:
    virtual ~ReportStore() = default;

    // ----- The session -----

    // Logs Name in. Refused logins come back as an outcome, not an error (see LoginOutcome); a disabled user
    // who gave the right password is a StoreError (Refused). Remember keeps the name for the next start.
    virtual LoginOutcome LogIn(const QString &Name, const QString &Password, bool Remember) = 0;
    virtual void LogOut() = 0;
    virtual StoreSession Session() const = 0;
    // The logged-in user's own password; false when Old is not the password. Refused when New breaks the rule.
    virtual bool ChangePassword(const QString &Old, const QString &New) = 0;
    // Sets the password of the user Name (an administrator's work, or the user's own change after a reset).
    // False when there is no such user.
    virtual bool SetPassword(const QString &Name, const QString &Password) = 0;
    virtual int WorkingYear() const = 0;
    // Whether the store is reachable now (connecting when it is not).
    virtual bool Available() = 0;
    // The same question for a command that needs the store: true when reachable (connecting when not), else a
    // StoreError of kind Unavailable in the store's own words (why the connection failed).
    virtual bool Connect() = 0;

    // ----- Forms -----

    // The logged-in unit's forms of the working year with the state of each report; a status row is made for
    // every fillable form that has none.
    virtual std::vector<UnitForm> UnitForms() = 0;
    // The catalogue of Year (0: the working year), by group and name.
    virtual std::vector<CatalogueEntry> Catalogue(int Year = 0) = 0;
    virtual std::optional<FormDefinition> ReadForm(int Key, int Year = 0) = 0;
    // The column (Kind 1) or row (Kind 2) titles of form FormKey, by number.
    virtual std::vector<FormTitleRow> Titles(int FormKey, int Kind) = 0;
    // Stores a new form under the next key; Form.Key and Form.Year receive what was stored.
    virtual void CreateForm(FormDefinition &Form) = 0;
    // Saves a changed form; returns how many confirmed reports fail it now (see RecheckConfirmedReports).
    virtual int SaveForm(const FormDefinition &Form) = 0;
    // The stored reports of form Key holding a value outside Rows x Columns.
    virtual int ReportsBeyond(int Key, int Rows, int Columns) = 0;
    virtual YearCopyResult CopyYear(int From, int To) = 0;
    // Whether the database keeps a form catalogue at all (one not set up has none): Catalogue() is empty either
    // way, and the windows say which it is. A store that always has one need not answer.
    virtual bool HasCatalogue() { return true; }

    // ----- Reports -----

    // Unit's report of Form in the working year (empty Unit: the logged-in unit's own) with the form's titles
    // and formulas; nothing when nobody is logged in.
    virtual std::optional<StoredReport> ReadReport(const ReportInfo &Form, const QString &Unit = QString()) = 0;
    // Last year's values of the same report, in this year's cells; nothing when there are none.
    virtual std::optional<EntryGrid> ReadLastYear(const ReportInfo &Form, const QString &Unit = QString()) = 0;
    // ReadLastYear of the logged-in unit's report made runnable on another thread while this one reads this
    // year's; empty when the store cannot do the two at once.
    virtual std::function<std::optional<EntryGrid>()> LastYearApart(const ReportInfo &Form) = 0;
    // Stores Values as the logged-in unit's report of Form with its check result and audit row, checked by
    // Formulas when given (the formulas an open window showed), else by the form's stored formulas. Locked
    // when the report is confirmed.
    struct SaveFormulas {
        std::vector<FormulaTitle> Columns;
        std::vector<FormulaTitle> Rows;
    };
    virtual SaveOutcome SaveReport(const ReportInfo &Form, const EntryGrid &Values,
                                   const std::optional<SaveFormulas> &Formulas = std::nullopt,
                                   SaveLines Lines = SaveLines::All, AuditAction Action = AuditAction::Save) = 0;
    virtual ReportLock ReadLock(int FormKey, const QString &Unit) = 0;
    // Confirms (Undo: releases) the units' reports of the form, each on its own; see ConfirmReport.
    virtual ApprovalBatch Confirm(int FormKey, const QStringList &Units, bool Undo) = 0;
    // Confirms (Undo: releases) one unit's report of the form: Done, or not with the refusal's sentence (the
    // user's rights and scope, the report's state, a database not set up for confirmations). Unlike Confirm,
    // a failure of the store itself is a StoreError, so that a caller can tell it from a refusal.
    virtual ApprovalResult ConfirmReport(int FormKey, const QString &Unit, bool Undo) = 0;

    // ----- The unit's offline copy -----

    // Everything the logged-in unit needs to work without a link (see UnitCopy), read as one consistent
    // state, with the copy registered under its id and signing key (a pull). Refused for a user who is not a
    // unit.
    virtual UnitCopy PullCopy(const CopyRegistration &Copy) = 0;
    // Stores a report the logged-in unit's copy sends, whole, in one transaction with its check result and an
    // audit row (Send), when the report's version is still Send.Base (see UnitCopy for the rule); else stores
    // nothing and records a conflict. A confirmed report is refused with the lock's sentence. A failure of the
    // store itself is a StoreError: then nothing was stored.
    virtual SendResult SendReport(const ReportSend &Send) = 0;
    // Receives a pack file (see pack/PackFile.h) a unit made: its signature checked against the key its copy
    // registered, then each report sent as SendReport would, acting for the pack's unit, by a statistics user
    // whose scope holds the unit (audit: Receive). A file altered after it was packed, of an unknown copy or of
    // a unit outside the user's scope is refused whole (StoreError Refused); nothing is stored then.
    virtual std::vector<SendResult> ReceivePack(const QByteArray &File) = 0;
    // The conflicts the logged-in user may see: a unit its own, a statistics user those of its scope, newest
    // first.
    virtual std::vector<ConflictRecord> Conflicts(const ConflictQuery &Query) = 0;
    // The logged-in unit took the server's values of FormKey: its open conflicts of that report are chosen
    // (ConflictChoice::Server). A send that is stored closes them itself (ConflictChoice::Unit).
    virtual void TakeServerVersion(int FormKey) = 0;

    // ----- The scope and what consolidations and the overview read -----

    virtual ReportScope ReadScope(int FormKey) = 0;
    // The stored value rows of the form's working year in the user's region, one at a time (see StreamRow),
    // never held whole; ByUnit: by unit and row number, else as stored. False with nothing visited when there
    // is nothing to read. RowCount, when given, first receives the number of rows to come.
    virtual bool StreamRows(int FormKey, int Columns, const StreamVisit &Visit, qint64 *RowCount = nullptr,
                            bool ByUnit = true) = 0;
    // Whether sums are best made where the data lives (a server) rather than by walking the rows here.
    virtual bool SumsNearData() const = 0;
    // Sums of value fields 1 ... Columns over the working year's rows of Units, one row per row number.
    // Nothing when there is nothing to add (no value table yet, no units).
    virtual std::optional<std::vector<SumRow>> SumsByRow(int FormKey, int Columns, const QStringList &Units) = 0;
    // Whether sums of value fields 1 ... Columns could leave the range of a double.
    virtual bool SumsMayOverflow(int FormKey, int Columns) = 0;
    virtual std::vector<RegionEntry> Regions() = 0;
    virtual std::vector<AreaRecord> Areas() = 0;
    virtual std::vector<FormSubmission> FormSubmissions() = 0;
    virtual std::vector<RegionSubmission> RegionSubmissions(int FormKey, bool BySoum) = 0;
    virtual std::vector<OpenUnit> OpenUnits(int FormKey) = 0;
    // Sums of value fields 1 ... Columns over every stored row of the working year, whatever its unit, region
    // or status, one row per row number. Nothing when the form has no value table yet.
    virtual std::optional<std::vector<SumRow>> SumsOfAllRows(int FormKey, int Columns) = 0;
    // Sums of value fields 1 ... Columns over every stored row numbered Row of the working year, one row per
    // area (SumRow::Key: the rows' aimag code). Nothing when the form has no value table yet.
    virtual std::optional<std::vector<SumRow>> SumsByArea(int FormKey, int Columns, int Row) = 0;
    // Sums of value field Column over every stored row of the working year, by area and row number in that
    // order. Nothing when the form has no value table yet.
    virtual std::optional<std::vector<AreaRowSum>> SumsOfColumn(int FormKey, int Column) = 0;
    // While On, the reads of this group (the scope, the rows, the sums) read the year before the working one,
    // so that last year's consolidation is made by the very code that makes this year's. Nothing is written
    // meanwhile. Use ReadingLastYear rather than calling it.
    virtual void SetReadingLastYear(bool On) = 0;
    // Whether the database keeps a region list at all; Regions() is empty either way (see HasCatalogue).
    virtual bool HasRegionList() { return true; }

    // ----- Administration and the audit trail -----

    virtual bool HasAdministrator() = 0;
    virtual QList<UserRecord> Users(const UserFilter &Filter = {}) = 0;
    // Returns what HashPlainPasswords replaced; 0 for the other kinds.
    virtual int ChangeUser(const UserChange &Change) = 0;
    // The code "add soum" proposes under Aimag (0 when none is free).
    virtual int NextFreeSoum(int Aimag) = 0;
    virtual void ChangeRegion(const RegionChange &Change) = 0;
    // The audit rows the logged-in user may read, newest first; Refused for users who may read none.
    virtual std::vector<AuditEntry> Audit(const AuditQuery &Query) = 0;
    virtual AuditNames AuditNamesOf(const std::vector<AuditEntry> &Rows) = 0;
    // The key of the user whose login name is Name (trimmed and lower-cased, as a login looks it up), for the
    // commands that name a unit by its login. NotFound when nobody has the name; Refused, with the sentence that
    // says so, when several users have it.
    virtual QString UserKeyOf(const QString &Name) = 0;
};

// Reads last year's data while it lives (see ReportStore::SetReadingLastYear).
class ReadingLastYear {
public:
    explicit ReadingLastYear(ReportStore &Store) : m_store(Store) { m_store.SetReadingLastYear(true); }
    ~ReadingLastYear() { m_store.SetReadingLastYear(false); }
    ReadingLastYear(const ReadingLastYear &) = delete;
    ReadingLastYear &operator=(const ReadingLastYear &) = delete;

private:
    ReportStore &m_store;
};

} // namespace lumir
