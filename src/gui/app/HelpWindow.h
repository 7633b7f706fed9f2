#pragma once
// The Mongolian user guide, bundled with the program: one window titled "Тусламж" that browses the pages.

#include <QWidget>

class QTextBrowser;

namespace lumir {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *Owner);

    // Shows the page (a file name of the guide, such as "entry.html") and brings the window up.
    void ShowPage(const QString &Page);
    QTextBrowser *Browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

// The guide's page about a window of the work area, by the window's object name; the contents for any other.
QString HelpPageFor(const QWidget *Window);

} // namespace lumir
