#pragma once
// The program's windows and its store, created in start-up order: the main window, the store (which owns
// the data module and its connection, or reaches the service), then every dialog once. At the end the windows
// go first, then the store (which closes the connection); the shared state outlives them all. This is where
// the program decides which store it works on: the database itself, or the service (lumir-server) when the
// profile names one. The windows only ever see a ReportStore.

#include "AppForms.h"
#include "engine/StartProfile.h"

#include <memory>

namespace lumir {

class TAppCore;
class TAppLUMIR;
class ReportStore;
class SqlReportStore;

class LumirProgram {
public:
    LumirProgram(TAppCore &Core, const StartProfile &Start);
    ~LumirProgram();
    LumirProgram(const LumirProgram &) = delete;
    LumirProgram &operator=(const LumirProgram &) = delete;

    TAppLUMIR &MainWindow() { return *m_main; }
    // The store the program works on.
    ReportStore &Store() { return *m_store; }
    // The same store when it is the database's own (for the statement trace); nothing through the service.
    SqlReportStore *DatabaseStore() { return m_direct; }
    // Whether the program works through the service.
    bool ThroughService() const { return m_direct == nullptr; }
    const AppForms &Forms() const { return m_forms; }

private:
    // The store for Profile (the one before it ends first).
    void MakeStore(const NolRecsBaseServer &Profile);
    // The main window works on the store made.
    void AttachStore();
    // After the connection dialog: the same kind of store connects again, another kind replaces it.
    void ProfileChanged();
    // Through the service the program's state follows the service's session.
    void FollowSession();
    // The main window learns whether its database file is a unit's copy.
    void AttachCopy();

    TAppCore &m_core;
    StartProfile m_start;
    std::unique_ptr<TAppLUMIR> m_main;
    std::unique_ptr<ReportStore> m_store;
    SqlReportStore *m_direct = nullptr;
    bool m_remembered = false; // the service's profile is kept as the one that last connected
    QString m_copyFile;        // the embedded database's file, which may be a unit's copy
    AppForms m_forms;
};

} // namespace lumir
