#include "HelpWindow.h"

#include <QHash>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace lumir {

namespace {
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
    };
    return Window ? pages.value(Window->objectName(), IndexPage) : IndexPage;
}

} // namespace lumir
