#include "core/deletepath.h"
#include "core/nativepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class TestDeletePath : public QObject
{
    Q_OBJECT

private slots:
    void folderWithNamesOutsideUtf8IsRemoved();
    void linkIsRemovedNotItsFolder();
};

void TestDeletePath::folderWithNamesOutsideUtf8IsRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString() + "/staging/";
    const std::string inner = folder + "dir-\xE9t\xE9/";
    QVERIFY(::mkdir(folder.c_str(), 0700) == 0 && ::mkdir(inner.c_str(), 0700) == 0);
    for (const std::string &file : {folder + "caf\xE9.txt", inner + "r\xE9sum\xE9.txt"}) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(DeletePathSilently(PathFromNative(folder)));
    struct stat st {
    };
    QCOMPARE(::lstat(folder.c_str(), &st), -1);
    QVERIFY(!DeletePathSilently(PathFromNative(folder)));
}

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
    QVERIFY(DeletePathSilently(link + u'/'));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFile::exists(folder + QStringLiteral("/garde.txt")));
}

QTEST_GUILESS_MAIN(TestDeletePath)
#include "tst_deletepath.moc"
