#pragma once
// Remembered window sizes: a window's size and state as the user left it, kept in the settings store's
// "Windows" section under the window's name, so the next run opens it the same way.

#include <QByteArray>
#include <QString>

namespace lumir {

class TSarvikOption;

// What was written for Window; empty when nothing was.
QByteArray ReadWindowSize(TSarvikOption &Store, const QString &Window);
void WriteWindowSize(TSarvikOption &Store, const QString &Window, const QByteArray &Value);

} // namespace lumir
