#pragma once
// The program's dialogs: one of each for the whole run, created at start-up in a fixed order, owned by
// the main window and shown again and again.

class QWidget;

namespace lumir {

class TToolBaseServer;
class TToolMessage;
class TToolErrorText;
class TToolChangePass;
class TToolLogin;
class TWindowAbout;
class TWindowReportSelect;
class TWindowImport;
class TWindowReportNameView;
class TWindowsReportTitleNew;
class TWindowReportEdit;
class TWindowSettings;
class TWindowBaseRegionData;
class TWindowReportCalc;
class TWindowViewer;
class TAppCore;

struct AppForms {
    TToolBaseServer *ToolBaseServer = nullptr;
    TToolMessage *ToolMessage = nullptr;
    TToolErrorText *ToolErrorText = nullptr;
    TToolChangePass *ToolChangePass = nullptr;
    TToolLogin *ToolLogin = nullptr;
    TWindowAbout *WindowAbout = nullptr;
    TWindowReportSelect *WindowReportSelect = nullptr;
    TWindowReportNameView *WindowReportNameView = nullptr;
    TWindowsReportTitleNew *WindowsReportTitleNew = nullptr;
    TWindowReportEdit *WindowReportEdit = nullptr;
    TWindowSettings *WindowSettings = nullptr;
    TWindowBaseRegionData *WindowBaseRegionData = nullptr;
    TWindowImport *WindowImport = nullptr;
    TWindowReportCalc *WindowReportCalc = nullptr;
    TWindowViewer *WindowViewer = nullptr;
};

// Creates every dialog once, in start-up order, with Owner as parent.
AppForms CreateAppForms(QWidget *Owner, const TAppCore &Core);

} // namespace lumir
