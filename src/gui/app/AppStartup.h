#pragma once
// The program's windows and its store, created in start-up order: the main window, the store (which owns
// the data module and its connection), then every dialog once. At the end the windows go first, then the
// store (which closes the connection); the shared state outlives them all. This is where the program
// decides which store it works on: the windows only ever see a ReportStore.

#include "AppForms.h"

#include <memory>

namespace lumir {

class TAppCore;
class TAppLUMIR;
class SqlReportStore;
struct StartProfile;

class LumirProgram {
public:
    LumirProgram(TAppCore &Core, const StartProfile &Start);
    ~LumirProgram();
    LumirProgram(const LumirProgram &) = delete;
    LumirProgram &operator=(const LumirProgram &) = delete;

    TAppLUMIR &MainWindow() { return *m_main; }
    // The store the program made; the windows see it as a ReportStore.
    SqlReportStore &Store() { return *m_store; }
    const AppForms &Forms() const { return m_forms; }

private:
    std::unique_ptr<TAppLUMIR> m_main;
    std::unique_ptr<SqlReportStore> m_store;
    AppForms m_forms;
};

} // namespace lumir
