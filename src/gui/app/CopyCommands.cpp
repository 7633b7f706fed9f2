// The main window's commands of the unit's copy: pulling it through the service, and in a program opened on a
// copy, sending it and choosing its conflicts. What is pulled, sent and chosen is decided in the core
// (offline/OfflineCopy.h); here the user is asked, the store of the source is logged in, and the answers are
// shown.
#include "AppNORV.h"

#include "StatusNote.h"
#include "app/AppCore.h"
#include "client/ServiceClient.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolMessage.h"
#include "offline/ConflictWindow.h"
#include "offline/SendResultsWindow.h"
#include "offline/SourceWatch.h"
#include "store/ReportStore.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

namespace lumir {

namespace {

// The copy's user asked for the password of the service, the name offered; false when the user cancelled.
bool AskSourcePassword(TToolLogin &Login, const QColor &Colour, const QString &Name, QString &Typed, QString &Password)
{
    Login.SetUsername(Name);
    if (!Login.Browse(Colour, Name) || Login.Username().isEmpty())
        return false;
    Typed = Login.Username();
    Password = Login.Password();
    return true;
}

} // namespace

void TAppLUMIR::AttachCopy(const QString &File, std::optional<CopyInfo> Info)
{
    delete m_watch;
    m_watch = nullptr;
    m_source.reset();
    m_copyFile = File;
    m_copy = std::move(Info);
    if (m_copy) {
        m_watch = new SourceWatch(m_copy->Service, m_copy->CaFile, this);
        connect(m_watch, &SourceWatch::Checked, this, [this] { UpdateCopyActions(); });
    }
    EventStatusRefresh();
}

void TAppLUMIR::CheckCopySource()
{
    if (m_watch)
        m_watch->CheckNow();
}

void TAppLUMIR::UpdateCopyActions()
{
    const bool service = IsServiceProfile(m_core.AppServer().ServerInfo());
    ActionCopyPull->setVisible(service && !m_copy);
    ActionCopyPull->setEnabled(m_core.AppUser().UserLog());
    ActionCopySend->setVisible(bool(m_copy));
    ActionCopyConflicts->setVisible(bool(m_copy));
    const bool answers = m_watch && m_watch->Answers();
    ActionCopySend->setEnabled(answers);
    m_copyMenu->menuAction()->setVisible(service || m_copy);
    m_copyPanel->setVisible(bool(m_copy));
    // A copy pulled from a database's own address (lumir-cli) is sent by lumir-cli: the desktop sends through
    // the service only.
    if (m_copy && !m_copy->Service.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        m_copyPanel->setText(QStringLiteral("Хуулбар: сервисгүй, lumir-cli-ээр илгээнэ"));
    else if (m_copy)
        m_copyPanel->setText(answers ? QStringLiteral("Хуулбар: сервис холбогдсон")
                                     : QStringLiteral("Хуулбар: сервис холбогдоогүй"));
}

void TAppLUMIR::ActionCopyPullExecute()
{
    if (!EventAccessCheck(true))
        return;
    const StoreSession session = m_store->Session();
    if (session.OrgKey < 1) {
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                       QStringLiteral("Хуулбарыг зөвхөн байгууллагын хэрэглэгч татна."));
        return;
    }
    const NolRecsBaseServer profile = m_core.AppServer().ServerInfo();
    QFileDialog dialog(this, QStringLiteral("Хуулбар хадгалах файл"));
    dialog.setObjectName(QStringLiteral("CopyFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Хуулбар (*.db)"));
    dialog.setDefaultSuffix(QStringLiteral("db"));
    // A file that is a copy already is refreshed (its unsent reports kept), never replaced: the core says so.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString file = AskFileName(dialog, session.Name + QStringLiteral("-хуулбар.db"));
    if (file.isEmpty())
        return;
    // The copy keeps the hash of the password for its own logins and seals its key with it: asked again and
    // proved by a login of its own, so a mistyped one never ends up in the copy.
    QString name, password;
    if (!AskSourcePassword(*m_forms.ToolLogin, m_core.ColorBackground, session.Name, name, password))
        return;
    const QString address = ServiceAddress(profile);
    const QString caFile = ServiceCaFile(profile);
    const std::unique_ptr<ReportStore> source = MakeServiceStore(address, caFile);
    const LoginOutcome outcome = source->LogIn(name, password, false);
    if (!outcome.Done) {
        ShowLoginRefused(name, outcome);
        return;
    }
    PullSummary summary;
    try {
        summary = PullCopyInto(*source, address, caFile, password, file);
    } catch (...) {
        try {
            source->LogOut();
        } catch (const StoreError &) {
        }
        throw;
    }
    try {
        source->LogOut();
    } catch (const StoreError &) {
        // the session ends by itself on the service
    }
    QString text = QStringLiteral("Хуулбар татагдлаа: %1\nМаягт: %2, серверээс авсан тайлан: %3.")
                       .arg(QDir::toNativeSeparators(file))
                       .arg(summary.Forms)
                       .arg(summary.Reports);
    if (!summary.KeptLocal.isEmpty())
        text += QStringLiteral("\nИлгээгээгүй тул хуулбарт хэвээр үлдсэн: ") +
                summary.KeptLocal.join(QStringLiteral(", ")) + QLatin1Char('.');
    text += QStringLiteral("\nХолбоогүй үед програмыг энэ файлаар нээж ажиллана.");
    ShowStatus(this, WrittenStatusText(file));
    m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, text);
}

ReportStore *TAppLUMIR::CopySource()
{
    if (m_source && m_source->Session().LoggedIn)
        return m_source.get();
    QString name, password;
    if (!AskSourcePassword(*m_forms.ToolLogin, m_core.ColorBackground, m_copy->UserName, name, password))
        return nullptr;
    std::unique_ptr<ReportStore> source = MakeServiceStore(m_copy->Service, m_copy->CaFile);
    const LoginOutcome outcome = source->LogIn(name, password, false);
    if (!outcome.Done) {
        ShowLoginRefused(name, outcome);
        return nullptr;
    }
    m_source = std::move(source);
    return m_source.get();
}

void TAppLUMIR::ActionCopySendExecute()
{
    if (!m_copy || !EventAccessCheck(true))
        return;
    // What is sent is what the copy stores: values typed and not saved would stay behind unseen.
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (w->widget() && w->widget()->isWindowModified()) {
            m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                           QStringLiteral("Хадгалаагүй утгатай цонх байна: эхлээд хадгална уу."));
            return;
        }
    if (ChangedReports(m_copyFile).empty()) {
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                       QStringLiteral("Илгээх тайлан алга: хуулбарт сүүлд татсан, илгээснээс хойш "
                                                      "өөрчилсөн тайлан байхгүй."));
        return;
    }
    ReportStore *source = CopySource();
    if (!source)
        return;
    std::vector<SendResult> results;
    QString stopped;
    try {
        PushCopy(m_copyFile, *source, [&](const SendResult &R) { results.push_back(R); });
    } catch (const StoreError &e) {
        if (results.empty()) {
            // Nothing went (another user than the copy's, another working year, no link): said as it is, and
            // the next send logs in afresh.
            m_source.reset();
            CheckCopySource();
            m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, StoreErrorText(e));
            return;
        }
        // Each answer that came is recorded in the copy already; the rest goes with the next push.
        stopped = StoreErrorText(e);
        if (!source->Session().LoggedIn)
            m_source.reset();
    }
    SendResultsWindow window(this);
    window.Browse(m_core.ColorBackground, results, stopped);
    CheckCopySource();
}

void TAppLUMIR::ActionCopyConflictsExecute()
{
    if (!m_copy || !EventAccessCheck(true))
        return;
    const auto refused = [this](const StoreError &e) {
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, StoreErrorText(e));
        return false;
    };
    ConflictWindow::Routes routes;
    routes.Read = [this] { return CopyConflicts(m_copyFile); };
    routes.Keep = [this, refused](int Form) {
        try {
            KeepMine(m_copyFile, Form);
            return true;
        } catch (const StoreError &e) {
            return refused(e);
        }
    };
    routes.Take = [this, refused](int Form) {
        // An open entry window would keep showing, and could save again, the values being replaced.
        if (EventEntryReportKey(Form)) {
            m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                           QStringLiteral("Энэ тайлангийн цонх нээлттэй байна: эхлээд хаана уу."));
            return false;
        }
        // The service hears of the choice now when a session of it lives, else with the next push.
        ReportStore *source = m_source && m_source->Session().LoggedIn ? m_source.get() : nullptr;
        try {
            TakeServer(m_copyFile, Form, source);
            return true;
        } catch (const StoreError &e) {
            // The copy took the values before the service was told: then only the telling waits for the push.
            const std::vector<CopyConflict> left = CopyConflicts(m_copyFile);
            if (source &&
                std::none_of(left.begin(), left.end(), [Form](const CopyConflict &C) { return C.FormKey == Form; })) {
                m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                               QStringLiteral("Серверийн утгыг хуулбарт авлаа. Сервист дараагийн "
                                                              "илгээлтээр мэдэгдэнэ: ") +
                                                   StoreErrorText(e));
                return true;
            }
            return refused(e);
        }
    };
    routes.Titles = [this](int Form, int Kind) { return m_store->Titles(Form, Kind); };
    ConflictWindow window(this);
    connect(&window, &ConflictWindow::HelpWanted, this, &TAppLUMIR::ActionHelpGuideExecute);
    if (const int edit = window.Browse(m_core.ColorBackground, std::move(routes)))
        EditCopyReport(edit);
}

void TAppLUMIR::EditCopyReport(int FormKey)
{
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *window = dynamic_cast<ReportWindow *>(w->widget()); window && window->Report() == FormKey) {
            m_mdi->setActiveSubWindow(w);
            return;
        }
    ReadUnitForms();
    for (const UnitForm &f : m_unitForms)
        if (f.Info.Key() == FormKey) {
            VolSheetInfo.Assign(&f.Info);
            EventEntryWindowOpen();
            return;
        }
}

} // namespace lumir
