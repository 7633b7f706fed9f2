#pragma once
// What the main window asks of its report windows. Save, check, import and export go to the active child
// window by its kind; a window of each kind implements one of these interfaces.

namespace lumir {

// The entry window of one form.
class EntryWindowCommands {
public:
    virtual ~EntryWindowCommands() = default;
    virtual int Report() const = 0; // the key of the form it shows
    virtual void ActionSaveToServer() = 0;
    virtual void ActionCheckEntryData() = 0;
    virtual void ActionImportFromExcel() = 0;
    virtual void ActionExportToFile() = 0;
};

// The consolidated report window.
class TotalReportCommands {
public:
    virtual ~TotalReportCommands() = default;
    virtual void ActionSaveToFile() = 0;
};

// The summary report window.
class SumaReportCommands {
public:
    virtual ~SumaReportCommands() = default;
    virtual void ActionSaveToFile() = 0;
};

} // namespace lumir
