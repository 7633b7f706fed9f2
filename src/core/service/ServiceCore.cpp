#include "ServiceCore.h"

#include "remote/StoreJson.h"
#include "sqlstore/SqlReportStore.h"

namespace lumir {

struct ServiceCore::Sessions {};

ServiceCore::ServiceCore(ServiceLimits Limits, std::function<QDateTime()> Clock)
    : m_sessions(std::make_unique<Sessions>()), m_limits(Limits), m_clock(std::move(Clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
}

ServiceCore::~ServiceCore() = default;

ServiceReply ServiceCore::Handle(const ServiceRequest &Request, SqlReportStore &)
{
    // The routes are added one group at a time; a path none of them takes is not found.
    ServiceReply reply;
    reply.Status = 404;
    reply.Body = JsonBytes({{QStringLiteral("error"), QStringLiteral("not-found")},
                            {QStringLiteral("message"), QStringLiteral("Ийм хаяг алга: %1").arg(Request.Path)},
                            {QStringLiteral("details"), QString()}});
    return reply;
}

} // namespace lumir
