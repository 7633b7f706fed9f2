// MariaDB and MySQL through QMYSQL.
#include "DbEngine.h"

#include "sql/SqlText.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mysql.h>
#include <vector>

namespace lumir {

namespace {

// Array execution is MariaDB's own (10.2 and later). A MySQL server takes the prepared statement but not the
// array of rows, so the server is asked for the capability before the client offers it.
bool ServerExecutesArrays(MYSQL *Mysql)
{
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    if (mariadb_get_infov(Mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0 ||
        mariadb_get_infov(Mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0)
        return false;
    return (capabilities & CLIENT_MYSQL) == 0 && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

DataError::Kind KindOfServerError(int code)
{
    switch (code) {
    case 1062: // duplicate entry
        return DataError::Kind::DuplicateKey;
    case 1213: // deadlock found when trying to get lock; the transaction was rolled back
    // The unit's snapshot is older than a table or index another client has just made (a form's first save
    // elsewhere): "please retry transaction", in a new one.
    case 1412: return DataError::Kind::Deadlock;
    case 1927: // connection was killed
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055: // lost connection at reading ...
    case 4031: // disconnected by the server for inactivity
        return DataError::Kind::ConnectionLost;
    default: return DataError::Kind::Statement;
    }
}
} // namespace

QSet<QString> MariaDbEngine::Collations(QSqlDatabase &Db, const QStringList &Candidates)
{
    // One statement for every candidate: each connection asks this, and a unit's program makes one per run.
    QStringList marks;
    for (qsizetype i = 0; i < Candidates.size(); ++i)
        marks << QStringLiteral("?");
    const QString text = QStringLiteral("select COLLATION_NAME from INFORMATION_SCHEMA.COLLATIONS where COLLATION_NAME "
                                        "in (") +
                         marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    Trace(text);
    QSqlQuery q(Db);
    q.prepare(text);
    for (const QString &c : Candidates)
        q.addBindValue(c);
    QSet<QString> found;
    if (q.exec())
        while (q.next())
            found.insert(q.value(0).toString());
    return found;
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
    // Texts are quoted by doubling single quotes only; a backslash must stay an ordinary character. Strict:
    // a value that does not fit its field is refused, never cut or clamped without a word.
    RunSession(Db, QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM CONCAT(@@SESSION.sql_mode, "
                                  "',NO_BACKSLASH_ESCAPES,STRICT_ALL_TABLES'))"));
    // Mongolian names sort by the Unicode collation: Ө after О, Ү after У. The newest one the server has.
    const QStringList sort = {QStringLiteral("utf8mb4_uca1400_as_cs"), QStringLiteral("utf8mb4_0900_as_cs"),
                              QStringLiteral("utf8mb4_unicode_520_ci"), QStringLiteral("utf8mb4_unicode_ci")};
    const QStringList table = {QStringLiteral("utf8mb4_uca1400_as_ci"), QStringLiteral("utf8mb4_0900_as_ci"),
                               QStringLiteral("utf8mb4_unicode_520_ci"), QStringLiteral("utf8mb4_unicode_ci")};
    const QSet<QString> found = Collations(Db, sort + table);
    const auto first = [&found](const QStringList &Candidates) {
        for (const QString &c : Candidates)
            if (found.contains(c))
                return c;
        return QString();
    };
    m_dialect.SortCollation = first(sort);
    m_dialect.TableCollation = first(table);
}

void MariaDbEngine::CreateDatabase(const NolRecsBaseServer &Profile, const ConnectOptions &Options)
{
    const QString name = Profile.rcdDataWare;
    // The server takes database names of at most 64 characters.
    if (!IsSqlIdentifier(name) || name.contains(QLatin1Char('.')) || name.size() > 64)
        throw DataError(DataError::Kind::Usage, QStringLiteral("Өгөгдлийн сангийн нэр буруу байна: ") + name.left(64));
    const QString connection = QStringLiteral("lumir-create-database");
    // The connection goes again on every way out, also when the server refuses.
    struct Remove {
        QString Name;
        ~Remove() { QSqlDatabase::removeDatabase(Name); }
    } remove{connection};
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
}

DataError::Kind MariaDbEngine::Classify(const QSqlError &Error) const
{
    return KindOfServerError(Error.nativeErrorCode().toInt());
}

namespace {

// One parameter's column of values, bound column-wise for the client library's array execution.
struct BoundColumn {
    enum_field_types type = MYSQL_TYPE_NULL;
    std::vector<long long> integers;
    std::vector<double> numbers;
    std::vector<QByteArray> texts;
    std::vector<char *> pointers;
    std::vector<unsigned long> lengths;
    std::vector<char> indicators;
};

enum_field_types BindTypeOf(const QVariant &V)
{
    switch (V.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return MYSQL_TYPE_DOUBLE;
    case QMetaType::QString:
    case QMetaType::QDateTime:
    case QMetaType::QDate: return MYSQL_TYPE_STRING;
    default: return MYSQL_TYPE_LONGLONG;
    }
}

} // namespace

MYSQL *MariaDbEngine::ClientHandle()
{
    QSqlDatabase db = Database();
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    // QMYSQL hands out its MYSQL*; the type is named after the struct behind the typedef in some builds.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.data());
}

bool MariaDbEngine::FetchRows(const QString &Text, QList<DatasetField> &Fields, QList<QVariantList> &Rows)
{
    MYSQL *mysql = ClientHandle();
    if (!mysql)
        return false;
    const QByteArray utf8 = Text.toUtf8();
    if (mysql_real_query(mysql, utf8.constData(), static_cast<unsigned long>(utf8.size())) != 0)
        return false;
    MYSQL_RES *result = mysql_store_result(mysql);
    if (!result)
        return false;
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES *)> owned(result, mysql_free_result);
    const unsigned n = mysql_num_fields(result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    // The types the Qt driver gives these fields; anything else is read the ordinary way.
    enum class As { Int, LongLong, Double, Text };
    std::vector<As> as(n);
    QList<DatasetField> f;
    f.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        const MYSQL_FIELD &d = fields[i];
        if (d.flags & UNSIGNED_FLAG)
            return false;
        switch (d.type) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24: as[i] = As::Int; break;
        case MYSQL_TYPE_LONGLONG: as[i] = As::LongLong; break;
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE: as[i] = As::Double; break;
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
            if (d.charsetnr == 63) // binary
                return false;
            as[i] = As::Text;
            break;
        default: return false;
        }
        static const QMetaType types[] = {QMetaType(QMetaType::Int), QMetaType(QMetaType::LongLong),
                                          QMetaType(QMetaType::Double), QMetaType(QMetaType::QString)};
        f.push_back({QString::fromUtf8(d.name, d.name_length), types[int(as[i])]});
    }
    QList<QVariantList> rows;
    rows.reserve(qsizetype(mysql_num_rows(result)));
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        QVariantList values;
        values.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            const char *v = row[i];
            if (!v) {
                values.push_back(QVariant(f[int(i)].Type));
                continue;
            }
            const char *end = v + lengths[i];
            switch (as[i]) {
            case As::Int:
            case As::LongLong: {
                long long x = 0;
                if (std::from_chars(v, end, x).ec != std::errc())
                    return false;
                values.push_back(as[i] == As::Int ? QVariant(int(x)) : QVariant(x));
                break;
            }
            case As::Double: {
                // Not strtod: the program's locale may write numbers with a comma.
                double x = 0;
                if (std::from_chars(v, end, x).ec != std::errc())
                    return false;
                values.push_back(x);
                break;
            }
            case As::Text: values.push_back(QString::fromUtf8(v, qsizetype(lengths[i]))); break;
            }
        }
        rows.push_back(std::move(values));
    }
    if (mysql_errno(mysql) != 0)
        return false;
    Fields = std::move(f);
    Rows = std::move(rows);
    return true;
}

bool MariaDbEngine::BulkStore(const QString &Table, const QString &KeyField, const SheetRows &Rows, qint64 &RowsFound)
{
    MYSQL *mysql = m_bulkBinding ? ClientHandle() : nullptr;
    const int keyIndex = int(Rows.Fields.indexOf(KeyField));
    if (!mysql || Rows.Size() == 0 || keyIndex < 0 || !ServerExecutesArrays(mysql))
        return false;
    RequireSqlIdentifier(Table);
    const QStringList fields = Rows.AllFields();
    for (const QString &f : fields)
        RequireSqlIdentifier(f);

    // The client binds arrays field by field: each field's values of all rows lie side by side.
    const int n = int(Rows.Size());
    const int fixed = int(Rows.Fields.size());
    const int columns = int(fields.size());
    std::vector<BoundColumn> bound(columns);
    for (int c = 0; c < columns; ++c) {
        BoundColumn &b = bound[c];
        if (c >= fixed)
            b.type = MYSQL_TYPE_DOUBLE;
        for (int r = 0; r < n && b.type == MYSQL_TYPE_NULL; ++r)
            if (!Rows.Fixed[r].at(c).isNull())
                b.type = BindTypeOf(Rows.Fixed[r].at(c));
        if (b.type == MYSQL_TYPE_NULL)
            b.type = MYSQL_TYPE_DOUBLE; // nothing but nulls
        b.indicators.assign(n, STMT_INDICATOR_NONE);
        if (b.type == MYSQL_TYPE_DOUBLE)
            b.numbers.assign(n, 0.0);
        else if (b.type == MYSQL_TYPE_LONGLONG)
            b.integers.assign(n, 0);
        else {
            b.texts.resize(n);
            b.pointers.assign(n, nullptr);
            b.lengths.assign(n, 0);
        }
    }
    for (int r = 0; r < n; ++r) {
        const QVariantList &row = Rows.Fixed[r];
        if (row.size() != fixed)
            throw DataError(DataError::Kind::Usage, QStringLiteral("Мөрийн утгуудын тоо талбаруудын тоотой таарахгүй байна."));
        if (row.at(keyIndex).isNull())
            throw DataError(DataError::Kind::Usage, QStringLiteral("Мөрийн түлхүүр хоосон байна."));
        for (int c = 0; c < fixed; ++c) {
            BoundColumn &b = bound[c];
            const QVariant &v = row.at(c);
            if (v.isNull()) {
                b.indicators[r] = STMT_INDICATOR_NULL;
            } else if (b.type == MYSQL_TYPE_DOUBLE) {
                b.numbers[r] = v.toDouble();
            } else if (b.type == MYSQL_TYPE_LONGLONG) {
                b.integers[r] = v.toLongLong();
            } else {
                b.texts[r] = v.metaType().id() == QMetaType::QDateTime
                                 ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
                                 : v.toString().toUtf8();
                b.pointers[r] = b.texts[r].data();
                b.lengths[r] = static_cast<unsigned long>(b.texts[r].size());
            }
        }
        const double *numbers = Rows.NumbersOf(r);
        for (int c = fixed; c < columns; ++c) {
            const double v = numbers[c - fixed];
            if (std::isnan(v))
                bound[c].indicators[r] = STMT_INDICATOR_NULL;
            else
                bound[c].numbers[r] = v;
        }
    }
    std::vector<MYSQL_BIND> bind(columns);
    std::memset(bind.data(), 0, sizeof(MYSQL_BIND) * bind.size());
    for (int c = 0; c < columns; ++c) {
        BoundColumn &b = bound[c];
        bind[c].buffer_type = b.type;
        bind[c].u.indicator = b.indicators.data();
        if (b.type == MYSQL_TYPE_DOUBLE)
            bind[c].buffer = b.numbers.data();
        else if (b.type == MYSQL_TYPE_LONGLONG)
            bind[c].buffer = b.integers.data();
        else {
            bind[c].buffer = b.pointers.data();
            bind[c].length = b.lengths.data();
        }
    }

    QString insert = QStringLiteral("insert into ") + Table + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) +
                     QStringLiteral(") values (?");
    for (int c = 1; c < columns; ++c)
        insert += QStringLiteral(", ?");
    insert += QStringLiteral(") on duplicate key update ");
    for (int i = 0; i < Rows.NumberFields.size(); ++i)
        insert += (i ? QStringLiteral(", ") : QString()) + Rows.NumberFields[i] + QStringLiteral(" = values(") +
                  Rows.NumberFields[i] + QLatin1Char(')');

    const auto failure = [&insert](unsigned code, const char *message) {
        DataError error(KindOfServerError(int(code)),
                        QStringLiteral("Сервер хүсэлтийг биелүүлсэнгүй. ") + QString::fromUtf8(message));
        error.SetContext(QString(), insert);
        return error;
    };
    // Closed by its owner on every way out.
    const std::unique_ptr<MYSQL_STMT, void (*)(MYSQL_STMT *)> owned(mysql_stmt_init(mysql),
                                                                    [](MYSQL_STMT *s) { mysql_stmt_close(s); });
    MYSQL_STMT *stmt = owned.get();
    if (!stmt)
        throw failure(mysql_errno(mysql), mysql_error(mysql));
    const QByteArray utf8 = insert.toUtf8();
    unsigned int size = unsigned(n);
    const auto check = [&](bool Failed) {
        if (Failed)
            throw failure(mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
    };
    // Two round trips: the statement is prepared once, then executed once for all rows.
    Trace(insert);
    check(mysql_stmt_prepare(stmt, utf8.constData(), static_cast<unsigned long>(utf8.size())) ||
          mysql_stmt_attr_set(stmt, STMT_ATTR_ARRAY_SIZE, &size) || mysql_stmt_bind_param(stmt, bind.data()));
    Trace(insert + QStringLiteral(" -- executed once for %1 rows").arg(n));
    if (StatementFaults::Due())
        throw StatementFaults::Failure();
    check(mysql_stmt_execute(stmt));
    RowsFound = n;
    return true;
}

namespace {
class MariaRow final : public StreamRow {
public:
    bool IsNull(int Field) const override { return m_row[Field] == nullptr; }
    double Number(int Field) const override
    {
        const char *text = m_row[Field];
        if (!text)
            return 0;
        double v = 0;
        const char *end = text + m_lengths[Field];
        if (std::from_chars(text, end, v).ec != std::errc())
            throw DataError(DataError::Kind::Conversion,
                            QStringLiteral("Тоо биш утга: ") + QString::fromUtf8(text, end - text));
        return v;
    }
    std::string_view Bytes(int Field) const override
    {
        return m_row[Field] ? std::string_view(m_row[Field], m_lengths[Field]) : std::string_view();
    }

    MYSQL_ROW m_row = nullptr;
    unsigned long *m_lengths = nullptr;
};

DataError ClientError(MYSQL *Mysql)
{
    return DataError(KindOfServerError(int(mysql_errno(Mysql))), QString::fromUtf8(mysql_error(Mysql)));
}
} // namespace

void MariaDbEngine::StreamRows(const QString &Text, const StreamVisit &Visit)
{
    MYSQL *mysql = ClientHandle();
    if (!mysql) {
        DbEngine::StreamRows(Text, Visit);
        return;
    }
    const QByteArray utf8 = Text.toUtf8();
    if (mysql_real_query(mysql, utf8.constData(), static_cast<unsigned long>(utf8.size())) != 0)
        throw ClientError(mysql);
    // Unbuffered: rows arrive while they are added, so a large table never sits whole in the client. Freeing
    // the result reads what an early stop left unread, so the connection is ready for the next statement.
    const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES *)> result(mysql_use_result(mysql), mysql_free_result);
    if (!result) {
        if (mysql_field_count(mysql) != 0)
            throw ClientError(mysql);
        return;
    }
    MariaRow row;
    while ((row.m_row = mysql_fetch_row(result.get()))) {
        row.m_lengths = mysql_fetch_lengths(result.get());
        if (!Visit(row))
            return;
    }
    if (mysql_errno(mysql) != 0)
        throw ClientError(mysql);
}

} // namespace lumir
