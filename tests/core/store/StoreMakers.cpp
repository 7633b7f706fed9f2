// The stores the contract suite runs on. The SQL store on SQLite starts from a copy of one demo database
// made once per run; on MariaDB each store gets a database of its own on the test server, filled by the demo
// loader. The store in memory starts from what the SQL store gives of the same demo. The service in process is
// the client store over ServiceCore over a SQL store on its own copy of the SQLite demo; over HTTPS, the client
// store talks to a real lumir-server of its own, which serves a copy of the same demo.
#include "StoreContract.h"

#include "InProcessTransport.h"
#include "MemoryReportStore.h"
#include "ServiceProcess.h"
#include "TestSupport.h"
#include "data/DemoData.h"
#include "engine/Dsn.h"
#include "remote/HttpsTransport.h"
#include "remote/RemoteReportStore.h"
#include "service/ServiceCore.h"
#include "sqlstore/SqlReportStore.h"

#include <QFile>

namespace lumir::test {

namespace {

// A SqlReportStore with the scratch database and the application object it stands on; the members end in
// the reverse order, the store first.
struct SqlStoreOnScratch {
    std::unique_ptr<ScratchDatabase> Scratch;
    std::unique_ptr<TAppCore> Core;
    std::unique_ptr<SqlReportStore> Store;
};

std::shared_ptr<ReportStore> SqlStore(Engine Kind)
{
    auto made = std::make_shared<SqlStoreOnScratch>();
    made->Scratch = std::make_unique<ScratchDatabase>(Kind);
    if (!made->Scratch->Ready())
        return nullptr;
    if (Kind == Engine::SQLite) {
        // The demo data set made once, copied for every store.
        static QTemporaryDir demoDir;
        static const QString demo = [] {
            const QString path = demoDir.filePath(QStringLiteral("demo.db"));
            TAppCore core(std::make_unique<MemoryVault>());
            TAppDB db(core, StartProfile{ParseDsn(QStringLiteral("file:") + path).Profile, 2021});
            LoadDemoData(db);
            return path;
        }();
        if (!QFile::copy(demo, made->Scratch->Profile().rcdServerName))
            return nullptr;
    }
    made->Core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    made->Store = std::make_unique<SqlReportStore>(*made->Core, StartProfile{made->Scratch->Profile(), 2021});
    made->Store->SetRememberConnection(false);
    made->Store->Data().SetLoginTimeout(5);
    if (Kind == Engine::MariaDB)
        LoadDemoData(made->Store->Data());
    return std::shared_ptr<ReportStore>(made, made->Store.get());
}

// A store whose database cannot be reached: on SQLite a file under a folder that does not exist, on MariaDB a
// port of this machine nobody answers on.
std::shared_ptr<ReportStore> UnreachableSqlStore(Engine Kind)
{
    auto made = std::make_shared<SqlStoreOnScratch>();
    NolRecsBaseServer profile;
    if (Kind == Engine::SQLite) {
        profile = ParseDsn(QStringLiteral("file:/nonexistent-lumir-folder/none/lumir.db")).Profile;
    } else {
        const std::optional<NolRecsBaseServer> server = MariaDbServer();
        if (!server)
            return nullptr;
        profile = *server;
        profile.rcdServerName = QStringLiteral("127.0.0.1:1");
        profile.rcdDataWare = QStringLiteral("lumir_unreachable");
    }
    made->Core = std::make_unique<TAppCore>(std::make_unique<MemoryVault>());
    made->Store = std::make_unique<SqlReportStore>(*made->Core, StartProfile{profile, 2021});
    made->Store->SetRememberConnection(false);
    made->Store->Data().SetLoginTimeout(2);
    return std::shared_ptr<ReportStore>(made, made->Store.get());
}

// The client store over HTTPS and the lumir-server process it talks to; the store ends first.
struct RemoteOverHttps {
    std::unique_ptr<ServiceProcess> Service;
    std::unique_ptr<RemoteReportStore> Store;
};

std::shared_ptr<ReportStore> ServiceStoreOverHttps(bool OnMariaDb)
{
    auto made = std::make_shared<RemoteOverHttps>();
    ServiceOptions options;
    options.MariaDb = OnMariaDb;
    made->Service = std::make_unique<ServiceProcess>(options);
    if (!made->Service->Ready()) {
        qWarning("no lumir-server for the contract: %s", qPrintable(made->Service->Error()));
        return nullptr;
    }
    made->Store = std::make_unique<RemoteReportStore>(
        std::make_unique<HttpsTransport>(made->Service->Url(), made->Service->CaFile()));
    return std::shared_ptr<ReportStore>(made, made->Store.get());
}

// The client store pointed at a port of this machine nobody answers on.
std::shared_ptr<ReportStore> UnreachableServiceOverHttps()
{
    auto made = std::make_shared<RemoteOverHttps>();
    made->Store = std::make_unique<RemoteReportStore>(
        std::make_unique<HttpsTransport>(QStringLiteral("https://127.0.0.1:1"), Certificates().Ca, 5));
    return std::shared_ptr<ReportStore>(made, made->Store.get());
}

QString DemoPasswordOf(const QString &Name)
{
    for (const DemoLogin &l : DemoLogins())
        if (l.Name == Name)
            return l.Password;
    return {};
}

// The demo data set as the store in memory holds it, read once through the SQL store: the users (with the demo
// passwords), the working year's catalogue and every unit's reports with their status.
const MemoryReportStore::Data &DemoInMemory()
{
    static const MemoryReportStore::Data data = [] {
        MemoryReportStore::Data d;
        const std::shared_ptr<ReportStore> sql = SqlStore(Engine::SQLite);
        if (!sql)
            return d;
        ReportStore &s = *sql;
        d.Year = s.WorkingYear();
        if (!s.LogIn(QStringLiteral("admin"), DemoPasswordOf(QStringLiteral("admin")), false).Done)
            return d;
        const QList<UserRecord> users = s.Users();
        for (const UserRecord &u : users)
            d.Users.push_back({u, DemoPasswordOf(u.Name)});
        for (const CatalogueEntry &e : s.Catalogue())
            if (const std::optional<FormDefinition> f = s.ReadForm(e.Key))
                d.Forms.push_back(*f);
        for (const UserRecord &u : users) {
            if (u.OrgKey < 1)
                continue;
            s.LogOut();
            if (!s.LogIn(u.Name, DemoPasswordOf(u.Name), false).Done)
                continue;
            for (const UnitForm &f : s.UnitForms()) {
                MemoryReportStore::Report r;
                r.Valid = f.Valid;
                r.Confirmed = f.Confirmed;
                if (f.Valid > 0 || f.Confirmed) {
                    const std::optional<StoredReport> stored = s.ReadReport(f.Info);
                    if (stored) {
                        r.Values = stored->Values;
                        r.RowTitles = stored->RowTitles;
                    }
                }
                const ReportLock lock = s.ReadLock(f.Info.Key(), u.Key);
                r.By = lock.By;
                r.When = lock.When;
                d.Reports[{f.Info.Key(), d.Year, u.Key}] = r;
            }
        }
        return d;
    }();
    return data;
}

std::shared_ptr<ReportStore> MemoryStore(bool Reachable)
{
    auto store = std::make_shared<MemoryReportStore>(DemoInMemory());
    store->SetReachable(Reachable);
    return store;
}

// The client store over the service in process: the service's worker store on a SQLite copy of the demo.
// The members end in the reverse order: the client (whose end logs out through the service) first.
struct ServiceInProcess {
    std::shared_ptr<ReportStore> Worker;
    std::unique_ptr<ServiceCore> Core;
    std::unique_ptr<RemoteReportStore> Client;
    ~ServiceInProcess() { Client.reset(); }
};

std::shared_ptr<ReportStore> ServiceStore()
{
    auto made = std::make_shared<ServiceInProcess>();
    made->Worker = SqlStore(Engine::SQLite);
    if (!made->Worker)
        return nullptr;
    made->Core = std::make_unique<ServiceCore>();
    made->Client = std::make_unique<RemoteReportStore>(
        std::make_unique<InProcessTransport>(*made->Core, static_cast<SqlReportStore &>(*made->Worker)));
    return std::shared_ptr<ReportStore>(made, made->Client.get());
}

// A client store whose service nobody answers for.
std::shared_ptr<ReportStore> UnreachableServiceStore()
{
    return std::make_shared<RemoteReportStore>(std::make_unique<InProcessTransport>());
}

} // namespace

std::vector<StoreMaker> ContractStores()
{
    return {
        {"SqlOnSQLite", [] { return SqlStore(Engine::SQLite); }, false,
         [] { return UnreachableSqlStore(Engine::SQLite); }},
        {"SqlOnMariaDB", [] { return SqlStore(Engine::MariaDB); }, true,
         [] { return UnreachableSqlStore(Engine::MariaDB); }},
        {"Memory", [] { return MemoryStore(true); }, false, [] { return MemoryStore(false); }, false},
        {"ServiceInProcessOnSQLite", [] { return ServiceStore(); }, false, [] { return UnreachableServiceStore(); }},
        {"ServiceOverHttpsOnSQLite", [] { return ServiceStoreOverHttps(false); }, true, UnreachableServiceOverHttps},
        {"ServiceOverHttpsOnMariaDB", [] { return ServiceStoreOverHttps(true); }, true, UnreachableServiceOverHttps},
    };
}

} // namespace lumir::test
