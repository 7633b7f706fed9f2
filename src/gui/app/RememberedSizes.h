#pragma once
// Windows that come back as the user left them: the main window with its size and maximised state, and
// the dialogs whose content outgrows any fixed size (the viewer, the calculation options) with their size.
// The program names the settings store once; without one (a test's bare window) nothing is remembered.

#include <QString>

class QWidget;

namespace lumir {

class TSarvikOption;

void SetSizeStore(TSarvikOption *Store);
// The store goes with the program that named it: nothing is remembered in it afterwards.
void ForgetSizeStore(const TSarvikOption *Store);

// The main window's geometry and state as last kept under Name; false (nothing changed) when none was.
bool RestoreWindowState(QWidget *Window, const QString &Name);
void KeepWindowState(const QWidget *Window, const QString &Name);

// A dialog's size as last kept under Name; false when none was.
bool RestoreDialogSize(QWidget *Dialog, const QString &Name);
void KeepDialogSize(const QWidget *Dialog, const QString &Name);

} // namespace lumir
