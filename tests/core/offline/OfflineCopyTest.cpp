// The unit's copy end to end: pulled from a source (the SQL store itself, as a single office reaches its
// database, and the service in process over it), worked on through a SQL store on the copy's own file, and
// sent back; conflicts made on purpose from the server's side, decided in the copy, and seen by the statistics
// user; refreshes that keep what was not sent; and pushes cut off midway.
#include "offline/OfflineCopy.h"
#include "InProcessTransport.h"
#include "TestSupport.h"
#include "data/DemoData.h"
#include "engine/Dsn.h"
#include "pack/PackFile.h"
#include "remote/RemoteReportStore.h"
#include "service/ServiceCore.h"
#include "sql/RowStatements.h"
#include "sqlstore/SqlReportStore.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace lumir::test {

namespace {

const QString UnitName = QStringLiteral("enkh.elit");   // forms 1 and 2 stored, form 3 never entered
const QString ConfirmedUnit = QStringLiteral("erdmin"); // form 1 stored and confirmed
const QString Statistician = QStringLiteral("orkhon");  // the aimag whose scope holds both units
const QString UnitPassword = QStringLiteral("Demo-2021");
const QString StatisticianPassword = QStringLiteral("Orkhon-2021");

// The demo database, made once and copied for every test.
QString DemoFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("demo.db"));
        TAppCore core(std::make_unique<MemoryVault>());
        TAppDB db(core, StartProfile{ParseDsn(QStringLiteral("file:") + path).Profile, 2021});
        LoadDemoData(db);
        return path;
    }();
    return file;
}

// A SQL store on a file, and what it stands on; the store ends first.
struct StoreOn {
    std::unique_ptr<TAppCore> Core;
    std::unique_ptr<SqlReportStore> Store;

    StoreOn(const QString &File, int SiteYear = 2021)
        : Core(std::make_unique<TAppCore>(std::make_unique<MemoryVault>())),
          Store(std::make_unique<SqlReportStore>(
              *Core, StartProfile{ParseDsn(QStringLiteral("file:") + File).Profile, SiteYear}))
    {
        Store->SetRememberConnection(false);
    }
};

// A link that drops: every request goes to the service in process until the request to CutPath numbered CutAt
// (from 1), which is lost before it arrives, or after the service has acted on it (AnswerLost).
class CutTransport final : public ServiceTransport {
public:
    CutTransport(ServiceCore &Core, SqlReportStore &Worker) : m_inner(Core, Worker) {}
    QString CutPath = QStringLiteral("/v1/copy/send");
    int CutAt = 0;
    bool AnswerLost = false;
    int Sends = 0;

    ServiceReply Send(const ServiceRequest &Request) override
    {
        if (Request.Path == CutPath && ++Sends == CutAt) {
            if (AnswerLost)
                m_inner.Send(Request);
            throw StoreError(StoreErrorKind::Unavailable, QStringLiteral("Сервистэй холбоо тасарлаа."));
        }
        return m_inner.Send(Request);
    }
    QString Address() const override { return QStringLiteral("https://in-process"); }

private:
    InProcessTransport m_inner;
};

enum class Source { Direct, Service };

std::string SourceName(const testing::TestParamInfo<Source> &Info)
{
    return Info.param == Source::Direct ? "Direct" : "Service";
}

ReportInfo FormOf(ReportStore &Store, int Key)
{
    for (const UnitForm &f : Store.UnitForms())
        if (f.Info.Key() == Key)
            return f.Info;
    ADD_FAILURE() << "no form " << Key;
    return {};
}

EntryGrid ValuesOf(ReportStore &Store, int Key, const QString &Unit = QString())
{
    const std::optional<StoredReport> r = Store.ReadReport(FormOf(Store, Key), Unit);
    EXPECT_TRUE(r.has_value());
    return r ? r->Values : EntryGrid(1, 1);
}

bool SameGrid(const EntryGrid &A, const EntryGrid &B)
{
    if (A.Rows() != B.Rows() || A.Columns() != B.Columns())
        return false;
    for (int r = 1; r <= A.Rows(); ++r)
        for (int c = 1; c <= A.Columns(); ++c)
            if (A.Cell(r, c) != B.Cell(r, c))
                return false;
    return true;
}

class OfflineCopyTest : public testing::TestWithParam<Source> {
protected:
    void SetUp() override
    {
        EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        m_sourceFile = m_dir.filePath(QStringLiteral("source.db"));
        ASSERT_TRUE(QFile::copy(DemoFile(), m_sourceFile));
        m_copyFile = m_dir.filePath(QStringLiteral("copy.db"));
    }

    // The source as the unit reaches it (its own database, or the service), logged in as Name.
    ReportStore &Link(const QString &Name = UnitName, const QString &Password = UnitPassword)
    {
        m_client.reset();
        m_serviceCore.reset();
        m_worker.reset();
        m_direct.reset();
        if (GetParam() == Source::Direct) {
            m_direct = std::make_unique<StoreOn>(m_sourceFile, m_serverYear);
            m_link = m_direct->Store.get();
        } else {
            m_worker = std::make_unique<StoreOn>(m_sourceFile, m_serverYear);
            m_serviceCore = std::make_unique<ServiceCore>();
            auto transport = std::make_unique<CutTransport>(*m_serviceCore, *m_worker->Store);
            m_cut = transport.get();
            m_client = std::make_unique<RemoteReportStore>(std::move(transport));
            m_link = m_client.get();
        }
        EXPECT_TRUE(m_link->LogIn(Name, Password, false).Done);
        return *m_link;
    }
    QString Address() const
    {
        return GetParam() == Source::Direct ? QStringLiteral("file:") + m_sourceFile
                                            : QStringLiteral("https://in-process");
    }
    PullSummary Pull(const QString &Name = UnitName, const QString &Password = UnitPassword)
    {
        return PullCopyInto(Link(Name, Password), Address(), QString(), Password, m_copyFile);
    }

    // The server's side: another machine of the unit, or a statistics user, straight on the source database.
    SqlReportStore &Server(const QString &Name, const QString &Password)
    {
        m_server = std::make_unique<StoreOn>(m_sourceFile);
        EXPECT_TRUE(m_server->Store->LogIn(Name, Password, false).Done);
        return *m_server->Store;
    }

    // The copy as a program opens it: a SQL store on its file (the site's year is another on purpose).
    SqlReportStore &Copy(const QString &Name = UnitName, const QString &Password = UnitPassword)
    {
        m_copy = std::make_unique<StoreOn>(m_copyFile, 2030);
        EXPECT_TRUE(m_copy->Store->LogIn(Name, Password, false).Done);
        return *m_copy->Store;
    }
    void CloseCopy() { m_copy.reset(); }

    // Saves Values in the copy with one cell changed.
    void EditInCopy(int Form, int Row, int Column, double Value)
    {
        SqlReportStore &copy = Copy();
        EntryGrid values = ValuesOf(copy, Form);
        values.SetValue(Row, Column, Value);
        copy.SaveReport(FormOf(copy, Form), values);
        CloseCopy();
    }
    // Saves on the server, as the unit on another machine, with one cell changed.
    void EditOnServer(int Form, int Row, int Column, double Value)
    {
        SqlReportStore &server = Server(UnitName, m_unitPassword);
        EntryGrid values = ValuesOf(server, Form);
        values.SetValue(Row, Column, Value);
        server.SaveReport(FormOf(server, Form), values);
        m_server.reset();
    }
    std::optional<double> ServerCell(int Form, int Row, int Column)
    {
        SqlReportStore &server = Server(UnitName, m_unitPassword);
        const std::optional<double> v = ValuesOf(server, Form).Cell(Row, Column);
        m_server.reset();
        return v;
    }

    // The copy's file read on a connection of the test's own.
    int CopyScalar(const QString &Statement)
    {
        const QString name = QUuid::createUuid().toString();
        int value = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_copyFile);
            EXPECT_TRUE(db.open());
            value = Scalar(db, Statement);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    QTemporaryDir m_dir;
    QString m_sourceFile, m_copyFile;
    std::unique_ptr<StoreOn> m_direct, m_worker, m_server, m_copy;
    std::unique_ptr<ServiceCore> m_serviceCore;
    std::unique_ptr<RemoteReportStore> m_client;
    CutTransport *m_cut = nullptr;
    ReportStore *m_link = nullptr;
    QString m_unitPassword = UnitPassword; // the unit's password on the server now
    int m_serverYear = 2021;               // the working year of the source the unit reaches
};

TEST_P(OfflineCopyTest, PullEditPushStoresTheCopysValuesOnTheServer)
{
    const PullSummary pulled = Pull();
    EXPECT_EQ(pulled.Forms, 3);
    EXPECT_EQ(pulled.Reports, 2); // forms 1 and 2 were stored, form 3 never
    EXPECT_TRUE(pulled.KeptLocal.isEmpty());
    const EntryGrid before = ValuesOf(*m_link, 1);

    const std::optional<CopyInfo> info = ReadCopyInfo(m_copyFile);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->UserName, UnitName);
    EXPECT_EQ(info->Service, Address());
    EXPECT_EQ(info->Year, 2021);
    EXPECT_EQ(info->Unit, m_link->Session().UserKey);
    EXPECT_GE(info->CopyId.size(), 16);
    EXPECT_FALSE(info->Sent.isValid());

    {
        // The copy opens on its own year, logs the unit in with the password it was pulled with, and holds the
        // server's values, titles and formulas.
        SqlReportStore &copy = Copy();
        EXPECT_EQ(copy.WorkingYear(), 2021);
        EXPECT_EQ(copy.UnitForms().size(), 3u);
        const std::optional<StoredReport> stored = copy.ReadReport(FormOf(copy, 1));
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(SameGrid(stored->Values, before));
        EXPECT_FALSE(stored->ColumnFormulas.empty());
        EXPECT_EQ(stored->ColumnTitles.value(0), QStringLiteral("Орны тоо"));
        CloseCopy();
        StoreOn fresh(m_copyFile);
        EXPECT_FALSE(fresh.Store->LogIn(UnitName, QStringLiteral("not-the-password"), false).Done);
    }
    EXPECT_TRUE(ChangedReports(m_copyFile).empty());

    EditInCopy(1, 2, 1, 777);
    const std::vector<ChangedReport> changed = ChangedReports(m_copyFile);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].FormKey, 1);
    EXPECT_FALSE(changed[0].InConflict);

    std::vector<SendResult> lines;
    const std::vector<SendResult> results =
        PushCopy(m_copyFile, Link(), [&](const SendResult &r) { lines.push_back(r); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(results[0].State, SendState::Sent) << results[0].Why.toStdString();
    EXPECT_FALSE(results[0].AlreadyStored);
    EXPECT_EQ(ServerCell(1, 2, 1), 777.0);
    EXPECT_TRUE(ChangedReports(m_copyFile).empty());
    EXPECT_TRUE(ReadCopyInfo(m_copyFile)->Sent.isValid());

    // Sending again finds nothing to send.
    EXPECT_TRUE(PushCopy(m_copyFile, Link()).empty());

    // Edited again from the base the send gave it, the report is stored again.
    EditInCopy(1, 2, 1, 778);
    const std::vector<SendResult> again = PushCopy(m_copyFile, Link());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].State, SendState::Sent) << again[0].Why.toStdString();
    EXPECT_EQ(ServerCell(1, 2, 1), 778.0);
}

TEST_P(OfflineCopyTest, CopyHoldsNothingOfOtherUnits)
{
    Pull();
    const QString unit = m_link->Session().UserKey;
    const QString other = QStringLiteral(" where USERKEY <> '%1'").arg(unit);
    const QString own = QStringLiteral(" where USERKEY = '%1'").arg(unit);
    for (const QString &table : {QStringLiteral("LUMIRUSER"), QStringLiteral("LUMIRSTATUS"), QStringLiteral("RF000001"),
                                 QStringLiteral("RF000002"), QStringLiteral("LUMIRAUDIT")})
        EXPECT_EQ(CopyScalar(QStringLiteral("select count(*) from ") + table + other), 0) << table.toStdString();
    EXPECT_EQ(CopyScalar(QStringLiteral("select count(*) from LUMIRUSER") + own), 1);
    EXPECT_EQ(CopyScalar(QStringLiteral("select count(*) from LUMIRSTATUS") + own), 3);
    EXPECT_EQ(CopyScalar(QStringLiteral("select count(*) from RF000001") + own), 6);
    // No other unit's row of any kind: regions, organisations and logins are not the copy's business.
    for (const QString &table :
         {QStringLiteral("LUMIRORG"), QStringLiteral("LUMIRREGION"), QStringLiteral("LUMIRLOGIN")})
        EXPECT_EQ(CopyScalar(QStringLiteral("select count(*) from ") + table), 0) << table.toStdString();
    // The user row holds a hash, never the password.
    EXPECT_EQ(CopyScalar(QStringLiteral("select count(*) from LUMIRUSER where USERPASS = '%1'").arg(UnitPassword)), 0);
}

TEST_P(OfflineCopyTest, LastYearIsReadableInTheCopy)
{
    {
        // Last year's report of form 1, as the entry window of that year would have stored it.
        StoreOn source(m_sourceFile);
        ASSERT_TRUE(source.Store->LogIn(UnitName, UnitPassword, false).Done);
        const QString unit = source.Store->Session().UserKey;
        TAppDB &db = source.Store->Data();
        for (int r = 1; r <= 6; ++r)
            db.Write(RowInsertStatement(QStringLiteral("RF000001"),
                                        {QStringLiteral("SHEETKEY"), QStringLiteral("USERKEY"),
                                         QStringLiteral("REPORTYEAR"), QStringLiteral("TITLENUM"),
                                         QStringLiteral("Column0001"), QStringLiteral("Column0003")},
                                        {9000 + r, unit, 2020, r, 10.0 * r, r == 4 ? QVariant() : QVariant(0.5 * r)}));
    }
    Pull();
    SqlReportStore &copy = Copy();
    const std::optional<EntryGrid> last = copy.ReadLastYear(FormOf(copy, 1));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Cell(3, 1), 30.0);
    EXPECT_EQ(last->Cell(2, 3), 1.0);
    EXPECT_FALSE(last->Cell(4, 3).has_value());
    EXPECT_FALSE(last->Cell(1, 2).has_value());
    // A form without last year's values has none in the copy either.
    EXPECT_FALSE(copy.ReadLastYear(FormOf(copy, 2)).has_value());
}

TEST_P(OfflineCopyTest, ConflictFromTheServersSideIsRecordedShownAndKept)
{
    Pull();
    EditInCopy(1, 2, 1, 111);
    EditOnServer(1, 2, 1, 222);

    const std::vector<SendResult> results = PushCopy(m_copyFile, Link());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].State, SendState::Conflict);
    EXPECT_FALSE(results[0].Why.isEmpty());
    EXPECT_EQ(ServerCell(1, 2, 1), 222.0); // nothing overwritten

    // The unit sees it in its copy, cell by cell ...
    const std::vector<CopyConflict> conflicts = CopyConflicts(m_copyFile);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].FormKey, 1);
    ASSERT_EQ(conflicts[0].Cells.size(), 1u);
    EXPECT_EQ(conflicts[0].Cells[0].Row, 2);
    EXPECT_EQ(conflicts[0].Cells[0].Column, 1);
    EXPECT_EQ(conflicts[0].Cells[0].Server, 222.0);
    EXPECT_EQ(conflicts[0].Cells[0].Unit, 111.0);
    ASSERT_TRUE(conflicts[0].Server.has_value());
    EXPECT_TRUE(ChangedReports(m_copyFile).at(0).InConflict);

    // ... and so does the statistics user of its scope.
    {
        SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
        const std::vector<ConflictRecord> open = statistician.Conflicts({1, QString(), true, true});
        ASSERT_EQ(open.size(), 1u);
        EXPECT_EQ(open[0].Origin, QStringLiteral("push"));
        ASSERT_EQ(open[0].Cells.size(), 1u);
        EXPECT_EQ(open[0].Cells[0].Unit, 111.0);
        EXPECT_EQ(open[0].Cells[0].Server, 222.0);
        m_server.reset();
    }

    // Sending again before choosing stores nothing either.
    EXPECT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Conflict);
    EXPECT_EQ(ServerCell(1, 2, 1), 222.0);

    KeepMine(m_copyFile, 1);
    EXPECT_TRUE(CopyConflicts(m_copyFile).empty());
    const std::vector<SendResult> kept = PushCopy(m_copyFile, Link());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].State, SendState::Sent) << kept[0].Why.toStdString();
    EXPECT_EQ(ServerCell(1, 2, 1), 111.0);
    {
        SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
        EXPECT_TRUE(statistician.Conflicts({1, QString(), true, false}).empty());
        const std::vector<ConflictRecord> all = statistician.Conflicts({1, QString(), false, false});
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].Choice, ConflictChoice::Unit);
        m_server.reset();
    }
}

TEST_P(OfflineCopyTest, TakingTheServersValuesPutsTheCopyInStep)
{
    Pull();
    EditInCopy(2, 3, 2, 5);
    EditOnServer(2, 3, 2, 6);
    ASSERT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Conflict);

    TakeServer(m_copyFile, 2, &Link());
    EXPECT_TRUE(CopyConflicts(m_copyFile).empty());
    EXPECT_TRUE(ChangedReports(m_copyFile).empty());
    {
        SqlReportStore &copy = Copy();
        EXPECT_EQ(ValuesOf(copy, 2).Cell(3, 2), 6.0);
        CloseCopy();
    }
    {
        SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
        const std::vector<ConflictRecord> all = statistician.Conflicts({2, QString(), false, false});
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].Choice, ConflictChoice::Server);
        m_server.reset();
    }
    // In step, the copy's next edit is stored without a conflict.
    EditInCopy(2, 3, 2, 7);
    EXPECT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Sent);
    EXPECT_EQ(ServerCell(2, 3, 2), 7.0);
}

TEST_P(OfflineCopyTest, TakingTheServersValuesWithoutALinkTellsTheServiceAtTheNextPush)
{
    Pull();
    EditInCopy(1, 1, 1, 41);
    EditOnServer(1, 1, 1, 42);
    ASSERT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Conflict);
    TakeServer(m_copyFile, 1);
    {
        SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
        EXPECT_EQ(statistician.Conflicts({1, QString(), true, false}).size(), 1u); // still open: nobody told
        m_server.reset();
    }
    EXPECT_TRUE(PushCopy(m_copyFile, Link()).empty()); // nothing to send, but the choice is told
    SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
    EXPECT_TRUE(statistician.Conflicts({1, QString(), true, false}).empty());
}

TEST_P(OfflineCopyTest, RefreshKeepsUnsentEditsAndTakesTheRest)
{
    Pull();
    const QString id = ReadCopyInfo(m_copyFile)->CopyId;
    EditInCopy(1, 4, 2, 314);
    EditOnServer(2, 1, 1, 2718);
    EditOnServer(1, 4, 2, 1); // the server moved on under the unsent edit too

    const PullSummary again = Pull();
    EXPECT_EQ(again.KeptLocal, QStringList{FormOf(*m_link, 1).Title()});
    EXPECT_EQ(ReadCopyInfo(m_copyFile)->CopyId, id);
    {
        SqlReportStore &copy = Copy();
        EXPECT_EQ(ValuesOf(copy, 1).Cell(4, 2), 314.0);  // the unsent edit, as it was
        EXPECT_EQ(ValuesOf(copy, 2).Cell(1, 1), 2718.0); // the server's newer values
        CloseCopy();
    }
    const std::vector<ChangedReport> changed = ChangedReports(m_copyFile);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].FormKey, 1);
    // Still based on what it was edited from, the kept edit meets the server's change as a conflict.
    EXPECT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Conflict);
    EXPECT_EQ(ServerCell(1, 4, 2), 1.0);
    // A refresh keeps the conflict too.
    Pull();
    ASSERT_EQ(CopyConflicts(m_copyFile).size(), 1u);
    EXPECT_EQ(CopyConflicts(m_copyFile)[0].Cells.size(), 1u);
}

TEST_P(OfflineCopyTest, RefreshAfterThePasswordChangedTakesANewKeyAndKeepsTheEdits)
{
    Pull();
    const QString id = ReadCopyInfo(m_copyFile)->CopyId;
    EditInCopy(2, 2, 2, 22);
    const QString changed = QStringLiteral("Shine-Nuuts-2022");
    ASSERT_TRUE(Link().ChangePassword(UnitPassword, changed));
    m_unitPassword = changed;

    // The old key cannot be opened with the new password: the copy takes a new id and key, and keeps its edit.
    const PullSummary again = Pull(UnitName, changed);
    EXPECT_EQ(again.KeptLocal.size(), 1);
    EXPECT_NE(ReadCopyInfo(m_copyFile)->CopyId, id);
    {
        SqlReportStore &copy = Copy(UnitName, changed);
        EXPECT_EQ(ValuesOf(copy, 2).Cell(2, 2), 22.0);
        CloseCopy();
        StoreOn old(m_copyFile);
        EXPECT_FALSE(old.Store->LogIn(UnitName, UnitPassword, false).Done);
    }
    EXPECT_THROW(PackCopy(m_copyFile, UnitPassword), StoreError);
    EXPECT_FALSE(PackCopy(m_copyFile, changed).isEmpty());
    // Sent under the new id, the edit is stored: its base still decides.
    const std::vector<SendResult> sent = PushCopy(m_copyFile, Link(UnitName, changed));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].State, SendState::Sent) << sent[0].Why.toStdString();
    EXPECT_EQ(ServerCell(2, 2, 2), 22.0);
}

TEST_P(OfflineCopyTest, ServerYearMovedOnRefusesThePushAndARefreshThatWouldDropEdits)
{
    Pull();
    EditInCopy(1, 3, 1, 31);
    const QByteArray before = [&] {
        QFile f(m_copyFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    m_serverYear = 2022;
    try {
        PushCopy(m_copyFile, Link());
        ADD_FAILURE() << "a copy of 2021 was sent into 2022";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("2022"))) << e.Message().toStdString();
    }
    try {
        Pull();
        ADD_FAILURE() << "a refresh into 2022 dropped the copy's unsent report of 2021";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
    }
    QFile f(m_copyFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    m_serverYear = 2021;
    EXPECT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Sent);
}

TEST_P(OfflineCopyTest, ConfirmedReportIsLockedInTheCopyAndRefusedOnPush)
{
    Pull(ConfirmedUnit);
    {
        SqlReportStore &copy = Copy(ConfirmedUnit);
        const ReportInfo form = FormOf(copy, 1);
        EXPECT_TRUE(copy.ReadLock(1, copy.Session().UserKey).Locked);
        EntryGrid values = ValuesOf(copy, 1);
        values.SetValue(1, 1, 5);
        try {
            copy.SaveReport(form, values);
            ADD_FAILURE() << "a confirmed report was saved in the copy";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Locked);
        }
        CloseCopy();
    }
    EXPECT_TRUE(ChangedReports(m_copyFile).empty());

    // Confirmed on the server after the pull: the copy's edit is refused, with who confirmed it.
    QFile::remove(m_copyFile);
    Pull();
    EditInCopy(1, 1, 1, 9);
    {
        SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
        const QString unit = statistician.UserKeyOf(UnitName);
        ASSERT_TRUE(statistician.ConfirmReport(1, unit, false).Done);
        m_server.reset();
    }
    const std::optional<double> before = ServerCell(1, 1, 1);
    const std::vector<SendResult> results = PushCopy(m_copyFile, Link());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].State, SendState::Refused);
    EXPECT_FALSE(results[0].Why.isEmpty());
    EXPECT_EQ(ServerCell(1, 1, 1), before);
    EXPECT_EQ(ChangedReports(m_copyFile).size(), 1u); // the edit stays in the copy
}

TEST_P(OfflineCopyTest, PullRefusesWhatIsNotThisUnitsCopyAndLeavesItAlone)
{
    // A database that is not a copy.
    ASSERT_TRUE(QFile::copy(DemoFile(), m_copyFile));
    const QByteArray demo = [&] {
        QFile f(m_copyFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    try {
        Pull();
        ADD_FAILURE() << "a database that is not a copy was replaced";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
    }
    QFile f(m_copyFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), demo);
    f.close();
    EXPECT_FALSE(ReadCopyInfo(m_copyFile).has_value());

    // Another unit's copy.
    QFile::remove(m_copyFile);
    Pull();
    const QString id = ReadCopyInfo(m_copyFile)->CopyId;
    try {
        Pull(ConfirmedUnit);
        ADD_FAILURE() << "another unit's copy was replaced";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
    }
    EXPECT_EQ(ReadCopyInfo(m_copyFile)->CopyId, id);
    EXPECT_EQ(ReadCopyInfo(m_copyFile)->UserName, UnitName);

    // A folder where the copy should go.
    const QString folder = m_dir.filePath(QStringLiteral("folder.db"));
    ASSERT_TRUE(QDir().mkdir(folder));
    try {
        PullCopyInto(Link(), Address(), QString(), UnitPassword, folder);
        ADD_FAILURE() << "a copy was written over a folder";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.Kind(), StoreErrorKind::Refused);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("folder.db"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());

    // Nothing left beside the copy (the source's own journal files aside).
    QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString &Name) { return Name.startsWith(QStringLiteral("source.db")); });
    EXPECT_EQ(left, QStringList{QStringLiteral("copy.db")});
}

TEST_P(OfflineCopyTest, PackCarriesTheChangedReportsSignedByTheCopy)
{
    Pull();
    EXPECT_THROW(PackCopy(m_copyFile, UnitPassword), StoreError); // nothing changed
    EditInCopy(2, 5, 3, 55);
    EXPECT_THROW(PackCopy(m_copyFile, QStringLiteral("wrong-password")), StoreError);
    const QByteArray file = PackCopy(m_copyFile, UnitPassword);
    const std::optional<QString> id = PackCopyId(file);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, ReadCopyInfo(m_copyFile)->CopyId);

    // The statistics user receives it: the same rules as a push.
    SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
    const std::vector<SendResult> results = statistician.ReceivePack(file);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].State, SendState::Sent) << results[0].Why.toStdString();
    m_server.reset();
    EXPECT_EQ(ServerCell(2, 5, 3), 55.0);
    // A later push finds the report stored already and puts the copy in step.
    const std::vector<SendResult> pushed = PushCopy(m_copyFile, Link());
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].State, SendState::Sent);
    EXPECT_TRUE(pushed[0].AlreadyStored);
    EXPECT_TRUE(ChangedReports(m_copyFile).empty());
}

// What ReadCopyInfo makes of files that are not copies.
TEST(CopyInfoTest, FilesThatAreNotCopies)
{
    EnsureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString database = dir.filePath(QStringLiteral("office.db"));
    ASSERT_TRUE(QFile::copy(DemoFile(), database));
    EXPECT_FALSE(ReadCopyInfo(database).has_value());

    const QString text = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Энэ бол өгөгдлийн сан биш, зүгээр л тэмдэглэл.\n").repeated(200));
    }
    for (const QString &file : {text, dir.filePath(QStringLiteral("missing.db"))}) {
        try {
            ReadCopyInfo(file);
            ADD_FAILURE() << "read as a copy: " << file.toStdString();
        } catch (const StoreError &e) {
            EXPECT_EQ(e.Kind(), StoreErrorKind::Unavailable) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().isEmpty());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.db"))));
}

INSTANTIATE_TEST_SUITE_P(Sources, OfflineCopyTest, testing::Values(Source::Direct, Source::Service), SourceName);

// A push cut off midway: each report is either sent whole or not at all, the copy knows which, and the
// next push finishes. The link is the service's; the request is lost before it arrives, or its answer after
// the service acted on it.
class OfflinePushCutTest : public OfflineCopyTest {};

TEST_P(OfflinePushCutTest, NextPushFinishesWhatACutPushLeft)
{
    for (const bool answerLost : {false, true}) {
        SCOPED_TRACE(answerLost ? "answer lost" : "request lost");
        m_client.reset();
        m_worker.reset();
        QFile::remove(m_copyFile);
        QFile::remove(m_sourceFile);
        ASSERT_TRUE(QFile::copy(DemoFile(), m_sourceFile));
        Pull();
        EditInCopy(1, 1, 1, 1001);
        EditInCopy(2, 1, 1, 2002);
        EditInCopy(3, 1, 1, 3003);
        ASSERT_EQ(ChangedReports(m_copyFile).size(), 3u);

        Link();
        ASSERT_NE(m_cut, nullptr);
        m_cut->CutAt = 2;
        m_cut->AnswerLost = answerLost;
        std::vector<SendResult> seen;
        EXPECT_THROW(PushCopy(m_copyFile, *m_link, [&](const SendResult &r) { seen.push_back(r); }), StoreError);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].State, SendState::Sent);
        // The first is recorded as sent; the second is on the server only when its answer was lost.
        EXPECT_EQ(ChangedReports(m_copyFile).size(), 2u);
        EXPECT_EQ(ServerCell(1, 1, 1), 1001.0);
        EXPECT_EQ(ServerCell(2, 1, 1) == 2002.0, answerLost);
        EXPECT_NE(ServerCell(3, 1, 1), 3003.0);

        const std::vector<SendResult> rest = PushCopy(m_copyFile, Link());
        ASSERT_EQ(rest.size(), 2u);
        for (const SendResult &r : rest)
            EXPECT_EQ(r.State, SendState::Sent) << r.Why.toStdString();
        EXPECT_EQ(rest[0].AlreadyStored, answerLost);
        EXPECT_TRUE(ChangedReports(m_copyFile).empty());
        EXPECT_EQ(ServerCell(2, 1, 1), 2002.0);
        EXPECT_EQ(ServerCell(3, 1, 1), 3003.0);
    }
}

TEST_P(OfflinePushCutTest, PullCutOffLeavesTheFileAsItWas)
{
    const auto cutPull = [&] {
        Link();
        m_cut->CutPath = QStringLiteral("/v1/copy");
        m_cut->CutAt = 1;
        m_cut->AnswerLost = true; // the service registered the copy and read its data; nothing came back
        EXPECT_THROW(PullCopyInto(*m_link, Address(), QString(), UnitPassword, m_copyFile), StoreError);
    };
    // A new copy is not left behind, nor any half of it.
    cutPull();
    EXPECT_FALSE(QFileInfo::exists(m_copyFile));
    QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeIf([](const QString &Name) { return Name.startsWith(QStringLiteral("source.db")); });
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();

    // A copy being refreshed stays exactly as it was.
    Pull();
    EditInCopy(1, 1, 2, 12);
    const auto bytes = [&] {
        QFile f(m_copyFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    cutPull();
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(ChangedReports(m_copyFile).size(), 1u);
}

TEST_P(OfflinePushCutTest, TakingTheServersValuesWhenTheLinkDropsIsToldAtTheNextPush)
{
    Pull();
    EditInCopy(2, 4, 4, 44);
    EditOnServer(2, 4, 4, 45);
    ASSERT_EQ(PushCopy(m_copyFile, Link()).at(0).State, SendState::Conflict);

    Link();
    m_cut->CutPath = QStringLiteral("/v1/conflicts/2/take-server");
    m_cut->CutAt = 1;
    EXPECT_THROW(TakeServer(m_copyFile, 2, m_link), StoreError);
    // The choice is made in the copy all the same ...
    EXPECT_TRUE(CopyConflicts(m_copyFile).empty());
    EXPECT_TRUE(ChangedReports(m_copyFile).empty());
    {
        SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
        EXPECT_EQ(statistician.Conflicts({2, QString(), true, false}).size(), 1u);
        m_server.reset();
    }
    // ... and the service hears of it with the next push.
    EXPECT_TRUE(PushCopy(m_copyFile, Link()).empty());
    SqlReportStore &statistician = Server(Statistician, StatisticianPassword);
    const std::vector<ConflictRecord> all = statistician.Conflicts({2, QString(), false, false});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Choice, ConflictChoice::Server);
}

INSTANTIATE_TEST_SUITE_P(Cuts, OfflinePushCutTest, testing::Values(Source::Service), SourceName);

} // namespace

} // namespace lumir::test
