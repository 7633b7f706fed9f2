#pragma once
// Slows the guessing of one name's password. The program answers logins itself, so an unattended client
// could try passwords as fast as the server answers; after a few failures of one name the answer waits,
// longer with each failure. The failures are kept in this run only: nothing is written to the user table,
// where a count would let anyone lock any user out.

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace lumir {

class LoginThrottle {
public:
    // Milliseconds of a clock that only goes forward, and a wait of whole seconds; tests give their own.
    using Clock = std::function<qint64()>;
    using Sleep = std::function<void(int Seconds)>;

    static constexpr int FreeFailures = 5;             // failures within the window that cost nothing
    static constexpr qint64 WindowMs = 15 * 60 * 1000; // failures older than this are forgotten
    static constexpr int LongestWait = 30;             // seconds

    LoginThrottle();
    void SetClock(Clock Value) { m_clock = std::move(Value); }
    void SetSleep(Sleep Value) { m_sleep = std::move(Value); }

    // Seconds to wait before answering a login of Name now: 0 until FreeFailures failures within the
    // window, then 1, 2, 4 ... up to LongestWait.
    int DelayFor(const QString &Name);
    // Waits that long before the answer; returns the seconds waited.
    int Wait(const QString &Name);
    void Failed(const QString &Name);
    void Succeeded(const QString &Name);

private:
    QList<qint64> &Recent(const QString &Name);

    Clock m_clock;
    Sleep m_sleep;
    QHash<QString, QList<qint64>> m_failures; // by name lower-cased: the times of its recent failures
};

// The sentence that tells a user why the answer took that long.
QString LoginWaitText(int Seconds);
// The sentence that tells a user how long the answer to the next attempt will be held back.
QString LoginNextWaitText(int Seconds);

} // namespace lumir
