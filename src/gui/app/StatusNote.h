#pragma once
// What a finished command tells in the main window's status bar: where a save, an export or a picture went,
// so the user need not look for it. A window outside the main window (a test's) has no bar; the note is then
// only returned.

#include <QString>

class QWidget;

namespace lumir {

// Shows Text in the status bar of the main window that holds From, for a while; returns Text.
QString ShowStatus(QWidget *From, const QString &Text);

QString SavedStatusText(const QString &Report, bool Correct);
QString WrittenStatusText(const QString &File);

} // namespace lumir
