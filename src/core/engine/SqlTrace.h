#pragma once
// --trace-sql FILE: every statement sent, one a line. Where the engine got other words than the canonical
// text, the line goes on with a tab, "=> " and the engine's text. Bound values are not written (they may be
// password hashes).

#include "DbEngine.h"

#include <QFile>
#include <QString>
#include <memory>

namespace lumir {

class SqlTraceFile {
public:
    // Opens (and empties) the file; IsOpen tells whether that worked, ErrorText why not. Like every output it
    // is refused when it is a link, not a regular file, or the open database (WriteTargetProblem); it is
    // written as it goes, so it is opened in place rather than renamed over the target at the end.
    explicit SqlTraceFile(const QString &Path);
    bool IsOpen() const { return m_file->isOpen(); }
    QString ErrorText() const { return m_error.isEmpty() ? m_file->errorString() : m_error; }

    void Write(const QString &Canonical, const QString &Engine);
    // A sink for TAppDB::SetSqlTrace that writes here; the file must outlive its use.
    SqlTraceSink Sink();

private:
    std::unique_ptr<QFile> m_file;
    QString m_error;
};

// The guard that keeps the profile's SQLite file (and its journals) from being any output's target, taken
// before the trace file is opened (the connection, which takes its own, comes later); none for a server.
std::unique_ptr<OutputGuard> GuardDatabaseFile(const NolRecsBaseServer &Profile);

// One trace line: the canonical text, and the engine's where it differs; line breaks become spaces.
QString SqlTraceLine(const QString &Canonical, const QString &Engine);

} // namespace lumir
