#include "AppForms.h"

#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/NolMessage.h"
#include "dialogs/NolMessageText.h"
#include "dialogs/dlgTAbout.h"
#include "dialogs/dlgTOption.h"

namespace lumir {

AppForms CreateAppForms(QWidget *Owner)
{
    AppForms f;
    f.ToolBaseServer = new TToolBaseServer(Owner);
    f.ToolMessage = new TToolMessage(Owner);
    f.ToolErrorText = new TToolErrorText(Owner);
    f.ToolChangePass = new TToolChangePass(Owner);
    f.ToolLogin = new TToolLogin(Owner);
    f.WindowAbout = new TWindowAbout(Owner);
    f.WindowSettings = new TWindowSettings(Owner);
    return f;
}

} // namespace lumir
