// A corpus of hostile texts (quotes, comments, N', NUL, backslashes, overlong and invalid UTF-8,
// right-to-left marks, lengths at and beyond the columns' limits) through every text that reaches a
// statement: login names and passwords, new users, form names, titles and formulas, the parts of a database
// name, and the site file's values. Each text either comes back exactly as the program stores it (trimmed
// where the program trims, lower-cased where it lower-cases) or is refused with a Mongolian message; no
// statement may fail on any of them.
#include "data/UserAdmin.h"
#include "engine/Dsn.h"
#include "foundation/NolCore.h"

#include "ReliabilitySupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <iostream>

using namespace lumir;
using test::Engine;

namespace {

// The corpus as bytes: \xNN is a byte, \\ a backslash; lines starting with # are comments.
QList<QByteArray> Corpus()
{
    QFile f(QStringLiteral(LUMIR_TEST_DATA "/hostile/payloads.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> r;
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.pop_back();
    for (const QByteArray &line : lines) {
        if (line.startsWith('#'))
            continue;
        QByteArray bytes;
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') {
                bytes += '\\';
                ++i;
            } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x') {
                bytes += char(line.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                bytes += line[i];
            }
        }
        r << bytes;
    }
    return r;
}

// The payload as text, as a reader of UTF-8 gets it: bytes that are not UTF-8 become U+FFFD, and a byte
// order mark at the start is a character of the text like any other.
QString Text(const QByteArray &Bytes, bool *Valid = nullptr)
{
    QStringDecoder decode(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decode(Bytes);
    if (Valid)
        *Valid = !decode.hasError();
    return text;
}

// A statement the server refused, as against a text the program refused before sending anything.
bool StatementFailed(const DataError &E)
{
    return E.ErrorKind() != DataError::Kind::Usage;
}

struct Tally {
    int Stored = 0;
    int Refused = 0;
};

void Print(const char *What, const Tally &T)
{
    std::cout << "[ figures  ] " << What << ": " << T.Stored << " stored and read back, " << T.Refused
              << " refused with a message\n";
}

QString Read(QSqlDatabase &Db, const QString &Statement, const QVariantList &Binds, int Field)
{
    QSqlQuery q(Db);
    q.prepare(Statement);
    for (const QVariant &v : Binds)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        ADD_FAILURE() << Statement.toStdString() << ": " << q.lastError().text().toStdString();
        return {};
    }
    return q.value(Field).toString();
}

class HostileInput : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        corpus = Corpus();
        ASSERT_GE(corpus.size(), 200);
    }
    QList<QByteArray> corpus;
};

TEST_P(HostileInput, NewUsersAndLogins)
{
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    TAppCore core(std::make_unique<test::MemoryVault>());
    TAppDB db(core, StartProfile{scratch.Profile(), 2021});
    test::SeedDatabase(db);
    TAppCore loginCore(std::make_unique<test::MemoryVault>());
    TAppDB login(loginCore, StartProfile{scratch.Profile(), 2021});
    QSqlDatabase direct = scratch.Direct();
    ASSERT_TRUE(direct.open());
    Tally tally;
    for (int i = 0; i < corpus.size(); ++i) {
        const QString p = Text(corpus[i]);
        SCOPED_TRACE("payload " + std::to_string(i) + ": " + corpus[i].toPercentEncoding().toStdString());
        // A stranger's name and password: no such user, and no statement fails on the way.
        loginCore.UserLogout();
        try {
            EXPECT_FALSE(login.ActionUserLog(p, p, false));
        } catch (const DataError &e) {
            ADD_FAILURE() << "login with an unknown name: " << e.Message().toStdString();
        }

        NewUser user;
        user.Key = QStringLiteral("62%1").arg(i, 8, 10, QLatin1Char('0'));
        user.Name = QStringLiteral("n%1|").arg(i) + p + QStringLiteral("|");
        // A text too short for a password still travels inside one (a NUL or too many bytes are refused).
        user.Password = NewPasswordProblem(p).isEmpty() ? p : QStringLiteral("Нууц-2021|") + p;
        user.FullName = p;
        user.Unit = p;
        user.OrgKey = 1;
        user.Owner = QStringLiteral("6100000001");
        try {
            AddUser(db, user);
        } catch (const DataError &e) {
            EXPECT_FALSE(StatementFailed(e)) << "a statement failed: " << e.Message().toStdString();
            EXPECT_TRUE(test::HasMongolian(e.Message())) << e.Message().toStdString();
            ++tally.Refused;
            continue;
        }
        ++tally.Stored;
        const QString sql = QStringLiteral("select USERNAME, USERFULL, USERADDR from LUMIRUSER where USERKEY = ?");
        EXPECT_EQ(Read(direct, sql, {user.Key}, 0), TrimLower(user.Name));
        EXPECT_EQ(Read(direct, sql, {user.Key}, 1), TextTrim(p));
        EXPECT_EQ(Read(direct, sql, {user.Key}, 2), TextTrim(p));
        // The new user logs in with exactly the hostile password, under the name as typed.
        loginCore.UserLogout();
        try {
            EXPECT_TRUE(login.ActionUserLog(user.Name, user.Password, false));
            EXPECT_EQ(loginCore.AppUser().UserKey(), user.Key);
        } catch (const DataError &e) {
            ADD_FAILURE() << "login of the new user: " << e.Message().toStdString();
        }
    }
    direct.close();
    Print("users", tally);
    EXPECT_GT(tally.Stored, corpus.size() / 2) << "most texts are ordinary enough to be stored";
}

TEST_P(HostileInput, FormNamesTitlesAndFormulas)
{
    test::ScratchDatabase scratch(GetParam());
    LUMIR_REQUIRE_DATABASE(scratch);
    TAppCore core(std::make_unique<test::MemoryVault>());
    TAppDB db(core, StartProfile{scratch.Profile(), 2021});
    test::SeedDatabase(db);
    ASSERT_TRUE(db.ActionUserLog(test::Editor, test::EditorPassword, false));
    Tally names;
    Tally formulas;
    for (int i = 0; i < corpus.size(); ++i) {
        const QString p = Text(corpus[i]);
        SCOPED_TRACE("payload " + std::to_string(i) + ": " + corpus[i].toPercentEncoding().toStdString());
        // Name and titles in one form, the formula in another: a refused formula must not hide the titles.
        for (const bool formula : {false, true}) {
            FormDefinition form;
            form.Group = 1;
            form.Name = formula ? QStringLiteral("Томьёо %1").arg(i) : QStringLiteral("F%1 ").arg(i) + p;
            form.Resize(2, 2);
            if (formula) {
                form.Title(FormulaOf::Row, 2).Formula = p;
            } else {
                form.Title(FormulaOf::Column, 1).Text = p;
                form.Title(FormulaOf::Row, 2).Text = p;
            }
            Tally &tally = formula ? formulas : names;
            QString why;
            bool stored = false;
            try {
                stored = db.ActionFormCreate(form, why);
            } catch (const DataError &e) {
                EXPECT_FALSE(StatementFailed(e)) << "a statement failed: " << e.Message().toStdString();
                why = e.Message();
            }
            if (!stored) {
                EXPECT_TRUE(test::HasMongolian(why)) << why.toStdString();
                ++tally.Refused;
                continue;
            }
            ++tally.Stored;
            FormDefinition back;
            ASSERT_TRUE(db.BaseFormRead(form.Key, form.Year, back));
            EXPECT_EQ(back.Name, TextTrim(form.Name));
            EXPECT_EQ(back.Title(FormulaOf::Column, 1).Text, TextTrim(form.Title(FormulaOf::Column, 1).Text));
            EXPECT_EQ(back.Title(FormulaOf::Row, 2).Text, TextTrim(form.Title(FormulaOf::Row, 2).Text));
            EXPECT_EQ(back.Title(FormulaOf::Row, 2).Formula, TextTrim(form.Title(FormulaOf::Row, 2).Formula));
        }
    }
    Print("form names and titles", names);
    Print("formulas", formulas);
    EXPECT_GT(names.Stored, corpus.size() / 2);
    EXPECT_GT(formulas.Stored, 0);
    EXPECT_GT(formulas.Refused, 0);
}

// The user and database parts of a database name on the command line, percent-encoded as a URL carries
// them: taken exactly, or refused with a message. A database name that is taken is then made on the server,
// where the program must either refuse it or make exactly that database.
TEST_P(HostileInput, DatabaseNameParts)
{
    std::optional<NolRecsBaseServer> server;
    if (GetParam() == Engine::MariaDB) {
        test::EnsureApp();
        server = test::MariaDbServer();
        if (!server) {
            if (test::MariaDbRequired())
                FAIL() << "MariaDB server required (CI=true) but not reachable";
            GTEST_SKIP() << "no MariaDB server for the tests (LUMIR_TEST_MYSQL_DSN)";
        }
    }
    Tally users;
    Tally databases;
    int madeCount = 0;
    for (int i = 0; i < corpus.size(); ++i) {
        bool utf8 = true;
        const QString p = Text(corpus[i], &utf8);
        SCOPED_TRACE("payload " + std::to_string(i) + ": " + corpus[i].toPercentEncoding().toStdString());
        const QString encoded = QString::fromLatin1(corpus[i].toPercentEncoding());
        const DsnResult user = ParseDsn(QStringLiteral("mysql://") + encoded + QStringLiteral("@127.0.0.1:3306/lumir"));
        if (user.Ok) {
            EXPECT_TRUE(utf8) << "bytes that are not UTF-8 were taken as a login";
            ++users.Stored;
            EXPECT_EQ(user.Profile.rcdUsername, p);
        } else {
            ++users.Refused;
            EXPECT_TRUE(test::HasMongolian(user.Error));
        }
        const DsnResult base = ParseDsn(QStringLiteral("mysql://lumir@127.0.0.1:3306/") + encoded);
        if (!base.Ok) {
            ++databases.Refused;
            EXPECT_TRUE(test::HasMongolian(base.Error));
            continue;
        }
        ++databases.Stored;
        EXPECT_TRUE(utf8) << "bytes that are not UTF-8 were taken as a database name";
        EXPECT_EQ(base.Profile.rcdDataWare, p);
        if (!server)
            continue;
        NolRecsBaseServer profile = *server;
        profile.rcdDataWare = base.Profile.rcdDataWare;
        TAppCore core(std::make_unique<test::MemoryVault>());
        TAppDB db(core, StartProfile{profile, 2021});
        db.SetRememberConnection(false);
        db.SetLoginTimeout(10);
        try {
            db.CreateFixedTables();
        } catch (const DataError &e) {
            EXPECT_FALSE(StatementFailed(e) && e.ErrorKind() != DataError::Kind::Connection)
                << "a statement failed: " << e.Message().toStdString();
            EXPECT_TRUE(test::HasMongolian(e.Message()));
            continue;
        }
        // Made: it must be the database named, as the profile holder spells it (trimmed, lower-case), and it
        // goes again.
        const QString made = TrimLower(p);
        ++madeCount;
        QSqlDatabase direct = test::DirectConnection(*server, Engine::MariaDB, QStringLiteral("hostile-schema"));
        direct.setDatabaseName(QString());
        ASSERT_TRUE(direct.open());
        QSqlQuery q(direct);
        q.prepare(QStringLiteral("select count(*) from information_schema.schemata where schema_name = ?"));
        q.addBindValue(made);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        q.finish();
        QString quoted = made;
        quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
        EXPECT_TRUE(q.exec(QStringLiteral("drop database `%1`").arg(quoted))) << q.lastError().text().toStdString();
        direct.close();
    }
    Print("database-name users", users);
    Print("database-name databases", databases);
    if (server)
        std::cout << "[ figures  ] databases made on the server: " << madeCount << "\n";
}

// The administrator's site file, with each text as every value of the profile. A file line cannot hold a
// line break, so those texts are left out here.
TEST(HostileSiteFile, ValuesComeBackAsWritten)
{
    test::EnsureApp();
    const QList<QByteArray> corpus = Corpus();
    ASSERT_GE(corpus.size(), 200);
    QTemporaryDir dir;
    test::MemoryVault vault;
    TAppCore core(std::make_unique<test::MemoryVault>(vault));
    core.AppOption().SectionErase(QStringLiteral("Server"));
    StartSources sources;
    sources.SiteFiles = {dir.filePath(QStringLiteral("vardo-lumir.ini"))};
    sources.EmbeddedFile = dir.filePath(QStringLiteral("lumir.db"));
    int tried = 0;
    for (int i = 0; i < corpus.size(); ++i) {
        const QByteArray &raw = corpus[i];
        if (raw.contains('\n') || raw.contains('\r'))
            continue;
        SCOPED_TRACE("payload " + std::to_string(i) + ": " + raw.toPercentEncoding().toStdString());
        QFile f(sources.SiteFiles[0]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as the file's syntax asks for such a value: in double quotes when blanks stand at its ends,
        // when it holds " ;" (else a comment) or when it starts with a quote.
        const QString text = Text(raw);
        const bool quote = text.trimmed() != text || text.startsWith(QLatin1Char('"')) ||
                           QRegularExpression(QStringLiteral("\\s;")).match(text).hasMatch();
        const QByteArray value = quote ? '"' + raw + '"' : raw;
        f.write("[Database]\nKind=mysql\nServer=" + value + "\nDatabase=" + value + "\nUser=" + value +
                "\nPassword=" + value + "\n");
        f.close();
        ++tried;
        const StartChoice choice = ChooseStartProfile(core, sources);
        const QString p = Text(raw);
        ASSERT_EQ(choice.From, StartChoice::Origin::SiteFile);
        EXPECT_EQ(choice.Start.Profile.rcdServerName, p);
        EXPECT_EQ(choice.Start.Profile.rcdDataWare, p);
        EXPECT_EQ(choice.Start.Profile.rcdUsername, p);
        EXPECT_EQ(choice.Start.Profile.rcdPassword, p);
    }
    std::cout << "[ figures  ] site-file values: " << tried << " texts, each as four values\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, HostileInput, testing::Values(Engine::SQLite, Engine::MariaDB), test::EngineName);

} // namespace
