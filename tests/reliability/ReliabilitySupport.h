#pragma once
// What the reliability suites share: a small database every suite starts from (two forms, two reporting units,
// a catalogue editor), whole copies of a database to run one operation on again and again, and a picture of
// everything a database holds, to tell whether an operation left the state before it, the state after it, or
// a mixture of both.

#include "data/AppDATA.h"

#include "TestSupport.h"

#include <QStringList>

namespace lumir::test {

// The seeded logins. unit-a keeps its password in plain text, as rows from older clients do.
inline const QString UnitA = QStringLiteral("unit-a");
inline const QString UnitB = QStringLiteral("unit-b");
inline const QString Editor = QStringLiteral("editor");
inline const QString UnitPassword = QStringLiteral("pw-unit");
inline const QString EditorPassword = QStringLiteral("pw-editor");
inline constexpr int SmallForm = 101; // 4 rows x 3 columns, with a row and a column formula
inline constexpr int WideForm = 102;  // 3 rows x 2 columns, no value table yet

// Fixed tables, the two forms with their titles and the three users.
void SeedDatabase(TAppDB &Db);

// The form's descriptor as the catalogue has it.
ReportInfo FormInfo(int Key, int Rows, int Columns);

// One line per row of every table (sorted), and one per unique index of every value table. Stamps
// (LASTLOGIN, CREATED) read as set or unset and password hashes as a hash, since a run never writes the same
// ones twice. An empty value table reads like a missing one: a table made on a server cannot be taken back by
// a rollback, and without rows it holds nothing.
QStringList Snapshot(QSqlDatabase &Db, Engine Kind);

// Fills Target, a fresh scratch database of the same engine and server, with Source's tables and rows.
bool CopyDatabase(const NolRecsBaseServer &Source, ScratchDatabase &Target);

// Arms the statement faults for a scope (see StatementFaults); released at the latest when the scope ends.
class StatementFaultsArmed {
public:
    explicit StatementFaultsArmed(int FailAt, DataError::Kind As = DataError::Kind::Statement)
    {
        StatementFaults::Arm(FailAt, As);
    }
    ~StatementFaultsArmed() { Release(); }
    StatementFaultsArmed(const StatementFaultsArmed &) = delete;
    StatementFaultsArmed &operator=(const StatementFaultsArmed &) = delete;
    void Release() { StatementFaults::Disarm(); }
};

// Whether a text has Cyrillic letters: every message a user sees says what failed in Mongolian.
bool HasMongolian(const QString &Text);

} // namespace lumir::test
