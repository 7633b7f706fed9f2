/*
 * Builds the tool's database target from a DSN or from the program's start settings, and opens
 * stores on it. SqlTarget keeps one StartProfile: FromDsn or FromSettings fills it, the password
 * and year setters change it, and Open hands it to a new SqlReportStore. SqlTraceOutput opens its
 * trace file when it is constructed and takes the store's statements once attached.
 */
#include "SqlDatabase.h"

#include "engine/Dsn.h"
#include "engine/SqlTrace.h"
#include "engine/StartProfile.h"

namespace lumir {

// The private constructor allocates a StartProfile, so a newly built target, even a failed one,
// has a profile for Start() and the setters.
SqlTarget::SqlTarget() : m_start(std::make_unique<StartProfile>()) {}
SqlTarget::SqlTarget(SqlTarget &&) noexcept = default;
SqlTarget &SqlTarget::operator=(SqlTarget &&) noexcept = default;
SqlTarget::~SqlTarget() = default;

SqlTarget SqlTarget::FromDsn(const QString &Dsn)
{
    SqlTarget t;
    const DsnResult d = ParseDsn(Dsn);
    // A DSN that does not parse leaves the default profile in place and only records the error for
    // Ok() and Error().
    if (!d.Ok) {
        t.m_error = d.Error;
        return t;
    }
    t.m_start->Profile = d.Profile;
    t.m_needsPassword = d.NeedsPassword;
    // Only the profile and the password need come from the DSN. The working year and the
    // plain-password rule come from the default start sources.
    t.m_start->WorkYear = SiteWorkYear(DefaultStartSources({}));
    t.m_start->KeepPlainPasswords = SiteKeepsPlainPasswords(DefaultStartSources({}));
    return t;
}

SqlTarget SqlTarget::FromSettings(TAppCore &Core)
{
    SqlTarget t;
    *t.m_start = ChooseStartProfile(Core, DefaultStartSources({})).Start;
    // The desktop program makes its embedded file on first start; of the commands only db init makes a
    // database, so that a reading command never leaves one behind.
    t.m_start->CreatableFile.clear();
    return t;
}

void SqlTarget::SetPassword(const QString &Password)
{
    m_start->Profile.rcdPassword = Password;
}

bool SqlTarget::PasswordFromEnvironment()
{
    // A variable that is set but empty still counts, and gives an empty password.
    if (!qEnvironmentVariableIsSet("LUMIR_DB_PASSWORD"))
        return false;
    SetPassword(qEnvironmentVariable("LUMIR_DB_PASSWORD"));
    return true;
}

void SqlTarget::SetWorkYear(int Year)
{
    m_start->WorkYear = Year;
}

QString SqlTarget::Where() const
{
    return DsnText(m_start->Profile);
}

std::unique_ptr<OutputGuard> SqlTarget::GuardFile() const
{
    return GuardDatabaseFile(m_start->Profile);
}

std::unique_ptr<SqlReportStore> SqlTarget::Open(TAppCore &Core) const
{
    // The store gets the profile as it stands when Open is called, with any password and year set
    // before the call.
    return std::make_unique<SqlReportStore>(Core, *m_start);
}

SqlTraceOutput::SqlTraceOutput(const QString &Path) : m_file(std::make_unique<SqlTraceFile>(Path)) {}

SqlTraceOutput::~SqlTraceOutput() = default;

bool SqlTraceOutput::IsOpen() const
{
    return m_file->IsOpen();
}

QString SqlTraceOutput::ErrorText() const
{
    return m_file->ErrorText();
}

void SqlTraceOutput::Attach(SqlReportStore &Store)
{
    Store.SetTrace(m_file->Sink());
}

} // namespace lumir
