#include "SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lumir {

namespace {
QString CannotWrite(const QString &Path, const QString &Reason)
{
    return QStringLiteral("Файлд бичиж чадсангүй: ") + Path + QStringLiteral(" (") + Reason + QLatin1Char(')');
}

std::filesystem::path FsPath(const QString &Path)
{
    return std::filesystem::path(Path.toStdU16String());
}

// The name a file has or would have: its folder with links and dots resolved, the last name as given. Two
// paths that reach the same entry of the same folder give the same name.
QString ResolvedName(const QString &Path)
{
    const QFileInfo info(Path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName());
}

bool SameName(const QString &A, const QString &B)
{
#ifdef Q_OS_WIN
    return A.compare(B, Qt::CaseInsensitive) == 0; // NTFS names differ in more than case, as far as we care
#else
    return A == B;
#endif
}

// The database files open in this process (resolved names, counted: a file may be open twice).
struct GuardedFiles {
    QMutex Lock;
    QHash<QString, int> Names;
};

GuardedFiles &Guarded()
{
    static GuardedFiles files;
    return files;
}

const char *const Companions[] = {"", "-wal", "-shm", "-journal"};

// Whether Path names an open database file or a companion of one: by name (a journal may not exist yet),
// and by identity for files that exist (a hard link, a folder reached another way).
bool IsGuarded(const QString &Path)
{
    GuardedFiles &files = Guarded();
    const QMutexLocker lock(&files.Lock);
    if (files.Names.isEmpty())
        return false;
    const QString name = ResolvedName(Path);
    for (auto it = files.Names.cbegin(); it != files.Names.cend(); ++it)
        for (const char *suffix : Companions) {
            const QString guarded = it.key() + QLatin1String(suffix);
            std::error_code ec;
            if (SameName(name, guarded) || (std::filesystem::equivalent(FsPath(Path), FsPath(guarded), ec) && !ec))
                return true;
        }
    return false;
}

std::function<void(const QString &)> &BeforeRename()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
} // namespace

OutputGuard::OutputGuard(const QString &DatabaseFile) : m_name(ResolvedName(DatabaseFile))
{
    GuardedFiles &files = Guarded();
    const QMutexLocker lock(&files.Lock);
    ++files.Names[m_name];
}

OutputGuard::~OutputGuard()
{
    GuardedFiles &files = Guarded();
    const QMutexLocker lock(&files.Lock);
    if (--files.Names[m_name] <= 0)
        files.Names.remove(m_name);
}

void SetBeforeRenameForTesting(std::function<void(const QString &Target)> Hook)
{
    BeforeRename() = std::move(Hook);
}

QString WriteTargetProblem(const QString &Path)
{
    if (Path.isEmpty())
        return QStringLiteral("файлын нэр хоосон");
    std::error_code ec;
    // The entry itself, not what a link at it points to.
    const std::filesystem::file_status status = std::filesystem::symlink_status(FsPath(Path), ec);
    if (status.type() == std::filesystem::file_type::symlink)
        return QStringLiteral("холбоос (symlink) тул түүгээр дамжуулж бичихгүй; жинхэнэ файлын нэрийг өгнө үү");
    if (IsGuarded(Path))
        return QStringLiteral("нээлттэй байгаа өгөгдлийн сангийн файл тул бичихгүй");
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    if (ec)
        return QString::fromStdString(ec.message());
    if (status.type() != std::filesystem::file_type::regular)
        return QStringLiteral("энгийн файл биш тул бичихгүй");
    return {};
}

PendingFile::PendingFile(const QString &Target) : m_given(Target), m_target(Target)
{
    m_reason = WriteTargetProblem(Target);
    if (!Ok())
        return;
    const QFileInfo info(Target);
    m_target = info.absoluteFilePath();
    // The name is reserved by creating the file; the handle is let go at once (a QTemporaryFile keeps its
    // handle open even when closed), because on Windows the writer could not open the file beside it. The
    // name is short whatever the target's: a target name near the system's limit stays writable.
    QString stem = info.fileName().left(40);
    if (!stem.isEmpty() && stem.back().isHighSurrogate())
        stem.chop(1);
    QTemporaryFile temp(QDir(info.absolutePath()).filePath(stem + QStringLiteral(".XXXXXX.tmp")));
    if (!temp.open()) {
        m_reason = temp.errorString();
        return;
    }
    temp.setAutoRemove(false);
    m_temp = temp.fileName();
}

PendingFile::~PendingFile()
{
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
}

QString PendingFile::Error() const
{
    return Ok() ? QString() : CannotWrite(m_given, m_reason);
}

QString PendingFile::Path() const
{
    return m_temp;
}

bool PendingFile::Commit()
{
    if (!Ok() || m_temp.isEmpty())
        return false;
    // The target may have been swapped for something else while the file was being written. A link that
    // appears after this check is replaced by the rename itself, which never follows one: what it points to
    // is not touched.
    m_reason = WriteTargetProblem(m_target);
    if (!Ok())
        return false;
    if (BeforeRename())
        BeforeRename()(m_target);
    // The permissions a newly created file would get, not the owner-only ones of a temporary file.
    const QFileInfo existing(m_target);
    const QFileDevice::Permissions mode =
        existing.exists() && !existing.isSymLink()
            ? existing.permissions()
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(m_temp, mode);
#ifdef Q_OS_WIN
    const QString from = QDir::toNativeSeparators(m_temp), to = QDir::toNativeSeparators(m_target);
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(from.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_reason = QString::fromStdString(std::system_category().message(int(GetLastError())));
        return false;
    }
#else
    std::error_code ec;
    std::filesystem::rename(m_temp.toStdU16String(), m_target.toStdU16String(), ec);
    if (ec) {
        m_reason = QString::fromStdString(ec.message());
        return false;
    }
#endif
    m_temp.clear();
    return true;
}

bool WriteFileSafely(const QString &Path, const QByteArray &Data, QString &Error)
{
    PendingFile pending(Path);
    if (pending.Ok()) {
        QFile file(pending.Path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Data) != Data.size() ||
            !file.flush()) {
            Error = CannotWrite(Path, file.errorString());
            return false;
        }
        file.close();
        if (pending.Commit())
            return true;
    }
    Error = pending.Error();
    return false;
}

} // namespace lumir
