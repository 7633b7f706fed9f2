// The main window's frame: the client area and its picture, the status bar, the running of a command and
// the report windows it opens.
#include "AppNORV.h"

#include "AppPictures.h"
#include "ReportWindows.h"
#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/RememberedSizes.h"
#include "dialogs/ModalRunner.h"
#include "dialogs/NolMessage.h"
#include "store/ReportStore.h"
#include "store/StoreError.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <cmath>
#include <stdexcept>

namespace lumir {

namespace {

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

    MakeActions();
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

void TAppLUMIR::AttachModules(ReportStore &Store, const AppForms &Forms, std::function<void()> Reconnect,
                              std::function<void()> BeforeStatus)
{
    m_store = &Store;
    m_forms = Forms;
    m_reconnect = std::move(Reconnect);
    m_beforeStatus = std::move(BeforeStatus);
}

QPoint TAppLUMIR::FacePosition(QSize AreaSize, QSize PictureSize)
{
    return {RoundHalfEven((AreaSize.width() - PictureSize.width()) / 2.0),
            RoundHalfEven((AreaSize.height() - PictureSize.height()) / 2.0) - 10};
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
    // Only a program on a unit's copy shows this one: the copy and whether its source answers.
    m_copyPanel = new QLabel(bar);
    m_copyPanel->setObjectName(QStringLiteral("MasterStatusCopy"));
    m_copyPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_copyPanel->setContentsMargins(4, 0, 4, 0);
    m_copyPanel->setVisible(false);
    bar->addWidget(m_copyPanel);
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
    } catch (const StoreError &e) {
        ShowCommandError(QStringLiteral("Мэдээллийн сантай ажиллах үед алдаа гарлаа."), StoreErrorText(e), e.Details());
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
    if (m_beforeStatus)
        m_beforeStatus();
    m_panels[1]->setText(m_core.ServerStatusText());
    m_panels[2]->setText(m_core.UserStatusText());
    QString title = m_core.MainTitleText();
    if (m_copy)
        title += QStringLiteral(" [хуулбар: ") + m_copy->Service + QLatin1Char(']');
    setWindowTitle(title);
    ActionFileUserPass->setVisible(m_core.UserOnline());
    UpdateCopyActions();
}

bool TAppLUMIR::AnyChildOpen() const
{
    return !m_mdi->subWindowList().isEmpty();
}

void TAppLUMIR::CloseOnEscape(QWidget *Window)
{
    new EscapeCloses(Window);
}

QMdiSubWindow *TAppLUMIR::OpenReportWindow(QWidget *Window)
{
    QMdiSubWindow *sub = m_mdi->addSubWindow(Window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    ClaimCloseKey(sub);
    CloseOnEscape(sub);
    sub->showMaximized();
    return sub;
}

void TAppLUMIR::NotInThisBuild(const QString &Window)
{
    m_forms.ToolMessage->BrowseMSG(m_core.ColorBackground, Window + QStringLiteral(" энэ хувилбарт алга байна."));
}

void TAppLUMIR::ShowAppMessage(int Code)
{
    lumir::ShowAppMessage(*m_forms.ToolMessage, m_core, Code);
}

} // namespace lumir
