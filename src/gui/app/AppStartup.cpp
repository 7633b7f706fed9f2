#include "AppStartup.h"

#include "AppNORV.h"
#include "app/AppCore.h"
#include "client/ServiceClient.h"
#include "offline/OfflineCopy.h"
#include "sqlstore/SqlReportStore.h"
#include "store/StoreError.h"

namespace lumir {

LumirProgram::LumirProgram(TAppCore &Core, const StartProfile &Start) : m_core(Core), m_start(Start)
{
    m_main = std::make_unique<TAppLUMIR>(Core);
    MakeStore(Start.Profile);
    m_forms = CreateAppForms(m_main.get(), Core);
    AttachStore();
}

LumirProgram::~LumirProgram()
{
    m_main.reset();
    m_store.reset();
}

void LumirProgram::MakeStore(const NolRecsBaseServer &Profile)
{
    if (m_store) {
        // A session of the service ends with its store; one that cannot be reached ends by itself.
        if (!m_direct)
            try {
                m_store->LogOut();
            } catch (const StoreError &) {
            }
        m_store.reset();
        m_direct = nullptr;
    }
    m_remembered = false;
    m_copyFile.clear();
    if (IsServiceProfile(Profile)) {
        m_store = MakeServiceStore(m_core, Profile);
        return;
    }
    StartProfile start = m_start;
    start.Profile = Profile;
    auto direct = std::make_unique<SqlReportStore>(m_core, start);
    m_direct = direct.get();
    m_store = std::move(direct);
    if (Profile.rcdServerType == NolEnumBaseServer::VelBaseServerFile)
        m_copyFile = Profile.rcdServerName;
}

void LumirProgram::AttachCopy()
{
    std::optional<CopyInfo> copy;
    // A file that cannot be read as a database is the store's to report at its first use; it is no copy here.
    if (!m_copyFile.isEmpty())
        try {
            copy = ReadCopyInfo(m_copyFile);
        } catch (const StoreError &) {
        }
    m_main->AttachCopy(m_copyFile, std::move(copy));
}

void LumirProgram::AttachStore()
{
    if (m_direct) {
        SqlReportStore &store = *m_direct;
        m_main->AttachModules(store, m_forms, [this] { ProfileChanged(); });
        AttachCopy();
    } else {
        m_main->AttachModules(
            *m_store, m_forms, [this] { ProfileChanged(); }, [this] { FollowSession(); });
        AttachCopy();
    }
}

void LumirProgram::ProfileChanged()
{
    const NolRecsBaseServer profile = m_core.AppServer().ServerInfo();
    if (m_direct && !IsServiceProfile(profile)) {
        m_direct->SetConnected(true);
        // The same kind of store on another file: that one may be a copy, or no longer one.
        m_copyFile = profile.rcdServerType == NolEnumBaseServer::VelBaseServerFile ? profile.rcdServerName : QString();
        AttachCopy();
        return;
    }
    MakeStore(profile);
    AttachStore();
    if (m_direct)
        m_direct->SetConnected(true);
}

void LumirProgram::FollowSession()
{
    const StoreSession session = m_store->Session();
    FollowServiceSession(m_core, session);
    // As the direct store remembers a connection that opened: the service once a login went through it.
    if (session.LoggedIn && !m_remembered) {
        m_core.SaveServerSettings(true);
        m_remembered = true;
    }
}

} // namespace lumir
