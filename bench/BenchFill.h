#pragma once
// What the benchmarks that fill a database on the server itself share: how each engine spells the few things
// the filling statements need, and a bare client-library connection for the MariaDB references.
#include "engine/DbEngine.h"
#include "foundation/NolServer.h"

#include <QString>
#include <functional>
#include <mysql.h>
#include <stdexcept>

namespace lumir::bench {

struct Spelling {
    std::function<QString(const QString &)> Key;      // an 11-digit user key from a number
    std::function<QString(const QString &, int)> Div; // whole-number division
    std::function<QString(int)> Sequence;             // a row source of 1..N as column n
};

inline Spelling SqliteSpelling()
{
    return {[](const QString &N) { return QStringLiteral("printf('%011d', ") + N + QLatin1Char(')'); },
            [](const QString &A, int B) {
                return QLatin1Char('(') + A + QStringLiteral(" / ") + QString::number(B) + QLatin1Char(')');
            },
            [](int N) {
                return QStringLiteral("(with recursive q(n) as (select 1 union all select n + 1 from q where n < ") +
                       QString::number(N) + QStringLiteral(") select n from q)");
            }};
}

inline Spelling MariaDbSpelling()
{
    return {[](const QString &N) { return QStringLiteral("lpad(") + N + QStringLiteral(", 11, '0')"); },
            [](const QString &A, int B) {
                return QLatin1Char('(') + A + QStringLiteral(" div ") + QString::number(B) + QLatin1Char(')');
            },
            [](int N) {
                return QStringLiteral("(select cast(seq as signed) as n from seq_1_to_") + QString::number(N) +
                       QStringLiteral(") s");
            }};
}

inline MYSQL *Connect(const NolRecsBaseServer &P)
{
    MYSQL *m = mysql_init(nullptr);
    QString host;
    int port = 3306;
    SplitHostPort(P.rcdServerName, host, port);
    if (!mysql_real_connect(m, host.toUtf8().constData(), P.rcdUsername.toUtf8().constData(),
                            P.rcdPassword.toUtf8().constData(), P.rcdDataWare.toUtf8().constData(), unsigned(port),
                            nullptr, 0))
        throw std::runtime_error(mysql_error(m));
    return m;
}

} // namespace lumir::bench
