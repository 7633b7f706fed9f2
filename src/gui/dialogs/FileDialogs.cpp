#include "FileDialogs.h"

#include "ModalRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>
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

// The size, kind and date columns of the detailed file list. Qt fills them in the words of the desktop:
// sizes and dates in the system's language ("13 Dec", "KiB"), kinds from the platform's file-type database
// ("Microsoft Excel Worksheet"). Here sizes and dates are written the Mongolian way and the kinds are ours.
class MongolianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &Index, int Role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (Role != Qt::DisplayRole || !files || Index.column() < 1 || Index.column() > 3)
            return QIdentityProxyModel::data(Index, Role);
        const QFileInfo info = files->fileInfo(mapToSource(Index));
        if (Index.column() == 3)
            return FileDateText(info.lastModified());
        // A folder's kind is Qt's own word, which our catalogue of Qt's texts turns Mongolian; it has no size.
        if (info.isDir())
            return QIdentityProxyModel::data(Index, Role);
        return Index.column() == 1 ? FileSizeText(info.size()) : FileKindText(info.fileName());
    }
};

QLocale Mongolian()
{
    return QLocale(QLocale::Mongolian, QLocale::Mongolia);
}

} // namespace

QString FileSizeText(qint64 Bytes)
{
    // The traditional units (1024 bytes to the кБ) have Mongolian names; the IEC ones ("KiB") have none.
    return Mongolian().formattedDataSize(Bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString FileDateText(const QDateTime &When)
{
    return When.isValid() ? Mongolian().toString(When, QLocale::ShortFormat) : QString();
}

QString FileKindText(const QString &FileName)
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("xlsx"), QStringLiteral("Excel ажлын ном")},
        {QStringLiteral("xlsm"), QStringLiteral("Excel ажлын ном (макротой)")},
        {QStringLiteral("xls"), QStringLiteral("Excel 97-2003 ажлын ном")},
        {QStringLiteral("ods"), QStringLiteral("OpenDocument хүснэгт")},
        {QStringLiteral("csv"), QStringLiteral("CSV хүснэгт")},
        {QStringLiteral("txt"), QStringLiteral("Текст файл")},
        {QStringLiteral("json"), QStringLiteral("JSON файл")},
        {QStringLiteral("pdf"), QStringLiteral("PDF баримт")},
        {QStringLiteral("doc"), QStringLiteral("Word баримт")},
        {QStringLiteral("docx"), QStringLiteral("Word баримт")},
        {QStringLiteral("png"), QStringLiteral("Зураг")},
        {QStringLiteral("jpg"), QStringLiteral("Зураг")},
        {QStringLiteral("jpeg"), QStringLiteral("Зураг")},
        {QStringLiteral("bmp"), QStringLiteral("Зураг")},
        {QStringLiteral("gif"), QStringLiteral("Зураг")},
        {QStringLiteral("db"), QStringLiteral("Өгөгдлийн сан")},
        {QStringLiteral("sqlite"), QStringLiteral("Өгөгдлийн сан")},
        {QStringLiteral("sqlite3"), QStringLiteral("Өгөгдлийн сан")},
        {QStringLiteral("zip"), QStringLiteral("ZIP архив")},
        {QStringLiteral("exe"), QStringLiteral("Программ")},
        {QStringLiteral("lnk"), QStringLiteral("Товчлол")},
    };
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral("Файл");
    return kinds.value(suffix, suffix.toUpper() + QStringLiteral(" файл"));
}

void UseMongolianFileColumns(QFileDialog &Dialog)
{
    if (!Dialog.proxyModel())
        Dialog.setProxyModel(new MongolianFileColumns(&Dialog));
}

QString AskFileName(QFileDialog &Dialog, const QString &SuggestedName)
{
    // A native dialog would not carry our texts, and tests could not answer it.
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseMongolianFileColumns(Dialog);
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
