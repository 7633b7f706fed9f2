#include "SqlTrace.h"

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
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (m_file->exists() && !m_file->setPermissions(owner))
        return; // not ours to restrict: not written either
    m_file->open(QIODevice::WriteOnly | QIODevice::Truncate, owner);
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
