#include "SafeFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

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
    m_temp = std::make_unique<QTemporaryFile>(m_target + QStringLiteral(".XXXXXX.tmp"));
    if (!m_temp->open()) {
        m_reason = m_temp->errorString();
        m_temp.reset();
        return;
    }
    m_temp->close();
}

PendingFile::~PendingFile() = default;

QString PendingFile::Error() const { return Ok() ? QString() : CannotWrite(m_given, m_reason); }

QString PendingFile::Path() const { return m_temp ? m_temp->fileName() : QString(); }

bool PendingFile::Commit()
{
    if (!Ok() || !m_temp)
        return false;
    // The target may have been swapped for something else while the file was being written.
    m_reason = WriteTargetProblem(m_target);
    if (!Ok())
        return false;
    // The permissions a newly created file would get, not the owner-only ones of a temporary file.
    const QFileInfo existing(m_target);
    const QFileDevice::Permissions mode =
        existing.exists() ? existing.permissions()
                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther;
    m_temp->setPermissions(mode);
    std::error_code ec;
    std::filesystem::rename(m_temp->fileName().toStdU16String(), m_target.toStdU16String(), ec);
    if (ec) {
        m_reason = QString::fromStdString(ec.message());
        return false;
    }
    m_temp->setAutoRemove(false);
    m_temp.reset();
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
