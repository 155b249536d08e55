/*
 * Checks ScanFolder, which walks a folder tree and reports to a ScanSink as it goes. It reports
 * each folder it enters, each file the mask and the day select, links it does not follow, special
 * entries left out, and folders it cannot read. After each folder's files it asks the sink whether
 * to go on. ExpectedWalk rebuilds, from the system's own listing, the events a correct walk must
 * give, so order and listing positions are checked without being written into the test. Files get
 * exact local last-write times around the test day through SetLocalTime. The last tests repeat the
 * walk with read-ahead threads and expect the same events and the same stopping point.
 */
#include "core/criterion.h"
#include "core/nativepath.h"
#include "core/scan.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

// The day every test context selects on; file times are placed against its local midnight.
const QDate Day(2022, 3, 15);

// Sets the last-write time so that the program reads it as the given local milliseconds.
void SetLocalTime(const QString &path, qint64 localMsecs)
{
    // Removes the offset that UtcToLocalMsecs adds to zero, turning local milliseconds into the
    // UTC count the file system keeps.
    const qint64 utc = localMsecs - UtcToLocalMsecs(0);
    // Rounds down for times before the epoch: utc = -1 gives seconds = -1 and 999000000
    // nanoseconds, where plain division would give 0 seconds.
    const qint64 seconds = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
    const timespec time{time_t(seconds), long(utc - seconds * 1000) * 1000000};
    // Sets the access time and the modification time to the same value.
    const timespec times[2] = {time, time};
    // A flags value of 0 follows a link, so called on a link it sets its target's time.
    QVERIFY2(::utimensat(AT_FDCWD, PathToNative(path).c_str(), times, 0) == 0, qPrintable(path));
}

void MakeFile(const QString &path, const QByteArray &content, qint64 localMsecs)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    file.close();
    SetLocalTime(path, localMsecs);
}

// Records each call as one line of text, so a whole walk compares as a single list.
class RecordingSink : public ScanSink
{
public:
    void folderEntered(const QString &folder) override { events << "enter " + folder; }
    // The second time argument is not recorded.
    void fileSelected(const QString &fullPath, qint64 fileLocalMsecs, qint64, qint64 size,
                      int selectedCount, int listingPosition) override
    {
        events << QStringLiteral("file %1 %2 %3 %4/%5")
                      .arg(fullPath)
                      .arg(fileLocalMsecs)
                      .arg(size)
                      .arg(selectedCount)
                      .arg(listingPosition);
    }
    void folderFound(const QString &relativeFolder) override
    {
        events << "found " + relativeFolder;
    }
    void folderUnreadable(const QString &folder, const QString &reason) override
    {
        events << "unreadable " + folder + " (" + reason + ")";
    }
    void specialSkipped(const QString &path) override { events << "special " + path; }
    void linkNotFollowed(const QString &path) override { events << "link " + path; }
    bool folderFilesDone() override
    {
        events << QStringLiteral("done");
        // Returns false once the count of finished folders reaches stopAtFolder, which asks the
        // walk to stop. The default of -1 is never reached.
        return ++foldersDone != stopAtFolder;
    }

    QStringList events;
    int foldersDone = 0;
    int stopAtFolder = -1;
};

// The date mode stays fixed, and the day asked for is always Day.
ScanContext Context(const QString &mask, const QString &sourceText, int mode = 0)
{
    return ScanContext{mask, sourceText, [mode] { return mode; }, [] { return Day; }};
}

struct Stamp {
    qint64 localMsecs;
    qint64 size;
};

// What a walk must report, folder by folder. The order and the listing positions come from the
// system's own listing, which the walk must follow.
struct ExpectedWalk {
    QString root;
    QString sourceText;
    QRegularExpression counted;          // names the mask lets through
    QMap<QString, QStringList> selected; // relative folder -> selected names
    QMap<QString, QStringList> entered;  // relative folder -> subfolders walked
    QMap<QString, Stamp> stamps;         // relative path -> reported time and size
    QMap<QString, QStringList> links;    // relative folder -> links named, not followed
    int selectedSoFar = 0;

    // Lists the folder with QDirIterator, hidden and system entries included, and follows the same
    // order. Events for subfolders come after the folder's "done", in listing order and depth
    // first. selectedSoFar counts selected files across all folders, so each call changes the
    // object.
    QStringList events(const QString &relative)
    {
        const QString folder = root + relative;
        QStringList result{"enter " + folder};
        QStringList subfolders;
        int position = 0;
        bool found = false;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QString name = it.fileName();
            if (links.value(relative).contains(name))
                result << "link " + folder + name;
            // The listing position counts every listed name the pattern matches, whether or not it
            // is selected.
            if (counted.match(name).hasMatch())
                ++position;
            if (selected.value(relative).contains(name)) {
                if (!found)
                    result << "found " + QString(folder).remove(sourceText);
                found = true;
                const Stamp stamp = stamps.value(relative + name);
                result << QStringLiteral("file %1 %2 %3 %4/%5")
                              .arg(folder + name)
                              .arg(stamp.localMsecs)
                              .arg(stamp.size)
                              .arg(++selectedSoFar)
                              .arg(position);
            }
            if (entered.value(relative).contains(name))
                subfolders << name;
        }
        result << QStringLiteral("done");
        for (const QString &name : subfolders)
            result += events(relative + name + '/');
        return result;
    }
};

} // namespace

class TestScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void walkOrder_data();
    void walkOrder();
    void dayEdges_data();
    void dayEdges();
    void copyTemporariesNotSelected();
    void emptyMaskVisitsEveryFolder();
    void entriesThatAreNotFiles_data();
    void entriesThatAreNotFiles();
    void cancelAfterFirstFolder();
    void unlistableFolderIsReported_data();
    void unlistableFolderIsReported();
    void namesOutsideUtf8ReadBackAsBytes();
    void readAheadKeepsWalkOrder_data();
    void readAheadKeepsWalkOrder();
    void readAheadStopsAfterAnyFolder_data();
    void readAheadStopsAfterAnyFolder();

private:
    // 8 folders of 8 subfolders each, every folder with a file on the day, one before it and a
    // hidden folder that is not entered.
    QString makeWideTree(ExpectedWalk &expected);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    QMap<QString, Stamp> m_stamps;
};

// src/
//   a.txt  b.log (00:00:00.000)  .hidden.txt  early.txt (day before)  alias.txt -> a.txt
//   match.txt/ (a folder dated on the day) m.txt
//   sub/ c.txt  old.txt (five days before)  deep/ d.txt
//   empty/  .hiddendir/ h.txt  linkdir -> sub
void TestScan::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path() + "/src/";
    m_stamps.clear();
    const qint64 midnight = LocalMsecs(Day, QTime(0, 0));
    const auto file = [this](const QString &relative, const QByteArray &content, qint64 local) {
        MakeFile(m_root + relative, content, local);
        m_stamps.insert(relative, Stamp{local, content.size()});
    };
    for (const char *folder : {"", "match.txt", "sub/deep", "empty", ".hiddendir"})
        QVERIFY(QDir().mkpath(m_root + folder));
    file("a.txt", "alpha", midnight + 10 * 3600 * 1000 + 123);
    file("b.log", "", midnight);
    file(".hidden.txt", "hidden", midnight + 12 * 3600 * 1000);
    file("early.txt", "early", midnight - 1);
    file("match.txt/m.txt", "m", midnight + 60 * 1000);
    file("sub/c.txt", "charlie", midnight + 3600 * 1000);
    file("sub/old.txt", "old", midnight - 5 * 86400000LL);
    file("sub/deep/d.txt", "delta!", midnight + 86400000LL - 1);
    file(".hiddendir/h.txt", "h", midnight);
    QVERIFY(QFile::link(m_root + "a.txt", m_root + "alias.txt"));
    m_stamps.insert("alias.txt", m_stamps.value("a.txt"));
    QVERIFY(QFile::link(m_root + "sub", m_root + "linkdir"));
    SetLocalTime(m_root + "match.txt", midnight);
}

void TestScan::walkOrder_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("counted");
    QTest::addColumn<QStringList>("rootFiles");

    const auto row = [](const char *tag, const QString &mask, const QString &counted,
                        const QStringList &rootFiles) {
        QTest::newRow(tag) << mask << counted << rootFiles;
    };
    // ".*" counts every listed name, '.' and '..' included as the tag says. The second row has the
    // mask match case-insensitively, so b.log is left out.
    row("every name, dot entries counted", "*.*", ".*",
        {"a.txt", "b.log", ".hidden.txt", "alias.txt"});
    row("extension in capitals", "*.TXT", "(?i)\\.txt$", {"a.txt", ".hidden.txt", "alias.txt"});
}

// Files in listing order before the subfolders, depth first; hidden files selected, hidden
// folders and links to folders not entered (the link named, whatever the mask), a folder named
// like a matching file not selected, a link to a file selected with its target's time and size,
// found folders relative to the source.
void TestScan::walkOrder()
{
    QFETCH(QString, mask);
    QFETCH(QString, counted);
    QFETCH(QStringList, rootFiles);

    // Root and source text are the same, so found folders are relative to the root.
    ExpectedWalk expected{m_root, m_root, QRegularExpression(counted), {}, {}, m_stamps, {}};
    expected.selected = {
        {"", rootFiles}, {"match.txt/", {"m.txt"}}, {"sub/", {"c.txt"}}, {"sub/deep/", {"d.txt"}}};
    // .hiddendir and linkdir are absent because hidden folders and links to folders are not
    // entered.
    expected.entered = {{"", {"match.txt", "sub", "empty"}}, {"sub/", {"deep"}}};
    expected.links = {{"", {"linkdir"}}};

    RecordingSink sink;
    // ScanFolder returns true when the sink never asked it to stop.
    QVERIFY(ScanFolder(m_root, Context(mask, m_root), sink));
    QCOMPARE(sink.events, expected.events(""));
    QVERIFY(sink.events.contains("found match.txt/"));
    QVERIFY(sink.events.contains("found sub/deep/"));
}

void TestScan::dayEdges_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("selected");

    // Mode -1, 0 and 1 select files before, on and after the day.
    QTest::newRow("before the day") << -1 << QStringList{"early.txt"};
    QTest::newRow("on the day") << 0 << QStringList{"first.txt", "last.txt"};
    QTest::newRow("after the day") << 1 << QStringList{"next.txt"};
}

void TestScan::dayEdges()
{
    QFETCH(int, mode);
    QFETCH(QStringList, selected);

    const QString folder = m_dir->path() + "/edges/";
    QVERIFY(QDir().mkpath(folder));
    const qint64 midnight = LocalMsecs(Day, QTime(0, 0));
    // Times one millisecond either side of the day's edges: midnight - 1 is the day before, and
    // midnight + one day - 1 is still the day.
    MakeFile(folder + "early.txt", "", midnight - 1);
    MakeFile(folder + "first.txt", "", midnight);
    MakeFile(folder + "last.txt", "", midnight + 86400000LL - 1);
    MakeFile(folder + "next.txt", "", midnight + 86400000LL);

    RecordingSink sink;
    QVERIFY(ScanFolder(folder, Context("*.*", folder, mode), sink));
    QStringList names;
    for (const QString &event : std::as_const(sink.events)) {
        if (event.startsWith("file "))
            names << event.section(' ', 1, 1).section('/', -1);
    }
    names.sort();
    QCOMPARE(names, selected);
}

// The temporary file of an interrupted copy is never selected; names that only look alike are.
void TestScan::copyTemporariesNotSelected()
{
    const QString folder = m_dir->path() + "/temporaries/";
    QVERIFY(QDir().mkpath(folder));
    const qint64 noon = LocalMsecs(Day, QTime(12, 0));
    // Only ".tarsel-" followed by exactly six letters or digits is left out. Five or seven
    // characters, an underscore, text before the dot, or capitals make the file selected.
    for (const char *name : {".tarsel-AbC123", ".tarsel-x9Y8z7", ".tarsel-AbC12", ".tarsel-AbC1234",
                             ".tarsel-AbC_23", "x.tarsel-AbC123", ".TARSEL-AbC123"})
        MakeFile(folder + name, "t", noon);

    RecordingSink sink;
    QVERIFY(ScanFolder(folder, Context("*.*", folder), sink));
    QStringList names;
    for (const QString &event : std::as_const(sink.events)) {
        if (event.startsWith("file "))
            names << event.section(' ', 1, 1).section('/', -1);
    }
    names.sort();
    QCOMPARE(names, (QStringList{".TARSEL-AbC123", ".tarsel-AbC12", ".tarsel-AbC1234",
                                 ".tarsel-AbC_23", "x.tarsel-AbC123"}));
}

void TestScan::emptyMaskVisitsEveryFolder()
{
    RecordingSink sink;
    // An empty mask selects no file, yet every folder is still entered and finished.
    QVERIFY(ScanFolder(m_root, Context("", m_root), sink));
    QStringList entered;
    for (const QString &event : std::as_const(sink.events)) {
        QVERIFY2(event.startsWith("enter ") || event == "done" ||
                     event == "link " + m_root + "linkdir",
                 qPrintable(event));
        if (event.startsWith("enter "))
            entered << event.mid(6).remove(m_root);
    }
    entered.sort();
    // Root, empty, match.txt, sub and sub/deep: the hidden folder and the folder link are not
    // entered.
    QCOMPARE(entered, (QStringList{"", "empty/", "match.txt/", "sub/", "sub/deep/"}));
    QCOMPARE(sink.foldersDone, 5);
}

void TestScan::entriesThatAreNotFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("make");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("report"); // "file", "special", "link", or "" for none

    const auto row = [](const char *tag, const char *name, const char *make, const char *mask,
                        const char *report) {
        QTest::newRow(tag) << name << make << mask << report;
    };
    row("plain file", "x.txt", "file", "*.*", "file");
    row("link to a file", "x.txt", "link to file", "*.*", "file");
    row("hidden link to a file", ".x.txt", "link to file", "*.*", "file");
    row("pipe", "x.txt", "pipe", "*.*", "special");
    row("socket", "x.txt", "socket", "*.*", "special");
    row("character device", "x.txt", "device", "*.*", "special");
    row("link to a pipe", "x.txt", "link to pipe", "*.*", "special");
    row("pipe of another day", "x.txt", "old pipe", "*.*", "");
    row("pipe the mask leaves out", "x.txt", "pipe", "*.log", "");
    row("link to a folder of the tree", "x.txt", "link to folder inside", "*.*", "link");
    row("link to a folder outside", "x.txt", "link to folder outside", "*.*", "link");
    row("link to a folder, mask leaving it out", "x.txt", "link to folder outside", "*.log",
        "link");
    // A hidden link to a folder is not even named, but a hidden dangling link is named, whatever
    // the mask.
    row("hidden link to a folder", ".x.txt", "link to folder outside", "*.*", "");
    row("dangling link", "x.txt", "dangling link", "*.*", "link");
    row("hidden dangling link", ".x.txt", "dangling link", "*.log", "link");
    // A link whose target is its own path never resolves.
    row("link in a loop", "x.txt", "link to itself", "*.*", "link");
}

// Pipes, sockets and devices on the day and through the mask are reported as left out, never
// selected, links to them too; a link to a folder (unless hidden) or that leads nowhere is named
// and not followed; a link to a file is selected. A folder of the tree that a link leads to is
// walked once, as itself.
void TestScan::entriesThatAreNotFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, make);
    QFETCH(QString, mask);
    QFETCH(QString, report);

    const QString root = m_dir->path() + "/kinds/";
    const QString outside = m_dir->path() + "/outside/";
    QVERIFY(QDir().mkpath(root + "sub") && QDir().mkpath(outside));
    const qint64 noon = LocalMsecs(Day, QTime(12, 0));
    MakeFile(root + "sub/in.log", "in", noon);
    MakeFile(outside + "out.txt", "out", noon);
    const QString path = root + name;
    const std::string native = PathToNative(path);
    const std::string pipe = PathToNative(outside + "pipe");
    if (make == "file") {
        MakeFile(path, "x", noon);
    } else if (make == "link to file") {
        QVERIFY(QFile::link(outside + "out.txt", path));
    } else if (make == "pipe" || make == "old pipe") {
        QVERIFY(::mkfifo(native.c_str(), 0644) == 0);
        SetLocalTime(path, make == "pipe" ? noon : noon - 86400000LL);
    } else if (make == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path has a fixed size, and the zeroed address keeps the terminating zero after the
        // copied name.
        QVERIFY(native.size() < sizeof address.sun_path);
        native.copy(address.sun_path, native.size());
        // bind creates the socket's name in the folder; closing the descriptor leaves that name in
        // place.
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        QVERIFY2(bound == 0, strerror(errno));
        SetLocalTime(path, noon);
    } else if (make == "device") {
        // The numbers of /dev/null; only the superuser may make a device.
        QVERIFY2(::mknod(native.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0, strerror(errno));
        SetLocalTime(path, noon);
    } else if (make == "link to pipe") {
        QVERIFY(::mkfifo(pipe.c_str(), 0644) == 0);
        SetLocalTime(outside + "pipe", noon);
        QVERIFY(QFile::link(outside + "pipe", path));
    } else if (make == "link to folder inside") {
        QVERIFY(QFile::link(root + "sub", path));
    } else if (make == "link to folder outside") {
        QVERIFY(QFile::link(outside, path));
    } else if (make == "dangling link") {
        QVERIFY(QFile::link(outside + "absent", path));
    } else if (make == "link to itself") {
        // The link points at its own path.
        QVERIFY(::symlink(native.c_str(), native.c_str()) == 0);
    }

    RecordingSink sink;
    QVERIFY(ScanFolder(root, Context(mask, root), sink));
    // What the walk said of the entry: the kind of report and the path.
    QStringList reports;
    for (const QString &event : std::as_const(sink.events)) {
        // Keeps the events that name the entry. Its first two words give the kind and the path,
        // dropping a file event's time and counts.
        if (event.contains(name))
            reports << event.section(' ', 0, 1);
    }
    QCOMPARE(reports, report.isEmpty() ? QStringList() : QStringList{report + ' ' + path});
    // Only the tree's own folders are entered, each once.
    QCOMPARE(sink.events.filter(QRegularExpression("^enter ")),
             (QStringList{"enter " + root, "enter " + root + "sub/"}));
}

void TestScan::cancelAfterFirstFolder()
{
    RecordingSink sink;
    sink.stopAtFolder = 1;
    // Returns false because the sink asked to stop after the root.
    QVERIFY(!ScanFolder(m_root, Context("*.*", m_root), sink));
    QCOMPARE(sink.events.first(), "enter " + m_root);
    QCOMPARE(sink.events.last(), QStringLiteral("done"));
    QCOMPARE(sink.events.filter(QRegularExpression("^enter ")).size(), 1);
    // The four root files that "*.*" selects: a.txt, b.log, .hidden.txt and alias.txt.
    QCOMPARE(sink.events.filter(QRegularExpression("^file ")).size(), 4);
}

void TestScan::unlistableFolderIsReported_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason"); // before the system's text, when there is one
    QTest::newRow("gone") << QStringLiteral("/missing/") << ENOENT << "introuvable";
    QTest::newRow("a file in its place")
        << QStringLiteral("/a.txt/") << ENOTDIR << "n'est pas un dossier";
    // A 300-character name is too long; the walk has no text of its own for it, only the system's.
    QTest::newRow("name too long") << "/" + QString(300, u'n') + "/" << ENAMETOOLONG << QString();
}

// A folder that cannot be listed is reported with the reason; the walk goes on.
void TestScan::unlistableFolderIsReported()
{
    QFETCH(QString, folder);
    QFETCH(int, error);
    QFETCH(QString, reason);
    RecordingSink sink;
    const QString path = m_root + folder.mid(1);
    // The walk still succeeds; the unreadable folder is only reported.
    QVERIFY(ScanFolder(path, Context("*.*", path), sink));
    const QString system = QString::fromLocal8Bit(strerror(error));
    QCOMPARE(sink.events,
             (QStringList{"enter " + path,
                          "unreadable " + path + " (" +
                              (reason.isEmpty() ? system : reason + " (" + system + ")") + ")",
                          "done"}));
}

// Latin-1 names of a folder and a file: what the walk reports converts back to the listed bytes,
// and the mask sees a byte as one character.
void TestScan::namesOutsideUtf8ReadBackAsBytes()
{
    // The root is taken as bytes, so Latin-1 bytes can be appended to it.
    const std::string root = QFile::encodeName(m_dir->path()).toStdString() + "/latin/";
    const std::string folder = root + "dir-\xE9t\xE9/";
    QVERIFY(::mkdir(root.c_str(), 0700) == 0 && ::mkdir(folder.c_str(), 0700) == 0);
    // QTemporaryDir cannot remove names outside UTF-8.
    const auto removeRoot = qScopeGuard([&root] { std::filesystem::remove_all(root); });
    const qint64 noon = LocalMsecs(Day, QTime(12, 0));
    // Only the first name fits "caf?.txt"; the second is listed but not counted.
    for (const std::string name : {"caf\xE9.txt", "\xE9t\xE9.txt"}) {
        const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        SetLocalTime(PathFromNative(folder + name), noon);
    }

    RecordingSink sink;
    const QString rootText = PathFromNative(root);
    // '?' matches the escaped 0xE9 because it reads as one character.
    QVERIFY(ScanFolder(rootText, Context("caf?.txt", rootText), sink));
    const QString folderText = PathFromNative(folder);
    QCOMPARE(PathToNative(folderText), folder);
    // The root holds no file, so it ends right after it is entered. The file has size 0 and
    // reports 1/1: the first file selected and the first name the mask passes.
    QCOMPARE(sink.events, (QStringList{"enter " + rootText, "done", "enter " + folderText,
                                       "found " + PathFromNative("dir-\xE9t\xE9/"),
                                       QStringLiteral("file %1 %2 0 1/1")
                                           .arg(PathFromNative(folder + "caf\xE9.txt"))
                                           .arg(noon),
                                       "done"}));
}

// Returns the root, or an empty string when a folder or file cannot be made. It builds 1 + 8 + 64
// = 73 folders.
QString TestScan::makeWideTree(ExpectedWalk &expected)
{
    const QString root = m_dir->path() + "/wide/";
    const qint64 noon = LocalMsecs(Day, QTime(12, 0));
    expected.root = root;
    expected.sourceText = root;
    expected.counted = QRegularExpression(".*");
    const auto folder = [&](const QString &relative) {
        if (!QDir().mkpath(root + relative + ".hidden"))
            return false;
        MakeFile(root + relative + "on.txt", "on", noon);
        MakeFile(root + relative + "before.txt", "", noon - 86400000LL);
        // This file is on the day but is never reported, since hidden folders are not entered.
        MakeFile(root + relative + ".hidden/on.txt", "", noon);
        expected.selected.insert(relative, {"on.txt"});
        // Size 2 is the length of "on".
        expected.stamps.insert(relative + "on.txt", Stamp{noon, 2});
        return true;
    };
    if (!folder(""))
        return {};
    for (int a = 0; a < 8; ++a) {
        const QString outer = QStringLiteral("a%1/").arg(a);
        if (!folder(outer))
            return {};
        expected.entered[""] << outer.chopped(1);
        for (int b = 0; b < 8; ++b) {
            const QString inner = outer + QStringLiteral("b%1/").arg(b);
            if (!folder(inner))
                return {};
            // Stores the inner name without its outer part and slash, for example "b3".
            expected.entered[outer] << inner.mid(outer.size()).chopped(1);
        }
    }
    return root;
}

void TestScan::readAheadKeepsWalkOrder_data()
{
    QTest::addColumn<int>("readers");
    QTest::addColumn<ReadAheadStart>("start");
    // With 0 readers each folder is listed in turn on the walking thread.
    QTest::newRow("listed in turn") << 0 << ReadAheadStart::AtOnce;
    QTest::newRow("one reader") << 1 << ReadAheadStart::AtOnce;
    QTest::newRow("the program's readers") << ScanReadAheadThreads << ReadAheadStart::AtOnce;
    QTest::newRow("more readers than folders ahead") << 100 << ReadAheadStart::AtOnce;
    // Readers start only once listings wait, not at the start of the walk.
    QTest::newRow("readers once listings wait")
        << ScanReadAheadThreads << ReadAheadStart::WhenListingsWait;
}

// Folders read ahead on other threads come out in the walk's order; the date mode and the day
// are read once per folder on the walking thread.
void TestScan::readAheadKeepsWalkOrder()
{
    QFETCH(int, readers);
    QFETCH(ReadAheadStart, start);
    ExpectedWalk expected;
    const QString root = makeWideTree(expected);
    QVERIFY(!root.isEmpty());

    int modeReads = 0;
    bool elsewhere = false;
    QThread *const walking = QThread::currentThread();
    const ScanContext context{"*.*", root,
                              [&] {
                                  ++modeReads;
                                  elsewhere = elsewhere || QThread::currentThread() != walking;
                                  return 0;
                              },
                              [&] {
                                  elsewhere = elsewhere || QThread::currentThread() != walking;
                                  return Day;
                              }};
    for (int run = 0; run < 3; ++run) {
        RecordingSink sink;
        QVERIFY(ScanFolder(root, context, sink, readers, start));
        // events() moves selectedSoFar forward, so each run compares against a fresh copy.
        ExpectedWalk fresh = expected;
        QCOMPARE(sink.events, fresh.events(""));
    }
    // The date mode is read once per folder: 73 folders × 3 runs.
    QCOMPARE(modeReads, 3 * 73);
    QVERIFY(!elsewhere);
}

void TestScan::readAheadStopsAfterAnyFolder_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::newRow("first folder") << 1;
    QTest::newRow("first subfolder") << 2;
    QTest::newRow("last of the first branch") << 10;
    QTest::newRow("a later branch") << 40;
    QTest::newRow("last folder") << 73;
}

// A walk stopped after any folder reports nothing more, whatever the readers had read ahead.
void TestScan::readAheadStopsAfterAnyFolder()
{
    QFETCH(int, stopAt);
    ExpectedWalk expected;
    const QString root = makeWideTree(expected);
    QVERIFY(!root.isEmpty());
    QStringList whole = expected.events("");
    QStringList prefix;
    // Takes events up to the stopAt-th "done". With stopAt 2 that is the root's events, then those
    // of its first subfolder, a0.
    for (int done = 0; done < stopAt;) {
        prefix << whole.takeFirst();
        if (prefix.last() == "done")
            ++done;
    }

    // Several runs let the read-ahead threads finish in different orders.
    for (int run = 0; run < 5; ++run) {
        RecordingSink sink;
        sink.stopAtFolder = stopAt;
        // Even at the 73rd and last folder the walk returns false, since the sink still asked to
        // stop.
        QVERIFY(!ScanFolder(root, Context("*.*", root), sink, ScanReadAheadThreads,
                            ReadAheadStart::AtOnce));
        QCOMPARE(sink.events, prefix);
    }
}

QTEST_GUILESS_MAIN(TestScan)
#include "tst_scan.moc"
