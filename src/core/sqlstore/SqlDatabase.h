#pragma once
// Where a tool's visit to the database goes, and the statement trace it may keep: what `lumir-cli` (and
// `lumir-server`, for each of its workers) needs to open a SqlReportStore besides the store itself. The target
// is the database a DSN names (--database), else the one the program would start with; the tool never learns
// how a profile or a trace file is made.

#include "SqlReportStore.h"
#include "foundation/SafeFile.h"

#include <QString>
#include <memory>

namespace lumir {

class SqlTraceFile;

class SqlTarget {
public:
    // The database Dsn names (file:, memory:, mysql://, mssql://), with the site's working year and password
    // rule; Ok() is false, with the Mongolian Error(), when the text names none.
    static SqlTarget FromDsn(const QString &Dsn);
    // The database the program would start with (the remembered connection, the site file, the embedded
    // file). Unlike the desktop program's start no database file is made: only `db init` makes one.
    static SqlTarget FromSettings(TAppCore &Core);

    SqlTarget(SqlTarget &&) noexcept;
    SqlTarget &operator=(SqlTarget &&) noexcept;
    ~SqlTarget();

    bool Ok() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    // A server login whose password must come from elsewhere (the environment or a prompt).
    bool NeedsPassword() const { return m_needsPassword; }
    void SetPassword(const QString &Password);
    // Takes the password from LUMIR_DB_PASSWORD; false when the variable is not set (the password is then
    // still to come, when NeedsPassword()).
    bool PasswordFromEnvironment();
    // The working year of the stores opened on the target, instead of the site's.
    void SetWorkYear(int Year);
    // The target written as a DSN, without password, for messages.
    QString Where() const;
    // The profile and year the target names (a profile of the service kind names no database: see
    // ServiceClient.h).
    const StartProfile &Start() const { return *m_start; }
    // Keeps the target's database file (and its journals) from being any output's target; none for a server.
    // Taken before a trace file is opened, and before Open.
    std::unique_ptr<OutputGuard> GuardFile() const;
    // The store over the target, not connected yet; Core receives its login as the program's does.
    std::unique_ptr<SqlReportStore> Open(TAppCore &Core) const;

private:
    SqlTarget();
    std::unique_ptr<StartProfile> m_start;
    bool m_needsPassword = false;
    QString m_error;
};

// --trace-sql FILE: every statement the store sends, one a line (see SqlTraceFile).
class SqlTraceOutput {
public:
    explicit SqlTraceOutput(const QString &Path);
    ~SqlTraceOutput();
    SqlTraceOutput(const SqlTraceOutput &) = delete;
    SqlTraceOutput &operator=(const SqlTraceOutput &) = delete;

    bool IsOpen() const;
    QString ErrorText() const;
    // Sends Store's statements here; the output must outlive the store's use.
    void Attach(SqlReportStore &Store);

private:
    std::unique_ptr<SqlTraceFile> m_file;
};

} // namespace lumir
