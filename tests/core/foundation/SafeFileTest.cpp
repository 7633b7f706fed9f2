// Files are written through a temporary file beside the target and only ever replace regular files.
#include "foundation/SafeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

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

TEST(SafeFile, ANewOrRegularFileIsReplacedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QString error;
    ASSERT_TRUE(WriteFileSafely(path, "first", error)) << error.toStdString();
    EXPECT_EQ(Content(path), "first");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(WriteFileSafely(path, "second", error)) << error.toStdString();
    EXPECT_EQ(Content(path), "second");
#ifndef Q_OS_WIN // the owner-only bits of POSIX
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
#endif
    EXPECT_EQ(Others(dir, {QStringLiteral("out.csv")}), QStringList());
}

// A name as long as a file name may be (255 bytes on the usual file systems) is written; the temporary file
// beside it once took the target's whole name and a suffix, and was refused as "File name too long".
TEST(SafeFile, ANameAtTheFileSystemsLimitIsWritten)
{
    QTemporaryDir dir;
    for (const int length : {249, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('n')) + QStringLiteral(".csv");
        QString error;
        ASSERT_TRUE(WriteFileSafely(dir.filePath(name), "data", error)) << error.toStdString();
        EXPECT_EQ(Content(dir.filePath(name)), "data");
        EXPECT_EQ(Others(dir, {name}), QStringList());
        ASSERT_TRUE(QFile::remove(dir.filePath(name)));
    }
}

#ifndef Q_OS_WIN // symbolic links, named pipes and device files in the file system are POSIX's
// A link is refused whatever it points at (a file, a pipe, a device, nothing): neither the link nor what it
// points at changes, and nothing is made where a dangling link points.
TEST(SafeFile, ALinkIsRefusedWhateverItPointsAt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("real.csv"));
    QString error;
    ASSERT_TRUE(WriteFileSafely(file, "kept", error));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = dir.filePath(QStringLiteral("missing.csv"));
    const struct {
        const char *What;
        QString Target;
    } cases[] = {
        {"a regular file", file}, {"a pipe", fifo}, {"a device", QStringLiteral("/dev/null")}, {"nothing", missing}};
    QStringList known{QStringLiteral("real.csv"), QStringLiteral("pipe")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString link = dir.filePath(QStringLiteral("link-%1.csv").arg(known.size()));
        ASSERT_TRUE(QFile::link(c.Target, link));
        known << QFileInfo(link).fileName();
        EXPECT_FALSE(WriteFileSafely(link, "through the link", error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Файлд бичиж чадсангүй: ") + link)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("холбоос"))) << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(c.Target).absoluteFilePath());
    }
    EXPECT_EQ(Content(file), "kept");
    EXPECT_FALSE(QFileInfo::exists(missing));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Others(dir, known), QStringList());
}

// A link put in the target's place while the file is written is refused at the last check; one put there
// after that check, just before the rename, is replaced by the rename itself: what it points at is never
// written either way.
TEST(SafeFile, ALinkThatAppearsWhileWritingIsNeverFollowed)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.db"));
    QString error;
    ASSERT_TRUE(WriteFileSafely(victim, "precious", error));
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    {
        PendingFile pending(target);
        ASSERT_TRUE(pending.Ok()) << pending.Error().toStdString();
        QFile f(pending.Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("export");
        f.close();
        ASSERT_TRUE(QFile::link(victim, target)); // while the export was being written
        EXPECT_FALSE(pending.Commit());
        EXPECT_TRUE(pending.Error().contains(QStringLiteral("холбоос"))) << pending.Error().toStdString();
    }
    EXPECT_EQ(Content(victim), "precious");
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    ASSERT_TRUE(QFile::remove(target));

    SetBeforeRenameForTesting([&](const QString &Target) {
        EXPECT_EQ(Target, target);
        EXPECT_TRUE(QFile::link(victim, Target)); // after the last check: the narrowest window there is
    });
    const bool written = WriteFileSafely(target, "export", error);
    SetBeforeRenameForTesting({});
    ASSERT_TRUE(written) << error.toStdString();
    EXPECT_EQ(Content(victim), "precious");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(Content(target), "export");
    EXPECT_EQ(Others(dir, {QStringLiteral("victim.db"), QStringLiteral("out.csv")}), QStringList());
}
#endif

// While a database file is open no output replaces it or its journals, under any name that reaches it; once
// it is closed it is a file like any other.
TEST(SafeFile, TheOpenDatabaseAndItsJournalsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("sub"))));
    const QString database = dir.filePath(QStringLiteral("lumir.db"));
    QString error;
    ASSERT_TRUE(WriteFileSafely(database, "SQLite format 3", error));
    QStringList names{database,
                      database + QStringLiteral("-wal"),
                      database + QStringLiteral("-journal"),
                      database + QStringLiteral("-shm"),
                      dir.filePath(QStringLiteral("sub/../lumir.db")),
                      dir.filePath(QStringLiteral("./lumir.db-wal"))};
#ifndef Q_OS_WIN // another name of the same file, and a folder reached through a link
    const QString hard = dir.filePath(QStringLiteral("hard.csv"));
    ASSERT_EQ(::link(QFile::encodeName(database).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("sub/up"))));
    names << hard << dir.filePath(QStringLiteral("sub/up/lumir.db"));
#endif
    {
        const OutputGuard open(database);
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_FALSE(WriteFileSafely(name, "a,b\n", error));
            EXPECT_TRUE(error.contains(QStringLiteral("нээлттэй байгаа өгөгдлийн сангийн файл")))
                << error.toStdString();
        }
        EXPECT_EQ(Content(database), "SQLite format 3");
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
        EXPECT_TRUE(WriteFileSafely(dir.filePath(QStringLiteral("lumir.db.csv")), "a,b\n", error));
    }
    EXPECT_TRUE(WriteFileSafely(database + QStringLiteral("-wal"), "closed", error)) << error.toStdString();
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
