// MariaDB and MySQL through QMYSQL.
#include "DbEngine.h"

#include "SqlText.h"

#include <QSqlQuery>

namespace lumir {

QString MariaDbEngine::FirstCollation(QSqlDatabase &Db, const QStringList &Candidates)
{
    const QString text =
        QStringLiteral("select COLLATION_NAME from INFORMATION_SCHEMA.COLLATIONS where COLLATION_NAME = ?");
    QSqlQuery q(Db);
    q.prepare(text);
    for (const QString &c : Candidates) {
        Trace(text);
        q.addBindValue(c);
        if (q.exec() && q.next())
            return c;
    }
    return {};
}

MariaDbEngine::MariaDbEngine() : DbEngine(QStringLiteral("QMYSQL"))
{
    m_dialect.Engine = SqlEngine::MariaDB;
}

void MariaDbEngine::Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options)
{
    QString host;
    int port = 3306;
    SplitHostPort(Profile.rcdServerName, host, port);
    Db.setHostName(host);
    Db.setPort(port);
    Db.setDatabaseName(Profile.rcdDataWare);
    Db.setUserName(Profile.rcdUsername);
    Db.setPassword(Profile.rcdPassword);
    // Found rows rather than changed rows: a write-back that matches its row but changes nothing still counts.
    Db.setConnectOptions(
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;CLIENT_FOUND_ROWS").arg(qMax(1, Options.LoginTimeout)));
}

void MariaDbEngine::Prepare(QSqlDatabase &Db)
{
    RunSession(Db, QStringLiteral("SET NAMES utf8mb4"));
    // Texts are quoted by doubling single quotes only; a backslash must stay an ordinary character.
    RunSession(Db, QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, "
                                  "',NO_BACKSLASH_ESCAPES'))"));
    // Mongolian names sort by the Unicode collation: Ө after О, Ү after У. The newest one the server has.
    m_dialect.SortCollation =
        FirstCollation(Db, {QStringLiteral("utf8mb4_uca1400_as_cs"), QStringLiteral("utf8mb4_0900_as_cs"),
                            QStringLiteral("utf8mb4_unicode_520_ci"), QStringLiteral("utf8mb4_unicode_ci")});
    m_dialect.TableCollation =
        FirstCollation(Db, {QStringLiteral("utf8mb4_uca1400_as_ci"), QStringLiteral("utf8mb4_0900_as_ci"),
                            QStringLiteral("utf8mb4_unicode_520_ci"), QStringLiteral("utf8mb4_unicode_ci")});
}

void MariaDbEngine::CreateDatabase(const NolRecsBaseServer &Profile, const ConnectOptions &Options)
{
    const QString name = Profile.rcdDataWare;
    if (!IsSqlIdentifier(name) || name.contains(QLatin1Char('.')))
        throw DataError(DataError::Kind::Usage, QStringLiteral("Өгөгдлийн сангийн нэр буруу байна: ") + name.left(64));
    const QString connection = QStringLiteral("lumir-create-database");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
        NolRecsBaseServer server = Profile;
        server.rcdDataWare.clear();
        Configure(db, server, Options);
        if (!db.open())
            throw DataError(DataError::Kind::Connection, ConnectionFailedText(db.lastError().text()));
        // Asked first: a login may use a database that it has no right to create.
        const QString look =
            QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA where SCHEMA_NAME = ?");
        Trace(look);
        QSqlQuery q(db);
        q.prepare(look);
        q.addBindValue(name);
        bool ok = q.exec();
        if (ok && !q.next()) {
            const QString text = QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" CHARACTER SET utf8mb4");
            Trace(text);
            ok = q.exec(text);
        }
        const QString error = q.lastError().text();
        q.finish();
        db.close();
        if (!ok)
            throw DataError(DataError::Kind::Statement, QStringLiteral("Өгөгдлийн сан үүсгэж чадсангүй. ") + error);
    }
    QSqlDatabase::removeDatabase(connection);
}

DataError::Kind MariaDbEngine::Classify(const QSqlError &Error) const
{
    const int code = Error.nativeErrorCode().toInt();
    switch (code) {
    case 1062: // duplicate entry
        return DataError::Kind::DuplicateKey;
    case 1927: // connection was killed
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055: // lost connection at reading ...
    case 4031: // disconnected by the server for inactivity
        return DataError::Kind::ConnectionLost;
    default: return DataError::Kind::Statement;
    }
}

} // namespace lumir
