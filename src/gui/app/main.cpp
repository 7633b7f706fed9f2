// The desktop program.
#include "AppForms.h"
#include "AppNORV.h"
#include "AppPictures.h"
#include "app/AppCore.h"
#include "app/AppTexts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The shared state first (its colours need the application object), then the title, then the windows.
    lumir::TAppCore core;
    QApplication::setApplicationName(lumir::texts::ApplicationTitle());
    QApplication::setWindowIcon(QIcon(lumir::EmblemPicture(64)));
    lumir::TAppLUMIR mainWindow(core);
    mainWindow.AttachForms(lumir::CreateAppForms(&mainWindow, core));
    mainWindow.show();
    return QApplication::exec();
}
