// The desktop program.
#include "AppNORV.h"
#include "AppPictures.h"
#include "AppStartup.h"
#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "data/StartProfile.h"
#include "dialogs/NolMessage.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The shared state first (its colours need the application object), then the title, then the windows.
    lumir::TAppCore core;
    QApplication::setApplicationName(lumir::texts::ApplicationTitle());
    QApplication::setWindowIcon(QIcon(lumir::EmblemPicture(64)));
    const lumir::StartChoice start =
        lumir::ChooseStartProfile(core, lumir::DefaultStartSources(QApplication::arguments()));
    lumir::LumirProgram program(core, start.Start);
    program.MainWindow().show();
    if (!start.Error.isEmpty())
        program.Forms().ToolMessage->BrowseERR(core.ColorBackground, start.Error);
    return QApplication::exec();
}
