// The main window's commands as actions, menus and tool bar buttons, and the commands it routes to the active
// report window or to help.
#include "AppNORV.h"

#include "AppPictures.h"
#include "HelpWindow.h"
#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "dialogs/dlgTAbout.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace lumir {

// BuildMenu and BuildToolBar add the actions created here, so this runs before them. m_mdi must
// already exist for the cascade connection below.
void TAppLUMIR::MakeActions()
{
    // Stored on each action as its "category" property; these four and "Copy" are the only values
    // set.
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
    // An empty hint leaves both the tooltip and the status text empty.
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
    // No handler is given, so MakeAction connects nothing. The action goes straight to the work
    // area's cascade and stays disabled until UpdateReportActions finds an open child window.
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

    const QString copy = QStringLiteral("Copy");
    // UpdateCopyActions in the copy commands decides whether each of these is shown, from whether
    // a copy is open and whether the server profile is a service.
    ActionCopyPull = MakeAction("ActionCopyPull", copy, QStringLiteral("Хуулбар &татах"), {},
                                QStringLiteral("Хуулбар|Байгууллагын тайлангуудыг холбоогүй ажиллах хуулбарт татах"),
                                &TAppLUMIR::ActionCopyPullExecute);
    ActionCopySend = MakeAction("ActionCopySend", copy, QStringLiteral("&Илгээх"), {},
                                QStringLiteral("Илгээх|Хуулбарт өөрчилсөн тайлангуудыг сервер рүү илгээх"),
                                &TAppLUMIR::ActionCopySendExecute);
    ActionCopyConflicts =
        MakeAction("ActionCopyConflicts", copy, QStringLiteral("&Зөрчил"), {},
                   QStringLiteral("Зөрчил|Сервер дээр өөрчлөгдсөн тайлангийн утгыг хуулбарынхтай харьцуулж сонгох"),
                   &TAppLUMIR::ActionCopyConflictsExecute);

    // Exactly the actions that BuildToolBar puts on the bar get icons here; the cascade action got
    // its own above.
    ActionFileUser->setIcon(ToolIcon(ToolPicture::User));
    ActionReportEntry->setIcon(ToolIcon(ToolPicture::Entry));
    ActionReportSave->setIcon(ToolIcon(ToolPicture::Save));
    ActionReportCheck->setIcon(ToolIcon(ToolPicture::Check));
    ActionReportExport->setIcon(ToolIcon(ToolPicture::Export));
    ActionReportCalc->setIcon(ToolIcon(ToolPicture::Calc));
    ActionFileConfig->setIcon(ToolIcon(ToolPicture::Config));
    ActionFileExit->setIcon(ToolIcon(ToolPicture::Exit));
}

// Creates an action owned by the main window. Its shortcut, tooltip and status text come from the
// arguments, and its handler is run through RunCommand when it is triggered.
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
    // A null handler leaves the action unconnected, so the caller wires it up itself.
    if (Handler)
        connect(a, &QAction::triggered, this, [this, Handler] { RunCommand(Handler); });
    return a;
}

// Menus are filled from the actions made by MakeActions. m_copyMenu and m_helpMenu are kept:
// UpdateCopyActions shows or hides the copy menu through its menuAction, and RefreshWindowMenu
// rebuilds the tail of the help menu.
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

    m_copyMenu = menuBar()->addMenu(QStringLiteral("&Хуулбар"));
    m_copyMenu->setObjectName(QStringLiteral("MenuCopy"));
    m_copyMenu->addAction(ActionCopyPull);
    m_copyMenu->addAction(ActionCopySend);
    m_copyMenu->addAction(ActionCopyConflicts);

    m_helpMenu = menuBar()->addMenu(QStringLiteral("Т&усламж"));
    m_helpMenu->addAction(ActionHelpGuide);
    m_helpMenu->addAction(ActionHelpAbout);
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(ActionHelpCascade);
    // Everything after this separator is the window list that RefreshWindowMenu rebuilds. It stays
    // hidden while no child window is open.
    m_windowListStart = m_helpMenu->addSeparator();
    m_windowListStart->setVisible(false);
    connect(m_helpMenu, &QMenu::aboutToShow, this, &TAppLUMIR::RefreshWindowMenu);
    // The actions carry tooltips for the tool bar. Menus would otherwise show them as well.
    for (QMenu *m : {file, report, base, m_copyMenu, m_helpMenu})
        m->setToolTipsVisible(false);
}

// The open child windows at the end of the help menu, the active one ticked.
void TAppLUMIR::RefreshWindowMenu()
{
    // items is a copy taken before any removal, so the indices stay valid while entries are taken
    // out of the live menu. Each old window entry is removed and deleted, so the list does not
    // grow with every opening of the menu.
    const QList<QAction *> items = m_helpMenu->actions();
    for (qsizetype i = items.indexOf(m_windowListStart) + 1; i < items.size(); ++i) {
        m_helpMenu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    m_windowListStart->setVisible(!windows.isEmpty());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *w = windows[i];
        // Numbered from 1 with an ampersand, so the first window's entry reads "&1 title" and its
        // digit works as the mnemonic.
        QAction *a = m_helpMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        // The entry only activates w. The list is rebuilt on every opening, so it matches the
        // windows open at that moment.
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

// The bar is fixed: it cannot be moved, floated or switched off. Its buttons show a 50 by 50 icon
// with text underneath.
void TAppLUMIR::BuildToolBar()
{
    MasterToolBar = addToolBar(QStringLiteral("MasterToolBar"));
    MasterToolBar->setObjectName(QStringLiteral("MasterToolBar"));
    MasterToolBar->setMovable(false);
    MasterToolBar->setFloatable(false);
    MasterToolBar->setIconSize(QSize(50, 50));
    MasterToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // With the toggle hidden and the window's context menu turned off, the user has no way to hide
    // the tool bar.
    MasterToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    // A button shows the action's picture and hints, with its own shorter caption where it has one.
    auto button = [this](QAction *Action, const QString &Caption) {
        // Without a caption, the menu's own action is put on the bar. With one, a second action
        // owned by the tool bar carries the same icon and hints, forwards its trigger to the
        // original, and copies the original's enabled state on each change. The icon is copied
        // only once.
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
        // Gives every button on the bar the same minimum size, 88 by 70, whatever its caption.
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

// Save, check, import and export belong to the report window, so these four handlers only route
// the command to the active one.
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

// Null when no child window is active or when the active one holds something other than a
// ReportWindow.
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
    // A window that does not offer the command may still give a message code explaining why. A
    // code of zero means nothing is shown.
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

// The About dialog can return HelpResult, which opens the guide from there.
void TAppLUMIR::ActionHelpAboutExecute()
{
    if (m_forms.WindowAbout->Browse(m_core.ColorBackground, texts::ProgramName() + QStringLiteral(" тухай")) ==
        TWindowAbout::HelpResult)
        ActionHelpGuideExecute();
}

void TAppLUMIR::ActionHelpGuideExecute()
{
    // The guide window is created on first use and then reused, so it keeps its place and its
    // m_placed flag between openings.
    if (!m_help) {
        m_help = new HelpWindow(this);
        CloseOnEscape(m_help);
    }
    const QMdiSubWindow *active = m_mdi->activeSubWindow();
    // The page comes from the front dialog when it has one, else from the widget of the active
    // child window; with no active child, HelpPageFor receives null and gives the contents.
    m_help->ShowPage(HelpPageNow(this, active ? active->widget() : nullptr));
}

} // namespace lumir
