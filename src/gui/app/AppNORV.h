#pragma once
// The main window: a multiple-document frame whose actions are every command of the program. A command
// passes the gate (connection, login, rights), then opens a dialog, opens a report window, or goes to
// the active report window by its kind. Status bar and caption follow the connection and the user.
// The frame is AppNORV.cpp; the actions and menus MainMenus.cpp; the commands SessionCommands.cpp,
// ReportCommands.cpp and AdminCommands.cpp.

#include "AppForms.h"
#include "ReportWindows.h"
#include "offline/OfflineCopy.h"
#include "report/ClassReport.h"
#include "report/FormDefinition.h"
#include "store/StoreTypes.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace lumir {

class TAppCore;
class HelpWindow;
class ReportStore;
class SourceWatch;
struct LoginOutcome;

class TAppLUMIR : public QMainWindow {
    Q_OBJECT
public:
    explicit TAppLUMIR(TAppCore &Core);
    ~TAppLUMIR() override;

    // The store and the dialogs, created after the window (start-up order). Reconnect opens the store's
    // connection again after the connection settings changed.
    // Reconnect: after the connection settings changed. BeforeStatus: before the captions and status lines are
    // shown again, so that the program's state may follow a store that does not keep it itself.
    void AttachModules(ReportStore &Store, const AppForms &Forms, std::function<void()> Reconnect,
                       std::function<void()> BeforeStatus = {});

    // The program works on File, a unit's copy that Info describes (none: on a database of another kind): the
    // caption and the status bar say so, and the copy's commands (send, conflicts) are offered; sending is
    // enabled while the copy's source answers.
    void AttachCopy(const QString &File, std::optional<CopyInfo> Info);
    const std::optional<CopyInfo> &Copy() const { return m_copy; }
    // Asks the copy's source at once whether it answers (as the timer does now and then).
    void CheckCopySource();

    QMdiArea *MdiArea() const { return m_mdi; }
    // Where the background picture goes in an area of AreaSize: centred, 10 pixels above the middle,
    // halves rounded to the even neighbour.
    static QPoint FacePosition(QSize AreaSize, QSize PictureSize);

protected:
    bool event(QEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    QAction *MakeAction(const char *Name, const QString &Category, const QString &Caption, const QKeySequence &Key,
                        const QString &Hint, void (TAppLUMIR::*Handler)());
    // The actions (MainMenus.cpp), their menus and tool bar buttons.
    void MakeActions();
    void BuildMenu();
    void BuildToolBar();
    void BuildStatus();
    void ApplyBackground();
    void RefreshWindowMenu();

    // Runs one command; an error of the store or of a conversion ends the command with a message box and
    // the window stays usable.
    void RunCommand(void (TAppLUMIR::*Handler)());
    // Context: the details an error carries (see StoreError::Details), behind the box's details button.
    void ShowCommandError(const QString &Sentence, const QString &Detail, const QString &Context = QString());

    void EventStatusRefresh();
    bool EventAccessCheck(bool NeedUser);
    bool EventEntryReportKey(int Key) const;
    void EventEntryWindowOpen();
    bool AnyChildOpen() const;
    ReportWindow *ActiveReportWindow() const;
    // Save, check, import and export go to the active report window, which runs them or answers with
    // its message; the actions follow the active window.
    void RouteCommand(ReportCommand Command);
    void UpdateReportActions();
    // The shared first steps of viewing, calculation and summary: gate, status rows, rights, the form
    // picker. True when VolSheetInfo then names a form.
    bool PickReportForTotals(int RefusalCode);
    void ShowAppMessage(int Code);
    void ShowLoginRefused(const QString &Name, const LoginOutcome &Outcome);
    // A command that reached a window this build does not have yet says so.
    void NotInThisBuild(const QString &Window);
    // Shows a new report window as a maximised child window, closed by Ctrl+F4.
    QMdiSubWindow *OpenReportWindow(QWidget *Window);
    // Escape closes Window as its close command does, once no control inside took the key.
    static void CloseOnEscape(QWidget *Window);

    void ActionFileUserExecute();
    void ActionFileUserPassExecute();
    void ActionFileServerExecute();
    void ActionFileConfigExecute();
    void ActionFileExitExecute();
    void ActionReportEntryExecute();
    void ActionReportSaveExecute();
    void ActionReportCheckExecute();
    void ActionReportImportExecute();
    void ActionReportExportExecute();
    void ActionReportViewExecute();
    void ActionReportCalcExecute();
    void ActionReportSumaExecute();
    void ActionReportOverviewExecute();
    void ActionBaseRegionExecute();
    void ActionBaseReportExecute();
    void ActionBaseAuditExecute();
    // The form editor on Form, saving through the store.
    void EventFormEdit(FormDefinition &Form);
    void ActionHelpAboutExecute();
    void ActionHelpGuideExecute();
    void ActionBaseUsersExecute();
    // The unit's copy (CopyCommands.cpp): pulled through the service, sent from a program opened on it, its
    // conflicts chosen.
    void ActionCopyPullExecute();
    void ActionCopySendExecute();
    void ActionCopyConflictsExecute();
    void UpdateCopyActions();
    // The copy's source logged in as the copy's user, asking the password when no session of it lives; null
    // when the user cancelled or was refused (said already).
    ReportStore *CopySource();
    // Opens the entry window on the copy's report of form FormKey (or brings its open window forward).
    void EditCopyReport(int FormKey);
    // The change dialog for the logged-in user's own password; true once it was changed.
    bool ChangeOwnPassword();

    // The windows and list dialogs of the other rooms, each opened from here alone (AppWindows.cpp).
    // The unit's forms of the working year with their states (status rows made where missing).
    void ReadUnitForms();
    // The unit's form picker; true when VolSheetInfo then names the chosen form.
    bool ChooseUnitForm();
    // The form catalogue of the working year; false when the database keeps none.
    bool ReadCatalogue();
    // The catalogue as the form picker of the totals: VolSheetInfo receives the chosen form.
    void PickFromCatalogue();
    // The catalogue for looking at and, for Editor, editing: the button chosen, Chosen the form's key (0: none).
    int BrowseCatalogue(bool Editor, int &Chosen);
    void ShowStoredReports();
    // The consolidation's options, then its window: the summary (Summary) or the consolidated report.
    void OpenConsolidation(bool Summary);
    void OpenOverview();
    // The region list, editable for Editor; false when the database keeps none.
    bool BrowseRegions(bool Editor);
    void BrowseAudit();
    void OpenUsersWindow();

    TAppCore &m_core;
    ReportStore *m_store = nullptr;
    std::function<void()> m_reconnect;
    std::function<void()> m_beforeStatus;
    // The lists the last pickers showed, and the form chosen last: where the pickers start next time.
    std::vector<UnitForm> m_unitForms;
    std::vector<CatalogueEntry> m_catalogue;
    int m_lastForm = 0;
    AppForms m_forms;
    // The form chosen by the last report command.
    ReportInfo VolSheetInfo;
    QMdiArea *m_mdi = nullptr;
    QToolBar *MasterToolBar = nullptr;
    QLabel *m_panels[3] = {};
    QMenu *m_helpMenu = nullptr;
    QAction *m_windowListStart = nullptr;

    QAction *ActionFileUser = nullptr;
    QAction *ActionFileUserPass = nullptr;
    QAction *ActionFileServer = nullptr;
    QAction *ActionFileConfig = nullptr;
    QAction *ActionFileExit = nullptr;
    QAction *ActionReportEntry = nullptr;
    QAction *ActionReportSave = nullptr;
    QAction *ActionReportCheck = nullptr;
    QAction *ActionReportImport = nullptr;
    QAction *ActionReportExport = nullptr;
    QAction *ActionReportView = nullptr;
    QAction *ActionReportCalc = nullptr;
    QAction *ActionReportSuma = nullptr;
    QAction *ActionReportOverview = nullptr;
    QAction *ActionBaseRegion = nullptr;
    QAction *ActionBaseReport = nullptr;
    QAction *ActionBaseAudit = nullptr;
    QAction *ActionHelpAbout = nullptr;
    QAction *ActionHelpCascade = nullptr;
    QAction *ActionHelpGuide = nullptr;
    QAction *ActionBaseUsers = nullptr;
    QAction *ActionCopyPull = nullptr;
    QAction *ActionCopySend = nullptr;
    QAction *ActionCopyConflicts = nullptr;
    QMenu *m_copyMenu = nullptr;
    QLabel *m_copyPanel = nullptr;
    HelpWindow *m_help = nullptr;

    // The copy the program works on, where it lies, whether its source answers, and a session of the source
    // kept from one send to the next.
    QString m_copyFile;
    std::optional<CopyInfo> m_copy;
    SourceWatch *m_watch = nullptr;
    std::unique_ptr<ReportStore> m_source;
};

} // namespace lumir
