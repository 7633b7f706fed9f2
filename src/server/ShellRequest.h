#pragma once
// What the HTTPS shell does with the values the HTTP parser found, apart from the parser: the request made
// into a ServiceRequest (the path decoded strictly, the bearer token and the request id taken from their
// headers), the shell's own refusals as replies in the service's error shape, and the log line of a request.
// Kept free of the HTTP library so that it is tested on its own and compiled once.

#include "remote/ServiceProtocol.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace lumir::server {

struct HttpParts {
    QByteArray Method;
    QByteArray Target; // the request target as sent: origin form "/path?query"
    QByteArray Authorization;
    QByteArray RequestId;
    QByteArray Body;
};

// The request for the service, or nothing with the Mongolian reason in Why: a target that is not an absolute
// path, a percent sign not followed by two hex digits, a decoded path that is not UTF-8 or holds a control
// character.
std::optional<ServiceRequest> MakeServiceRequest(HttpParts Parts, QString &Why);

// A reply of the shell itself, in the service's error shape {"error", "message"} with the kind given.
ServiceReply ShellError(int Status, const QString &Kind, const QString &Message);
// The shell's refusals.
ServiceReply BadRequest(const QString &Why);
ServiceReply BodyTooLarge(quint64 Limit);
ServiceReply HeadTooLarge(quint64 Limit);
ServiceReply ServiceFault();

// One line of the request log, without the line break: time (ISO 8601 UTC, milliseconds), peer, user,
// operation, status and milliseconds, blank-separated; an empty user or operation is "-", a status of 0 (no
// answer was sent) is "-". User and operation are escaped so that a name cannot forge a line or a field.
QString LogLine(const QDateTime &When, const QString &Peer, const QString &User, const QString &Operation, int Status,
                qint64 Milliseconds);
// Writes Line and a line break to standard error in one write, whichever thread calls.
void WriteLogLine(const QString &Line);

} // namespace lumir::server
