/*
 * Loads Qt's compiled-in texts catalogue and installs it; a failed load or install deletes the
 * translator and returns false.
 */
#include "QtTexts.h"

#include <QCoreApplication>
#include <QTranslator>

namespace lumir {

bool InstallQtTexts(QCoreApplication &App)
{
    auto *texts = new QTranslator(&App);
    if (!texts->load(QStringLiteral(":/translations/qtbase_mn.qm")) || !QCoreApplication::installTranslator(texts)) {
        delete texts;
        return false;
    }
    return true;
}

} // namespace lumir
