#include "FileDialogs.h"

#include "ModalRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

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

// The kinds of file by extension, as the detailed list names them.
const QHash<QString, QString> &Kinds()
{
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("xlsx"), QStringLiteral("Excel ажлын ном")},
        {QStringLiteral("xlsm"), QStringLiteral("Excel ажлын ном")},
        {QStringLiteral("xls"), QStringLiteral("Excel 97-2003 ажлын ном")},
        {QStringLiteral("ods"), QStringLiteral("ODS хүснэгт")},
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
    return kinds;
}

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
    const QHash<QString, QString> &kinds = Kinds();
    const QString suffix = QFileInfo(FileName).suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral("Файл");
    return kinds.value(suffix, suffix.toUpper() + QStringLiteral(" файл"));
}

void UseMongolianFileColumns(QFileDialog &Dialog)
{
    if (!Dialog.proxyModel())
        Dialog.setProxyModel(new MongolianFileColumns(&Dialog));
    // Qt sizes the columns for its own English texts; ours are longer and would be cut.
    auto *list = Dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    const QFontMetrics metrics(list->font());
    const auto widest = [&metrics](const QStringList &Texts) {
        int w = 0;
        for (const QString &t : Texts)
            w = std::max(w, metrics.horizontalAdvance(t));
        return w + 2 * metrics.averageCharWidth() + 8;
    };
    QStringList kinds = Kinds().values();
    kinds << QStringLiteral("Файл");
    const QDateTime late(QDate(2000, 12, 28), QTime(23, 58));
    list->header()->resizeSection(1, widest({FileSizeText(999 * 1024 + 900), FileSizeText(999)}));
    list->header()->resizeSection(2, widest(kinds));
    list->header()->resizeSection(3, widest({FileDateText(late)}));
    // Wide enough to show all four columns beside the places list.
    int columns = 0;
    for (int c = 0; c < 4; ++c)
        columns += list->header()->sectionSize(c);
    // The places beside the list ("Компьютер") are wider in Mongolian too.
    int places = 0;
    auto *side = Dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = Dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (side && splitter && side->model()) {
        QStringList names;
        for (int r = 0; r < side->model()->rowCount(); ++r)
            names << side->model()->index(r, 0).data().toString();
        places = widest(names) + side->iconSize().width() + 3 * metrics.averageCharWidth() + 16;
        splitter->setSizes({places, columns});
    }
    const int wanted = places + columns + 8 * metrics.averageCharWidth();
    if (Dialog.width() < wanted)
        Dialog.resize(wanted, Dialog.height());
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
