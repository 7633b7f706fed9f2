#pragma once
// The program's windows and its data module, created in start-up order: the main window, the data
// module, then every dialog once. At the end the windows go first, then the data module (which closes
// the connection); the shared state outlives them all.

#include "AppForms.h"

#include <memory>

namespace lumir {

class TAppCore;
class TAppDB;
class TAppLUMIR;
struct StartProfile;

class LumirProgram {
public:
    LumirProgram(TAppCore &Core, const StartProfile &Start);
    ~LumirProgram();
    LumirProgram(const LumirProgram &) = delete;
    LumirProgram &operator=(const LumirProgram &) = delete;

    TAppLUMIR &MainWindow() { return *m_main; }
    TAppDB &Data() { return *m_data; }
    const AppForms &Forms() const { return m_forms; }

private:
    std::unique_ptr<TAppLUMIR> m_main;
    std::unique_ptr<TAppDB> m_data;
    AppForms m_forms;
};

} // namespace lumir
