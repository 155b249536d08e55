/*
 * Tests for DeletePathSilently on two trees. The first is a folder holding a subfolder and files
 * whose names are not valid text in the platform's encoding; it is built and checked with native
 * system calls, so no part of the setup goes through Qt's name conversion. The second, on Linux
 * only, is a symbolic link to a folder: the link must go while the folder and its file stay. The
 * helpers in the unnamed namespace differ per platform but give the same result.
 */
#include "core/deletepath.h"
#include "core/nativepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

#ifdef Q_OS_WIN
// Names outside ASCII. Windows also takes unpaired surrogates, but wine keeps names in UTF-8 and
// refuses them.
const platform::NativeString OddFolder = L"dir-\u00E9t\u00E9\\";
const platform::NativeString OddFiles[] = {L"caf\u00E9.txt", L"r\xD83D\xDE00sum\u00E9.txt"};

bool MakeFolder(const platform::NativeString &path)
{
    return ::CreateDirectoryW(path.c_str(), nullptr);
}

bool MakeFile(const platform::NativeString &path)
{
    // CREATE_NEW fails if the name exists, so true means a new file was made.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle is closed at once, so no open handle stays on the file during the delete.
    return file != INVALID_HANDLE_VALUE && ::CloseHandle(file);
}

bool Exists(const platform::NativeString &path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
#else
// Names that are no valid text: bytes outside UTF-8.
const platform::NativeString OddFolder = "dir-\xE9t\xE9/";
const platform::NativeString OddFiles[] = {"caf\xE9.txt", "r\xE9sum\xE9.txt"};

bool MakeFolder(const platform::NativeString &path)
{
    return ::mkdir(path.c_str(), 0700) == 0;
}

bool MakeFile(const platform::NativeString &path)
{
    // O_EXCL, like CREATE_NEW, makes the call fail on an existing name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

bool Exists(const platform::NativeString &path)
{
    struct stat st {
    };
    // lstat does not follow links, so a link counts as present by itself.
    return ::lstat(path.c_str(), &st) == 0;
}
#endif

} // namespace

class TestDeletePath : public QObject
{
    Q_OBJECT

private slots:
    void folderWithNamesOutsideUtf8IsRemoved();
    // Wine makes no symbolic links: this case is checked on Linux only.
#ifndef Q_OS_WIN
    void linkIsRemovedNotItsFolder();
#endif
};

void TestDeletePath::folderWithNamesOutsideUtf8IsRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The trailing separator lets the folder and file names below be joined by plain
    // concatenation.
    const platform::NativeString folder =
        PathToNative(QDir::toNativeSeparators(dir.path() + QStringLiteral("/staging/")));
    const platform::NativeString inner = folder + OddFolder;
    QVERIFY(MakeFolder(folder));
    QVERIFY(MakeFolder(inner));
    // One file at each level, so the delete must go down into the subfolder.
    QVERIFY(MakeFile(folder + OddFiles[0]) && MakeFile(inner + OddFiles[1]));
    QVERIFY(DeletePathSilently(PathFromNative(folder)));
    QVERIFY(!Exists(folder));
    // Once the folder is gone, a second call returns false.
    QVERIFY(!DeletePathSilently(PathFromNative(folder)));
}

#ifndef Q_OS_WIN
void TestDeletePath::linkIsRemovedNotItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/dossier");
    const QString link = dir.path() + QStringLiteral("/lien");
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/garde.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(folder, link));
    // Even with a trailing slash, only the link may be removed, not the folder it points to.
    QVERIFY(DeletePathSilently(link + u'/'));
    QVERIFY(!QFileInfo(link).isSymLink());
    // The file in the target folder survives, so the folder's contents were not deleted through
    // the link.
    QVERIFY(QFile::exists(folder + QStringLiteral("/garde.txt")));
}
#endif

QTEST_GUILESS_MAIN(TestDeletePath)
#include "tst_deletepath.moc"
