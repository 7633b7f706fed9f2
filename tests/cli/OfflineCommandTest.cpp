// lumir-cli offline as a unit and a statistics user run it, as separate processes: a copy pulled from the
// demo database (directly by its file, or through the real lumir-server over TLS), edited without a link by the
// program's own saves on the copy's file, and pushed back; conflicts made on purpose from both sides and chosen;
// a confirmed report refused; a second push harmless; pushes and the service killed at random moments, after
// which every report on the server is whole; packs received by a statistics user, and an altered one refused.
#include "CliProcess.h"

#include "app/AppCore.h"
#include "app/PasswordVault.h"
#include "engine/Dsn.h"
#include "engine/StartProfile.h"
#include "sqlstore/SqlReportStore.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <map>
#include <random>

using namespace lumir;
using namespace lumir::test;

namespace {

const QString Unit = QStringLiteral("enkh.elit"), UnitPassword = QStringLiteral("Demo-2021");
const QString Orkhon = QStringLiteral("orkhon"), OrkhonPassword = QStringLiteral("Orkhon-2021");
const QString Darkhan = QStringLiteral("darkhan"), DarkhanPassword = QStringLiteral("Darkhan-2021");
const QString Admin = QStringLiteral("admin"), AdminPassword = QStringLiteral("Admin-2021");

class NoVault final : public PasswordVault {
public:
    bool Store(const QString &, const QString &) override { return false; }
    std::optional<QString> Load(const QString &) override { return std::nullopt; }
    void Remove(const QString &) override {}
};

// A report's cells in order, an empty cell as nothing: a report never stored is all empty.
using Cells = std::vector<std::optional<double>>;

Cells CellsOf(const EntryGrid &Grid)
{
    Cells cells;
    for (int r = 1; r <= Grid.Rows(); ++r)
        for (int c = 1; c <= Grid.Columns(); ++c)
            cells.push_back(Grid.Cell(r, c));
    return cells;
}

// The program's own store on an SQLite file (a copy, or the database behind the service), logged in as a user:
// for the test's edits of a copy, made by the save the entry window makes, and for its readings of reports.
class FileStore {
public:
    FileStore(const QString &File, const QString &Name, const QString &Password)
    {
        QStandardPaths::setTestModeEnabled(true);
        core = std::make_unique<TAppCore>(std::make_unique<NoVault>());
        store = std::make_unique<SqlReportStore>(*core,
                                                 StartProfile{ParseDsn(QStringLiteral("file:") + File).Profile, 2021});
        store->SetRememberConnection(false);
        const LoginOutcome login = store->LogIn(Name, Password, false);
        EXPECT_TRUE(login.Done) << Name.toStdString() << " on " << File.toStdString();
    }
    // The unit's fillable forms of the working year.
    std::vector<ReportInfo> Forms()
    {
        std::vector<ReportInfo> forms;
        for (const UnitForm &f : store->UnitForms())
            if (f.Info.Row() > 0 && f.Info.Column() > 0)
                forms.push_back(f.Info);
        return forms;
    }
    ReportInfo Form(int Key)
    {
        for (const ReportInfo &f : Forms())
            if (f.Key() == Key)
                return f;
        ADD_FAILURE() << "no form " << Key;
        return {};
    }
    // The stored report of Form (of Unit, for a statistics user), all empty when never stored.
    Cells Read(const ReportInfo &Form, const QString &UnitKey = QString())
    {
        const std::optional<StoredReport> stored = store->ReadReport(Form, UnitKey);
        return stored ? CellsOf(stored->Values) : CellsOf(EntryGrid(Form.Row(), Form.Column()));
    }
    // Saves Form with every cell set from Seed, as a window's save would; the cells saved.
    Cells Save(const ReportInfo &Form, int Seed)
    {
        EntryGrid grid(Form.Row(), Form.Column());
        for (int r = 1; r <= grid.Rows(); ++r)
            for (int c = 1; c <= grid.Columns(); ++c)
                grid.SetValue(r, c, Seed * 1000 + r * 20 + c);
        store->SaveReport(Form, grid);
        return CellsOf(grid);
    }
    ReportStore &Store() { return *store; }

private:
    std::unique_ptr<TAppCore> core;
    std::unique_ptr<SqlReportStore> store;
};

// lumir-cli started without waiting for it, as RunCli starts it: for the tests that kill it midway.
std::unique_ptr<QProcess> StartCli(const QTemporaryDir &Home, const QStringList &Args, const QString &Password,
                                   const QList<QPair<QString, QString>> &Env)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("LUMIR_USER_PASSWORD"), Password);
    for (const auto &[name, value] : Env)
        env.insert(name, value);
    p->setProcessEnvironment(env);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start(QStringLiteral(LUMIR_CLI_PATH), Args);
    EXPECT_TRUE(p->waitForStarted(30000));
    return p;
}

// Every row of every table of an SQLite file, read past the program, as text.
QString TableRows(const QString &File)
{
    QString all;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows"));
        d.setDatabaseName(File);
        EXPECT_TRUE(d.open());
        QStringList tables;
        QSqlQuery names(QStringLiteral("select name from sqlite_master where type = 'table' order by name"), d);
        while (names.next())
            tables << names.value(0).toString();
        for (const QString &table : tables) {
            all += table + QLatin1Char('\n');
            QSqlQuery rows(d);
            EXPECT_TRUE(rows.exec(QStringLiteral("select * from \"%1\" order by rowid").arg(table)));
            while (rows.next()) {
                for (int i = 0; i < rows.record().count(); ++i)
                    all += rows.value(i).toString() + QLatin1Char('|');
                all += QLatin1Char('\n');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rows"));
    return all;
}

class OfflineFixture : public testing::Test {
protected:
    virtual CliMode Mode() const = 0;

    void SetUp() override
    {
        EnsureCoreApplication();
        ASSERT_TRUE(home.isValid());
        server = home.filePath(QStringLiteral("server.db"));
        copy = home.filePath(QStringLiteral("copy.db"));
        for (const char *step : {"init", "demo"}) {
            const CliResult made = RunCli(home, {QStringLiteral("--database"), QStringLiteral("file:") + server,
                                                 QStringLiteral("db"), QString::fromLatin1(step)});
            ASSERT_EQ(made.Status, 0) << made.Err.toStdString();
        }
        unitKey = SqliteColumn(server, QStringLiteral("select USERKEY from LUMIRUSER where USERNAME = 'enkh.elit'"))
                      .trimmed();
        ASSERT_FALSE(unitKey.isEmpty());
    }

    // More forms of the demo's form 2's shape, made by the administrator's form import before the service
    // starts: a copy with many reports to change. Their keys.
    std::vector<int> AddForms(int Count)
    {
        const QString json = home.filePath(QStringLiteral("form2.json"));
        const QStringList at{QStringLiteral("--database"), QStringLiteral("file:") + server};
        const CliResult exported = RunCli(home,
                                          at + QStringList{QStringLiteral("form"), QStringLiteral("export"),
                                                           QStringLiteral("2"), json, QStringLiteral("--user"), Admin},
                                          AdminPassword);
        EXPECT_EQ(exported.Status, 0) << exported.Err.toStdString();
        for (int i = 0; i < Count; ++i) {
            const CliResult made =
                RunCli(home,
                       at + QStringList{QStringLiteral("form"), QStringLiteral("import"), json, QStringLiteral("--key"),
                                        QStringLiteral("new"), QStringLiteral("--user"), Admin},
                       AdminPassword);
            EXPECT_EQ(made.Status, 0) << made.Err.toStdString();
        }
        std::vector<int> keys;
        for (const QString &k :
             SqliteColumn(server, QStringLiteral("select REPORTKEY from LUMIRREPORT where REPORTYEAR = 2021 and "
                                                 "REPORTKEY > 3 and REPORTKEY <> 100 order by REPORTKEY"))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            keys.push_back(k.toInt());
        EXPECT_EQ(int(keys.size()), Count);
        return keys;
    }

    // The source the copy is pulled from, by the test's mode: the database file, or the service on it.
    void StartSource(quint16 Port = 0)
    {
        if (Mode() == CliMode::Direct)
            return;
        ServiceOptions options;
        options.Database = server;
        options.Port = Port;
        service = std::make_unique<ServiceProcess>(options);
    }
    QString Source() const { return service ? service->Url() : QStringLiteral("file:") + server; }
    QList<QPair<QString, QString>> Env() const
    {
        if (!service)
            return {};
        return {{QStringLiteral("LUMIR_CA_FILE"), service->CaFile()}};
    }

    CliResult Cli(const QStringList &Args, const QString &Password) const
    {
        return RunCli(home, Args, Password, QByteArray(), Env());
    }
    // A command on the source itself (not the copy), as another machine of the unit or a statistics user runs it.
    CliResult OnSource(const QStringList &Args, const QString &Password) const
    {
        return Cli(QStringList{QStringLiteral("--database"), Source()} + Args, Password);
    }
    CliResult Pull() const
    {
        return Cli({QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
                    QStringLiteral("--user"), Unit, QStringLiteral("--copy"), copy},
                   UnitPassword);
    }
    QStringList PushArgs() const
    {
        return {QStringLiteral("offline"), QStringLiteral("push"),
                QStringLiteral("--copy"),  copy,
                QStringLiteral("--user"),  Unit};
    }
    CliResult Push() const { return Cli(PushArgs(), UnitPassword); }
    CliResult OnCopy(const QString &What, const QStringList &More = {}) const
    {
        return Cli(QStringList{QStringLiteral("offline"), What, QStringLiteral("--copy"), copy,
                               QStringLiteral("--user"), Unit} +
                       More,
                   UnitPassword);
    }

    // The unit's report of the form on the server, read past the service from its database file.
    Cells ServerCells(int Form)
    {
        FileStore s(server, Unit, UnitPassword);
        return s.Read(s.Form(Form));
    }
    Cells CopyCells(int Form)
    {
        FileStore s(copy, Unit, UnitPassword);
        return s.Read(s.Form(Form));
    }
    int Count(const QString &Statement) const { return SqliteColumn(server, Statement).trimmed().toInt(); }
    int AuditRows() const { return Count(QStringLiteral("select count(*) from LUMIRAUDIT")); }

    // The unit's reports of the forms Keys on the server.
    std::map<int, Cells> ServerAll(const std::vector<int> &Keys)
    {
        std::map<int, Cells> all;
        FileStore s(server, Unit, UnitPassword);
        for (int key : Keys)
            all[key] = s.Read(s.Form(key));
        return all;
    }
    // Every report of Keys saved in the copy with new values; the values.
    std::map<int, Cells> EditAll(const std::vector<int> &Keys, int Seed)
    {
        std::map<int, Cells> all;
        FileStore s(copy, Unit, UnitPassword);
        for (int key : Keys)
            all[key] = s.Save(s.Form(key), Seed + key);
        return all;
    }
    // Whether every report of Forms on the server is one of the two whole states: Old (before the push) or New
    // (the copy's); the number of those that are New.
    int WholeReports(const std::map<int, Cells> &Old, const std::map<int, Cells> &New, const char *When)
    {
        int sent = 0;
        FileStore s(server, Unit, UnitPassword);
        for (const auto &[key, cells] : New) {
            const Cells now = s.Read(s.Form(key));
            EXPECT_TRUE(now == Old.at(key) || now == cells) << "form " << key << " is neither old nor new " << When;
            sent += now == cells && now != Old.at(key) ? 1 : 0;
        }
        return sent;
    }

    QTemporaryDir home;
    QString server, copy, unitKey;
    std::unique_ptr<ServiceProcess> service;
};

class OfflineCommand : public OfflineFixture, public testing::WithParamInterface<CliMode> {
protected:
    CliMode Mode() const override { return GetParam(); }
};

// The tests that stop the service itself.
class OfflineService : public OfflineFixture {
protected:
    CliMode Mode() const override { return CliMode::Service; }
};

#define START_SOURCE(...)                                                                                              \
    do {                                                                                                               \
        StartSource(__VA_ARGS__);                                                                                      \
        if (service)                                                                                                   \
            LUMIR_REQUIRE_SERVICE(*service);                                                                           \
    } while (0)

// Command lines used wrongly: exit 2 with a sentence on standard error, before anything is opened or changed.
TEST_P(OfflineCommand, WrongCommandLinesExitTwoAndChangeNothing)
{
    START_SOURCE();
    const QString notCopy = server; // a database, but no copy
    const QString missing = home.filePath(QStringLiteral("none.db"));
    const QString pack = home.filePath(QStringLiteral("out.lumir"));
    struct Case {
        const char *name;
        QStringList args;
    };
    const Case cases[] = {
        {"no subcommand", {QStringLiteral("offline")}},
        {"unknown subcommand", {QStringLiteral("offline"), QStringLiteral("sync"), QStringLiteral("--user"), Unit}},
        {"pull without copy",
         {QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Unit}},
        {"pull without database",
         {QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--user"), Unit, QStringLiteral("--copy"),
          copy}},
        {"pull with an unknown option",
         {QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Unit, QStringLiteral("--copy"), copy, QStringLiteral("--form"),
          QStringLiteral("1")}},
        {"push without copy", {QStringLiteral("offline"), QStringLiteral("push"), QStringLiteral("--user"), Unit}},
        {"push naming a database",
         {QStringLiteral("offline"), QStringLiteral("push"), QStringLiteral("--copy"), copy, QStringLiteral("--user"),
          Unit, QStringLiteral("--database"), Source()}},
        {"push of a missing file",
         {QStringLiteral("offline"), QStringLiteral("push"), QStringLiteral("--copy"), missing,
          QStringLiteral("--user"), Unit}},
        {"push of a database that is no copy",
         {QStringLiteral("offline"), QStringLiteral("push"), QStringLiteral("--copy"), notCopy,
          QStringLiteral("--user"), Unit}},
        {"pack of a database that is no copy",
         {QStringLiteral("offline"), QStringLiteral("pack"), QStringLiteral("--copy"), notCopy,
          QStringLiteral("--user"), Unit, pack}},
        {"keep without form",
         {QStringLiteral("offline"), QStringLiteral("keep"), QStringLiteral("--copy"), notCopy,
          QStringLiteral("--user"), Unit}},
        {"take with a form of zero",
         {QStringLiteral("offline"), QStringLiteral("take"), QStringLiteral("--copy"), notCopy,
          QStringLiteral("--user"), Unit, QStringLiteral("--form"), QStringLiteral("0")}},
        {"pack without its file",
         {QStringLiteral("offline"), QStringLiteral("pack"), QStringLiteral("--copy"), notCopy,
          QStringLiteral("--user"), Unit}},
        {"receive without database",
         {QStringLiteral("offline"), QStringLiteral("receive"), pack, QStringLiteral("--user"), Orkhon}},
        {"receive of a missing file",
         {QStringLiteral("offline"), QStringLiteral("receive"), missing, QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Orkhon}},
        {"conflicts with a form that is no number",
         {QStringLiteral("offline"), QStringLiteral("conflicts"), QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Orkhon, QStringLiteral("--form"), QStringLiteral("x")}},
        {"the copy's conflicts with --all",
         {QStringLiteral("offline"), QStringLiteral("conflicts"), QStringLiteral("--copy"), notCopy,
          QStringLiteral("--user"), Unit, QStringLiteral("--all")}},
    };
    const QString before = SqliteColumn(server, QStringLiteral("select count(*) || '/' || max(rowid) from LUMIRAUDIT"));
    for (const Case &c : cases) {
        const CliResult r = Cli(c.args, UnitPassword);
        EXPECT_EQ(r.Status, 2) << c.name << "\n" << r.Err.toStdString();
        EXPECT_FALSE(r.Err.trimmed().isEmpty()) << c.name;
        EXPECT_TRUE(r.Out.isEmpty()) << c.name << ": " << r.Out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(pack));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(SqliteColumn(server, QStringLiteral("select count(*) || '/' || max(rowid) from LUMIRAUDIT")), before);
}

TEST_P(OfflineCommand, PullEditOfflinePushStoresTheCopysValuesAndASecondPushSendsNothing)
{
    START_SOURCE();
    const Cells old1 = ServerCells(1), old2 = ServerCells(2);

    const CliResult pulled = Pull();
    ASSERT_EQ(pulled.Status, 0) << pulled.Err.toStdString();
    EXPECT_FALSE(pulled.Out.isEmpty());
    // The unit's rows only.
    EXPECT_EQ(SqliteColumn(copy, QStringLiteral("select distinct USERKEY from LUMIRSTATUS")).trimmed(), unitKey);
    EXPECT_EQ(SqliteColumn(copy, QStringLiteral("select USERKEY from LUMIRUSER")).trimmed(), unitKey);
    EXPECT_EQ(CopyCells(1), old1);

    // Without a link: the unit's workbook imported into the copy, as into any embedded database, and form 2
    // saved by the program's own save.
    const CliResult imported =
        RunCli(home,
               {QStringLiteral("--database"), QStringLiteral("file:") + copy, QStringLiteral("import"),
                QStringLiteral("--user"), Unit, QStringLiteral("--form"), QStringLiteral("1"),
                QStringLiteral(LUMIR_TEST_DATA "/workbooks/beds.xlsx")},
               UnitPassword);
    ASSERT_EQ(imported.Status, 0) << imported.Err.toStdString();
    Cells new2;
    {
        FileStore onCopy(copy, Unit, UnitPassword);
        new2 = onCopy.Save(onCopy.Form(2), 7);
    }
    const Cells new1 = CopyCells(1);
    ASSERT_NE(new1, old1);
    EXPECT_EQ(ServerCells(1), old1);

    // A pull while the edits are unsent refreshes the rest and keeps them.
    const CliResult refreshed = Pull();
    EXPECT_EQ(refreshed.Status, 0) << refreshed.Err.toStdString();
    EXPECT_EQ(refreshed.Out.count(QStringLiteral("хэвээр үлдээв")), 2) << refreshed.Out.toStdString();
    EXPECT_EQ(CopyCells(1), new1);

    // The push goes where the copy came from, trusting the authority the pull had: none is named now.
    const int audit = AuditRows();
    const CliResult pushed =
        RunCli(home, PushArgs(), UnitPassword, QByteArray(), {{QStringLiteral("LUMIR_CA_FILE"), {}}});
    EXPECT_EQ(pushed.Status, 0) << pushed.Err.toStdString();
    EXPECT_EQ(pushed.Out.count(QStringLiteral("илгээв")), 2) << pushed.Out.toStdString();
    EXPECT_EQ(ServerCells(1), new1);
    EXPECT_EQ(ServerCells(2), new2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'send'")), 2);
    EXPECT_EQ(AuditRows(), audit + 2);

    // Sending twice is harmless: nothing is sent, nothing written.
    const QString versions = SqliteColumn(server, QStringLiteral("select REPORTKEY || ':' || VERSION from LUMIRSTATUS "
                                                                 "where USERKEY = '%1' order by 1")
                                                      .arg(unitKey));
    const CliResult again = Push();
    EXPECT_EQ(again.Status, 0) << again.Err.toStdString();
    EXPECT_TRUE(again.Out.contains(QStringLiteral("Илгээх өөрчлөлт алга"))) << again.Out.toStdString();
    EXPECT_EQ(AuditRows(), audit + 2);
    EXPECT_EQ(SqliteColumn(server, QStringLiteral("select REPORTKEY || ':' || VERSION from LUMIRSTATUS where "
                                                  "USERKEY = '%1' order by 1")
                                       .arg(unitKey)),
              versions);
}

// Refusals exit 1 and leave the files as they were: a pull into a database that is no copy (here the source
// itself) or into another unit's copy, and a push of another unit's copy.
TEST_P(OfflineCommand, APullOrPushOfAnotherUnitsFileIsRefused)
{
    START_SOURCE();
    ASSERT_EQ(Pull().Status, 0);
    const QString other = home.filePath(QStringLiteral("other.db"));
    const CliResult otherPulled =
        Cli({QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
             QStringLiteral("--user"), QStringLiteral("orkhon.ne"), QStringLiteral("--copy"), other},
            UnitPassword);
    ASSERT_EQ(otherPulled.Status, 0) << otherPulled.Err.toStdString();
    // Every row of every table, in order (a file's bytes move when the engine tidies its pages).
    const auto bytes = [](const QString &File) { return TableRows(File); };
    const QString copyBefore = bytes(copy), otherBefore = bytes(other);
    struct Case {
        const char *name;
        QStringList args;
        QString password = UnitPassword;
    };
    const QString statistics = home.filePath(QStringLiteral("orkhon.db"));
    const Case cases[] = {
        {"pull by a statistics user",
         {QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Orkhon, QStringLiteral("--copy"), statistics},
         OrkhonPassword},
        {"pull into the source database",
         {QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Unit, QStringLiteral("--copy"), server}},
        {"pull into another unit's copy",
         {QStringLiteral("offline"), QStringLiteral("pull"), QStringLiteral("--database"), Source(),
          QStringLiteral("--user"), Unit, QStringLiteral("--copy"), other}},
        {"push of another unit's copy",
         {QStringLiteral("offline"), QStringLiteral("push"), QStringLiteral("--copy"), other, QStringLiteral("--user"),
          Unit}},
        {"pack of a copy with nothing changed",
         {QStringLiteral("offline"), QStringLiteral("pack"), QStringLiteral("--copy"), copy, QStringLiteral("--user"),
          Unit, home.filePath(QStringLiteral("none.lumir"))}},
        {"keep of a report without a conflict",
         {QStringLiteral("offline"), QStringLiteral("keep"), QStringLiteral("--copy"), copy, QStringLiteral("--user"),
          Unit, QStringLiteral("--form"), QStringLiteral("1")}},
    };
    for (const Case &c : cases) {
        const CliResult r = Cli(c.args, c.password);
        EXPECT_EQ(r.Status, 1) << c.name << "\n" << r.Err.toStdString();
        EXPECT_FALSE(r.Err.trimmed().isEmpty()) << c.name;
    }
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("none.lumir"))));
    EXPECT_FALSE(QFile::exists(statistics));
    EXPECT_EQ(bytes(other), otherBefore);
    EXPECT_EQ(bytes(copy), copyBefore);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from sqlite_master where name = 'LUMIRCOPY'")), 0);
}

TEST_P(OfflineCommand, AConflictFromBothSidesStoresNothingUntilTheUnitChooses)
{
    START_SOURCE();
    ASSERT_EQ(Pull().Status, 0);
    Cells mine1, theirs1, theirs2;
    {
        FileStore onCopy(copy, Unit, UnitPassword);
        mine1 = onCopy.Save(onCopy.Form(1), 11);
        onCopy.Save(onCopy.Form(2), 12);
    }
    {
        // The unit typed on another machine meanwhile.
        FileStore elsewhere(server, Unit, UnitPassword);
        theirs1 = elsewhere.Save(elsewhere.Form(1), 21);
        theirs2 = elsewhere.Save(elsewhere.Form(2), 22);
    }
    const int audit = AuditRows();
    const CliResult pushed = Push();
    EXPECT_EQ(pushed.Status, 1) << pushed.Err.toStdString();
    EXPECT_EQ(pushed.Out.count(QStringLiteral("зөрчил")), 2) << pushed.Out.toStdString();
    EXPECT_EQ(ServerCells(1), theirs1);
    EXPECT_EQ(ServerCells(2), theirs2);
    EXPECT_EQ(AuditRows(), audit);

    // The unit sees both values of each differing cell; the aimag's statistics user sees the conflict, another
    // aimag's does not.
    const CliResult mineList = OnCopy(QStringLiteral("conflicts"));
    EXPECT_EQ(mineList.Status, 0) << mineList.Err.toStdString();
    EXPECT_TRUE(mineList.Out.contains(QStringLiteral("1-р мөр, 1-р багана: сервер 21021, хуулбар 11021")))
        << mineList.Out.toStdString();
    EXPECT_TRUE(mineList.Out.contains(QStringLiteral("2-р мөр, 3-р багана: сервер 22043, хуулбар 12043")))
        << mineList.Out.toStdString();
    const QStringList list{QStringLiteral("offline"), QStringLiteral("conflicts"), QStringLiteral("--user")};
    const CliResult orkhon =
        OnSource(list + QStringList{Orkhon, QStringLiteral("--form"), QStringLiteral("1")}, OrkhonPassword);
    EXPECT_EQ(orkhon.Status, 0) << orkhon.Err.toStdString();
    EXPECT_TRUE(orkhon.Out.contains(QStringLiteral("шийдээгүй"))) << orkhon.Out.toStdString();
    EXPECT_TRUE(orkhon.Out.contains(QStringLiteral("сервер 21021, нэгж 11021"))) << orkhon.Out.toStdString();
    const CliResult darkhan = OnSource(list + QStringList{Darkhan}, DarkhanPassword);
    EXPECT_EQ(darkhan.Status, 0) << darkhan.Err.toStdString();
    EXPECT_FALSE(darkhan.Out.contains(QStringLiteral("шийдээгүй"))) << darkhan.Out.toStdString();

    // Form 1: the unit keeps its own; form 2: it takes the server's.
    const CliResult kept = OnCopy(QStringLiteral("keep"), {QStringLiteral("--form"), QStringLiteral("1")});
    EXPECT_EQ(kept.Status, 0) << kept.Err.toStdString();
    const CliResult taken = OnCopy(QStringLiteral("take"), {QStringLiteral("--form"), QStringLiteral("2")});
    EXPECT_EQ(taken.Status, 0) << taken.Err.toStdString();
    EXPECT_EQ(CopyCells(2), theirs2);
    EXPECT_EQ(ServerCells(1), theirs1); // nothing is sent before the push

    const CliResult resolved = Push();
    EXPECT_EQ(resolved.Status, 0) << resolved.Out.toStdString() << resolved.Err.toStdString();
    EXPECT_EQ(ServerCells(1), mine1);
    EXPECT_EQ(ServerCells(2), theirs2);
    const CliResult none = OnCopy(QStringLiteral("conflicts"));
    EXPECT_EQ(none.Status, 0);
    EXPECT_TRUE(none.Out.contains(QStringLiteral("Хуулбарт зөрчил алга"))) << none.Out.toStdString();
    const CliResult open = OnSource(list + QStringList{Orkhon}, OrkhonPassword);
    EXPECT_TRUE(open.Out.contains(QStringLiteral("Нээлттэй зөрчил алга"))) << open.Out.toStdString();
    const CliResult all = OnSource(list + QStringList{Orkhon, QStringLiteral("--all")}, OrkhonPassword);
    EXPECT_TRUE(all.Out.contains(QStringLiteral("нэгжийнхийг хадгалсан"))) << all.Out.toStdString();
    EXPECT_TRUE(all.Out.contains(QStringLiteral("серверийнхийг авсан"))) << all.Out.toStdString();
}

TEST_P(OfflineCommand, AReportConfirmedMeanwhileIsRefusedWithWhoConfirmedIt)
{
    START_SOURCE();
    const Cells old1 = ServerCells(1);
    ASSERT_EQ(Pull().Status, 0);
    {
        FileStore onCopy(copy, Unit, UnitPassword);
        onCopy.Save(onCopy.Form(1), 5);
    }
    const CliResult confirmed =
        OnSource({QStringLiteral("confirm"), QStringLiteral("--user"), Orkhon, QStringLiteral("--form"),
                  QStringLiteral("1"), QStringLiteral("--unit"), Unit},
                 OrkhonPassword);
    ASSERT_EQ(confirmed.Status, 0) << confirmed.Err.toStdString();
    const QString orkhonName =
        SqliteColumn(server, QStringLiteral("select coalesce(nullif(USERFULL, ''), USERNAME) from LUMIRUSER where "
                                            "USERNAME = 'orkhon'"))
            .trimmed();
    const int audit = AuditRows();
    const CliResult pushed = Push();
    EXPECT_EQ(pushed.Status, 1);
    EXPECT_TRUE(pushed.Out.contains(QStringLiteral("татгалзав"))) << pushed.Out.toStdString();
    EXPECT_TRUE(pushed.Out.contains(orkhonName)) << pushed.Out.toStdString();
    EXPECT_EQ(ServerCells(1), old1);
    EXPECT_EQ(AuditRows(), audit);
}

TEST_P(OfflineCommand, PushKilledAtRandomMomentsLeavesEveryReportWholeAndTheNextOneFinishes)
{
    const std::vector<int> added = AddForms(12);
    START_SOURCE();
    ASSERT_EQ(Pull().Status, 0);
    std::vector<int> keys{1, 2};
    keys.insert(keys.end(), added.begin(), added.end());

    // A whole push first, to know how long one takes: the kills fall anywhere within that time.
    EditAll(keys, 100);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Push().Status, 0);
    const int whole = int(clock.elapsed());
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // The first quarter is mostly the program's start and its login: fewer kills are spent there.
    std::uniform_int_distribution<int> delay(whole / 4, whole);
    std::cout << "a whole push of " << keys.size() << " reports: " << whole << " ms; seed " << seed << "\n";
    std::map<int, Cells> changed;
    for (int round = 1; round <= 10; ++round) {
        // Every report changed again, those a kill left unsent included.
        const std::map<int, Cells> old = ServerAll(keys);
        changed = EditAll(keys, 100 * (round + 1));
        const int ms = delay(random);
        std::unique_ptr<QProcess> push = StartCli(home, PushArgs(), UnitPassword, Env());
        const bool finished = push->waitForFinished(ms);
        if (!finished) {
            push->kill();
            push->waitForFinished(30000);
        }
        const int sent = WholeReports(old, changed, "after a push was killed");
        std::cout << "round " << round << ": " << (finished ? "finished" : "killed") << " after " << ms << " ms, "
                  << sent << " of " << changed.size() << " sent\n";
    }
    const CliResult last = Push();
    EXPECT_EQ(last.Status, 0) << last.Out.toStdString() << last.Err.toStdString();
    EXPECT_EQ(ServerAll(keys), changed);
    const CliResult again = Push();
    EXPECT_EQ(again.Status, 0);
    EXPECT_TRUE(again.Out.contains(QStringLiteral("Илгээх өөрчлөлт алга"))) << again.Out.toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRCONFLICT")), 0);
}

TEST_F(OfflineService, ServiceKilledMidPushAndStartedAgainLosesNothing)
{
    const std::vector<int> added = AddForms(12);
    START_SOURCE();
    ASSERT_EQ(Pull().Status, 0);
    std::vector<int> keys{1, 2};
    keys.insert(keys.end(), added.begin(), added.end());
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // The service dies after a random number of the push's sends were answered, and a few milliseconds more:
    // between two sends, or with one on its way.
    std::uniform_int_distribution<int> answered(1, int(keys.size()) - 1);
    std::uniform_int_distribution<int> more(0, 40);
    std::cout << keys.size() << " reports; seed " << seed << "\n";
    const quint16 port = service->Port();
    std::map<int, Cells> changed;
    for (int round = 1; round <= 4; ++round) {
        const std::map<int, Cells> old = ServerAll(keys);
        changed = EditAll(keys, 100 * round);
        const int after = answered(random), ms = more(random);
        const qsizetype logged = service->Log().count(QStringLiteral("copy/send"));
        std::unique_ptr<QProcess> push = StartCli(home, PushArgs(), UnitPassword, Env());
        QDeadlineTimer bound(120000);
        while (service->Log().count(QStringLiteral("copy/send")) - logged < after && !bound.hasExpired() &&
               push->state() != QProcess::NotRunning)
            QThread::msleep(2);
        QThread::msleep(ms);
        service->Kill();
        ASSERT_TRUE(push->waitForFinished(120000));
        const int status = push->exitCode();
        const int sent = WholeReports(old, changed, "after the service was killed");
        std::cout << "round " << round << ": service killed " << ms << " ms after the " << after
                  << ". send was answered; push exit " << status << ", " << sent << " of " << changed.size()
                  << " sent\n";
        EXPECT_GE(sent, after);
        // A push cut off by the service's end says it failed.
        if (sent < int(changed.size())) {
            EXPECT_EQ(status, 2) << push->readAllStandardError().toStdString();
        }
        service.reset();
        START_SOURCE(port);
    }
    const CliResult last = Push();
    EXPECT_EQ(last.Status, 0) << last.Out.toStdString() << last.Err.toStdString();
    EXPECT_EQ(ServerAll(keys), changed);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRCONFLICT")), 0);
}

TEST_P(OfflineCommand, APackIsReceivedByTheAimagsStatisticsUserAndAnAlteredOneIsRefused)
{
    START_SOURCE();
    const Cells old1 = ServerCells(1), old2 = ServerCells(2);
    ASSERT_EQ(Pull().Status, 0);
    Cells new1, new2;
    {
        FileStore onCopy(copy, Unit, UnitPassword);
        new1 = onCopy.Save(onCopy.Form(1), 31);
        new2 = onCopy.Save(onCopy.Form(2), 32);
    }
    const QString pack = home.filePath(QStringLiteral("enkh.lumir"));
    const CliResult packed = OnCopy(QStringLiteral("pack"), {pack});
    ASSERT_EQ(packed.Status, 0) << packed.Err.toStdString();
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray genuine = file.readAll();
    file.close();

    // Altered after it was packed: a value in the payload, a byte of the signature, the file cut short.
    const QJsonObject outer = QJsonDocument::fromJson(genuine).object();
    QByteArray payload = QByteArray::fromBase64(outer.value(QLatin1String("payload")).toString().toLatin1());
    ASSERT_TRUE(payload.contains("31021"));
    payload.replace("31021", "31029");
    QJsonObject valueChanged = outer;
    valueChanged.insert(QStringLiteral("payload"), QString::fromLatin1(payload.toBase64()));
    QByteArray signature = QByteArray::fromBase64(outer.value(QLatin1String("signature")).toString().toLatin1());
    ASSERT_FALSE(signature.isEmpty());
    signature[0] = char(signature[0] ^ 0x01);
    QJsonObject signatureChanged = outer;
    signatureChanged.insert(QStringLiteral("signature"), QString::fromLatin1(signature.toBase64()));
    struct Altered {
        const char *name;
        QByteArray bytes;
    };
    const Altered altered[] = {
        {"a value changed", QJsonDocument(valueChanged).toJson()},
        {"the signature changed", QJsonDocument(signatureChanged).toJson()},
        {"cut short", genuine.left(genuine.size() / 2)},
    };
    const QString bad = home.filePath(QStringLiteral("altered.lumir"));
    const QStringList receive{QStringLiteral("offline"), QStringLiteral("receive"), bad, QStringLiteral("--user")};
    const int audit = AuditRows();
    for (const Altered &a : altered) {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(a.bytes);
        out.close();
        const CliResult r = OnSource(receive + QStringList{Orkhon}, OrkhonPassword);
        EXPECT_EQ(r.Status, 1) << a.name << "\n" << r.Out.toStdString() << r.Err.toStdString();
        EXPECT_FALSE(r.Err.trimmed().isEmpty()) << a.name;
    }
    EXPECT_EQ(ServerCells(1), old1);
    EXPECT_EQ(AuditRows(), audit);

    // The genuine pack: refused to another aimag's statistics user and to the unit itself, received by its own
    // aimag's, harmless the second time.
    const QStringList genuineReceive{QStringLiteral("offline"), QStringLiteral("receive"), pack,
                                     QStringLiteral("--user")};
    EXPECT_EQ(OnSource(genuineReceive + QStringList{Darkhan}, DarkhanPassword).Status, 1);
    EXPECT_EQ(OnSource(genuineReceive + QStringList{Unit}, UnitPassword).Status, 1);
    EXPECT_EQ(ServerCells(1), old1);
    EXPECT_EQ(AuditRows(), audit);
    const CliResult received = OnSource(genuineReceive + QStringList{Orkhon}, OrkhonPassword);
    EXPECT_EQ(received.Status, 0) << received.Out.toStdString() << received.Err.toStdString();
    EXPECT_EQ(received.Out.count(QStringLiteral("илгээв")), 2) << received.Out.toStdString();
    EXPECT_EQ(ServerCells(1), new1);
    EXPECT_EQ(ServerCells(2), new2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'receive'")), 2);
    const CliResult twice = OnSource(genuineReceive + QStringList{Orkhon}, OrkhonPassword);
    EXPECT_EQ(twice.Status, 0) << twice.Err.toStdString();
    EXPECT_EQ(twice.Out.count(QStringLiteral("аль хэдийн")), 2) << twice.Out.toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from LUMIRAUDIT where AUDITACTION = 'receive'")), 2);
    EXPECT_NE(old2, new2);
}

INSTANTIATE_TEST_SUITE_P(Modes, OfflineCommand, testing::Values(CliMode::Direct, CliMode::Service), CliModeName);

} // namespace
