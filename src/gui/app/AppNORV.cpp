#include "AppNORV.h"

#include "AppPictures.h"
#include "HelpWindow.h"
#include "ReportWindows.h"
#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/RememberedSizes.h"
#include "consolidation/ConsolidatedWindow.h"
#include "consolidation/OverviewWindow.h"
#include "consolidation/SummaryWindow.h"
#include "consolidation/dlgReportCalc.h"
#include "consolidation/dlgViewReports.h"
#include "consolidation/dlgAudit.h"
#include "data/AppDATA.h"
#include "data/ReportApproval.h"
#include "data/UserAdmin.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/NolFrmChange.h"
#include "dialogs/NolFrmLogin.h"
#include "dialogs/NolFrmServer.h"
#include "dialogs/NolMessage.h"
#include "dialogs/dlgTAbout.h"
#include "dialogs/dlgTOption.h"
#include "entry/ReportEntry.h"
#include "entry/dlgReportSelect.h"
#include "forms/UsersWindow.h"
#include "forms/dlgBaseRegion.h"
#include "forms/dlgReportView.h"
#include "forms/winReportAdd.h"
#include "forms/winReportEdit.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <stdexcept>

namespace lumir {

namespace {

const QString CloseWindowsFirst = QStringLiteral("Нээлттэй цонхныг хаана уу!");

// The numeric value of a permission text; a text that is not a number ends the command.
int PermissionLevel(const QString &Text)
{
    bool ok = false;
    const int p = Text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            (QStringLiteral("Хэрэглэгчийн эрхийн түвшин тоо биш байна: \"") + Text + QStringLiteral("\""))
                .toStdString());
    return p;
}

// The client area: the background picture centred on the window colour until report windows cover it.
class FaceArea : public QMdiArea {
public:
    explicit FaceArea(QWidget *Parent) : QMdiArea(Parent), m_face(FacePicture()) {}

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        QMdiArea::paintEvent(Event);
        QPainter g(viewport());
        g.drawPixmap(TAppLUMIR::FacePosition(viewport()->size(), m_face.size()), m_face);
    }

private:
    QPixmap m_face;
};

int RoundHalfEven(double v)
{
    return int(std::nearbyint(v));
}

// A child window's own close command answers Ctrl+F4 alone, on every platform: the desktop's close keys
// include Ctrl+W on Linux, our check command, and Qt runs neither of two commands that share a key.
void ClaimCloseKey(QMdiSubWindow *Sub)
{
    const QList<QKeySequence> desktopClose = QKeySequence::keyBindings(QKeySequence::Close);
    if (QMenu *menu = Sub->systemMenu())
        for (QAction *a : menu->actions())
            if (!a->shortcuts().isEmpty() && a->shortcuts() == desktopClose)
                a->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F4)});
}

// Escape closes a window as its close command does (a window with unsaved values asks first), once no control
// inside took the key for itself: an open cell editor drops what was typed, a list closes its popup.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget *Window) : QObject(Window), m_window(Window) { Window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched != m_window || Event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_window->close(); // one deleted on close goes only once the key is delivered (deleteLater)
        return true;
    }

private:
    QWidget *m_window;
};

} // namespace

TAppLUMIR::TAppLUMIR(TAppCore &Core) : m_core(Core)
{
    setObjectName(QStringLiteral("TAppLUMIR"));
    setWindowIcon(QIcon(EmblemPicture(64)));
    setMinimumSize(780, 550);
    SetSizeStore(&Core.AppOption());
    // First run: most of the screen, not a small window in its corner.
    if (!RestoreWindowState(this, objectName()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            resize(screen->availableGeometry().size().expandedTo(QSize(780, 550)) * 0.85);

    m_mdi = new FaceArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { UpdateReportActions(); });

    const QString file = QStringLiteral("File");
    const QString report = QStringLiteral("Report");
    const QString base = QStringLiteral("Database");
    const QString help = QStringLiteral("Help");
    ActionFileUser = MakeAction("ActionFileUser", file, QStringLiteral("&Хэрэглэгч"), Qt::Key_F2,
                                QStringLiteral("Хэрэглэгч|Хэрэглэгч нэвтрэх"), &TAppLUMIR::ActionFileUserExecute);
    ActionFileUserPass =
        MakeAction("ActionFileUserPass", file, QStringLiteral("&Нууц үг солих"), Qt::CTRL | Qt::Key_F2,
                   QStringLiteral("Солих|Хэрэглэгчийн нууц үг"), &TAppLUMIR::ActionFileUserPassExecute);
    ActionFileServer = MakeAction("ActionFileServer", file, QStringLiteral("&Баазын тохиргоо"), Qt::CTRL | Qt::Key_Q,
                                  QStringLiteral("Сервер|Мэдээллийн баазын сервэрт хандах тохиргоо"),
                                  &TAppLUMIR::ActionFileServerExecute);
    ActionFileConfig = MakeAction("ActionFileConfig", file, QStringLiteral("&Тохиргоо"), {},
                                  QStringLiteral("Тохиргоо|Програмын тохиргоо"), &TAppLUMIR::ActionFileConfigExecute);
    ActionFileExit = MakeAction("ActionFileExit", file, QStringLiteral("&Гарах"), Qt::ALT | Qt::Key_F4,
                                QStringLiteral("Гарах| Програмаас гарах"), &TAppLUMIR::ActionFileExitExecute);
    ActionReportEntry =
        MakeAction("ActionReportEntry", report, QStringLiteral("Тайлан &оруулах"), Qt::CTRL | Qt::Key_N,
                   QStringLiteral("Тайлан|Тайланг шинээр шивж оруулах"), &TAppLUMIR::ActionReportEntryExecute);
    ActionReportSave = MakeAction("ActionReportSave", report, QStringLiteral("Тайлан &хадгалах"), Qt::CTRL | Qt::Key_S,
                                  QStringLiteral("Тайлан|Тайлан хадгалах"), &TAppLUMIR::ActionReportSaveExecute);
    ActionReportCheck =
        MakeAction("ActionReportCheck", report, QStringLiteral("Тайлан &шалгах"), Qt::CTRL | Qt::Key_W,
                   QStringLiteral("Тайлан|Тайланг шалгах алдааг илэрүүлэх"), &TAppLUMIR::ActionReportCheckExecute);
    ActionReportImport =
        MakeAction("ActionReportImport", report, QStringLiteral("Тайлан &импорт"), Qt::Key_F6,
                   QStringLiteral("Тайлан|Тайланг Excel ээс нэгдэж бодох"), &TAppLUMIR::ActionReportImportExecute);
    ActionReportExport =
        MakeAction("ActionReportExport", report, QStringLiteral("Тайлан &экспорт"), {},
                   QStringLiteral("Тайлан|Тайланг файл руу хадгалах"), &TAppLUMIR::ActionReportExportExecute);
    ActionReportView =
        MakeAction("ActionReportView", report, QStringLiteral("Тайлан ха&рах"), Qt::Key_F3,
                   QStringLiteral("Тайлан|Тайлан оруулсан нэгжээр харах"), &TAppLUMIR::ActionReportViewExecute);
    ActionReportCalc =
        MakeAction("ActionReportCalc", report, QStringLiteral("Тайлан &бодох"), Qt::Key_F5,
                   QStringLiteral("Тайлан|Тайлан нэгдэж дүгнэх, тайлагнах"), &TAppLUMIR::ActionReportCalcExecute);
    ActionReportSuma = MakeAction("ActionReportSuma", report, QStringLiteral("Тайлан &нэгтгэл"), Qt::Key_F7, {},
                                  &TAppLUMIR::ActionReportSumaExecute);
    ActionReportOverview = MakeAction("ActionReportOverview", report, QStringLiteral("Тайлангийн &ирц"), Qt::Key_F8,
                                      QStringLiteral("Тайлан|Маягт бүрийг оруулсан, оруулаагүй нэгжүүд"),
                                      &TAppLUMIR::ActionReportOverviewExecute);
    ActionBaseRegion =
        MakeAction("ActionBaseRegion", base, QStringLiteral("&Орон нутгийн код"), {},
                   QStringLiteral("Мэдээллийн сан|Аймаг, сумын код харах"), &TAppLUMIR::ActionBaseRegionExecute);
    ActionBaseReport =
        MakeAction("ActionBaseReport", base, QStringLiteral("&Тайлангийн маягт"), {},
                   QStringLiteral("Мэдээллийн сан|Тайлангийн маягт"), &TAppLUMIR::ActionBaseReportExecute);
    ActionBaseAudit =
        MakeAction("ActionBaseAudit", base, QStringLiteral("Өөрчлөлтийн &бүртгэл"), Qt::Key_F9,
                   QStringLiteral("Мэдээллийн сан|Хэн юуг хэзээ өөрчилсөн"), &TAppLUMIR::ActionBaseAuditExecute);
    ActionHelpAbout = MakeAction("ActionHelpAbout", help, QStringLiteral("&Бидний тухай"), {},
                                 QStringLiteral("Тусламж|Бидний тухай"), &TAppLUMIR::ActionHelpAboutExecute);
    ActionHelpCascade = MakeAction("ActionHelpCascade", help, QStringLiteral("&Цонх эрэмбэлэх"), {},
                                   QStringLiteral("Тусламж|Цонхнуулыг эрэмбэлэх"), nullptr);
    ActionHelpCascade->setIcon(ToolIcon(ToolPicture::Cascade));
    ActionHelpCascade->setEnabled(false);
    connect(ActionHelpCascade, &QAction::triggered, m_mdi, &QMdiArea::cascadeSubWindows);
    ActionHelpGuide =
        MakeAction("ActionHelpGuide", help, QStringLiteral("&Тусламж"), Qt::Key_F1,
                   QStringLiteral("Тусламж|Хэрэглэгчийн гарын авлага"), &TAppLUMIR::ActionHelpGuideExecute);
    ActionBaseUsers =
        MakeAction("ActionBaseUsers", base, QStringLiteral("&Хэрэглэгчид"), Qt::Key_F11,
                   QStringLiteral("Мэдээллийн сан|Хэрэглэгчдийг удирдах"), &TAppLUMIR::ActionBaseUsersExecute);

    ActionFileUser->setIcon(ToolIcon(ToolPicture::User));
    ActionReportEntry->setIcon(ToolIcon(ToolPicture::Entry));
    ActionReportSave->setIcon(ToolIcon(ToolPicture::Save));
    ActionReportCheck->setIcon(ToolIcon(ToolPicture::Check));
    ActionReportExport->setIcon(ToolIcon(ToolPicture::Export));
    ActionReportCalc->setIcon(ToolIcon(ToolPicture::Calc));
    ActionFileConfig->setIcon(ToolIcon(ToolPicture::Config));
    ActionFileExit->setIcon(ToolIcon(ToolPicture::Exit));

    BuildMenu();
    BuildToolBar();
    BuildStatus();
    ApplyBackground();
    EventStatusRefresh();
    UpdateReportActions();
}

TAppLUMIR::~TAppLUMIR()
{
    ForgetSizeStore(&m_core.AppOption());
    // Report windows closing with the frame must not reach the half-destroyed window.
    disconnect(m_mdi, nullptr, this, nullptr);
}

void TAppLUMIR::AttachModules(TAppDB &Data, const AppForms &Forms)
{
    m_data = &Data;
    m_forms = Forms;
}

QPoint TAppLUMIR::FacePosition(QSize AreaSize, QSize PictureSize)
{
    return {RoundHalfEven((AreaSize.width() - PictureSize.width()) / 2.0),
            RoundHalfEven((AreaSize.height() - PictureSize.height()) / 2.0) - 10};
}

QAction *TAppLUMIR::MakeAction(const char *Name, const QString &Category, const QString &Caption,
                               const QKeySequence &Key, const QString &Hint, void (TAppLUMIR::*Handler)())
{
    auto *a = new QAction(Caption, this);
    a->setObjectName(QLatin1String(Name));
    a->setProperty("category", Category);
    a->setShortcut(Key);
    // A hint is "tooltip|status text".
    const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
    a->setToolTip(bar < 0 ? Hint : Hint.left(bar));
    a->setStatusTip(bar < 0 ? Hint : Hint.mid(bar + 1));
    addAction(a); // shortcuts work while the item is hidden in its menu
    if (Handler)
        connect(a, &QAction::triggered, this, [this, Handler] { RunCommand(Handler); });
    return a;
}

void TAppLUMIR::BuildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Файл"));
    file->addAction(ActionFileUser);
    file->addAction(ActionFileUserPass);
    file->addSeparator();
    file->addAction(ActionFileServer);
    file->addSeparator();
    file->addAction(ActionFileConfig);
    file->addAction(ActionFileExit);

    QMenu *report = menuBar()->addMenu(QStringLiteral("&Тайлан"));
    for (QAction *a : {ActionReportEntry, ActionReportSave, ActionReportCheck, ActionReportImport, ActionReportExport,
                       ActionReportView, ActionReportCalc, ActionReportSuma, ActionReportOverview})
        report->addAction(a);

    QMenu *base = menuBar()->addMenu(QStringLiteral("&Мэдээллийн сан"));
    base->addAction(ActionBaseRegion);
    base->addAction(ActionBaseReport);
    base->addAction(ActionBaseUsers);
    base->addAction(ActionBaseAudit);

    m_helpMenu = menuBar()->addMenu(QStringLiteral("Т&усламж"));
    m_helpMenu->addAction(ActionHelpGuide);
    m_helpMenu->addAction(ActionHelpAbout);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(ActionHelpCascade);
    m_windowListStart = m_helpMenu->addSeparator();
    m_windowListStart->setVisible(false);
    connect(m_helpMenu, &QMenu::aboutToShow, this, &TAppLUMIR::RefreshWindowMenu);
    for (QMenu *m : {file, report, base, m_helpMenu})
        m->setToolTipsVisible(false);
}

// The open child windows at the end of the help menu, the active one ticked.
void TAppLUMIR::RefreshWindowMenu()
{
    const QList<QAction *> items = m_helpMenu->actions();
    for (qsizetype i = items.indexOf(m_windowListStart) + 1; i < items.size(); ++i) {
        m_helpMenu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    m_windowListStart->setVisible(!windows.isEmpty());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *w = windows[i];
        QAction *a = m_helpMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

void TAppLUMIR::BuildToolBar()
{
    MasterToolBar = addToolBar(QStringLiteral("MasterToolBar"));
    MasterToolBar->setObjectName(QStringLiteral("MasterToolBar"));
    MasterToolBar->setMovable(false);
    MasterToolBar->setFloatable(false);
    MasterToolBar->setIconSize(QSize(50, 50));
    MasterToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    MasterToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    // A button shows the action's picture and hints, with its own shorter caption where it has one.
    auto button = [this](QAction *Action, const QString &Caption) {
        QAction *shown = Action;
        if (!Caption.isEmpty()) {
            shown = new QAction(Action->icon(), Caption, MasterToolBar);
            shown->setObjectName(Action->objectName() + QStringLiteral("Button"));
            shown->setToolTip(Action->toolTip());
            shown->setStatusTip(Action->statusTip());
            connect(shown, &QAction::triggered, Action, &QAction::trigger);
            connect(Action, &QAction::changed, shown, [shown, Action] { shown->setEnabled(Action->isEnabled()); });
        }
        MasterToolBar->addAction(shown);
        if (auto *b = qobject_cast<QToolButton *>(MasterToolBar->widgetForAction(shown)))
            b->setMinimumSize(88, 70);
    };
    button(ActionFileUser, {});
    MasterToolBar->addSeparator();
    button(ActionReportEntry, {});
    button(ActionReportSave, QStringLiteral("&Хадгалах"));
    button(ActionReportCheck, QStringLiteral("&Шалгах"));
    button(ActionReportExport, QStringLiteral("&Экспорт"));
    button(ActionReportCalc, QStringLiteral("&Бодох"));
    MasterToolBar->addSeparator();
    button(ActionFileConfig, {});
    button(ActionFileExit, {});
}

void TAppLUMIR::BuildStatus()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("MasterStatus"));
    bar->setSizeGripEnabled(true);
    const int widths[3] = {400, 150, 150};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("MasterStatusPanel%1").arg(i));
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_panels[i]->setMinimumWidth(widths[i]);
        m_panels[i]->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(m_panels[i]);
    }
    bar->setMinimumHeight(23);
}

void TAppLUMIR::ApplyBackground()
{
    m_mdi->setBackground(m_core.ColorBackground);
    // The tool bar fades from light grey into the window colour.
    MasterToolBar->setStyleSheet(
        QStringLiteral("QToolBar { border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 rgb(214, 214, 214), stop:1 %1); }")
            .arg(m_core.ColorBackground.name()));
    m_mdi->viewport()->update();
}

bool TAppLUMIR::event(QEvent *Event)
{
    // The status text of the command under the mouse goes to the first panel, the others stay.
    if (Event->type() == QEvent::StatusTip) {
        m_panels[0]->setText(static_cast<QStatusTipEvent *>(Event)->tip());
        return true;
    }
    return QMainWindow::event(Event);
}

void TAppLUMIR::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    EventStatusRefresh();
}

void TAppLUMIR::closeEvent(QCloseEvent *Event)
{
    // Report windows may ask about unsaved work; the program ends only when every one of them agrees, and
    // a window the user keeps open keeps the others open too.
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *window = dynamic_cast<ReportWindow *>(w->widget()); window && !window->MaybeClose()) {
            Event->ignore();
            return;
        }
    m_mdi->closeAllSubWindows();
    if (m_mdi->subWindowList().isEmpty()) {
        KeepWindowState(this, objectName());
        Event->accept();
    } else
        Event->ignore();
}

void TAppLUMIR::RunCommand(void (TAppLUMIR::*Handler)())
{
    try {
        (this->*Handler)();
    } catch (const DataError &e) {
        ShowCommandError(QStringLiteral("Мэдээллийн сантай ажиллах үед алдаа гарлаа."), e.Message(), e.Details());
    } catch (const std::exception &e) {
        ShowCommandError(QStringLiteral("Тушаалыг гүйцэтгэж чадсангүй."), QString::fromUtf8(e.what()));
    }
    EventStatusRefresh();
}

void TAppLUMIR::ShowCommandError(const QString &Sentence, const QString &Detail, const QString &Context)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Алдааны мэдээлэл"), Sentence, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("CommandError"));
    box.setInformativeText(Detail);
    if (!Context.isEmpty())
        box.setDetailedText(Context); // the operation and the statement, for whoever looks into it
    box.button(QMessageBox::Ok)->setText(texts::ButtonClose());
    RunModal(box);
}

void TAppLUMIR::EventStatusRefresh()
{
    m_panels[1]->setText(m_core.ServerStatusText());
    m_panels[2]->setText(m_core.UserStatusText());
    setWindowTitle(m_core.MainTitleText());
    ActionFileUserPass->setVisible(m_core.UserOnline());
}

bool TAppLUMIR::AnyChildOpen() const
{
    return !m_mdi->subWindowList().isEmpty();
}

bool TAppLUMIR::EventAccessCheck(bool NeedUser)
{
    bool ok = m_data->ServerActive();
    if (!ok)
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, QStringLiteral("Сервертэй холбогдсонгүй."));
    if (NeedUser && ok && !m_core.AppUser().UserLog()) {
        ActionFileUserExecute();
        ok = m_core.AppUser().UserLog();
    }
    EventStatusRefresh();
    return ok;
}

bool TAppLUMIR::EventEntryReportKey(int Key) const
{
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (auto *window = dynamic_cast<ReportWindow *>(w->widget()); window && window->Report() == Key)
            return true;
    return false;
}

void TAppLUMIR::EventEntryWindowOpen()
{
    auto window = std::make_unique<TEntryReportWin>(*m_data, m_forms);
    // The window reads the unit's stored sheet itself; a sheet that cannot be opened opens no window.
    if (!window->AssignReport(VolSheetInfo))
        return;
    m_mdi->setActiveSubWindow(OpenReportWindow(window.release()));
}

void TAppLUMIR::NotInThisBuild(const QString &Window)
{
    m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, Window + QStringLiteral(" энэ хувилбарт алга байна."));
}

void TAppLUMIR::ShowAppMessage(int Code)
{
    lumir::ShowAppMessage(*m_forms.ToolMessage, m_core, Code);
}

void TAppLUMIR::ActionFileUserExecute()
{
    if (EventAccessCheck(false)) {
        if (AnyChildOpen()) {
            m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, CloseWindowsFirst);
        } else {
            m_core.UserLogout();
            TToolLogin &login = *m_forms.ToolLogin;
            // A refusal with its own sentence (a disabled user, a name on several rows) is the user's answer,
            // not a fault of the database.
            const auto logIn = [&] {
                try {
                    return m_data->ActionUserLog(login.Username(), login.Password(), login.Save());
                } catch (const DataError &e) {
                    if (e.ErrorKind() != DataError::Kind::Usage)
                        throw;
                    m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, e.Message());
                    return true;
                }
            };
            if (login.Browse(m_core.ColorBackground, QString()) && (login.Username().isEmpty() || !logIn()))
                ShowLoginRefused(login.Username());
            // A password an administrator set is known to two people: the session goes on only once the
            // user has made it their own.
            else if (m_core.AppUser().UserLog() && MustChangePassword(*m_data)) {
                m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground,
                                               QStringLiteral("Администратор таны нууц үгийг шинэчилсэн. "
                                                              "Үргэлжлүүлэхийн тулд шинэ нууц үг тавина уу."));
                if (!ChangeOwnPassword())
                    m_core.UserLogout();
            }
        }
    }
    EventStatusRefresh();
}

// A refused login says so, whether the name or the password was wrong; a failure that began the name's pause
// (kept in the database, so every client shares it) also says how long to wait, and a login during the pause,
// its password not looked at, says only that. Nothing waits here: a paused name is refused at once, so the
// window never freezes.
void TAppLUMIR::ShowLoginRefused(const QString &Name)
{
    if (m_data->LastLoginPaused() && m_data->LastLoginWait() > 0 && !Name.isEmpty()) {
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, LoginWaitText(m_data->LastLoginWait()));
        return;
    }
    QString text = texts::LoginRefused();
    if (m_data->LastLoginWait() > 0 && !Name.isEmpty())
        text += QLatin1Char('\n') + LoginWaitText(m_data->LastLoginWait());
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
            if (m_data->ActionUserPass(change.OldPass(), change.NewPass()))
                return true;
            Why = QStringLiteral("Нууц үг солигдсонгүй: хуучин нууц үг буруу байна.");
        } catch (const DataError &e) {
            Why = QStringLiteral("Нууц үг солигдсонгүй. ") + e.Message();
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
        m_data->SetServerActive(true);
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

void TAppLUMIR::ActionReportEntryExecute()
{
    VolSheetInfo.Clean();
    bool ok = EventAccessCheck(true);
    if (ok)
        ok = m_data->ActionUserStatus();
    if (!ok || !m_core.AppUser().UserLog())
        return;
    if (m_core.LoginOrgKey < 1) {
        ShowAppMessage(130);
        return;
    }
    Dataset &status = m_data->TviewSTATUS();
    if (!m_forms.WindowReportSelect->Browse(status, m_data->LastReport(), m_core.ColorBackground))
        return;
    // Choosing from an empty list names no form.
    if (status.IsEmpty())
        return;
    VolSheetInfo.SetKey(status.AsInteger(QStringLiteral("REPORTKEY")));
    VolSheetInfo.SetTitle(status.AsString(QStringLiteral("REPORTNAME")));
    VolSheetInfo.SetRow(status.AsInteger(QStringLiteral("REPORTROW")));
    VolSheetInfo.SetColumn(status.AsInteger(QStringLiteral("REPORTCOL")));
    if (EventEntryReportKey(VolSheetInfo.Key())) {
        m_forms.ToolMessage->ShowTEXT(m_core.ColorBackground, m_core.ColorText, QStringLiteral("Цонх"),
                                      QStringLiteral("Цонхыг нээсэн байна."));
        return;
    }
    EventEntryWindowOpen();
}

void TAppLUMIR::ActionReportSaveExecute()
{
    RouteCommand(ReportCommand::Save);
}

void TAppLUMIR::ActionReportCheckExecute()
{
    RouteCommand(ReportCommand::Check);
}

void TAppLUMIR::ActionReportImportExecute()
{
    RouteCommand(ReportCommand::Import);
}

void TAppLUMIR::ActionReportExportExecute()
{
    RouteCommand(ReportCommand::Export);
}

ReportWindow *TAppLUMIR::ActiveReportWindow() const
{
    QMdiSubWindow *w = m_mdi->activeSubWindow();
    return w ? dynamic_cast<ReportWindow *>(w->widget()) : nullptr;
}

void TAppLUMIR::RouteCommand(ReportCommand Command)
{
    ReportWindow *w = ActiveReportWindow();
    if (!w)
        return;
    if (w->Offers(Command))
        w->Run(Command);
    else if (const int code = w->Refusal(Command))
        ShowAppMessage(code);
}

void TAppLUMIR::UpdateReportActions()
{
    ReportWindow *w = ActiveReportWindow();
    const std::pair<QAction *, ReportCommand> routed[] = {{ActionReportSave, ReportCommand::Save},
                                                          {ActionReportCheck, ReportCommand::Check},
                                                          {ActionReportImport, ReportCommand::Import},
                                                          {ActionReportExport, ReportCommand::Export}};
    for (const auto &[action, command] : routed)
        action->setEnabled(w && (w->Offers(command) || w->Refusal(command) != 0));
    ActionHelpCascade->setEnabled(!m_mdi->subWindowList().isEmpty());
}

bool TAppLUMIR::PickReportForTotals(int RefusalCode)
{
    VolSheetInfo.Clean();
    bool ok = EventAccessCheck(true);
    if (ok)
        ok = m_data->ActionUserStatus();
    if (!ok || !m_core.AppUser().UserLog())
        return false;
    if (!m_data->ActionBaseReport() || m_core.LoginOrgKey != 0) {
        ShowAppMessage(RefusalCode);
        return false;
    }
    if (m_forms.WindowReportNameView->Browse(m_data->TviewReport(), m_core.ColorBackground, false,
                                             m_data->LastReport()) == 1) {
        VolSheetInfo.Assign(&m_data->Sheet());
    }
    return VolSheetInfo.Key() > 0;
}

QMdiSubWindow *TAppLUMIR::OpenReportWindow(QWidget *Window)
{
    QMdiSubWindow *sub = m_mdi->addSubWindow(Window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ClaimCloseKey(sub);
    new EscapeCloses(sub);
    sub->showMaximized();
    return sub;
}

void TAppLUMIR::ActionReportViewExecute()
{
    if (PickReportForTotals(130))
        m_forms.WindowViewer->Browse(*m_data, VolSheetInfo, m_core.ColorBackground);
}

void TAppLUMIR::ActionReportCalcExecute()
{
    if (!PickReportForTotals(0))
        return;
    TWindowReportCalc &options = *m_forms.WindowReportCalc;
    if (!options.Browse(*m_data, VolSheetInfo, m_core.ColorBackground))
        return;
    auto *w = new TTotalReportWin(*m_data, m_forms);
    w->SetRInfo(VolSheetInfo);
    w->SetRType(options.RType());
    w->SetRStyle(options.RStyle());
    w->SetRLook(options.RLook());
    w->SetRFilter(options.RFilter());
    w->SetScope(options.Scope());
    w->SetRError(options.RError());
    w->SetLastYear(options.LastYear());
    OpenReportWindow(w);
    w->DisplayReport();
}

void TAppLUMIR::ActionReportSumaExecute()
{
    if (!PickReportForTotals(0))
        return;
    TWindowReportCalc &options = *m_forms.WindowReportCalc;
    if (!options.Browse(*m_data, VolSheetInfo, m_core.ColorBackground))
        return;
    auto *w = new TTotalSumaWin(*m_data, m_forms);
    w->SetRInfo(VolSheetInfo);
    w->SetRType(options.RType());
    w->SetRStyle(options.RStyle());
    w->SetRLook(options.RLook());
    w->SetRFilter(options.RFilter());
    w->SetScope(options.Scope());
    OpenReportWindow(w);
    w->ReportCalc();
}

void TAppLUMIR::ActionReportOverviewExecute()
{
    // Only reads: no status rows are made for the statistics user, as the form picker's path would.
    if (!EventAccessCheck(true))
        return;
    // Only statistics staff (users without an organisation) look at other units' reports.
    if (m_core.LoginOrgKey != 0) {
        ShowAppMessage(130);
        return;
    }
    auto *w = new TSubmissionOverviewWin(*m_data, m_forms);
    OpenReportWindow(w);
    w->Refresh();
}

void TAppLUMIR::ActionBaseRegionExecute()
{
    if (!EventAccessCheck(false))
        return;
    if (m_data->ActionBaseRegion())
        m_forms.WindowBaseRegionData->Browse(m_data->TviewRegion(), m_core.ColorBackground,
                                             m_data->CatalogueEditor() ? m_data : nullptr);
    else
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, QStringLiteral("Файл алга байна."));
}

void TAppLUMIR::ActionBaseAuditExecute()
{
    if (!EventAccessCheck(true))
        return;
    TWindowAudit window(this);
    connect(&window, &TWindowAudit::HelpWanted, this, &TAppLUMIR::ActionHelpGuideExecute);
    window.Browse(*m_data, m_core.ColorBackground);
}

void TAppLUMIR::ActionBaseReportExecute()
{
    if (!m_data->ActionBaseReport()) {
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, QStringLiteral("Тайлангийн файл шалгана уу."));
        return;
    }
    const bool editor = PermissionLevel(m_core.AppUser().Permission()) == 9;
    const int r = m_forms.WindowReportNameView->Browse(m_data->TviewReport(), m_core.ColorBackground, editor, 0);
    if (!editor)
        return; // for everyone else the catalogue is only a list to look at
    if (r == 1 && !m_data->TviewReport().IsEmpty()) {
        FormDefinition form;
        if (m_data->BaseFormRead(m_data->TviewReport().AsInteger(QStringLiteral("REPORTKEY")), 0, form))
            EventFormEdit(form);
    } else if (r == 2) {
        TWindowsReportTitleNew &entry = *m_forms.WindowsReportTitleNew;
        FormDefinition form;
        // A refusal stays in the dialog with what was typed.
        const auto create = [&](QString &Why) {
            form = FormDefinition{};
            form.Name = entry.SheetTitle();
            form.Resize(entry.SheetRow(), entry.SheetCol());
            try {
                if (m_data->ActionFormCreate(form, Why))
                    return true;
            } catch (const DataError &e) {
                Why = e.Message();
            }
            Why = QStringLiteral("Тайлан нэмсэнгүй. ") + Why;
            return false;
        };
        if (!entry.Browse(m_core.ColorBackground, false, create))
            return;
        m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, QStringLiteral("Тайланг нэмсэн."));
        if (!form.IsHeading())
            EventFormEdit(form);
    } else if (r == 3) {
        const int from = m_data->Year();
        if (!AskYesNo(this, QStringLiteral("YearCopyQuestion"), QStringLiteral("Дараа он"),
                      QString::number(from) + QStringLiteral(" оны маягтуудыг ") + QString::number(from + 1) +
                          QStringLiteral(" онд хуулах уу? Тэр онд байгаа маягт хөндөгдөхгүй.")))
            return;
        TAppDB::YearCopyResult result;
        QString why;
        if (!m_data->ActionYearCopy(from, from + 1, result, why)) {
            m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, why);
            return;
        }
        m_forms.ToolMessage->BrowseMSG(
            m_core.ColorBackground,
            QString::number(from) + QStringLiteral(" оны маягтаас ") + QString::number(from + 1) +
                QStringLiteral(" онд ") + QString::number(result.Copied.size()) +
                QStringLiteral(" маягт хуулсан; ") + QString::number(result.Present.size()) +
                QStringLiteral(" маягт тэр онд аль хэдийн байсан тул хөндсөнгүй."));
    }
}

void TAppLUMIR::EventFormEdit(FormDefinition &Form)
{
    m_forms.WindowReportEdit->Browse(m_core.ColorBackground, Form, [this](const FormDefinition &F, QString &Why) {
        // The editor stays open with the reason when the database refuses, so nothing typed is lost.
        try {
            int marked = 0;
            const bool saved = m_data->BaseFormSave(F, Why, &marked);
            // The confirmed reports the change left failing are marked for their statistics users; the
            // administrator is told how many.
            if (saved && marked > 0)
                m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, FormChangeMarkedText(marked));
            return saved;
        } catch (const DataError &e) {
            Why = QStringLiteral("Маягтыг хадгалж чадсангүй. ") + e.Message();
            return false;
        }
    });
}

void TAppLUMIR::ActionHelpAboutExecute()
{
    if (m_forms.WindowAbout->Browse(m_core.ColorBackground, texts::ProgramName() + QStringLiteral(" тухай")) ==
        TWindowAbout::HelpResult)
        ActionHelpGuideExecute();
}

void TAppLUMIR::ActionHelpGuideExecute()
{
    if (!m_help) {
        m_help = new HelpWindow(this);
        new EscapeCloses(m_help);
    }
    const QMdiSubWindow *active = m_mdi->activeSubWindow();
    m_help->ShowPage(HelpPageNow(this, active ? active->widget() : nullptr));
}

void TAppLUMIR::ActionBaseUsersExecute()
{
    if (!EventAccessCheck(true))
        return;
    if (!m_data->CatalogueEditor()) {
        m_forms.ToolMessage->BrowseERR(m_core.ColorBackground, AdministratorOnlyText());
        return;
    }
    for (QMdiSubWindow *w : m_mdi->subWindowList())
        if (qobject_cast<UsersWindow *>(w->widget())) {
            m_mdi->setActiveSubWindow(w);
            return;
        }
    m_mdi->setActiveSubWindow(OpenReportWindow(new UsersWindow(*m_data)));
}

} // namespace lumir
