// Microsoft SQL Server through ODBC: FreeTDS on Linux, the system's SQL Server driver on Windows.
#include "DbEngine.h"

#include <QSqlQuery>

namespace lumir {

namespace {

// An ODBC value in braces, with a closing brace doubled: nothing inside can end the value early.
QString Braced(const QString &Value)
{
    QString v = Value;
    v.remove(QChar(0));
    v.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

bool IntegratedLoginAvailable()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

} // namespace

QString SqlServerConnectionText(const NolRecsBaseServer &Profile)
{
    QString host;
    int port = 1433;
    SplitHostPort(Profile.rcdServerName, host, port);
    const bool instance = host.contains(QLatin1Char('\\'));
    QStringList parts;
#ifdef Q_OS_WIN
    parts << QStringLiteral("DRIVER={SQL Server}");
    parts << QStringLiteral("SERVER=") + Braced(instance ? host : host + QLatin1Char(',') + QString::number(port));
#else
    parts << QStringLiteral("DRIVER={FreeTDS}");
    parts << QStringLiteral("SERVER=") + Braced(host);
    if (!instance) // a named instance finds its own port
        parts << QStringLiteral("PORT=") + QString::number(port);
    parts << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
#endif
    parts << QStringLiteral("DATABASE=") + Braced(Profile.rcdDataWare);
    if (Profile.rcdAuth) {
        parts << QStringLiteral("UID=") + Braced(Profile.rcdUsername);
        parts << QStringLiteral("PWD=") + Braced(Profile.rcdPassword);
    } else {
        parts << QStringLiteral("Trusted_Connection=Yes");
    }
    parts << QStringLiteral("APP={ProviderSQLServer}");
    return parts.join(QLatin1Char(';')) + QLatin1Char(';');
}

SqlServerEngine::SqlServerEngine() : DbEngine(QStringLiteral("QODBC"))
{
    m_dialect.Engine = SqlEngine::SqlServer;
}

void SqlServerEngine::Configure(QSqlDatabase &Db, const NolRecsBaseServer &Profile, const ConnectOptions &Options)
{
    if (!Profile.rcdAuth && !IntegratedLoginAvailable())
        throw DataError(DataError::Kind::Connection,
                        ConnectionFailedText(QStringLiteral("Windows-ийн нэвтрэлт энэ үйлдлийн системд ажиллахгүй. "
                                                            "Серверийн нэвтрэлтийг (нэр, нууц үг) сонгоно уу.")));
    Db.setDatabaseName(SqlServerConnectionText(Profile));
    Db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(qMax(1, Options.LoginTimeout)));
}

void SqlServerEngine::Prepare(QSqlDatabase &Db)
{
    RunSession(Db, QStringLiteral("SET XACT_ABORT ON"));
}

DataError::Kind SqlServerEngine::Classify(const QSqlError &Error) const
{
    const int code = Error.nativeErrorCode().toInt();
    if (code == 2627 || code == 2601) // primary key, unique index
        return DataError::Kind::DuplicateKey;
    if (code == 1205) // chosen as the deadlock victim; the transaction was rolled back
        return DataError::Kind::Deadlock;
    // Communication link failure, and FreeTDS's read and write failures.
    if (code == 20004 || code == 20006 || code == 20047 || Error.text().contains(QLatin1String("08S01")) ||
        Error.nativeErrorCode().contains(QLatin1String("08S01")))
        return DataError::Kind::ConnectionLost;
    return DataError::Kind::Statement;
}

} // namespace lumir
