#pragma once
// The threads that do the service's work. Each owns what a program owns — its TAppCore and a SqlReportStore
// with its own connection to the database — made and closed in that thread, since a connection belongs to the
// thread that opened it. Requests wait in one queue; whichever worker is free answers the next through
// ServiceCore. The HTTP side never blocks on the database.

#include "remote/ServiceProtocol.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumir {
class ServiceCore;
class SqlTarget;
} // namespace lumir

namespace lumir::server {

class WorkerPool {
public:
    using Done = std::function<void(ServiceReply)>;

    WorkerPool(ServiceCore &Core, const SqlTarget &Target);
    ~WorkerPool(); // Stop()
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Starts Count workers and waits until each has opened its connection; false, with the Mongolian reason,
    // when one could not (the workers started are stopped again). A database without the program's tables is
    // refused here too: the service makes no tables, `lumir-cli db init` does.
    bool Start(int Count, QString &Error);
    // Answers Request on a worker; Finished is called on that worker's thread, exactly once, with the reply (on
    // the caller's, with a 503, once the pool is stopping).
    void Submit(ServiceRequest Request, Done Finished);
    // Answers what is queued, then ends the workers and closes their connections.
    void Stop();

private:
    struct Job {
        ServiceRequest Request;
        Done Finished;
    };
    void Work(std::function<void(const QString &)> Opened);

    ServiceCore &m_core;
    const SqlTarget &m_target;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace lumir::server
