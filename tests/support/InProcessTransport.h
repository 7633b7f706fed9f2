#pragma once
// The service without a network, for tests that want its decisions and its client store together: each request
// goes through ServiceCore::Handle on a SqlReportStore of the same thread, as lumir-server's worker threads do,
// after its query has been written out and read back as the wire carries it. A transport made without a
// service stands for one nobody answers on: every request fails as Unavailable, as HttpsTransport's do.

#include "remote/ServiceProtocol.h"

#include <memory>

namespace lumir {
class ServiceCore;
class SqlReportStore;
} // namespace lumir

namespace lumir::test {

class InProcessTransport final : public ServiceTransport {
public:
    InProcessTransport(ServiceCore &Core, SqlReportStore &Worker);
    // Nothing answers.
    InProcessTransport() = default;

    ServiceReply Send(const ServiceRequest &Request) override;
    QString Address() const override;

    // The requests sent so far, in order (the tests look at what the client asked).
    int Sent() const { return m_sent; }

private:
    ServiceCore *m_core = nullptr;
    SqlReportStore *m_worker = nullptr;
    int m_sent = 0;
};

} // namespace lumir::test
