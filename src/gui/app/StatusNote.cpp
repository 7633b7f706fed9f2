/*
 * Finds the nearest QMainWindow above a widget and shows a note in its status bar for 15 seconds,
 * and builds the notes for a saved report and a written file.
 */
#include "StatusNote.h"

#include <QDir>
#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

namespace lumir {

QString ShowStatus(QWidget *From, const QString &Text)
{
    for (QWidget *w = From; w; w = w->parentWidget())
        if (auto *main = qobject_cast<QMainWindow *>(w)) {
            main->statusBar()->showMessage(Text, 15000);
            break;
        }
    return Text;
}

QString SavedStatusText(const QString &Report, bool Correct)
{
    return QStringLiteral("«") + Report + QStringLiteral("» өгөгдлийн санд хадгалагдлаа") +
           (Correct ? QStringLiteral(".") : QStringLiteral(" (алдаатай)."));
}

QString WrittenStatusText(const QString &File)
{
    // Native separators, so on Windows the path shows with backslashes.
    return QStringLiteral("Файлд бичив: ") + QDir::toNativeSeparators(File);
}

} // namespace lumir
