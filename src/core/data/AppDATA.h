#pragma once
// TAppDB, the program's one data module: it owns the connection and every dataset the windows read, and it
// is the only code that sends SQL. Statements are built as text in the canonical dialect, with every text
// value passed through SqlEscape; the engine adapter rewrites the few server-only constructs for its engine.
// How a statement travels (sending, retries, units of work, tracing) is the SqlSession's business.
// Operations report the failures their contract names by returning false; errors of the server, of
// conversions and of a lost connection are thrown as DataError to the command that ran into them.

#include "LoginThrottle.h"
#include "app/AppCore.h"
#include "engine/DbEngine.h"
#include "engine/SqlSession.h"
#include "engine/StartProfile.h"
#include "report/ClassReport.h"
#include "report/FormDefinition.h"
#include "sql/Dataset.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace lumir {

class EntryGrid;
struct TableDef;

// The sentence for a login name that more than one user row holds.
QString DuplicateUserNameText(const QString &Name);
// A date and time column's value as the engines give it back (a date-time, or text in ISO form).
QDateTime DatabaseDateTime(const QVariant &V);

class TAppDB final : public DatasetLink {
public:
    // DataModuleCreate: the working year, the start profile written into AppServer, the connection closed.
    TAppDB(TAppCore &Core, const StartProfile &Start);
    // DataModuleDestroy: closes the connection.
    ~TAppDB() override;
    TAppDB(const TAppDB &) = delete;
    TAppDB &operator=(const TAppDB &) = delete;

    TAppCore &Core() { return m_core; }

    // The named datasets. QueryView holds the result of the shared query (EventSqlRun).
    Dataset &QueryView() { return m_queryView; }
    Dataset &TviewSTATUS() { return m_status; }
    Dataset &TviewReport() { return m_report; }
    Dataset &TviewTitle() { return m_title; }
    Dataset &TviewRegion() { return m_region; }
    Dataset &TViewArea() { return m_area; }
    Dataset &TviewOrg() { return m_org; }
    Dataset &TviewSheet() { return m_sheet; }
    Dataset &TViewClient() { return m_client; }

    // Connected, connecting first when not; writing connects or disconnects.
    bool ServerActive();
    void SetServerActive(bool Value);
    // The server's clock, or the local clock when not connected.
    QDateTime ServerDate();
    int Year() const { return VolYear; }
    // The working year for data entry (the site's working year, else 2021).
    int YearEntry();
    // The year of ServerDate, plus one in December.
    int YearCalc();
    static int YearCalcFor(const QDate &Date);
    bool TableFind(const QString &Name) { return EventBaseTableFind(Name); }
    // Whether the database is a server reached over a connection (see DbEngine::Remote); false before the
    // connection is open.
    bool RemoteDatabase() const { return m_session.Remote(); }
    // The engine of the open connection (see SqlSession::Engine).
    SqlEngine Engine() const { return m_session.Engine(); }

    // The connection broke: reopen at once; the connected flag then tells whether that worked, the user
    // stays logged in. Failure receives the reopen's error text.
    bool MainDATAConnectionLost(QString *Failure = nullptr);
    // A name that has failed often of late is paused (see LoginThrottle): while the pause lasts every login
    // of it is refused at once, the right password too, and LastLoginWait tells the seconds left, for the
    // caller's message. The failures are kept in the database (LUMIRLOGIN, by the server's clock), so every
    // client and process shares them; a database set up before that table keeps them in this run only. Each
    // login claims its look at the password in one conditional statement, so logins sent at once cannot all
    // pass a pause that only one of them may.
    bool ActionUserLog(const QString &ValueName, const QString &ValuePass, bool ValueSave);
    // Takes the user whose key is Key as the logged-in user, from the user's row as a login reads it, without a
    // password, a login stamp or the throttle: the service does this for every request of a session whose
    // login it checked. False (nobody logged in) when there is no such user; a disabled user is a DataError
    // (Usage). LastLoginMustChange tells whether the user must change the password first.
    bool ActionUserActAs(const QString &Key);
    // The seconds Name must still wait before a login of it is looked at; 0 when it may try.
    int LoginPause(const QString &Name);
    // A visit that only reads (a check, an export, a trial import): the login leaves no stamp and no new
    // hash, the status list and a sheet are read as they are, a form never entered reads as empty, and no
    // table or index is made. Failed logins are still counted: they guard the password, not the data.
    void SetReadOnly(bool Value) { m_readOnly = Value; }
    bool ReadOnly() const { return m_readOnly; }
    int LastLoginWait() const { return m_lastLoginWait; }
    // Whether the user of the last login that found its row must change the password an administrator set
    // (what MustChangePassword would read again).
    bool LastLoginMustChange() const { return m_lastLoginMustChange; }
    // Whether the last login was refused for the pause alone, its password not looked at: the user is then
    // told only that the name is paused and for how long (LoginWaitText), not that something was wrong.
    bool LastLoginPaused() const { return m_lastLoginPaused; }
    LoginThrottle &Throttle() { return m_throttle; }
    bool ActionUserPass(const QString &ValueOld, const QString &ValueNew);
    bool EventBaseTableFind(const QString &Value);

    // Inner steps, shared with the report operations.
    bool EventServerOpen();
    void EventServerClose();
    bool EventSqlRun(const QString &Text, bool Open);
    // Runs a statement without rows on the shared query; returns the number of rows it found.
    qint64 EventSqlChange(const QString &Text);
    bool EventQueryOpen(Dataset &Query, const QString &Table, const QString &Text);
    bool EventRecordFind(const QString &Table, const QString &Field, const QString &Value);
    // The user rows whose login name is exactly Name on every engine, whatever the engine's collation
    // holds equal; QueryView on the first of them. Returns how many there are.
    int EventUserFind(const QString &Name);
    int EventNextKey(const QString &Table, const QString &Field);
    bool EventLastLogin();

    // ----- Report data: status, reference lists, one user's sheet -----

    // The logged-in user's status rows of the working year, with one created for every fillable form that
    // has none; TviewSTATUS on its first row.
    bool ActionUserStatus();
    // Stores the check result (1 correct, 2 with errors) in the user's status row of the form.
    bool BaseReportStatus(int ValueReport, int ValueOk);
    bool ActionBaseReport();
    // VolSheet filled from the current catalogue row.
    const ReportInfo &Sheet();
    int LastReport() const { return VolSheet.Key(); }
    bool BaseReportTitle(int ValueReport, int ValueType);
    bool ActionBaseRegion();
    bool BaseReportRegion();
    bool ActionBaseArea(int Value);
    bool ActionBaseOrganization();
    // Opens (and for the logged-in user's own sheet, completes) one user's sheet of a form in TviewSheet;
    // an empty ValueUser means the logged-in user. Creates the form's value table when it has none.
    bool BaseReportOpen(const ReportInfo &ValueReport, const QString &ValueUser);
    // Writes every modified row of TviewSheet back in one statement (the sheet keeps its edits cached);
    // returns the number of rows written.
    int BaseSheetWrite();
    // Stores Values as the logged-in user's own sheet of a form: the sheet is opened and completed as
    // BaseReportOpen does, but without its values (a save replaces them all), then every row goes back in
    // one statement with the grid's values, empty cells as NULL. TviewSheet is left holding the sheet's
    // fixed fields. Returns the number of rows written, -1 when the sheet cannot be opened (nobody is
    // logged in).
    int BaseSheetSave(const ReportInfo &ValueReport, const EntryGrid &Values);
    // Makes the form's value table (with its row index) when it has none yet, for the logged-in user's save to
    // call before its unit of work: a server commits the open transaction at a CREATE, so a table made inside
    // the save would split it in two.
    void EnsureValueTable(const ReportInfo &ValueReport);
    // The row titles of the current form, slot r for row r (1 ... 1000).
    QString RowName(int Row) const { return Row >= 1 && Row < VolRowName.size() ? VolRowName.at(Row) : QString(); }
    const ReportInfo &CurrentSheet() const { return VolSheet; }

    // How often an append met rows another client had just written and ran again (for the diagnostics of
    // tests and benchmarks).
    int AppendRetries() const { return m_session.AppendRetries(); }

    // Value fields between the current rows of two datasets (an empty field reads as 0).
    bool BaseColumCopy(Dataset &Source, Dataset &Target, int ColumnSize);
    bool BaseColumAdd(Dataset &Source, Dataset &Target, int ColumnSize);
    bool BaseColumAddTo(Dataset &Source, Dataset &Target, int ColumnSize);

    // ----- The form catalogue. Only a logged-in user with permission 9 changes it; every changing
    // operation checks that itself and otherwise refuses with a sentence in Why. -----

    bool CatalogueEditor() const;
    // Stores a new form or heading in the catalogue of Form.Year (the working year when 0) with its titles,
    // under the largest key plus one; Form.Key and Form.Year receive what was stored. All of it or nothing.
    bool ActionFormCreate(FormDefinition &Form, QString &Why);
    // The catalogue row of form Key in Year (0: the working year) with its titles; false when there is none.
    bool BaseFormRead(int Key, int Year, FormDefinition &Form);
    // Saves the catalogue row of Form.Key in Form.Year (inserting it when that year has none), the form's
    // titles (which every year of the key shares) and the size copied into the units' status rows, in one
    // transaction. New columns are added to the value table first. Refuses to cut rows or columns that
    // hold stored values. The confirmed reports of the form are checked again in the same transaction
    // (RecheckConfirmedReports); Marked, when given, receives how many fail the changed form.
    bool BaseFormSave(const FormDefinition &Form, QString &Why, int *Marked = nullptr);
    // The stored reports (one per unit and year) of form Key that hold a value outside Rows x Columns.
    int BaseFormReportsBeyond(int Key, int Rows, int Columns);
    using YearCopyResult = lumir::YearCopyResult;
    // The years a catalogue may be copied from or to.
    static constexpr int FirstCatalogueYear = 1900;
    static constexpr int LastCatalogueYear = 2100;
    // Copies the catalogue of year From to year To with the same keys (so the value tables and the titles go
    // on); forms the target year already has are left alone. One transaction.
    bool ActionYearCopy(int From, int To, YearCopyResult &Result, QString &Why);

    // ----- Scope list and consolidation reads -----

    // The reporting units of the user's region (MemReadClientNames) or owned by the user
    // (MemReadClientOwner), each with the validity of its report of the form in the working year.
    bool MemReadClientNames(int ValueID);
    bool MemReadClientOwner(int ValueID);
    // Moves TViewClient to the unit; true when its report is correct (VALID 1).
    bool ActionReadUser(const QString &ValueKey);
    bool ActionReadReport(int ValueReport);
    // The rows ActionReadReport reads (the working year's rows of the user's region, by unit and row number),
    // handed to Visit one at a time and never held whole: fields 0 USERKEY, 1 TITLENUM, 2 REAGIONSA,
    // 3 REAGIONSS, then Column0001 ... Column(ValueColumn). False, with nothing visited, when not connected or
    // when the form has no value table yet (nobody has entered it). RowCount, when given, first receives
    // the number of rows that will come. Without ByUnit the rows come in stored order, unsorted.
    bool ActionReadReportRows(int ValueReport, int ValueColumn, const StreamVisit &Visit, qint64 *RowCount = nullptr,
                              bool ByUnit = true);
    bool ActionReadSum(int ValueRep, int ValueCol);
    // The sums ActionReadSum makes, over the rows ActionReadReport would read of the units Users only: one
    // row per row number with the sums of value fields 1 ... ValueCol, in QueryView. False when not
    // connected, when the form has no value table yet, or when Users is empty.
    bool ActionReadSumOf(int ValueRep, int ValueCol, const QStringList &Users);
    bool ActionReadColumn(int ValueRep, int ValueCol);
    bool ActionReadArea(int ValueRep, int ValueCol, int ValueRow);
    // Whether the server's sums of the working year's value fields 1 ... ValueCol could leave the range of a
    // double: some stored magnitude times the number of rows exceeds it. A server does not report such a sum
    // as an error (MariaDB answers 0), so it has to be ruled out before the sums are asked for.
    bool ActionSumsMayOverflow(int ValueRep, int ValueCol);
    // Last year's stored values (working year - 1) of User's report of Form (an empty User: the logged-in
    // user), read in one statement: the cells both years' forms have (all of this year's when last year's
    // catalogue lacks the form). Nothing when there are none: no value table or no row of that year.
    std::optional<EntryGrid> BasePreviousValues(const ReportInfo &Form, const QString &User = QString());
    // The same read of the logged-in user's values on a connection of its own, for another thread while this
    // one reads this year's sheet: a window opened with last year shown then waits for the slower of the two
    // reads, not for both. Empty when it cannot be done apart (a database in memory, no value table yet).
    std::function<std::optional<EntryGrid>()> PreviousValuesApart(const ReportInfo &Form);
    // While it lives the data module reads as of Year instead of the working year, so last year's figures
    // come from the very code that makes this year's.
    class ReadingYear {
    public:
        ReadingYear(TAppDB &Db, int Year) : m_db(Db), m_year(Db.VolYear) { Db.VolYear = Year; }
        ~ReadingYear() { m_db.VolYear = m_year; }
        ReadingYear(const ReadingYear &) = delete;
        ReadingYear &operator=(const ReadingYear &) = delete;

    private:
        TAppDB &m_db;
        int m_year;
    };

    // A unit of work on the data module's connection (see SqlSession::Transaction), connecting first when the
    // unit is the outermost one.
    class Transaction {
    public:
        explicit Transaction(TAppDB &Db);
        void Commit() { m_unit.Commit(); }

    private:
        SqlSession::Transaction m_unit;
    };

    // Runs Body in a unit of work of its own and commits it; a unit the server gave up (a deadlock) or that met
    // a key another client took a moment before runs again in a new one, a few times, so that what Body reads
    // (the largest key too) is read anew. Inside an open unit Body simply joins it, and a give-up goes to the outer
    // unit's caller.
    void RunUnit(const std::function<void()> &Body);
    // Whether a unit of work is open (rows written now arrive with it or not at all).
    bool InTransaction() const { return m_session.InTransaction(); }

    // Connections to servers are remembered in the settings after they open (the program's next start
    // uses them); tools that only visit a database switch that off.
    void SetRememberConnection(bool Value) { m_remember = Value; }

    // Creates the fixed tables that are missing (and, on a server, the database itself when it does not
    // exist yet); returns the names of the tables it created.
    // A fixed table made before one of its unique indexes was declared gets it here, unless the rows it
    // holds break it (then it stays as it is: see UserNameDuplicates).
    // A fixed table made before a column or index was declared gets it here too; Added receives what was
    // added that way ("TABLE.COLUMN", index names). Unique constraints inside a table's CREATE are not added.
    QStringList CreateFixedTables(QStringList *Added = nullptr);
    // Creates the tables of Tables that are missing, as the fixed ones are made: the tables only some
    // databases have (a unit's offline copy keeps its own). Returns the names of the tables it created.
    QStringList CreateTables(const QList<TableDef> &Tables);
    // The login names that more than one user row holds (nobody logs in under them); empty when there is
    // no user table.
    QStringList UserNameDuplicates();
    // Whether the table has an index of that name.
    bool EventIndexFind(const QString &Table, const QString &Index);
    // Whether the table has a column of that name.
    bool EventColumnFind(const QString &Table, const QString &Column);

    // DatasetLink: reading a dataset again, writing a posted row back. Also used to insert rows with bound
    // values (demo data, administration).
    void Reload(Dataset &Target) override;
    void Write(const BoundStatement &Statement) override;

    // Seconds a login may take before the server counts as unreachable.
    int LoginTimeout() const { return m_session.LoginTimeout(); }
    void SetLoginTimeout(int Seconds) { m_session.SetLoginTimeout(Seconds); }
    // Every statement sent goes to the sink (canonical text and the engine's text).
    void SetSqlTrace(SqlTraceSink Sink) { m_session.SetTrace(std::move(Sink)); }
    // Off: sheets are written as multi-row statements, the path of servers without the client's bulk
    // execution (see DbEngine::SetBulkBinding).
    void SetBulkBinding(bool Value) { m_session.SetBulkBinding(Value); }

    // ----- Submission overview (AppDATAOverview.cpp) -----
    // Who of the logged-in user's scope (the units MemReadClientNames or MemReadClientOwner would list) has
    // entered what in the working year. Each read is one statement, whatever the number of units and forms;
    // rows come as field lists in the order named. Not connected: nothing.

    // The number of units in the scope.
    int OverviewUnitCount();
    // One row per fillable form of the catalogue, by key: REPORTKEY, REPORTNAME, then the scope's status rows
    // of the form counted as CORRECT (REPORTVALID 1), WRONG (2) and CONFIRMED (CONFIRM 1), 0 when none.
    QList<QVariantList> OverviewForms();
    // The scope's units grouped by aimag (BySoum: by aimag and soum), in code order: REGIONSA, REGIONSS (0 by
    // aimag), UNITS, CORRECT, WRONG, CONFIRMED for form Form.
    QList<QVariantList> OverviewRegions(int Form, bool BySoum);
    // The units of the scope whose report of Form is not correct, by region and key: USERKEY, USERADDR,
    // USERFULL, REGIONSA, REGIONSS, REPORTVALID (NULL when the unit has no status row).
    QList<QVariantList> OverviewOpenUnits(int Form);
    // The region list: REGIONSA, REGIONSS, REGIONNAME (soum 0 is the aimag itself).
    QList<QVariantList> OverviewRegionNames();

private:
    using OperationScope = SqlSession::OperationScope;

    // Connects when not connected; throws DataError (Connection) when that does not work.
    void RequireServer();
    // The session, connected when the unit of work about to begin is the outermost one.
    SqlSession &UnitSession();
    // Sends a statement on the shared query, whose previous result it replaces.
    std::unique_ptr<QSqlQuery> SendShared(const QString &Text, bool Open);
    // SqlSession::SendBulk, connecting first.
    void SendBulk(const std::function<QString(SqlEngine)> &Build);
    // The rows of a reading statement with bound values, read whole; not connected: nothing.
    QList<QVariantList> ReadRows(const QString &Text, const QVariantList &Binds);

    bool EventStatusFill();
    // The condition that keeps the value rows of the logged-in user's region (by level: the whole country,
    // an aimag, a soum), joined with Extra.
    QString RegionFilter(const QString &Extra) const;
    // A unit's offline copy (a LUMIRCOPY table) is worked on in the year it was pulled for.
    void TakeCopyYear();
    // Lists the tables of the database once per connection (see m_listedTables).
    void EventTablesList();
    // Brings the program's own embedded database file up to the fixed tables of this version.
    void UpgradeEmbedded(const NolRecsBaseServer &Profile);
    // The number of value fields of a value table (0 when it does not exist).
    int EventValueColumns(const QString &Table);
    bool EventFormWrite(const FormDefinition &Form, bool Insert);
    // The checks every change of the catalogue passes first: the user's permission, the form itself (its
    // year defaulted to the working year, its title lists fitted to its sizes) and the catalogue table.
    bool EventFormAccepted(FormDefinition &Form, QString &Why);
    // Opens one of the reference lists, read whole and sorted by name last.
    bool EventListOpen(Dataset &Query, const QString &Table, const QString &Order);
    bool EventReportTableCreate(const QString &Table);
    // Makes the unique row index of a value table; true when the table has it afterwards (another client may
    // have made it a moment before). Why receives the server's words otherwise.
    bool EventValueIndexCreate(const QString &Table, QString *Why);
    // Gives a value table its unique row index when it lacks it (the index statement once failed after the
    // table was made, or the table was made elsewhere).
    void EventValueIndexEnsure(const QString &Table);
    static QString EventColumnList(int n);
    // The user's sheet of the current form in TviewSheet, with or without its value fields.
    bool EventSheetOpen(const QString &Table, const QString &User, bool WithValues = true);
    bool EventReportOpen(const ReportInfo &ValueReport, const QString &ValueUser, bool WithValues);
    // Writes rows of a value table by SHEETKEY, their numbers replaced where the key is stored: bound as
    // numbers where the engine's client can, else in multi-row statements inside one transaction.
    void EventSheetStore(const QString &Table, const SheetRows &Rows);
    void EventRowNamesClear();
    bool EventRowNamesRead();
    bool EventSheetFill(const QString &Table, bool Own);
    bool EventClientClear();
    bool EventClientStatus(int ValueID);
    bool EventClientValid(const QString &Key, int Valid);
    bool MemReadClients(const QString &Statement, int ValueID, bool First);
    void IndexClients();

    TAppCore &m_core;
    SqlSession m_session;
    int m_workYear = 2021;
    bool m_remember = true;
    // Plain passwords stay plain at login: older clients sharing the database read them.
    bool m_keepPlainPasswords = false;
    bool m_readOnly = false;
    // The embedded database file the program may make and upgrade itself (see StartProfile::CreatableFile).
    QString m_embeddedFile;
    int VolYear = 2021;

    ReportInfo VolSheet;
    QStringList VolRowName;
    // Tables known to exist on this connection: the system never drops a table, so a table once found stays.
    QSet<QString> m_knownTables;
    // The tables the database had when the first one was looked for, listed in one statement; a name found here
    // moves to the known tables the first time it is asked for. A table made later by another client is not in
    // it and is looked for on its own.
    std::optional<QSet<QString>> m_listedTables;
    // Value fields each value table was seen with on this connection. Tables only grow, so a save that needs
    // no more than this asks nothing.
    QHash<QString, int> m_valueFields;
    // A value table created by this data module and known to hold no rows yet.
    QString m_emptyTable;
    // USERKEY -> row number of the client list, so a unit is found without walking the list.
    QHash<QString, int> m_clientIndex;
    LoginThrottle m_throttle;
    // Whether the last look at a name's failures found its row: a login that found none has none to delete.
    bool m_loginRowSeen = true;
    int m_lastLoginWait = 0;
    bool m_lastLoginMustChange = false;
    bool m_lastLoginPaused = false;
    // The login under way has claimed its look at the password (counted as a failure in advance), by making
    // the name's row.
    bool m_loginClaimed = false;
    bool m_claimInserted = false;
    struct LoginRow {
        int Failures = 0;
        QVariant LastFail; // as the engine gave it, to be compared again as it is
        qint64 Since = 0;  // milliseconds from the last failure to now, by the database's clock
    };
    std::optional<LoginRow> LoginRead(const QString &Name);
    // Claims one look at Name's password unless the name is paused: 0 when claimed (the attempt already
    // counted as a failure), else the seconds of the pause left.
    int LoginClaim(const QString &Name);
    std::optional<std::pair<int, qint64>> LoginFailures(const QString &Name);
    void LoginFailed(const QString &Name);
    // Deletes the name's failures (a login proved the password).
    void LoginForget(const QString &Name);
    // Gives back the claim of a login that ended in an error; never throws.
    void LoginClaimReturn(const QString &Name) noexcept;

    Dataset m_queryView{QStringLiteral("QueryView")};
    Dataset m_status{QStringLiteral("TviewSTATUS")};
    Dataset m_report{QStringLiteral("TviewReport")};
    Dataset m_title{QStringLiteral("TviewTitle")};
    Dataset m_region{QStringLiteral("TviewRegion")};
    Dataset m_area{QStringLiteral("TViewArea")};
    Dataset m_org{QStringLiteral("TviewOrg")};
    Dataset m_sheet{QStringLiteral("TviewSheet")};
    Dataset m_client{QStringLiteral("TViewClient")};
};

} // namespace lumir
