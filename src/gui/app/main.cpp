// The desktop program.
#include "AppLook.h"
#include "AppNORV.h"
#include "AppPictures.h"
#include "AppStartup.h"
#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "engine/StartProfile.h" // the composition root: how the desktop program chooses its database
#include "dialogs/NolMessage.h"
#include "engine/SqlTrace.h"
#include "sqlstore/SqlDatabase.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lumir::InstallQtTexts(app);
    lumir::InstallFocusMarks();
    // The shared state first (its colours need the application object), then the title, then the windows.
    lumir::TAppCore core;
    QApplication::setApplicationName(lumir::texts::ApplicationTitle());
    QApplication::setWindowIcon(QIcon(lumir::EmblemPicture(64)));
    // Lets the desktop match the window with the installed entry (vardo-lumir.desktop) and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vardo-lumir"));
    const lumir::StartChoice start =
        lumir::ChooseStartProfile(core, lumir::DefaultStartSources(QApplication::arguments()));
    // --trace-sql FILE: every statement the program sends, one a line. The file outlives the data module. It
    // is never the database file: that is guarded from the start.
    const std::unique_ptr<lumir::OutputGuard> guard = lumir::GuardDatabaseFile(start.Start.Profile);
    std::unique_ptr<lumir::SqlTraceOutput> trace;
    lumir::LumirProgram program(core, start.Start);
    QString traceError;
    if (const std::optional<QString> path =
            lumir::OptionValue(QApplication::arguments(), QStringLiteral("--trace-sql"))) {
        if (!program.DatabaseStore())
            traceError = QStringLiteral("SQL бичих (--trace-sql) нь сервисээр ажиллахад байхгүй: SQL-ийг сервис өөрөө "
                                        "илгээдэг.");
        else if (trace = std::make_unique<lumir::SqlTraceOutput>(*path); trace->IsOpen())
            trace->Attach(*program.DatabaseStore());
        else
            traceError = QStringLiteral("SQL бичих файлыг нээж чадсангүй: ") + *path + QStringLiteral(" (") +
                         trace->ErrorText() + QLatin1Char(')');
    }
    program.MainWindow().show();
    for (const QString &error : {start.Error, traceError})
        if (!error.isEmpty())
            program.Forms().ToolMessage->BrowseERR(core.ColorBackground, error);
    return QApplication::exec();
}
