#include "SafeFile.h"

#include <QDir>
#include <QFileInfo>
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
} // namespace

QString WriteTargetProblem(const QString &Path)
{
    if (Path.isEmpty())
        return QStringLiteral("файлын нэр хоосон");
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(Path.toStdU16String(), ec);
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
    // A link is followed, so the file it names is replaced and the link stays.
    const QFileInfo info(Target);
    m_target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    // The name is reserved by creating the file; the handle is let go at once (a QTemporaryFile keeps its
    // handle open even when closed), because on Windows the writer could not open the file beside it.
    QTemporaryFile temp(m_target + QStringLiteral(".XXXXXX.tmp"));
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
    // The target may have been swapped for something else while the file was being written.
    m_reason = WriteTargetProblem(m_target);
    if (!Ok())
        return false;
    // The permissions a newly created file would get, not the owner-only ones of a temporary file.
    const QFileInfo existing(m_target);
    const QFileDevice::Permissions mode = existing.exists() ? existing.permissions()
                                                            : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther;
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
