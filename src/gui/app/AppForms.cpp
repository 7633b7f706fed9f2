/*
 * Builds each of the program's dialogs once, with Owner as their Qt parent, and returns their
 * pointers together in one AppForms value that the main window keeps through AttachModules. The
 * report-select dialog also gets the application core, and the import dialog gets the message
 * dialog, so the order of creation matters.
 */
#include "AppForms.h"

#include "consolidation/dlgReportCalc.h"
#include "consolidation/dlgViewReports.h"
#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/NolMessage.h"
#include "dialogs/NolMessageText.h"
#include "dialogs/dlgTAbout.h"
#include "dialogs/dlgTOption.h"
#include "entry/dlgReportImport.h"
#include "entry/dlgReportSelect.h"
#include "forms/dlgBaseRegion.h"
#include "forms/dlgReportView.h"
#include "forms/winReportAdd.h"
#include "forms/winReportEdit.h"

namespace lumir {

AppForms CreateAppForms(QWidget *Owner, const TAppCore &Core)
{
    // A default AppForms holds only null pointers; each one is filled below.
    AppForms f;
    f.ToolBaseServer = new TToolBaseServer(Owner);
    f.ToolMessage = new TToolMessage(Owner);
    f.ToolErrorText = new TToolErrorText(Owner);
    f.ToolChangePass = new TToolChangePass(Owner);
    f.ToolLogin = new TToolLogin(Owner);
    f.WindowAbout = new TWindowAbout(Owner);
    f.WindowReportSelect = new TWindowReportSelect(Owner, Core);
    f.WindowReportNameView = new TWindowReportNameView(Owner);
    f.WindowsReportTitleNew = new TWindowsReportTitleNew(Owner);
    f.WindowReportEdit = new TWindowReportEdit(Owner);
    f.WindowSettings = new TWindowSettings(Owner);
    f.WindowBaseRegionData = new TWindowBaseRegionData(Owner);
    // Takes the message dialog made above, so ToolMessage must be created before WindowImport.
    f.WindowImport = new TWindowImport(Owner, f.ToolMessage);
    f.WindowReportCalc = new TWindowReportCalc(Owner);
    f.WindowViewer = new TWindowViewer(Owner);
    return f;
}

} // namespace lumir
