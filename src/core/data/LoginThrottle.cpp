/*
 * Keeps, for each trimmed lower-cased name, the clock times of its failed logins. It drops times
 * older than the window whenever a name is looked at, and turns the count left into a pause in
 * seconds. Clock and sleep are replaceable functions.
 */
#include "LoginThrottle.h"

#include "foundation/NolCore.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace lumir {

LoginThrottle::LoginThrottle()
{
    m_clock = [] {
        // A single timer, started on first use and shared by every throttle.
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

int LoginThrottle::PauseAfter(qsizetype Failures)
{
    const qsizetype beyond = Failures - FreeFailures;
    if (beyond < 0)
        return 0;
    // Five failures give beyond 0 and a 1 second pause; six give 2 seconds. From ten on, the shift
    // is skipped and LongestWait is returned.
    return beyond >= 5 ? LongestWait : std::min(LongestWait, 1 << beyond);
}

int LoginThrottle::DelayFor(const QString &Name)
{
    return PauseAfter(Recent(Name).size());
}

int LoginThrottle::Remaining(const QString &Name)
{
    const QList<qint64> &times = Recent(Name);
    if (times.isEmpty())
        return 0;
    const qint64 left = times.last() + PauseAfter(times.size()) * qint64(1000) - m_clock();
    // Rounds up, so 1500 ms left reports 2 seconds.
    return left > 0 ? int((left + 999) / 1000) : 0;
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

void LoginThrottle::ForgetLast(const QString &Name)
{
    QList<qint64> &times = Recent(Name);
    if (!times.isEmpty())
        times.removeLast();
}

void LoginThrottle::Succeeded(const QString &Name)
{
    m_failures.remove(TextLower(TextTrim(Name)));
}

} // namespace lumir
