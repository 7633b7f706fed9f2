#include "WorkerPool.h"

#include "ShellRequest.h"
#include "app/AppCore.h"
#include "app/PasswordVault.h"
#include "service/ServiceCore.h"
#include "sqlstore/SqlDatabase.h"
#include "store/StoreError.h"

#include <future>

namespace lumir::server {

WorkerPool::WorkerPool(ServiceCore &Core, const SqlTarget &Target) : m_core(Core), m_target(Target) {}

WorkerPool::~WorkerPool()
{
    Stop();
}

bool WorkerPool::Start(int Count, QString &Error)
{
    std::vector<std::future<QString>> opened;
    Error.clear();
    for (int i = 0; i < Count && Error.isEmpty(); ++i) {
        auto promise = std::make_shared<std::promise<QString>>();
        opened.push_back(promise->get_future());
        m_threads.emplace_back(
            [this, promise] { Work([promise](const QString &Failure) { promise->set_value(Failure); }); });
        // The first connection alone: an empty SQLite file gets the program's tables as it is opened, and two
        // connections doing that at once would collide.
        if (i == 0)
            Error = opened.front().get();
    }
    for (std::size_t i = 1; i < opened.size(); ++i) {
        const QString failure = opened[i].get();
        if (Error.isEmpty())
            Error = failure;
    }
    if (Error.isEmpty())
        return true;
    Stop();
    return false;
}

void WorkerPool::Submit(ServiceRequest Request, Done Finished)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_stopping) {
            m_jobs.push_back({std::move(Request), std::move(Finished)});
            Finished = nullptr;
        }
    }
    if (Finished) // nobody is left to answer it
        Finished(ShellError(503, QStringLiteral("unavailable"), QStringLiteral("Сервис зогсож байна.")));
    else
        m_wake.notify_one();
}

void WorkerPool::Stop()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

void WorkerPool::Work(std::function<void(const QString &)> Opened)
{
    // The service keeps no database password of its own anywhere: it has the one it was started with.
    std::unique_ptr<TAppCore> core;
    std::unique_ptr<SqlReportStore> store;
    QString failure;
    try {
        core = std::make_unique<TAppCore>(std::make_unique<NoVault>());
        store = m_target.Open(*core);
        store->SetRememberConnection(false);
        if (!store->SetConnected(true))
            failure = QStringLiteral("Өгөгдлийн сантай холбогдож чадсангүй: %1").arg(m_target.Where());
        else if (!store->HasUserTable())
            failure = QStringLiteral("%1 санд программын хүснэгтүүд алга: эхлээд lumir-cli db init --database %1 "
                                     "ажиллуулна уу.")
                          .arg(m_target.Where());
    } catch (const StoreError &e) {
        failure = QStringLiteral("%1: %2").arg(m_target.Where(), StoreErrorText(e));
    } catch (const std::exception &e) {
        failure = QStringLiteral("Өгөгдлийн сантай холбогдож чадсангүй (%1): %2")
                      .arg(m_target.Where(), QString::fromUtf8(e.what()));
    } catch (...) {
        failure = QStringLiteral("Өгөгдлийн сантай холбогдож чадсангүй: %1").arg(m_target.Where());
    }
    // Start() waits for this answer of every worker, whatever happened above.
    Opened(failure);
    Opened = nullptr;
    if (failure.isEmpty()) {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_wake.wait(hold, [&] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break; // stopping, and nothing is left to answer
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            ServiceReply reply;
            try {
                reply = m_core.Handle(job.Request, *store);
            } catch (...) {
                // ServiceCore answers every failure it knows; what escapes it is a fault of the program.
                reply = ServiceFault();
            }
            job.Finished(std::move(reply));
        }
    }
    try {
        if (store)
            store->SetConnected(false);
    } catch (...) {
        // Closing a connection that is gone already is no failure at the end.
    }
}

} // namespace lumir::server
