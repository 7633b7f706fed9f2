#include "SafeFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace lumir {

namespace {
QString CannotWrite(const QString &Path, const QString &Detail)
{
    return QStringLiteral("Файлд бичиж чадсангүй: ") + Path + QStringLiteral(" (") + Detail + QLatin1Char(')');
}
} // namespace

QString WriteTargetError(const QString &Path)
{
    if (Path.isEmpty())
        return QStringLiteral("Файлын нэр хоосон байна.");
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(Path.toStdU16String(), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return {};
    if (ec)
        return CannotWrite(Path, QString::fromStdString(ec.message()));
    if (status.type() != std::filesystem::file_type::regular)
        return QStringLiteral("Энгийн файл биш тул бичсэнгүй: ") + Path;
    return {};
}

PendingFile::PendingFile(const QString &Target) : m_target(Target)
{
    m_error = WriteTargetError(Target);
    if (!Ok())
        return;
    // A link is followed, so the file it names is replaced and the link stays.
    const QFileInfo info(Target);
    m_target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    m_temp = std::make_unique<QTemporaryFile>(m_target + QStringLiteral(".XXXXXX.tmp"));
    if (!m_temp->open()) {
        m_error = CannotWrite(Target, m_temp->errorString());
        m_temp.reset();
        return;
    }
    m_temp->close();
}

PendingFile::~PendingFile() = default;

QString PendingFile::Path() const { return m_temp ? m_temp->fileName() : QString(); }

bool PendingFile::Commit()
{
    if (!Ok() || !m_temp)
        return false;
    // The target may have been swapped for something else while the file was being written.
    m_error = WriteTargetError(m_target);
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
        m_error = CannotWrite(m_target, QString::fromStdString(ec.message()));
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
