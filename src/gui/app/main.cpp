// The desktop program.
#include "app/AppCore.h"
#include "app/AppTexts.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(lumir::texts::ApplicationTitle());
    lumir::TAppCore core;
    QLabel placeholder(core.MainTitleText());
    placeholder.setWindowTitle(core.MainTitleText());
    placeholder.show();
    return QApplication::exec();
}
