#pragma once
// The HTTPS shell of lumir-server: TLS connections, HTTP/1.1 parsed by the library, the shell's limits, and
// the requests handed over as values. It decides nothing about the requests themselves: Dispatch answers them
// (on the worker threads); the shell writes the reply back and logs one line a request.
//
// Limits, each against a client that would hold the service's memory or connections: a request head of at
// most 16 KiB, a body of at most 32 MiB (413, the body is not read), the head within 15 s of its first byte and
// the body within 15 s more plus its length at 16 KiB a second (else the connection is closed: a client that
// sends a byte now and then holds nothing for long, a slow link still delivers a large report),
// the TLS handshake within 10 s, a keep-alive connection idle for at most 60 s, at most 512 connections open.
// A client that speaks plain HTTP fails the handshake and gets no answer.
//
// Only this file's implementation sees the HTTP/TLS library.

#include "remote/ServiceProtocol.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace lumir::server {

struct ShellLimits {
    quint64 HeadBytes = 16 * 1024;
    quint64 BodyBytes = 32 * 1024 * 1024;
    std::chrono::milliseconds Request{15'000};
    // Bytes a second: a body gets Request plus its length at this rate (see ReadBody).
    std::uint64_t SlowestBodyRate = 16 * 1024;
    std::chrono::milliseconds Handshake{10'000};
    std::chrono::milliseconds Idle{60'000};
    std::chrono::milliseconds Write{60'000}; // a client that does not take its answer in time is closed
    int Connections = 512;
};

// Answers Request by calling Finished exactly once, from any thread.
using Dispatch = std::function<void(ServiceRequest Request, std::function<void(ServiceReply)> Finished)>;

class HttpsServer {
public:
    // SIGTERM and SIGINT are caught from here on (see Run).
    HttpsServer(ShellLimits Limits, Dispatch Answer);
    ~HttpsServer();
    HttpsServer(const HttpsServer &) = delete;
    HttpsServer &operator=(const HttpsServer &) = delete;

    // The certificate (PEM, with its chain) and its private key; false with the Mongolian reason when either
    // cannot be read or they do not belong together.
    bool UseCertificate(const QString &CertFile, const QString &KeyFile, QString &Error);
    // Binds Host:Port (a port of 0 takes a free one); false with the Mongolian reason.
    bool Listen(const QString &Host, quint16 Port, QString &Error);
    // The address bound, "HOST:PORT" ("[ADDRESS]:PORT" for IPv6), for the ready line.
    QString ListeningOn() const;
    // Accepts and answers until SIGTERM or SIGINT; then accepts no more, closes the connections that wait for a
    // request, answers every request under way, and returns.
    void Run();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace lumir::server
