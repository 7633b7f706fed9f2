#pragma once
// Every file the program writes (workbooks, CSV, form files, chart pictures) goes to a temporary file beside
// the target and is renamed over it once complete: a failed write leaves the old file whole, and a reader
// never sees half a file. Only regular files are replaced; a target that is a pipe, a device or a folder is
// refused, so an export can never feed or clobber something that is not a file.
//
// A target that is a symbolic link is refused too, whatever it points at (a file, a pipe, a device or
// nothing): a link someone else could set up or change would otherwise choose which file an export replaces.
// And no output may replace the database the program has open, nor its journal: a CSV written over the
// SQLite file would be the end of every report in it.

#include <QByteArray>
#include <QString>

#include <functional>

namespace lumir {

// Empty when Path may be written (it does not exist yet, or is a regular file that is not an open database);
// otherwise why not, in a few Mongolian words (or the system's own) for a caller's sentence.
QString WriteTargetProblem(const QString &Path);

// While it lives, the database file DatabaseFile and its companions (-wal, -shm, -journal) are no output's
// target: WriteTargetProblem refuses them under any name that reaches them (another spelling of the folder,
// a hard link). The SQLite engine holds one for the file it has open.
class OutputGuard {
public:
    explicit OutputGuard(const QString &DatabaseFile);
    ~OutputGuard();
    OutputGuard(const OutputGuard &) = delete;
    OutputGuard &operator=(const OutputGuard &) = delete;

private:
    QString m_name;
};

// A temporary file in the target's folder for a writer that wants a path of its own. Commit() renames it
// over the target; without a successful Commit() it is removed and the target stays as it was.
class PendingFile {
public:
    explicit PendingFile(const QString &Target);
    ~PendingFile();
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool Ok() const { return m_reason.isEmpty(); }
    // "Файлд бичиж чадсангүй: TARGET (REASON)".
    QString Error() const;
    QString Reason() const { return m_reason; }
    // Where the writer writes; empty when the target was refused.
    QString Path() const;
    bool Commit();

private:
    QString m_given;
    QString m_target;
    QString m_temp; // the temporary file's name, reserved by creating it; empty once renamed or refused
    QString m_reason;
};

// For tests: called in Commit() after the last check of the target and just before the rename, with the
// target's path. Empty: none.
void SetBeforeRenameForTesting(std::function<void(const QString &Target)> Hook);

// Data written to Path through a PendingFile. False, with a Mongolian Error, when it could not be.
bool WriteFileSafely(const QString &Path, const QByteArray &Data, QString &Error);

} // namespace lumir
