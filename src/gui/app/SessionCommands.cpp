// The main window's commands of the session: logging in, the own password, the connection settings, the
// program's colours, leaving.
#include "AppNORV.h"

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/NolMessage.h"
#include "dialogs/dlgTOption.h"
#include "store/ReportStore.h"
#include "store/StoreTexts.h"

namespace lumir {

namespace {

const QString CloseWindowsFirst = QStringLiteral("Нээлттэй цонхныг хаана уу!");

} // namespace

bool TAppLUMIR::EventAccessCheck(bool NeedUser)
{
    // A connection that fails is the command's error, shown with the server's words.
    bool ok = m_store->Connect();
    // The status line says so: the direct store has set it already, the service's store keeps no such state.
    if (ok)
        m_core.AppServer().SetBaseLog(true);
    if (!ok)
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, QStringLiteral("Сервертэй холбогдсонгүй."));
    if (NeedUser && ok && !m_store->Session().LoggedIn) {
        ActionFileUserExecute();
        ok = m_store->Session().LoggedIn;
    }
    EventStatusRefresh();
    return ok;
}

void TAppLUMIR::ActionFileUserExecute()
{
    if (EventAccessCheck(false)) {
        if (AnyChildOpen()) {
            m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, CloseWindowsFirst);
        } else {
            m_store->LogOut();
            TToolLogin &login = *m_forms.ToolLogin;
            LoginOutcome outcome;
            // A refusal with its own sentence (a disabled user, a name on several rows) is the user's answer,
            // not a fault of the database.
            const auto logIn = [&] {
                try {
                    outcome = m_store->LogIn(login.Username(), login.Password(), login.Save());
                    // A store that keeps not the program's state (the service's) leaves the remembered name
                    // to the program, as the direct store's login keeps it.
                    if (outcome.Done && m_beforeStatus) {
                        m_beforeStatus();
                        m_core.SaveUserSettings(login.Save());
                    }
                    return outcome.Done;
                } catch (const StoreError &e) {
                    if (e.Kind() != StoreErrorKind::Refused)
                        throw;
                    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, StoreErrorText(e));
                    return true;
                }
            };
            if (login.Browse(m_core.ColorBackground, QString()) && (login.Username().isEmpty() || !logIn()))
                ShowLoginRefused(login.Username(), outcome);
            // A password an administrator set is known to two people: the session goes on only once the
            // user has made it their own.
            else if (const StoreSession session = m_store->Session(); session.LoggedIn && session.MustChangePassword) {
                m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                               QStringLiteral("Администратор таны нууц үгийг шинэчилсэн. "
                                                              "Үргэлжлүүлэхийн тулд шинэ нууц үг тавина уу."));
                if (!ChangeOwnPassword())
                    m_store->LogOut();
            }
        }
    }
    EventStatusRefresh();
}

// A refused login says so, whether the name or the password was wrong; a failure that began the name's pause
// (kept in the database, so every client shares it) also says how long to wait, and a login during the pause,
// its password not looked at, says only that. Nothing waits here: a paused name is refused at once, so the
// window never freezes.
void TAppLUMIR::ShowLoginRefused(const QString &Name, const LoginOutcome &Outcome)
{
    if (Outcome.Paused && Outcome.Wait > 0 && !Name.isEmpty()) {
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, LoginWaitText(Outcome.Wait));
        return;
    }
    QString text = texts::LoginRefused();
    if (Outcome.Wait > 0 && !Name.isEmpty())
        text += QLatin1Char('\n') + LoginWaitText(Outcome.Wait);
    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, text);
}

void TAppLUMIR::ActionFileUserPassExecute()
{
    if (!EventAccessCheck(true))
        return;
    if (ChangeOwnPassword())
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, QStringLiteral("Нууц үг амжилттай солигдов."));
}

bool TAppLUMIR::ChangeOwnPassword()
{
    TToolChangePass &change = *m_forms.ToolChangePass;
    // A refusal stays in the dialog with what was typed.
    const auto apply = [&](QString &Why) {
        // The same rule for a new password as lumir-cli user add/passwd apply.
        if (const QString problem = NewPasswordProblem(change.NewPass()); !problem.isEmpty()) {
            Why = QStringLiteral("Нууц үг солигдсонгүй: ") + problem;
            return false;
        }
        try {
            if (m_store->ChangePassword(change.OldPass(), change.NewPass()))
                return true;
            Why = QStringLiteral("Нууц үг солигдсонгүй: хуучин нууц үг буруу байна.");
        } catch (const StoreError &e) {
            Why = QStringLiteral("Нууц үг солигдсонгүй. ") + StoreErrorText(e);
        }
        return false;
    };
    return change.Browse(m_core.ColorBackground, apply);
}

void TAppLUMIR::ActionFileServerExecute()
{
    if (AnyChildOpen()) {
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, CloseWindowsFirst);
        return;
    }
    TToolBaseServer &server = *m_forms.ToolBaseServer;
    server.SetServer(DefaultBaseServer());
    if (server.Browse(m_core.ColorBackground, false)) {
        // An open connection stays open with its old settings; the new profile counts from the next open.
        m_core.AppServer().SetServerInfo(server.Server());
        m_core.SaveServerSettings();
        if (m_reconnect)
            m_reconnect();
        m_core.AppUser().SetUserLog(false);
    }
    EventStatusRefresh();
}

void TAppLUMIR::ActionFileConfigExecute()
{
    TWindowSettings &d = *m_forms.WindowSettings;
    d.SetBackGround(m_core.ColorBackground);
    d.SetTextColor(m_core.ColorText);
    d.SetErrorColor(m_core.ColorError);
    if (!d.Browse(m_core.ColorBackground))
        return;
    m_core.ColorBackground = d.BackGround();
    m_core.ColorText = d.TextColor();
    m_core.ColorError = d.ErrorColor();
    ApplyBackground();
}

void TAppLUMIR::ActionFileExitExecute()
{
    if (AnyChildOpen())
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, CloseWindowsFirst);
    else
        close();
}

} // namespace lumir
