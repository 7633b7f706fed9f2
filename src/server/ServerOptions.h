#pragma once
// lumir-server's command line: where the database is, where to listen, the certificate and its key, and the
// few values an operator may change. Read before anything is opened, so that a mistyped line costs nothing
// and says in Mongolian what is wrong.

#include <QString>
#include <QStringList>
#include <optional>

namespace lumir::server {

struct ServerOptions {
    QString Database;       // a DSN as lumir-cli takes it; never https:// (the service does not sit before another)
    QString ListenHost;     // as written, without brackets for an IPv6 address
    quint16 ListenPort = 0; // 0: a free port the system chooses (the ready line says which)
    QString CertFile;
    QString KeyFile;
    std::optional<int> Year; // the working year; the site's when not given
    int Threads = 4;         // workers, each with its own connection to the database
    std::optional<qint64> TokenLifeSeconds;
    bool Help = false;
    bool Version = false;

    // Error is the Mongolian sentence when the line cannot be read (Help and Version need nothing else).
    static ServerOptions Parse(const QStringList &Arguments, QString &Error);
};

// The usage text, for --help and after an error.
QString UsageText();

} // namespace lumir::server
