#pragma once
// A loopback proxy that holds every chunk back for DelayMs in each direction, keeping the order of the bytes:
// a database server as a unit sees it over a slow link. The benches put it between their clients and the server.

#include <QElapsedTimer>
#include <QQueue>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace lumir::bench {

constexpr int DelayMs = 10; // each way: 20 ms added to every round trip

// Forwards one TCP connection to the server and holds every chunk back for DelayMs in each direction,
// keeping the order of the bytes.
class DelayPipe : public QObject {
public:
    DelayPipe(QTcpSocket *Client, quint16 UpstreamPort) : m_client(Client)
    {
        m_client->setParent(this);
        m_server = new QTcpSocket(this);
        Wire(m_client, m_server, m_toServer);
        Wire(m_server, m_client, m_toClient);
        connect(m_client, &QTcpSocket::disconnected, this, [this] { m_server->disconnectFromHost(); deleteLater(); });
        connect(m_server, &QTcpSocket::disconnected, this, [this] { m_client->disconnectFromHost(); });
        m_server->connectToHost(QStringLiteral("127.0.0.1"), UpstreamPort);
    }

private:
    struct Chunk {
        qint64 due;
        QByteArray bytes;
    };
    void Wire(QTcpSocket *From, QTcpSocket *To, QQueue<Chunk> &Queue)
    {
        connect(From, &QTcpSocket::readyRead, this, [this, From, To, &Queue] {
            Queue.enqueue({m_clock.elapsed() + DelayMs, From->readAll()});
            QTimer::singleShot(DelayMs, Qt::PreciseTimer, this, [this, To, &Queue] {
                while (!Queue.isEmpty() && Queue.head().due <= m_clock.elapsed())
                    To->write(Queue.dequeue().bytes);
                if (!Queue.isEmpty())
                    QTimer::singleShot(int(Queue.head().due - m_clock.elapsed()) + 1, Qt::PreciseTimer, this,
                                       [To, &Queue, this] {
                                           while (!Queue.isEmpty() && Queue.head().due <= m_clock.elapsed())
                                               To->write(Queue.dequeue().bytes);
                                       });
            });
        });
    }

    QTcpSocket *m_client;
    QTcpSocket *m_server;
    QQueue<Chunk> m_toServer, m_toClient;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

class DelayProxy : public QThread {
public:
    explicit DelayProxy(quint16 Upstream) : m_upstream(Upstream) {}
    ~DelayProxy() override
    {
        quit();
        wait();
    }
    quint16 Port() const { return m_port; }
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *s = server.nextPendingConnection())
                new DelayPipe(s, m_upstream);
        });
        m_ready.release();
        exec();
    }
    void WaitReady() { m_ready.acquire(); }

private:
    quint16 m_upstream;
    std::atomic<quint16> m_port{0};
    QSemaphore m_ready;
};

} // namespace lumir::bench
