#pragma once
// ServiceCore: what lumir-server decides, apart from how requests arrive. It keeps the sessions (random tokens,
// kept only as their hashes, with an 8-hour life and a 30-minute idle limit), logs users in and out, and turns
// every other request into the store operation it names, acted out on a worker's SqlReportStore as the user the
// token stands for: the user's row is read again for every request, so a user disabled or moved meanwhile is
// refused or rescoped at once, and the store's own rules (scope, permission, a confirmed report's lock, the
// audit row in the change's transaction) decide the rest. Malformed or oversized input is refused with 400
// before anything is asked of the store.
//
// Every route, its body, its reply and its errors are in docs/api.md. A changing request carries an id of its own
// (ServiceRequest::RequestId) that the session may use once; the login pause answers 429 with the wait.
//
// Thread-safe: the HTTP shell calls Handle from its worker threads, each with a store of its own.

#include "remote/ServiceProtocol.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace lumir {

class SqlReportStore;

struct ServiceLimits {
    qint64 TokenLifeSeconds = 8 * 3600;
    qint64 IdleSeconds = 30 * 60;
    int MaxGridCells = 1'000'000; // a report grid of more cells is refused with 400
    int MaxListItems = 100'000;   // units, rows ... in one request
    int MaxSessions = 50'000;     // live sessions; a login beyond them is refused (503) until some end
    int MaxRequestIds = 100'000;  // changing requests of one session; then it ends and the user logs in again
};

class ServiceCore {
public:
    // Clock: the service's time (the tests move it); null: the system clock.
    explicit ServiceCore(ServiceLimits Limits = {}, std::function<QDateTime()> Clock = nullptr);
    ~ServiceCore();
    ServiceCore(const ServiceCore &) = delete;
    ServiceCore &operator=(const ServiceCore &) = delete;

    // Answers Request on Worker, a store of the calling thread on the service's database.
    ServiceReply Handle(const ServiceRequest &Request, SqlReportStore &Worker);

private:
    struct Sessions;
    ServiceReply LogIn(const ServiceRequest &Request, SqlReportStore &Worker);

    std::unique_ptr<Sessions> m_sessions;
    ServiceLimits m_limits;
    std::function<QDateTime()> m_clock;
};

} // namespace lumir
