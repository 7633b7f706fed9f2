#pragma once
// What a client and the service say to each other, as values: a request (an HTTP method, a path under /v1, a
// JSON body, the session's bearer token) and its reply (a status and a JSON body). The client store builds
// requests and reads replies; the service turns a request into store operations. Between them lies a
// ServiceTransport: HTTPS in the programs (HttpsTransport), a direct call in the tests that want the service's
// decisions without a network. docs/api.md lists every path.

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

namespace lumir {

struct ServiceRequest {
    QByteArray Method; // "GET", "POST", "PUT", "DELETE"
    QString Path;      // decoded, without the query: "/v1/reports/12/0101010101"
    QUrlQuery Query;
    QByteArray Body;  // JSON, empty for GET
    QByteArray Token; // the bearer token of the session, empty before the login
    // A changing request (POST, PUT, DELETE) carries a fresh random id (header X-Lumir-Request): the service
    // refuses a second request of the session with an id it has seen, so a request captured and sent again
    // changes nothing.
    QByteArray RequestId;
};

struct ServiceReply {
    int Status = 200;
    QByteArray Body; // JSON; an error is {"error": kind, "message": Mongolian sentence, "details": ...}
    int RetryAfter = 0; // seconds; the header Retry-After of a 429
    // For the service's log line only; never sent: the operation's name and the acting user's login name.
    QString Operation;
    QString User;
};

// How the client store reaches the service. Send never throws for an answer the service gave (whatever its
// status); a service that cannot be reached (no connection, a certificate not trusted, no answer in time) is
// a StoreError of kind Unavailable with a Mongolian sentence that says which.
class ServiceTransport {
public:
    virtual ~ServiceTransport() = default;
    virtual ServiceReply Send(const ServiceRequest &Request) = 0;
    // The service's address as the user gave it, for captions and messages ("https://host:port").
    virtual QString Address() const = 0;
};

} // namespace lumir
