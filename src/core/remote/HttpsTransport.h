#pragma once
// HttpsTransport: the programs' way to the service, one HTTPS request a call (Qt Network). A call waits for
// its answer in a local event loop that takes no user input, so a window cannot start a second command while
// the first one is on its way; a service that stops answering ends the call after the idle time.
//
// TLS only: an http:// address is refused before anything is sent, and the service's certificate must chain
// to a trusted authority and name the host the address names. A private authority is trusted when its
// certificate (PEM) is given: by the profile, else by LUMIR_CA_FILE. Every failure to reach the service is a
// StoreError of kind Unavailable whose sentence says which it was (no trusted certificate, another host's
// certificate, a connection refused, no answer in time), so the user knows whom to ask.

#include "remote/ServiceProtocol.h"

#include <QString>
#include <memory>

namespace lumir {

class HttpsTransport final : public ServiceTransport {
public:
    // Address: "https://host:port". CaFile: the authority's certificate file; empty takes LUMIR_CA_FILE.
    // IdleSeconds: how long a call waits without a byte coming or going before it gives up.
    explicit HttpsTransport(const QString &Address, const QString &CaFile = QString(), int IdleSeconds = 60);
    ~HttpsTransport() override;
    HttpsTransport(const HttpsTransport &) = delete;
    HttpsTransport &operator=(const HttpsTransport &) = delete;

    ServiceReply Send(const ServiceRequest &Request) override;
    QString Address() const override;

    // Why the address or the authority's file cannot be used, in Mongolian; empty when they can. Send refuses
    // with this sentence, so a profile that cannot work fails at its first use, not at the program's start.
    QString Problem() const;

    // A fresh request id for X-Lumir-Request: 24 random bytes, base64url (32 characters).
    static QByteArray NewRequestId();

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace lumir
