/*
 * Remembers window geometry and dialog sizes in one settings store, held in a file-level pointer
 * that every function checks first, so all of them do nothing until SetSizeStore names a store.
 * The main window's state is stored as Qt's saveGeometry bytes, while a dialog's size is stored as
 * a QSize written with QDataStream; each Restore reads only the form its own Keep wrote.
 */
#include "RememberedSizes.h"

#include "app/WindowSizes.h"

#include <QDataStream>
#include <QIODevice>
#include <QScreen>
#include <QWidget>

namespace lumir {

namespace {
TSarvikOption *g_store = nullptr;
} // namespace

void SetSizeStore(TSarvikOption *Store)
{
    g_store = Store;
}

void ForgetSizeStore(const TSarvikOption *Store)
{
    // Clears the pointer only when Store is the one in use, so forgetting an older store leaves a
    // newer one in place.
    if (g_store == Store)
        g_store = nullptr;
}

bool RestoreWindowState(QWidget *Window, const QString &Name)
{
    if (!g_store)
        return false;
    const QByteArray kept = ReadWindowSize(*g_store, Name);
    return !kept.isEmpty() && Window->restoreGeometry(kept);
}

void KeepWindowState(const QWidget *Window, const QString &Name)
{
    if (g_store)
        WriteWindowSize(*g_store, Name, Window->saveGeometry());
}

bool RestoreDialogSize(QWidget *Dialog, const QString &Name)
{
    if (!g_store)
        return false;
    QByteArray kept = ReadWindowSize(*g_store, Name);
    QDataStream in(&kept, QIODevice::ReadOnly);
    QSize size;
    in >> size;
    // An absent entry gives an empty buffer, so the read fails or yields an invalid size, and the
    // dialog keeps its own size.
    if (in.status() != QDataStream::Ok || !size.isValid())
        return false;
    // Never below what the content needs nor beyond the screen, whatever the store says.
    if (const QScreen *screen = Dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    // The screen bound is applied before the minimum, so the minimum wins: for example, a stored
    // 1600x900 on a 1280x720 screen becomes 1280x720, then grows to at least the minimum size.
    Dialog->resize(size.expandedTo(Dialog->minimumSize()));
    return true;
}

void KeepDialogSize(const QWidget *Dialog, const QString &Name)
{
    if (!g_store)
        return;
    QByteArray kept;
    QDataStream out(&kept, QIODevice::WriteOnly);
    out << Dialog->size();
    WriteWindowSize(*g_store, Name, kept);
}

} // namespace lumir
