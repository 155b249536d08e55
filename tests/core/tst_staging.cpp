#include "core/copyengine.h"
#include "core/nativepath.h"
#include "core/staging.h"

#include "../support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{

const qint64 SourceTime = 1647340245123; // a UTC time with milliseconds

struct stat StatOf(const QString &path)
{
    struct stat st {
    };
    if (::lstat(PathToNative(path).c_str(), &st) != 0)
        st.st_ino = 0;
    return st;
}

qint64 MsecsOf(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

bool MakeFile(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(content) != content.size())
        return false;
    file.close();
    const timespec time{time_t(SourceTime / 1000), long(SourceTime % 1000) * 1000000};
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, PathToNative(path).c_str(), times, 0) == 0 &&
           ::chmod(PathToNative(path).c_str(), mode) == 0;
}

class RecordingSink : public CopySink
{
public:
    explicit RecordingSink(int rows) : history(rows) {}
    void setRowResult(int row, RowResult result, bool gridOnly) override
    {
        const QString word = RowResultWord(result);
        history[row] << (gridOnly ? "grid:" + word : word);
    }
    void fileStarted(int, const QString &) override {}
    void message(const QString &text) override { messages << text; }
    bool isExcluded(const QString &) override { return false; }
    void bytesCopied(qint64 bytes) override { copied += bytes; }
    void fileFailed(int row, const QString &path, const QString &reason) override
    {
        failures << QStringLiteral("%1 %2: %3").arg(row).arg(path, reason);
    }

    QList<QStringList> history;
    QStringList messages;
    QStringList failures;
    qint64 copied = 0;
};

} // namespace

class TestStaging : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stagedByLinkOnTheSourceVolume();
    void stagedByCopyOnAnotherVolume();
    void wordsAndFailuresAsForACopy_data();
    void wordsAndFailuresAsForACopy();
    void removalLeavesTheSources();
    void removalWithoutThreadsToSpare();
    void archiveKeepsItsPermissions_data();
    void archiveKeepsItsPermissions();
    void changedFilesAfterStaging_data();
    void changedFilesAfterStaging();

private:
    // A staging folder for the source folder, on the source's volume or on another one.
    bool createStaging(StagingFolder &staging, bool otherVolume);
    // a.txt and sub/b.sh staged into a new staging folder on the source's volume.
    void stageBoth(StagingFolder &staging, RecordingSink &sink);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_otherVolume;
    QString m_source;
};

void TestStaging::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + "/src/";
    QVERIFY(MakeFile(m_source + "a.txt", "alpha", 0640));
    QVERIFY(MakeFile(m_source + "sub/b.sh", QByteArray(100000, 'b'), 0751));
}

bool TestStaging::createStaging(StagingFolder &staging, bool otherVolume)
{
    QString temp = m_dir->path() + "/temp/";
    if (otherVolume) {
        // /dev/shm is a memory file system on Linux; the test's temporary folder is on a disk.
        m_otherVolume = std::make_unique<QTemporaryDir>("/dev/shm/tarsel-test-XXXXXX");
        if (!m_otherVolume->isValid())
            return false;
        temp = m_otherVolume->path() + "/";
    }
    staging.create(QDir().mkpath(temp) ? temp : QString(), "u-PC@src_2022-03-15.ZIP");
    return staging.onVolumeOf(m_source) != otherVolume;
}

void TestStaging::stageBoth(StagingFolder &staging, RecordingSink &sink)
{
    QVERIFY2(createStaging(staging, false), "the staging folder is not on the source's volume");
    QCOMPARE(RunCopy(RowsOf({m_source + "a.txt", m_source + "sub/b.sh"}), m_source, staging.path(),
                     false, sink, CopyMode::Stage)
                 .failed,
             0);
}

// A staged file is the source itself under a second name: no byte is copied, and 7-Zip packs
// it as a plain file with its whole content.
void TestStaging::stagedByLinkOnTheSourceVolume()
{
    StagingFolder staging;
    RecordingSink sink(2);
    stageBoth(staging, sink);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sink.history[0], (QStringList{"", CoreTexts::RowCreated}));
    QCOMPARE(sink.history[1],
             (QStringList{"grid:" + CoreTexts::RowCreated, "", CoreTexts::RowCreated}));
    QCOMPARE(sink.copied, 100005);
    for (const char *name : {"a.txt", "sub/b.sh"}) {
        QCOMPARE(StatOf(staging.path() + name).st_ino, StatOf(m_source + name).st_ino);
        QCOMPARE(StatOf(m_source + name).st_nlink, nlink_t(2));
    }

    const QString sevenZip = QStandardPaths::findExecutable("7zz");
    QVERIFY2(!sevenZip.isEmpty(), "7zz is not installed");
    const QString archive = m_dir->path() + "/out.zip";
    QCOMPARE(QProcess::execute(sevenZip, {"a", "-r", "-tZIP", "-bso0", archive, staging.path()}),
             0);
    // Each entry holds the file's bytes, none is a link.
    QProcess listing;
    listing.start(sevenZip, {"l", "-slt", archive});
    QVERIFY(listing.waitForFinished());
    const QString technical = QString::fromUtf8(listing.readAllStandardOutput());
    QVERIFY(technical.contains("Size = 5\n"));
    QVERIFY(technical.contains("Size = 100000\n"));
    QVERIFY(!technical.contains(QRegularExpression("Attributes = .* l[rwxsStT-]{9}")));
    QVERIFY(technical.contains(QRegularExpression("Attributes = .* -rwxr-x--x\n")));
    const QString extracted = m_dir->path() + "/extracted/";
    QCOMPARE(QProcess::execute(sevenZip, {"x", "-bso0", "-o" + extracted, archive}), 0);
    const QString root = extracted + QDir(staging.path()).dirName() + "/";
    QVERIFY(S_ISREG(StatOf(root + "sub/b.sh").st_mode));
    QCOMPARE(ContentOf(root + "a.txt"), QByteArray("alpha"));
    QCOMPARE(ContentOf(root + "sub/b.sh"), QByteArray(100000, 'b'));
}

// Where no link can be made, the file is copied with its time and permission bits.
void TestStaging::stagedByCopyOnAnotherVolume()
{
    StagingFolder staging;
    QVERIFY2(createStaging(staging, true), "no folder on another volume than the source");
    RecordingSink sink(1);
    QCOMPARE(RunCopy(RowsOf({m_source + "sub/b.sh"}), m_source, staging.path(), false, sink,
                     CopyMode::Stage)
                 .failed,
             0);
    QCOMPARE(sink.history[0],
             (QStringList{"grid:" + CoreTexts::RowCreated, "", CoreTexts::RowCreated}));
    const struct stat staged = StatOf(staging.path() + "sub/b.sh");
    QVERIFY(staged.st_ino != 0);
    QCOMPARE(StatOf(m_source + "sub/b.sh").st_nlink, nlink_t(1));
    QCOMPARE(staged.st_mode & 07777, mode_t(0751));
    QCOMPARE(MsecsOf(staged), SourceTime);
    QCOMPARE(ContentOf(staging.path() + "sub/b.sh"), QByteArray(100000, 'b'));
}

void TestStaging::wordsAndFailuresAsForACopy_data()
{
    QTest::addColumn<QString>("twist");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("regularFile");

    const QStringList created{"", CoreTexts::RowCreated};
    QTest::newRow("link to a file") << "link" << created << QString() << true;
    QTest::newRow("source gone") << "gone" << QStringList{"", CoreTexts::RowFailed}
                                 << "introuvable (" + QString::fromLocal8Bit(strerror(ENOENT)) + ")"
                                 << false;
    QTest::newRow("named pipe") << "pipe"
                                << QStringList{"", CoreTexts::RowCreated, CoreTexts::RowFailed}
                                << "pas un fichier ordinaire" << false;
}

// A staged row gets the words and failures a copy gives it; a link to a file is staged as the
// file it leads to, never as a link.
void TestStaging::wordsAndFailuresAsForACopy()
{
    QFETCH(QString, twist);
    QFETCH(QStringList, history);
    QFETCH(QString, failure);
    QFETCH(bool, regularFile);

    const QString path = m_source + "x.txt";
    if (twist == "link")
        QVERIFY(QFile::link(m_source + "a.txt", path));
    if (twist == "pipe")
        QVERIFY(::mkfifo(PathToNative(path).c_str(), 0644) == 0);
    StagingFolder staging;
    QVERIFY2(createStaging(staging, false), "the staging folder is not on the source's volume");
    RecordingSink sink(1);
    const CopySummary summary =
        RunCopy(RowsOf({path}), m_source, staging.path(), false, sink, CopyMode::Stage);
    QCOMPARE(sink.history[0], history);
    QCOMPARE(summary.failed, failure.isEmpty() ? 0 : 1);
    QCOMPARE(sink.failures,
             failure.isEmpty() ? QStringList() : QStringList{"0 " + path + ": " + failure});
    const struct stat staged = StatOf(staging.path() + "x.txt");
    QCOMPARE(S_ISREG(staged.st_mode), regularFile);
    if (regularFile)
        QCOMPARE(staged.st_ino, StatOf(m_source + "a.txt").st_ino);
}

// The staging folder goes with its links, subfolders at any depth, names outside UTF-8 and links
// to folders; the files and folders they lead to stay whole.
void TestStaging::removalLeavesTheSources()
{
    StagingFolder staging;
    RecordingSink sink(2);
    stageBoth(staging, sink);
    if (QTest::currentTestFailed())
        return;
    const std::string folder = PathToNative(staging.path()) + "dir-\xE9t\xE9/";
    QVERIFY(::mkdir(folder.c_str(), 0700) == 0);
    QVERIFY(::mkdir((folder + "plus").c_str(), 0700) == 0);
    for (const std::string name : {"caf\xE9.txt", "plus/profond.txt"}) {
        const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(QFile::link(m_source + "sub", staging.path() + "sub/lien"));

    const QString path = staging.path();
    staging.remove();
    QVERIFY(staging.path().isEmpty());
    QCOMPARE(StatOf(path).st_ino, ino_t(0));
    QCOMPARE(ContentOf(m_source + "a.txt"), QByteArray("alpha"));
    QCOMPARE(ContentOf(m_source + "sub/b.sh"), QByteArray(100000, 'b'));
    QCOMPARE(StatOf(m_source + "a.txt").st_nlink, nlink_t(1));
}

// A process that may start no more threads (its user's limit on processes reached) still removes
// a staging folder with subfolders, alone, instead of ending on the refused thread.
void TestStaging::removalWithoutThreadsToSpare()
{
    const std::string folder = PathToNative(m_dir->path() + "/staging");
    for (const char *sub : {"", "/a", "/b", "/c", "/c/d"}) {
        QVERIFY(::mkdir((folder + sub).c_str(), 0700) == 0);
        QVERIFY(MakeFile(PathFromNative(folder + sub + "/f.txt"), "f", 0600));
    }
    // The superuser has no limit on processes: the removal runs as nobody.
    constexpr uid_t Nobody = 65534;
    if (::geteuid() == 0) {
        QVERIFY(::chown(PathToNative(m_dir->path()).c_str(), Nobody, Nobody) == 0);
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
            QVERIFY(::lchown(entry.path().c_str(), Nobody, Nobody) == 0);
        QVERIFY(::lchown(folder.c_str(), Nobody, Nobody) == 0);
    }
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(2);
        const rlimit one{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0)
            ::_exit(3);
        try {
            std::thread([] {}).join();
            ::_exit(4);
        } catch (const std::system_error &) {
        }
        try {
            struct stat st;
            ::_exit(platform::RemoveTree(folder) == 0 && ::lstat(folder.c_str(), &st) != 0 ? 0 : 1);
        } catch (...) {
            ::_exit(5);
        }
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the removal ended on a signal");
    // 2 to 4: the limit could not be set up; 1: the folder is still there; 5: the refused thread
    // came out of the removal.
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestStaging::archiveKeepsItsPermissions_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no archive yet
    QTest::addColumn<int>("mode");

    QTest::newRow("new archive") << -1 << 0600;
    QTest::newRow("private archive") << 0600 << 0600;
    QTest::newRow("archive shared with the group") << 0640 << 0640;
}

// 7-Zip writes an update as a new file with the permissions of any new file: the archive that
// takes the final name has those of the archive it replaces, and a new one is the user's alone.
void TestStaging::archiveKeepsItsPermissions()
{
    QFETCH(int, oldMode);
    QFETCH(int, mode);

    const QString archive = m_dir->path() + "/out/u-PC@src_2022-03-15.ZIP";
    if (oldMode >= 0)
        QVERIFY(MakeFile(archive, "old", mode_t(oldMode)));
    QVERIFY(QDir().mkpath(m_dir->path() + "/out"));
    ArchiveWork work;
    work.begin(archive);
    QVERIFY(!QFile::exists(work.workingPath()) || QFile::remove(work.workingPath()));
    QVERIFY(MakeFile(work.workingPath(), "new", 0644));
    work.commit();
    QCOMPARE(ContentOf(archive), QByteArray("new"));
    QCOMPARE(StatOf(archive).st_mode & 07777, mode_t(mode));
    QCOMPARE(QDir(m_dir->path() + "/out").entryList(QDir::Files | QDir::Hidden),
             QStringList{"u-PC@src_2022-03-15.ZIP"});
}

void TestStaging::changedFilesAfterStaging_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changed");

    QTest::newRow("as it was") << "" << false;
    QTest::newRow("appended") << "append" << true;
    QTest::newRow("same size, written later") << "touch" << true;
    QTest::newRow("gone") << "remove" << true;
    QTest::newRow("not staged") << "not staged" << false;
}

// A staged file, the source itself under a second name, that is no longer as it was when its
// staging began is found once 7-Zip has read it.
void TestStaging::changedFilesAfterStaging()
{
    QFETCH(QString, change);
    QFETCH(bool, changed);

    const SelectionRows rows = RowsOf({m_source + "a.txt", m_source + "sub/b.sh"});
    StagingRecord record;
    record.record(rows);
    StagingFolder staging;
    RecordingSink sink(2);
    stageBoth(staging, sink);
    if (QTest::currentTestFailed())
        return;
    const QString changing = m_source + "sub/b.sh";
    if (change == "append" || change == "not staged") {
        // Through the staged name: it is the same file.
        QFile file(staging.path() + "sub/b.sh");
        QVERIFY(file.open(QIODevice::Append) && file.write("more") == 4);
    } else if (change == "touch") {
        QFile file(changing);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.write("B") == 1);
        file.close();
        const timespec later{time_t(SourceTime / 1000) + 1, 0};
        const timespec times[2] = {later, later};
        QVERIFY(::utimensat(AT_FDCWD, PathToNative(changing).c_str(), times, 0) == 0);
    } else if (change == "remove") {
        QVERIFY(QFile::remove(changing));
    }
    const QList<int> found = record.changedFiles(
        rows, [&change](int row) { return change != "not staged" || row == 0; });
    QCOMPARE(found, changed ? QList<int>{1} : QList<int>());
    record.clear();
    QCOMPARE(record.changedFiles(rows, [](int) { return true; }), QList<int>());
}

QTEST_GUILESS_MAIN(TestStaging)
#include "tst_staging.moc"
