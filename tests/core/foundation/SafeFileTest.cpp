// Files are written through a temporary file beside the target and only ever replace regular files.
#include "foundation/SafeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace lumir;

namespace {
QByteArray Content(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}
// Everything in the folder but the named entries: temporary files left behind would show here.
QStringList Others(const QTemporaryDir &Dir, const QStringList &Known)
{
    QStringList left = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &k : Known)
        left.removeAll(k);
    return left;
}
} // namespace

TEST(SafeFile, ANewOrRegularFileIsReplacedWholeAndALinkStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(WriteFileSafely(path, "first", error)) << error.toStdString();
    EXPECT_EQ(Content(path), "first");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(WriteFileSafely(path, "second", error)) << error.toStdString();
    EXPECT_EQ(Content(path), "second");
#ifndef Q_OS_WIN // the owner-only bits and symbolic links of POSIX; Qt's "links" on Windows are shortcuts
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(WriteFileSafely(link, "through the link", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Content(path), "through the link");
#endif
    EXPECT_EQ(Others(dir, {QStringLiteral("out.csv"), QStringLiteral("link.csv")}), QStringList());
}

TEST(SafeFile, APipeADeviceOrAFolderIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.json"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QStringList targets{folder};
#ifndef Q_OS_WIN // named pipes and device files in the file system are POSIX's
    const QString fifo = dir.filePath(QStringLiteral("pipe.xlsx"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    targets << fifo << QStringLiteral("/dev/null");
#endif
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        QString error;
        EXPECT_FALSE(WriteFileSafely(target, "data", error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Файлд бичиж чадсангүй: ") + target)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("энгийн файл биш"))) << error.toStdString();
    }
#ifndef Q_OS_WIN
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
#endif
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(Others(dir, {QStringLiteral("pipe.xlsx"), QStringLiteral("folder.json")}), QStringList());
}

TEST(SafeFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form.json"));
    QString error;
    ASSERT_TRUE(WriteFileSafely(path, "old", error));
    {
        PendingFile pending(path);
        ASSERT_TRUE(pending.Ok()) << pending.Error().toStdString();
        QFile f(pending.Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    } // given up without Commit()
    EXPECT_EQ(Content(path), "old");
    EXPECT_EQ(Others(dir, {QStringLiteral("form.json")}), QStringList());

    EXPECT_FALSE(WriteFileSafely(dir.filePath(QStringLiteral("missing/form.json")), "x", error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файлд бичиж чадсангүй: "))) << error.toStdString();
}
