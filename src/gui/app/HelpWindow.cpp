/*
 * Builds the guide window, a text browser over pages under qrc:/help/ with a button back to the
 * contents, and picks the page that F1 opens. ShowPage loads a page, matches the window's modality
 * to whatever application-modal dialog is active, centres the window over its owner the first
 * time, and raises it. HelpPageFor maps a window's object name to a page, falling back to the
 * contents. HelpPageNow prefers the front window when it is a dialog other than the main window or
 * the guide, else the work area's active child.
 */
#include "HelpWindow.h"

#include <QApplication>
#include <QHash>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumir {

namespace {
// The contents page, used for an empty page name, for any window without a page of its own, and by
// the back button.
const QString IndexPage = QStringLiteral("index.html");
}

HelpWindow::HelpWindow(QWidget *Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Тусламж"));
    resize(640, 560);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    auto *back = new QPushButton(QStringLiteral("Агуулга"), this);
    back->setObjectName(QStringLiteral("HelpContents"));
    connect(back, &QPushButton::clicked, this, [this] { ShowPage(IndexPage); });
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(6, 6, 6, 6);
    all->addWidget(m_browser, 1);
    all->addWidget(back, 0, Qt::AlignLeft);
}

void HelpWindow::ShowPage(const QString &Page)
{
    m_browser->setSource(QUrl(QStringLiteral("qrc:/help/") + (Page.isEmpty() ? IndexPage : Page)));
    // A window shown beside an application-modal dialog would be blocked by it.
    const QWidget *modal = QApplication::activeModalWidget();
    // When the guide itself is the active modal widget, its modality is kept. Another modal widget
    // makes it application-modal. With none it becomes non-modal.
    const Qt::WindowModality wanted = modal == this ? windowModality() : modal ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != wanted) {
        // Qt applies a new modality only when the window is shown again, so it is hidden first;
        // show() below brings it back.
        hide();
        setWindowModality(wanted);
    }
    if (!m_placed && parentWidget()) {
        // Left to itself the window manager puts a new window in a corner of the screen, away from the work.
        const QRect owner = parentWidget()->window()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

QString HelpPageFor(const QWidget *Window)
{
    static const QHash<QString, QString> pages = {
        {QStringLiteral("TEntryReportWin"), QStringLiteral("entry.html")},
        {QStringLiteral("TTotalReportWin"), QStringLiteral("consolidation.html")},
        {QStringLiteral("TTotalSumaWin"), QStringLiteral("consolidation.html")},
        {QStringLiteral("UsersWindow"), QStringLiteral("admin.html")},
        {QStringLiteral("TSubmissionOverviewWin"), QStringLiteral("overview.html")},
        {QStringLiteral("TWindowAudit"), QStringLiteral("audit.html")},
        {QStringLiteral("ConflictWindow"), QStringLiteral("copy.html")},
    };
    return Window ? pages.value(Window->objectName(), IndexPage) : IndexPage;
}

QString HelpPageNow(const QWidget *Main, const QWidget *ActiveChild)
{
    const QWidget *front = QApplication::activeWindow();
    // A front window whose name maps to no page falls through to the active child rather than
    // giving the contents.
    if (front && front != Main && !qobject_cast<const HelpWindow *>(front))
        if (const QString page = HelpPageFor(front); page != IndexPage)
            return page;
    return HelpPageFor(ActiveChild);
}

} // namespace lumir
