#pragma once
// Whether a copy's source (the service it was pulled from) answers, asked now and then without holding up the
// window: each check is the service's status request made by the client's own code on a thread of its own,
// with a short idle time, and its answer comes back to the window's thread as a signal. A source that is not a
// service (a database's address) is never counted as answering here.

#include <QObject>
#include <QString>
#include <QTimer>

class QThread;

namespace lumir {

class SourceWatch : public QObject {
    Q_OBJECT
public:
    // Checks at once, then every IntervalMs.
    SourceWatch(const QString &Address, const QString &CaFile, QObject *Parent, int IntervalMs = 20000);
    // Waits for a check on its way (at most its idle time).
    ~SourceWatch() override;

    // The last check's answer; false before the first one came.
    bool Answers() const { return m_answers; }
    // Starts a check now, or right after the one on its way.
    void CheckNow();

signals:
    // After every check, whether its answer changed or not.
    void Checked(bool Answers);

private:
    QString m_address, m_caFile;
    QTimer m_timer;
    QThread *m_thread = nullptr;
    bool m_answers = false;
    bool m_again = false;
};

} // namespace lumir
