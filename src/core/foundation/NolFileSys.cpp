/*
 * Maps NolEnumWinSysFolder kinds onto Qt's standard folders as '/'-separated paths that end in '/'
 * unless empty. SpecialFolderBase adds a subfolder to such a path and creates it.
 */
#include "NolFileSys.h"

#include <QDir>
#include <QStandardPaths>

namespace lumir {

namespace {
QString WithSeparator(QString p)
{
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}
} // namespace

QString SpecialFolderPath(NolEnumWinSysFolder Kind)
{
    QString p;
    switch (Kind) {
    // None gives empty, as does any kind whose folder Qt cannot name; callers read empty as no
    // folder.
    case NolEnumWinSysFolder::VelSysFolderNone: return {};
    case NolEnumWinSysFolder::VelSysFolderRoaming:
#ifdef Q_OS_WIN
        // The roaming profile's folder; Qt's generic configuration folder is the local one on Windows.
        p = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        if (p.isEmpty())
#endif
            p = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case NolEnumWinSysFolder::VelSysFolderLocal:
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case NolEnumWinSysFolder::VelSysFolderDocument:
        p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case NolEnumWinSysFolder::VelSysFolderProgram: {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // The last of Qt's generic data locations, which Qt lists after the writable one. Empty
        // when Qt lists none.
        p = all.isEmpty() ? QString() : all.last();
        break;
    }
    }
    return WithSeparator(QDir::fromNativeSeparators(p));
}

QString SpecialFolderBase(NolEnumWinSysFolder Kind, const QString &Sub)
{
    QString p = SpecialFolderPath(Kind);
    if (p.isEmpty())
        return p;
    p += QDir::fromNativeSeparators(Sub);
    // Created together with its parents. A failure to create is not reported: the path is returned
    // all the same.
    QDir().mkpath(p);
    return WithSeparator(p);
}

} // namespace lumir
