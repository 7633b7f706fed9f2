#include "LoginThrottle.h"

#include "foundation/NolCore.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace lumir {

LoginThrottle::LoginThrottle()
{
    m_clock = [] {
        static QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
    m_sleep = [](int Seconds) { QThread::sleep(static_cast<unsigned long>(Seconds)); };
}

QList<qint64> &LoginThrottle::Recent(const QString &Name)
{
    QList<qint64> &times = m_failures[TextLower(TextTrim(Name))];
    const qint64 now = m_clock();
    times.removeIf([now](qint64 t) { return now - t > WindowMs; });
    return times;
}

int LoginThrottle::DelayFor(const QString &Name)
{
    const qsizetype beyond = Recent(Name).size() - FreeFailures;
    if (beyond < 0)
        return 0;
    return beyond >= 5 ? LongestWait : std::min(LongestWait, 1 << beyond);
}

int LoginThrottle::Wait(const QString &Name)
{
    const int seconds = DelayFor(Name);
    m_sleep(seconds);
    return seconds;
}

void LoginThrottle::Failed(const QString &Name)
{
    Recent(Name).push_back(m_clock());
}

void LoginThrottle::Succeeded(const QString &Name)
{
    m_failures.remove(TextLower(TextTrim(Name)));
}

QString LoginWaitText(int Seconds)
{
    return QStringLiteral("Энэ нэрээр олон удаа буруу нэвтэрсэн тул хариуг %1 секунд хүлээлгэв.").arg(Seconds);
}

QString LoginNextWaitText(int Seconds)
{
    return QStringLiteral("Дараагийн оролдлогын хариуг %1 секунд хүлээлгэнэ.").arg(Seconds);
}

} // namespace lumir
