#include "SqlTrace.h"

#include "foundation/SafeFile.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lumir {

namespace {
QString OneLine(QString Text)
{
    for (QChar &c : Text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return Text;
}
} // namespace

QString SqlTraceLine(const QString &Canonical, const QString &Engine)
{
    QString line = OneLine(Canonical);
    if (Engine != Canonical)
        line += QStringLiteral("\t=> ") + OneLine(Engine);
    return line;
}

SqlTraceFile::SqlTraceFile(const QString &Path) : m_file(std::make_unique<QFile>(Path))
{
    // Statements name users, keys and values: the trace is its owner's alone, whether new or written over.
    m_error = WriteTargetProblem(Path);
    if (!m_error.isEmpty())
        return;
#ifdef Q_OS_WIN
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (m_file->exists() && !m_file->setPermissions(owner))
        return; // not ours to restrict: not written either
    m_file->open(QIODevice::WriteOnly | QIODevice::Truncate, owner);
#else
    // Opened without following a link and without emptying it yet: what was checked above may have been
    // swapped since, so the file opened is checked once more before anything of it changes.
    const int fd =
        ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno == ELOOP ? WriteTargetProblem(Path) : QString::fromLocal8Bit(std::strerror(errno));
        if (m_error.isEmpty())
            m_error = QString::fromLocal8Bit(std::strerror(ELOOP));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !WriteTargetProblem(Path).isEmpty() ||
        ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
        m_error = S_ISREG(st.st_mode) ? WriteTargetProblem(Path) : QStringLiteral("энгийн файл биш тул бичихгүй");
        if (m_error.isEmpty())
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!m_file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
#endif
}

std::unique_ptr<OutputGuard> GuardDatabaseFile(const NolRecsBaseServer &Profile)
{
    if (Profile.rcdServerType != NolEnumBaseServer::VelBaseServerFile || Profile.rcdServerName.trimmed().isEmpty())
        return nullptr;
    return std::make_unique<OutputGuard>(Profile.rcdServerName.trimmed());
}

void SqlTraceFile::Write(const QString &Canonical, const QString &Engine)
{
    if (!m_file->isOpen())
        return;
    m_file->write((SqlTraceLine(Canonical, Engine) + QLatin1Char('\n')).toUtf8());
    m_file->flush();
}

SqlTraceSink SqlTraceFile::Sink()
{
    return [this](const QString &Canonical, const QString &Engine) { Write(Canonical, Engine); };
}

} // namespace lumir
