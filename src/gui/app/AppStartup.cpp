#include "AppStartup.h"

#include "AppNORV.h"
#include "sqlstore/SqlReportStore.h"

namespace lumir {

LumirProgram::LumirProgram(TAppCore &Core, const StartProfile &Start)
{
    m_main = std::make_unique<TAppLUMIR>(Core);
    m_store = std::make_unique<SqlReportStore>(Core, Start);
    m_forms = CreateAppForms(m_main.get(), Core);
    SqlReportStore &store = *m_store;
    m_main->AttachModules(store, m_forms, [&store] { store.SetConnected(true); });
}

LumirProgram::~LumirProgram()
{
    m_main.reset();
    m_store.reset();
}

} // namespace lumir
