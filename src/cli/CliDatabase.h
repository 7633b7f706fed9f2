#pragma once
// What the database commands share: the command line's own options, and the store opened on the database
// they name (--database DSN, else the database the program would start with). This is where the commands'
// store is made; the commands themselves work on a ReportStore. A DSN https://HOST:PORT names the service:
// the store then works through it (and the tool holds no database account), and what only a database's own
// tool may do (db init, db demo, --trace-sql) is refused with a sentence.

#include "app/AppCore.h"
#include "foundation/SafeFile.h"
#include "report/ExcelImport.h"
#include "sqlstore/SqlDatabase.h"

#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>

namespace lumir::cli {

// The command line split into options (--name value or --name=value) and the other words, in order.
struct Arguments {
    QStringList Words;
    QHash<QString, QString> Options;
    QStringList Flags; // options without a value (--if-empty)
    // Why the line cannot be read, in Mongolian; empty when it can. An option given twice (which of the two
    // was meant?) and an option without its value (the next option or nothing follows it) are refused here,
    // for every command, before anything is opened.
    QString Error;

    static Arguments Parse(const QStringList &Args, const QStringList &FlagNames);
    std::optional<QString> Option(const QString &Name) const;
};

class CliDatabase {
public:
    enum class Reach {
        Any,     // the database itself or the service
        Database // the database itself only (db init, db demo): the service is refused
    };
    // Opens the database; on failure prints a Mongolian message and Ok() is false. CaFile, when not empty, is
    // the authority a service's certificate is checked against (an offline copy's push goes to the service
    // and authority its pull used).
    CliDatabase(const Arguments &Args, QTextStream &Err, Reach Needs = Reach::Any, const QString &CaFile = QString());
    bool Ok() const { return m_ok; }
    // Not Ok because the command needs the database itself and was given the service: the exit status then
    // says the command was used wrongly (2).
    bool RefusedService() const { return m_refusedService; }
    // What the commands work on.
    ReportStore &Store() { return *m_store; }
    // The database's own operations, for db init and db demo (made with Reach::Database).
    SqlReportStore &Database() { return *m_direct; }
    // A visit that only reads leaves the database as it found it (see SqlReportStore::SetReadOnly). Through
    // the service the service decides what a visit writes.
    void SetReadOnly(bool Value)
    {
        if (m_direct)
            m_direct->SetReadOnly(Value);
    }
    // The program's state the store logs in, for the tour's status lines (through the service: as its
    // session says).
    const TAppCore &Core() const;
    QString Where() const { return m_where; }

private:
    bool m_ok = false;
    // The database file is no output's target from the start, before the connection is opened: the trace
    // file is opened first.
    std::unique_ptr<OutputGuard> m_guard;
    std::unique_ptr<SqlTraceOutput> m_trace;
    std::unique_ptr<TAppCore> m_core;
    std::unique_ptr<ReportStore> m_store;
    SqlReportStore *m_direct = nullptr; // m_store when it is the database's own
    bool m_refusedService = false;
    QString m_where;
};

// Runs Body and turns any error into its message and the exit status Failure: a store's error with its own
// sentence, anything else with a sentence that says the command failed.
int Guarded(QTextStream &Err, const std::function<int()> &Body, int Failure = 1);

int CmdDbInit(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdDbDemo(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdUserAdd(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdUserPasswd(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdUsersHashPasswords(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdUserReset(const Arguments &Args, QTextStream &Out, QTextStream &Err);
// user disable and user enable.
int CmdUserDisable(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdUserList(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdTour(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdConsolidate(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdStatus(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdForm(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdYearCopy(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdCheck(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdExport(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdImport(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdWorkbook(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdConfirm(const Arguments &Args, QTextStream &Out, QTextStream &Err);
int CmdAudit(const Arguments &Args, QTextStream &Out, QTextStream &Err);
// offline pull | push | conflicts | keep | take | pack | receive: the unit's own copy.
int CmdOffline(const Arguments &Args, QTextStream &Out, QTextStream &Err);
// The sheet window workbook show reads when not told otherwise: the import's for the largest form.
ExcelImport WorkbookShowWindow();

} // namespace lumir::cli
