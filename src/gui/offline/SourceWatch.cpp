#include "SourceWatch.h"

#include "client/ServiceClient.h"
#include "store/StoreError.h"

#include <QThread>
#include <atomic>
#include <memory>
#include <utility>

namespace lumir {

namespace {

// A check waits this long for a byte before the source counts as silent.
constexpr int IdleSeconds = 5;

} // namespace

SourceWatch::SourceWatch(const QString &Address, const QString &CaFile, QObject *Parent, int IntervalMs)
    : QObject(Parent), m_address(Address), m_caFile(CaFile)
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SourceWatch::CheckNow);
    m_timer.start();
    QTimer::singleShot(0, this, &SourceWatch::CheckNow);
}

SourceWatch::~SourceWatch()
{
    m_timer.stop();
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

void SourceWatch::CheckNow()
{
    // A check on its way may have asked before what the caller wants to know about: one more follows it.
    if (m_thread) {
        m_again = true;
        return;
    }
    if (!m_address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        m_answers = false;
        emit Checked(false);
        return;
    }
    auto answer = std::make_shared<std::atomic<bool>>(false);
    m_thread = QThread::create([Address = m_address, CaFile = m_caFile, answer] {
        try {
            answer->store(MakeServiceStore(Address, CaFile, IdleSeconds)->Available());
        } catch (const std::exception &) {
            answer->store(false); // an answer that is not the status counts as no answer
        }
    });
    connect(m_thread, &QThread::finished, this, [this, answer] {
        m_thread->deleteLater();
        m_thread = nullptr;
        m_answers = answer->load();
        emit Checked(m_answers);
        if (std::exchange(m_again, false))
            CheckNow();
    });
    m_thread->start();
}

} // namespace lumir
