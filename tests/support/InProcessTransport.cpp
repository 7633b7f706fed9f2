#include "InProcessTransport.h"

#include "service/ServiceCore.h"
#include "store/StoreError.h"

#include <QUrl>

namespace lumir::test {

InProcessTransport::InProcessTransport(ServiceCore &Core, SqlReportStore &Worker) : m_core(&Core), m_worker(&Worker) {}

ServiceReply InProcessTransport::Send(const ServiceRequest &Request)
{
    ++m_sent;
    if (!m_core)
        throw StoreError(
            StoreErrorKind::Unavailable,
            QStringLiteral("Сервистэй холбогдож чадсангүй: %1 хаягаар хариу өгөх сервис алга.").arg(Address()));
    // The query as the wire carries it: written out percent-encoded, read back by the service's side.
    ServiceRequest arrived = Request;
    arrived.Query = QUrlQuery(Request.Query.toString(QUrl::FullyEncoded));
    return m_core->Handle(arrived, *m_worker);
}

QString InProcessTransport::Address() const
{
    return QStringLiteral("in-process");
}

} // namespace lumir::test
