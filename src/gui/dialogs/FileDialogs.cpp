#include "FileDialogs.h"

#include "ModalRunner.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumir {

namespace {

QString &LastFolder()
{
    static QString folder;
    return folder;
}

QString StartFolder()
{
    if (!LastFolder().isEmpty() && QFileInfo(LastFolder()).isDir())
        return LastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

QString AskFileName(QFileDialog &Dialog, const QString &SuggestedName)
{
    // A native dialog would not carry our texts, and tests could not answer it.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setDirectory(StartFolder());
    if (!SuggestedName.isEmpty())
        Dialog.selectFile(SuggestedName);
    if (RunModal(Dialog) != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = Dialog.selectedFiles().constFirst();
    if (!chosen.isEmpty())
        LastFolder() = QFileInfo(chosen).absolutePath();
    return chosen;
}

} // namespace lumir
