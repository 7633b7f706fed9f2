#pragma once
// Slows the guessing of one name's password. The program answers logins itself, so an unattended client
// could try passwords as fast as the server answers; after a few failures of one name it is paused, longer
// with each failure, and a login during the pause is refused without being looked at. The rule is here; the
// data module keeps the failures in the database so that every client shares them, and uses this class's
// own count, kept in this run, only for a database without that table. Nothing is written to the user
// table, and the pause is short, so that a count cannot lock a user out for long.

#include "store/StoreTexts.h"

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

    // The pause that follows Failures recent failures: 0 until FreeFailures, then 1, 2, 4 ... seconds up
    // to LongestWait.
    static int PauseAfter(qsizetype Failures);
    // Seconds to wait before answering a login of Name now: PauseAfter its failures within the window.
    int DelayFor(const QString &Name);
    // Seconds left of Name's pause, counted from its last failure; 0 when it may try.
    int Remaining(const QString &Name);
    // Waits that long before the answer; returns the seconds waited.
    int Wait(const QString &Name);
    void Failed(const QString &Name);
    // Takes the last failure back (a login that ended in an error rather than a refusal).
    void ForgetLast(const QString &Name);
    void Succeeded(const QString &Name);

private:
    QList<qint64> &Recent(const QString &Name);

    Clock m_clock;
    Sleep m_sleep;
    QHash<QString, QList<qint64>> m_failures; // by name lower-cased: the times of its recent failures
};

} // namespace lumir
