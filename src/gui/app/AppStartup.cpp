#include "AppStartup.h"

#include "AppNORV.h"
#include "data/AppDATA.h"

namespace lumir {

LumirProgram::LumirProgram(TAppCore &Core, const StartProfile &Start)
{
    m_main = std::make_unique<TAppLUMIR>(Core);
    m_data = std::make_unique<TAppDB>(Core, Start);
    m_forms = CreateAppForms(m_main.get(), Core);
    m_main->AttachModules(*m_data, m_forms);
}

LumirProgram::~LumirProgram()
{
    m_main.reset();
    m_data.reset();
}

} // namespace lumir
