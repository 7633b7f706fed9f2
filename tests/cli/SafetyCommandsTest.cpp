// What an attacker or a careless script could do with lumir-cli, run as separate processes on a copy of the
// demo database: texts that would forge the change log, command lines that say two things at once, outputs
// aimed through links or at the database itself, a database file the user may only read, and the change log
// itself: one row for each change, none for a change refused.
#include "CliProcess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Result = lumir::test::CliResult;

QString U(const char16_t *s)
{
    return QString::fromUtf16(s);
}

const QString AdminPassword = QStringLiteral("Admin-2021");
const QString UnitPassword = QStringLiteral("Demo-2021");

class SafetyCommands : public lumir::test::DemoCopyTest {
protected:
    // lumir-cli on the test's database, the password of --user in the environment, Input on standard input.
    Result Run(const QStringList &Args, const QString &Password = AdminPassword, const QByteArray &Input = {})
    {
        return lumir::test::RunCli(home, QStringList{QStringLiteral("--database=file:") + file} + Args, Password,
                                   Input);
    }

    QString Sql(const QString &Statement) const { return lumir::test::SqliteColumn(file, Statement); }
    int AuditCount() const { return Sql(QStringLiteral("select count(*) from LUMIRAUDIT")).trimmed().toInt(); }
    // The newest audit row: action and detail, with the acting user's key.
    QString NewestAudit() const
    {
        return Sql(QStringLiteral("select AUDITACTION || ' ' || USERKEY || ' ' || ifnull(AUDITDETAIL, '') from "
                                  "LUMIRAUDIT order by rowid desc limit 1"))
            .trimmed();
    }
    static QByteArray Digest(const QString &Path)
    {
        QFile f(Path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray("(unreadable)");
    }

};

} // namespace

// A line break, a tab, a zero-width space or a direction override in a name, a unit's name or a full name is
// refused with a Mongolian message: nothing is stored and no audit row is written. The unit text is the one of
// the attack that made "audit" print an undo that never happened.
TEST_F(SafetyCommands, UserTextsWithHiddenCharactersAreRefused)
{
    const QString forgedUnit = U(u"Clinic\n2026-12-13 19:26:49\t00000000001\tбаталгаажуулалт цуцалсан\t1\t2021\t"
                                 u"61010101001\tЭрдмин өрхийн эмнэлэг");
    const struct {
        const char *What;
        QString Name;
        QStringList Options;
    } cases[] = {
        {"a unit that forges an audit line", QStringLiteral("clinic"), {QStringLiteral("--unit"), forgedUnit}},
        {"a line break in the login name", QStringLiteral("new\nuser"), {}},
        {"a tab in the login name", QStringLiteral("new\tuser"), {}},
        {"a zero-width space in the login name", U(u"erd\u200Bmin"), {}},
        {"a direction override in the full name",
         QStringLiteral("bold"),
         {QStringLiteral("--full"), U(u"Болд\u202Eдорж")}},
        {"a carriage return in the unit", QStringLiteral("bold"), {QStringLiteral("--unit"), QStringLiteral("A\rB")}},
    };
    const QString users = Sql(QStringLiteral("select USERKEY from LUMIRUSER order by USERKEY"));
    const int audits = AuditCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const Result r = Run(QStringList{QStringLiteral("user"), QStringLiteral("add"), c.Name, QStringLiteral("--key"),
                                         QStringLiteral("45019801009"), QStringLiteral("--user=admin")} +
                                 c.Options,
                             AdminPassword, "Нууц үг 2021\n");
        EXPECT_EQ(r.Status, 1) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(QStringLiteral("харагдахгүй тэмдэгт"))) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
    }
    EXPECT_EQ(Sql(QStringLiteral("select USERKEY from LUMIRUSER order by USERKEY")), users);
    EXPECT_EQ(AuditCount(), audits);
    // The same user with plain texts is added: the refusals above were the characters' alone.
    const Result plain = Run({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bold"),
                              QStringLiteral("--key"), QStringLiteral("45019801009"), QStringLiteral("--unit"),
                              QStringLiteral("Clinic, 2026"), QStringLiteral("--user=admin")},
                             AdminPassword, "Нууц үг 2021\n");
    EXPECT_EQ(plain.Status, 0) << plain.Err.toStdString();
    EXPECT_EQ(AuditCount(), audits + 1);
}

// Whatever a stored row holds (written by an older version, or past the program), audit prints it as one line
// of seven tab-separated fields: a line break, a tab, a backslash or a direction override shows as an escape.
TEST_F(SafetyCommands, AuditPrintsEveryStoredRowOnOneLine)
{
    Sql(QStringLiteral("delete from LUMIRAUDIT"));
    Sql(U(u"insert into LUMIRAUDIT (AUDITTIME, USERKEY, AUDITACTION, REPORTKEY, REPORTYEAR, UNITKEY, AUDITDETAIL) "
          u"values ('2026-12-13 10:00:00', '00000000001', 'user', null, null, '61010101001', "
          u"'нэмсэн: clinic' || char(10) || '2026-12-13 19:26:49' || char(9) || '00000000002' || char(9) || "
          u"'баталгаажуулалт цуцалсан' || char(9) || '1' || char(9) || '2021' || char(9) || '61010101001'), "
          u"('2026-12-13 11:00:00', '00000000001' || char(13), 'save', 1, 2021, 'a' || char(9) || 'b', "
          u"'зөв: ' || char(8238) || 'тайлан' || char(92) || 'n')"));
    const Result r = Run({QStringLiteral("audit"), QStringLiteral("--user=admin")});
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.Out.toStdString();
    for (const QString &line : lines)
        EXPECT_EQ(line.count(QLatin1Char('\t')), 6) << line.toStdString();
    EXPECT_EQ(lines[0], U(u"2026-12-13 11:00:00\t00000000001\\r\tхадгалсан\t1\t2021\ta\\tb\tзөв: \\u202Eтайлан\\\\n"));
    EXPECT_EQ(lines[1], U(u"2026-12-13 10:00:00\t00000000001\tхэрэглэгч өөрчилсөн\t\t\t61010101001\tнэмсэн: clinic\\n"
                          u"2026-12-13 19:26:49\\t00000000002\\tбаталгаажуулалт цуцалсан\\t1\\t2021\\t61010101001"));
    EXPECT_FALSE(r.Out.contains(QChar(0x202E)));
}

// An option given twice and an option without its value are refused for every command with status 2 and a
// Mongolian sentence, before the database is opened: nothing is read, written or logged in.
TEST_F(SafetyCommands, RepeatedOrValuelessOptionsAreRefused)
{
    const QString other = home.filePath(QStringLiteral("other.db"));
    const struct {
        const char *What;
        QStringList Args;
        QString Message;
    } cases[] = {
        {"--ratio twice",
         {QStringLiteral("check"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1"),
          QStringLiteral("--previous"), QStringLiteral("--ratio"), QStringLiteral("0.5"), QStringLiteral("--ratio=2")},
         QStringLiteral("«--ratio» сонголтыг хоёр удаа")},
        {"--text last, without its value",
         {QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--user=admin"), QStringLiteral("--text")},
         QStringLiteral("«--text» сонголтын утгыг өгөөгүй")},
        {"--text followed by another option",
         {QStringLiteral("user"), QStringLiteral("list"), QStringLiteral("--text"), QStringLiteral("--user"),
          QStringLiteral("admin")},
         QStringLiteral("«--text» сонголтын утгыг өгөөгүй")},
        {"a flag twice",
         {QStringLiteral("import"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1"),
          QStringLiteral("--dry-run"), QStringLiteral("--dry-run"), QStringLiteral("beds.xlsx")},
         QStringLiteral("«--dry-run» сонголтыг хоёр удаа")},
        {"two users",
         {QStringLiteral("user"), QStringLiteral("disable"), QStringLiteral("erdmin"), QStringLiteral("--user=admin"),
          QStringLiteral("--user"), QStringLiteral("uls")},
         QStringLiteral("«--user» сонголтыг хоёр удаа")},
        {"two databases",
         {QStringLiteral("--database=file:") + other, QStringLiteral("db"), QStringLiteral("init")},
         QStringLiteral("«--database» сонголтыг хоёр удаа")},
    };
    const QString before = Sql(QStringLiteral("select USERNAME || ifnull(LASTLOGIN, '-') || ifnull(USERDISABLED, "
                                              "'-') from LUMIRUSER order by USERKEY"));
    const int audits = AuditCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const Result r = Run(c.Args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_TRUE(r.Err.startsWith(QStringLiteral("lumir-cli: ") + c.Message)) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(Sql(QStringLiteral("select USERNAME || ifnull(LASTLOGIN, '-') || ifnull(USERDISABLED, '-') from "
                                 "LUMIRUSER order by USERKEY")),
              before);
    EXPECT_EQ(AuditCount(), audits);
}

// Disabling a disabled user, or enabling an enabled one, changes nothing: it is refused with status 1 and
// leaves no audit row; the real change before it leaves exactly one.
TEST_F(SafetyCommands, DisablingADisabledUserIsRefusedWithoutAnAuditRow)
{
    const QStringList steps[] = {{QStringLiteral("disable"), QStringLiteral("0"), QString()},
                                 {QStringLiteral("disable"), QStringLiteral("1"), U(u"аль хэдийн хаалттай")},
                                 {QStringLiteral("enable"), QStringLiteral("0"), QString()},
                                 {QStringLiteral("enable"), QStringLiteral("1"), U(u"хаалттай биш")}};
    for (const QStringList &step : steps) {
        SCOPED_TRACE((step[0] + QLatin1Char(' ') + step[1]).toStdString());
        const int audits = AuditCount();
        const Result r =
            Run({QStringLiteral("user"), step[0], QStringLiteral("erdmin"), QStringLiteral("--user=admin")});
        EXPECT_EQ(r.Status, step[1].toInt()) << r.Err.toStdString();
        if (step[2].isEmpty()) {
            EXPECT_EQ(AuditCount(), audits + 1);
            EXPECT_TRUE(NewestAudit().startsWith(
                QStringLiteral("user 00000000001 ") +
                (step[0] == QLatin1String("disable") ? U(u"хаасан: erdmin") : U(u"нээсэн: erdmin"))))
                << NewestAudit().toStdString();
        } else {
            EXPECT_TRUE(r.Err.contains(step[2])) << r.Err.toStdString();
            EXPECT_EQ(AuditCount(), audits);
        }
    }
}

// Each change the log must trace writes exactly one audit row, with its action, its user and what changed: an
// import, a form created and a form saved, a year copied, a user added, a user's own password changed. A dry
// run writes none.
TEST_F(SafetyCommands, EachChangeWritesExactlyOneAuditRow)
{
    const QString beds = QStringLiteral(LUMIR_TEST_DATA "/workbooks/beds.xlsx");
    const QString form = QStringLiteral(LUMIR_TEST_DATA "/forms/beds.json");
    const struct {
        const char *What;
        QStringList Args;
        QString Password;
        QByteArray Input;
        int Rows;       // audit rows the command adds
        QString Newest; // the newest row's beginning
    } steps[] = {
        {"an import tried",
         {QStringLiteral("import"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1"), beds,
          QStringLiteral("--dry-run")},
         UnitPassword,
         {},
         0,
         QString()},
        {"an import",
         {QStringLiteral("import"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1"), beds},
         UnitPassword,
         {},
         1,
         QStringLiteral("import ")},
        {"a form created",
         {QStringLiteral("form"), QStringLiteral("import"), form, QStringLiteral("--user=admin")},
         AdminPassword,
         {},
         1,
         U(u"form 00000000001 нэмсэн: Эмнэлгийн ор")},
        {"the form saved again",
         {QStringLiteral("form"), QStringLiteral("import"), form, QStringLiteral("--key=310"),
          QStringLiteral("--user=admin")},
         AdminPassword,
         {},
         1,
         U(u"form 00000000001 зассан: Эмнэлгийн ор")},
        {"a year copied",
         {QStringLiteral("year"), QStringLiteral("copy"), QStringLiteral("2021"), QStringLiteral("2022"),
          QStringLiteral("--user=admin")},
         AdminPassword,
         {},
         1,
         U(u"form 00000000001 2021 оноос хуулсан: ")},
        {"a user added",
         {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("bold"), QStringLiteral("--key"),
          QStringLiteral("45019801009"), QStringLiteral("--user=admin")},
         AdminPassword,
         "Нууц үг 2021\n",
         1,
         U(u"user 00000000001 нэмсэн: bold")},
        {"the administrator's own password",
         {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("admin"), QStringLiteral("--user=admin")},
         AdminPassword,
         "Admin-2022-шинэ\n",
         1,
         U(u"user 00000000001 нууц үг солисон: admin")},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.What);
        const int audits = AuditCount();
        const Result r = Run(s.Args, s.Password, s.Input);
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_EQ(AuditCount(), audits + s.Rows);
        if (s.Rows > 0) {
            EXPECT_TRUE(NewestAudit().startsWith(s.Newest)) << NewestAudit().toStdString();
        }
    }
}

// --csv, export, form export and --trace-sql write neither through a link (to a file, a pipe, a device or
// nothing) nor over the database that is open, or its journal: the command fails, and the database and what
// the link points at are as they were.
TEST_F(SafetyCommands, OutputsRefuseLinksAndTheOpenDatabase)
{
    const QString users = Sql(QStringLiteral("select USERKEY from LUMIRUSER order by USERKEY"));
    const QStringList status = {QStringLiteral("status"), QStringLiteral("--user=uls"), QStringLiteral("--form=1"),
                                QStringLiteral("--summary"), QStringLiteral("--csv")};
    const QStringList formList = {QStringLiteral("form"), QStringLiteral("list"), QStringLiteral("--user=admin")};
    const auto trace = [&](const QString &Path) { return QStringList{QStringLiteral("--trace-sql"), Path} + formList; };
    struct Case {
        QString What;
        QStringList Args;
        QString Password;
        QString Reason;
    };
    QList<Case> cases = {
        {QStringLiteral("--csv over the database"), status + QStringList{file}, QStringLiteral("Uls-2021"),
         U(u"нээлттэй байгаа өгөгдлийн сангийн файл")},
        {QStringLiteral("--csv over its write-ahead log"), status + QStringList{file + QStringLiteral("-wal")},
         QStringLiteral("Uls-2021"), U(u"нээлттэй байгаа өгөгдлийн сангийн файл")},
        {QStringLiteral("--trace-sql over the database"), trace(file), AdminPassword,
         U(u"нээлттэй байгаа өгөгдлийн сангийн файл")},
        {QStringLiteral("--trace-sql over it by another name"),
         trace(home.filePath(QStringLiteral("./sub/../lumir.db"))), AdminPassword,
         U(u"нээлттэй байгаа өгөгдлийн сангийн файл")},
    };
    ASSERT_TRUE(QDir().mkdir(home.filePath(QStringLiteral("sub"))));
#ifndef Q_OS_WIN // symbolic links, named pipes and device files in the file system are POSIX's
    const QString victim = home.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QString fifo = home.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString nowhere = home.filePath(QStringLiteral("nowhere.txt"));
    int links = 0;
    const auto link = [&](const QString &Target, const QString &Suffix) {
        const QString name = home.filePath(QStringLiteral("link%1.%2").arg(++links).arg(Suffix));
        EXPECT_TRUE(QFile::link(Target, name));
        return name;
    };
    const QString toVictim = U(u"холбоос");
    cases += {
        {QStringLiteral("--csv through a link to a file"), status + QStringList{link(victim, QStringLiteral("csv"))},
         QStringLiteral("Uls-2021"), toVictim},
        {QStringLiteral("--csv through a link to the database"),
         status + QStringList{link(file, QStringLiteral("csv"))}, QStringLiteral("Uls-2021"), toVictim},
        {QStringLiteral("export through a link to a file"),
         {QStringLiteral("export"), QStringLiteral("--user=enkh.elit"), QStringLiteral("--form=1"),
          link(victim, QStringLiteral("xlsx"))},
         UnitPassword,
         toVictim},
        {QStringLiteral("form export through a link to a file"),
         {QStringLiteral("form"), QStringLiteral("export"), QStringLiteral("1"), link(victim, QStringLiteral("json")),
          QStringLiteral("--user=admin")},
         AdminPassword,
         toVictim},
        {QStringLiteral("form export through a dangling link"),
         {QStringLiteral("form"), QStringLiteral("export"), QStringLiteral("1"), link(nowhere, QStringLiteral("json")),
          QStringLiteral("--user=admin")},
         AdminPassword,
         toVictim},
        {QStringLiteral("--trace-sql through a link to a file"), trace(link(victim, QStringLiteral("log"))),
         AdminPassword, toVictim},
        {QStringLiteral("--trace-sql through a dangling link"), trace(link(nowhere, QStringLiteral("log"))),
         AdminPassword, toVictim},
        {QStringLiteral("--trace-sql through a link to a pipe"), trace(link(fifo, QStringLiteral("log"))),
         AdminPassword, toVictim},
        {QStringLiteral("--trace-sql through a link to a device"),
         trace(link(QStringLiteral("/dev/null"), QStringLiteral("log"))), AdminPassword, toVictim},
        {QStringLiteral("--trace-sql into a pipe"), trace(fifo), AdminPassword, U(u"энгийн файл биш")},
    };
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What.toStdString());
        const Result r = Run(c.Args, c.Password);
        EXPECT_NE(r.Status, 0);
        EXPECT_TRUE(r.Err.contains(c.Reason)) << r.Err.toStdString();
    }
    // Still the database (a reading login may stamp nothing, so its bytes may differ only by what SQLite
    // itself keeps), with every user.
    QFile db(file);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_TRUE(db.read(16).startsWith("SQLite format 3")) << "the database was replaced";
    db.close();
    EXPECT_EQ(Sql(QStringLiteral("select USERKEY from LUMIRUSER order by USERKEY")), users);
    EXPECT_EQ(Sql(QStringLiteral("pragma integrity_check")), QStringLiteral("ok\n"));
#ifndef Q_OS_WIN
    EXPECT_EQ(Digest(victim), QCryptographicHash::hash("kept", QCryptographicHash::Sha256));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
#endif
    // The same outputs to plain new files are written: what was refused above was the target alone.
    const Result csv =
        Run(status + QStringList{home.filePath(QStringLiteral("status.csv"))}, QStringLiteral("Uls-2021"));
    EXPECT_EQ(csv.Status, 0) << csv.Err.toStdString();
    const Result traced = Run(trace(home.filePath(QStringLiteral("trace.log"))));
    EXPECT_EQ(traced.Status, 0) << traced.Err.toStdString();
    EXPECT_GT(QFileInfo(home.filePath(QStringLiteral("trace.log"))).size(), 0);
}

#ifndef Q_OS_WIN // POSIX permission bits
// A database file the user may only read, or one in a folder the user may only read, is opened for reading:
// the reading commands and db init work on it (db init once said it could not connect), and a change is
// refused with a Mongolian sentence that names the file; the file stays as it was.
// Run as root, the commands run as the unprivileged user "nobody" (65534), whom the permission bits bind.
TEST_F(SafetyCommands, AReadOnlyDatabaseIsReadAndAChangeIsRefusedInMongolian)
{
    const bool root = ::geteuid() == 0;
    // The scratch folder is the commands' home too: whoever runs them reads and writes its settings there.
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777)));
    const auto runAs = [&](const QStringList &Args, const QString &Database, const QString &Password) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("LUMIR_USER_PASSWORD"), Password);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        const QStringList command = QStringList{QStringLiteral("--database=file:") + Database} + Args;
        if (root)
            p.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), QStringLiteral(LUMIR_CLI_PATH)} +
                        command);
        else
            p.start(QStringLiteral(LUMIR_CLI_PATH), command);
        EXPECT_TRUE(p.waitForFinished(300000));
        return Result{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                      QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions folderReadOnly =
        readOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QFileDevice::Permissions all = QFileDevice::Permissions(0x7777);
    const struct {
        const char *What;
        QFileDevice::Permissions File, Folder;
    } cases[] = {
        {"a file the user may only read", readOnly, all},
        {"a file in a folder the user may only read", readOnly, folderReadOnly},
        {"a writable file in a folder the user may only read", all, folderReadOnly},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString folder = home.filePath(QStringLiteral("shared%1").arg(++n));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString database = folder + QStringLiteral("/lumir.db");
        ASSERT_TRUE(QFile::copy(file, database));
        ASSERT_TRUE(QFile::setPermissions(database, c.File));
        ASSERT_TRUE(QFile::setPermissions(folder, c.Folder));
        const QByteArray before = Digest(database);

        Result r = runAs({QStringLiteral("form"), QStringLiteral("list"), QStringLiteral("--user=admin")}, database,
                         AdminPassword);
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_GE(r.Out.count(QLatin1Char('\n')), 3) << r.Out.toStdString();
        r = runAs({QStringLiteral("status"), QStringLiteral("--user=uls"), QStringLiteral("--form=1")}, database,
                  QStringLiteral("Uls-2021"));
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        r = runAs({QStringLiteral("audit"), QStringLiteral("--user=admin")}, database, AdminPassword);
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        r = runAs({QStringLiteral("db"), QStringLiteral("init")}, database, QString());
        EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
        EXPECT_TRUE(r.Out.contains(U(u"Бүх хүснэгт аль хэдийн байна"))) << r.Out.toStdString();
        EXPECT_FALSE(r.Err.contains(U(u"холбогдож"))) << r.Err.toStdString();
        // A change: refused in Mongolian, naming the file, never with SQLite's English words.
        r = runAs({QStringLiteral("user"), QStringLiteral("disable"), QStringLiteral("erdmin"),
                   QStringLiteral("--user=admin")},
                  database, AdminPassword);
        EXPECT_NE(r.Status, 0);
        EXPECT_TRUE(r.Err.contains(U(u"зөвхөн уншиж болно")) && r.Err.contains(database)) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains(QStringLiteral("readonly"))) << r.Err.toStdString();

        ASSERT_TRUE(QFile::setPermissions(folder, all));
        EXPECT_EQ(Digest(database), before);
        // A reader of a file in write-ahead mode may leave the empty log and its index where it could make them.
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll(QStringLiteral("lumir.db-shm"));
        EXPECT_EQ(left.removeAll(QStringLiteral("lumir.db-wal")) == 0
                      ? 0
                      : QFileInfo(database + QStringLiteral("-wal")).size(),
                  0);
        EXPECT_EQ(left, QStringList{QStringLiteral("lumir.db")});
        EXPECT_EQ(lumir::test::SqliteColumn(database, QStringLiteral("select ifnull(USERDISABLED, 0) from LUMIRUSER "
                                                                     "where USERNAME = 'erdmin'")),
                  QStringLiteral("0\n"));
    }
}
#endif
