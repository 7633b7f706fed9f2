#pragma once
// The values that cross the seam between the program and where its data lives (ReportStore): plain copies,
// never datasets, queries or rows bound to a connection, so that a window or a command can hold them as long
// as it likes and a store kept anywhere (a database, a service, a copy on the unit's own disk) can make them.

#include "report/ClassReport.h"
#include "report/EntryCheck.h"
#include "report/FormDefinition.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace lumir {

// ----- The session -----

// Who is logged in, as the login found the user's row: what the windows and commands decide their rights by.
struct StoreSession {
    bool LoggedIn = false;
    QString UserKey;  // USERKEY as the login stamps it
    QString Name;     // the login name
    QString FullName; // USERFULL
    QString Job;      // the user's organisation as the captions and the consolidation's total row name it
    int OrgKey = 0;   // 1 or more: a reporting unit; 0: statistics staff
    int Aimag = 0;
    int Soum = 0;
    int UnitNumber = 0;
    int Level = 4;
    int Permission = 0; // 9: the administrator; -1 when the user's row holds no number there
    // The password was set by an administrator: nothing but a change of it is done before it is changed.
    bool MustChangePassword = false;

    bool Administrator() const { return LoggedIn && Permission == 9; }
    bool StatisticsUser() const { return LoggedIn && OrgKey == 0; }
};

// How a login went. Refused: the name, the password or the user's state did not admit it; Wait then holds
// the seconds the name is paused for, and Paused tells that the password was not even looked at.
struct LoginOutcome {
    bool Done = false;
    int Wait = 0;
    bool Paused = false;
};

// ----- Forms -----

// One form of the logged-in unit's working year with the state of its report (a status row).
struct UnitForm {
    ReportInfo Info;
    int Valid = 0; // 1 correct, 2 with errors, else not entered
    bool Confirmed = false;
};

// One row of the catalogue of a year: a form, or a heading (no rows and no columns).
struct CatalogueEntry {
    int Key = 0;
    int Year = 0;
    int Group = 0;
    QString Name;
    int Rows = 0;
    int Columns = 0;
    bool IsHeading() const { return Rows == 0 && Columns == 0; }
    ReportInfo Info() const;
};

struct YearCopyResult {
    QStringList Copied;  // "12 name"
    QStringList Present; // already in the target year, left alone
};

// A column (Kind 1) or row (Kind 2) title of a form.
struct FormTitleRow {
    int Number = 0;
    QString Text;
    QString Formula;
};

// ----- Reports -----

struct StoredReport {
    ReportInfo Info;
    EntryGrid Values{1, 1};
    // Slot r - 1 for row r: the title stored with the row's values, else "r-р мөр".
    QStringList RowTitles;
    // Slot c - 1 for column c: the form's column title, empty when the form has none for the column.
    QStringList ColumnTitles;
    std::vector<FormulaTitle> ColumnFormulas;
    std::vector<FormulaTitle> RowFormulas;
    int Version = 0; // the stored report's version (see UnitCopy); 0 when it was never stored
};

// How much of the check a save reports: every error line, or only whether there is one (the check then
// ends at the first, which is all the stored status needs).
enum class SaveLines : std::uint8_t { All, FirstOnly };

// What a save found, reported as EntryCheckResult describes. A save that could not be done is a StoreError.
struct SaveOutcome {
    bool Correct = false;                          // the check found no error; the status is 1, else 2
    QStringList Lines;                             // the check's error lines (with SaveLines::FirstOnly at most one)
    std::optional<EntryCheckFailure> CheckFailure; // a formula the check could not apply (then the status is 2)
};

struct ReportLock {
    bool Locked = false;
    QString By;                // the confirming user's key
    QString ByName;            // the confirming user's full name, else login name, else key
    QDateTime When;            // by the server's clock; invalid for a report confirmed before the time was kept
    bool StatusStored = false; // the unit has a status row of the form (only such a row can be confirmed)
    // "Тайланг ... баталгаажуулсан ..." — the line the entry window shows and the sentence saves are refused with.
    QString Text() const;
};

struct ApprovalResult {
    bool Done = false;
    QString Why; // the refusal, in Mongolian, when not Done
};

struct ApprovalBatch {
    int Done = 0;
    QStringList Refused; // one reason for each unit refused; a database error ends the batch with its message
};

// ----- The scope, the consolidation's reads and the overview -----

struct ScopeUnit {
    QString Key;              // USERKEY
    QString Name;             // the unit's name as the list shows it (USERORG)
    int OrgType = 0;          // REGIONSH
    int Valid = 0;            // the report's status: 1 correct, 2 with errors, anything else not entered
    bool FormChanged = false; // confirmed, and fails its form since the form changed (FormChangedText)
};

struct ReportScope {
    int FormKey = 0;
    // False when the data module could not fill the list; the callers then show and add up nothing.
    bool Listed = false;
    // In the order of the list. A unit listed twice keeps its status on its first row only, and only that
    // row counts in a consolidation.
    std::vector<ScopeUnit> Units;
};

// One row of a form's stored values as the consolidation walks them (ReportStore::StreamRows): fields by
// position, 0 USERKEY, 1 TITLENUM, 2 the aimag, 3 the soum, then the value fields. Texts come as UTF-8 bytes that
// stay valid until the next row; a null number reads as 0.
class StreamRow {
public:
    virtual ~StreamRow() = default;
    virtual bool IsNull(int Field) const = 0;
    virtual double Number(int Field) const = 0;
    virtual std::string_view Bytes(int Field) const = 0;
};

// Receives the rows of StreamRows one at a time; false stops the reading.
using StreamVisit = std::function<bool(const StreamRow &)>;

// One row of sums made where the data lives: the key it groups by (a row number, an area's key, a unit's
// number ...) and the sums of value fields 1 ... n (slot 0 for field 1; a sum of nothing but empty cells reads 0).
struct SumRow {
    int Key = 0;
    std::vector<double> Values;
};

// One sum made where the data lives, grouped by two keys: an area's key (its aimag's code) and a row number.
// A sum of nothing but empty cells reads 0.
struct AreaRowSum {
    int Area = 0;
    int Row = 0;
    double Value = 0;
};

// A row of the region list (by aimag, node and name).
struct RegionEntry {
    int Key = 0;
    int Aimag = 0;
    int Soum = 0; // 0: the aimag itself
    int Node = 0;
    QString Name;
};

// An area of the summary: its key is the aimag's code, Group the zone it is listed in, Number its place.
struct AreaRecord {
    int Key = 0;
    int Group = 0;
    QString Name;
    int Number = 0;
    bool Numbered = true; // false: the area's number is empty (Number then reads 0)
};

struct SubmissionCounts {
    int Units = 0;
    int Correct = 0;
    int Wrong = 0;
    int Confirmed = 0;
    // Units without a status row count here too, as do status rows neither correct nor wrong.
    int Missing() const { return Units - Correct - Wrong; }
    SubmissionCounts &operator+=(const SubmissionCounts &Other);
    bool operator==(const SubmissionCounts &) const = default;
};

struct FormSubmission {
    int Key = 0;
    QString Name;
    SubmissionCounts Counts;
};

struct RegionSubmission {
    int Aimag = 0;
    int Soum = 0; // 0 in the rows by aimag
    QString Name; // from the region list (by soum the soum's alone); empty when the list has no such region
    SubmissionCounts Counts;
};

struct OpenUnit {
    QString Key;     // USERKEY
    QString Name;    // USERADDR: the unit as the scope list names it
    QString Contact; // USERFULL
    QString Region;  // the aimag's name, and the soum's after a comma when the unit has one
    int Valid = 0;   // 2 entered wrong, anything else not entered
};

// ----- Administration and the audit trail -----

struct NewUser {
    QString Key;  // USERKEY: 10 or 11 letters or digits once spaces are removed
    QString Name; // login name, stored lower-cased
    QString Password;
    QString FullName;
    QString Unit; // USERADDR, the unit's name
    int Permission = 0;
    int OrgKey = 0; // 1 or more: enters reports; 0: statistics staff
    int Aimag = 0, Soum = 0, OrgType = 0, UnitNumber = 0, Level = 0;
    QString Owner; // USEROWNER, the supervising user's key (letters and digits)
    // Added without a login as the database's first administrator: refused when an administrator exists by
    // the time the user is stored (two of them sent at once must not both be stored).
    bool FirstAdministrator = false;
};

struct UserRecord {
    QString Key, Name, FullName;
    QString Unit;  // USERADDR
    QString Owner; // USEROWNER
    int Permission = 0, OrgKey = 0, Aimag = 0, Soum = 0, OrgType = 0, UnitNumber = 0, Level = 0;
    bool Disabled = false, MustChange = false;
};

// 0 and an empty text match every user; Text is looked for in the key, login name, full name and unit.
struct UserFilter {
    int Aimag = 0;
    int OrgType = 0;
    QString Text;
};

// What a row of the audit trail records.
// Send: a report a copy sent and the store kept; Receive: the same from a pack a statistics user received.
enum class AuditAction : std::uint8_t { Save, Import, Confirm, Undo, Form, User, Send, Receive };

struct AuditEntry {
    QDateTime When;
    QString User;   // the acting user's key
    QString Action; // the stored code
    int Form = 0;
    int Year = 0;
    QString Unit;
    QString Detail;
};

struct AuditQuery {
    int Form = 0; // 0: every form
    QString Unit; // a unit's key; empty: every unit
};

// The names behind the keys of audit rows. A row keeps keys, which stay right when a user or a unit is
// renamed; a reader wants names. Keys are compared as the login stamps them (without spaces, in capitals).
struct AuditNames {
    QHash<QString, QString> People; // user key -> person
    QHash<QString, QString> Units;  // unit key -> unit
    QString Person(const QString &Key) const;
    QString Unit(const QString &Key) const;
};

// ----- The unit's offline copy and what it sends -----
//
// Every report has a version on the server: 0 while none is stored, one more with every store of its values
// (a save, an import, a send), kept in its status row. A copy keeps the version each of its reports was taken
// at; a send carries it (ReportSend::Base), and the store keeps the values only when its own version is still
// that one, or when what it holds came from the same copy at an earlier state of it (the copy sent it before
// and did not hear back). Otherwise it keeps nothing and records a conflict: both versions, cell by cell,
// until a person chooses.

// One of the unit's reports as a pull takes it home.
struct CopyReport {
    UnitForm Form;                     // the form and the report's status (valid, confirmed)
    ReportLock Lock;                   // who confirmed it and when, when it is confirmed
    int Version = 0;                   // the server's version of it; 0 when it was never stored
    std::optional<EntryGrid> Values;   // the working year's stored values; none when it was never stored
    QStringList RowTitles;             // as stored with the values (empty when none were)
    std::optional<EntryGrid> LastYear; // the year before, in this year's cells; none when there is none
};

// What a unit's copy holds: the unit's forms of the working year with titles and formulas, its reports of
// the working year and last year, its status rows and its user row (no password: the copy hashes the one
// its user pulled with). Nothing of other units.
struct UnitCopy {
    int Year = 0;
    UserRecord User;                   // the unit's own row
    std::vector<FormDefinition> Forms; // the working year's forms of the unit, titles and formulas included
    std::vector<CopyReport> Reports;   // one per form of Forms, in its order
    QString CopyId;                    // as the pull registered it
    QDateTime Taken;                   // by the server's clock
};

// The copy a pull makes or refreshes registers itself: its id (a random text of 16 to 64 letters, digits,
// "_" and "-") and the public half of the key its packs are signed with (Ed25519, 32 bytes). A second pull of
// the same copy sends the same id and key again.
struct CopyRegistration {
    QString CopyId;
    QByteArray PublicKey;
};

// One report a copy sends (a push) or a pack carries.
struct ReportSend {
    int FormKey = 0;     // a form of the working year
    EntryGrid Values{1, 1};
    int Base = 0;        // the server's version the copy's values were edited from
    QString CopyId;      // the sending copy
    int CopyVersion = 0; // the copy's own version of the report (its count of local stores)
};

enum class SendState : std::uint8_t {
    Sent,     // stored now, or found already stored from this copy (sending twice is harmless)
    Conflict, // the server's report changed since Base: nothing stored, a conflict recorded
    Refused   // the report is confirmed, or the sender may not send it: nothing stored
};

struct SendResult {
    int FormKey = 0;
    QString Title;
    SendState State = SendState::Refused;
    int Version = 0;           // the server's version after the send (Sent) or as it is (Conflict, Refused)
    bool AlreadyStored = false; // Sent without storing anything: the server held these values already
    SaveOutcome Check;         // Sent: the check of the stored values
    QString Why;               // Refused: the sentence (who confirmed it, and when); Conflict: what differs
    int ConflictKey = 0;       // Conflict: the recorded conflict
    std::optional<EntryGrid> Server; // Conflict: the server's values now (none when it holds none)
};

// A cell where the two versions of a conflict differ; an empty cell is nothing.
struct ConflictCell {
    int Row = 0;
    int Column = 0;
    std::optional<double> Server;
    std::optional<double> Unit;
};

enum class ConflictChoice : std::uint8_t {
    Open,   // nobody has chosen yet
    Unit,   // the unit's values were sent again and stored (kept or edited)
    Server  // the unit took the server's values
};

struct ConflictRecord {
    int Key = 0;
    QString Unit;     // the unit's key
    QString UnitName; // USERADDR, for lists
    int FormKey = 0;
    int Year = 0;
    QString FormTitle;
    int Base = 0;          // the version the unit edited from
    int ServerVersion = 0; // the server's version when the conflict was recorded
    QDateTime When;        // by the server's clock
    QString SentBy;        // the user who sent it (the unit, or the statistics user who received its pack)
    QString Origin;        // "push" or "pack"
    std::vector<ConflictCell> Cells; // where the two differ, by row and column (ConflictQuery::Cells)
    ConflictChoice Choice = ConflictChoice::Open;
    QDateTime Chosen;
    QString ChosenBy;
};

struct ConflictQuery {
    int Form = 0;         // 0: every form
    QString Unit;         // a unit's key; empty: every unit the user may see (a unit sees only its own)
    bool OpenOnly = true; // false: the chosen ones too
    bool Cells = true;    // false: without the cells (a list)
};

} // namespace lumir
