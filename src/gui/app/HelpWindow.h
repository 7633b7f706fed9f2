#pragma once
// The Mongolian user guide, bundled with the program: one window titled "Тусламж" that browses the pages.

#include <QWidget>

class QTextBrowser;

namespace lumir {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *Owner);

    // Shows the page (a file name of the guide, such as "entry.html") and brings the window up: the first
    // time centred over the owner's window, later where the user left it. Over a modal dialog (the audit
    // list) the guide is modal itself until closed, so that it takes keys and clicks and is not left
    // frozen behind the dialog.
    void ShowPage(const QString &Page);
    QTextBrowser *Browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
    bool m_placed = false;
};

// The guide's page about a window of the work area or a dialog, by the window's object name; the contents
// for any other.
QString HelpPageFor(const QWidget *Window);
// The page F1 opens: that of the window in front when it is neither Main nor the guide and has a page (a
// dialog such as the audit list), else that of ActiveChild, the work area's active window.
QString HelpPageNow(const QWidget *Main, const QWidget *ActiveChild);

} // namespace lumir
