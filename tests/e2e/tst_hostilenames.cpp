// Names are bytes: the built program, started unattended, copies and archives files whose names
// are not UTF-8, hold a newline, "=" or a leading "-", or are 255 bytes long, and what it writes
// carries the very bytes it read.

#include "../support.h"
#include "portable.h"

#include "core/archive.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Tree = QMap<QByteArray, QByteArray>; // relative path -> content; folders end with "/"

// Makes the missing folders of a relative path and the file itself, with its last-write time.
bool WriteRawFile(const std::string &root, const QByteArray &relative, const QByteArray &content,
                  const QDateTime &stamp)
{
    for (qsizetype slash = relative.indexOf('/'); slash >= 0;
         slash = relative.indexOf('/', slash + 1)) {
        const std::string folder = root + relative.left(slash).toStdString();
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    const std::string path = root + relative.toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    const qint64 msecs = stamp.toMSecsSinceEpoch();
    const timespec time{time_t(msecs / 1000), long(msecs % 1000) * 1000000};
    const timespec times[2] = {time, time};
    return ::close(fd) == 0 && written && ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

QByteArray RawContent(const std::string &path)
{
    QByteArray content;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<unreadable>";
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// Everything below root as the system lists it, names untouched (QDir would decode them).
void ListTree(const std::string &root, const QByteArray &relative, Tree &tree)
{
    DIR *dir = ::opendir((root + relative.toStdString()).c_str());
    if (!dir) {
        tree.insert(relative + "<unlistable>", {});
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = relative + name;
        struct stat st {
        };
        ::lstat((root + path.toStdString()).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            tree.insert(path + '/', {});
            ListTree(root, path + '/', tree);
        } else {
            tree.insert(path, RawContent(root + path.toStdString()));
        }
    }
    ::closedir(dir);
}

Tree TreeBelow(const std::string &root)
{
    Tree tree;
    ListTree(root, {}, tree);
    return tree;
}

// The names of a tree on one line, for a readable failure.
QByteArray Names(const Tree &tree)
{
    return tree.keys().join(" | ");
}

// The source tree of a case, and what a copy of it must hold: its files and their folders.
Tree ExpectedTree(const QList<QByteArray> &paths)
{
    Tree tree;
    for (const QByteArray &path : paths) {
        tree.insert(path, "contenu de " + path);
        for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1))
            tree.insert(path.left(slash + 1), {});
    }
    return tree;
}

// The archives are made, listed and unpacked with the 7-Zip of Debian's "7zip" package.
QString SevenZipConsole()
{
    return QStandardPaths::findExecutable(QStringLiteral("7zz"));
}

// The files an archive holds, as 7-Zip lists them: the stored bytes, except that its listing
// shows a control character of a name as "_".
QList<QByteArray> ListedFiles(const QString &archive)
{
    QProcess list;
    list.start(SevenZipConsole(), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    list.closeWriteChannel();
    list.waitForFinished(60000);
    QList<QByteArray> files;
    QByteArray path;
    for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Path = "))
            path = line.mid(7);
        else if (line.startsWith("Folder = -"))
            files << path;
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

class TestHostileNames : public QObject
{
    Q_OBJECT

private slots:
    void copiedAndArchivedByteForByte_data();
    void copiedAndArchivedByteForByte();
};

void TestHostileNames::copiedAndArchivedByteForByte_data()
{
    QTest::addColumn<bool>("zip");
    QTest::addColumn<QList<QByteArray>>("paths");

    const QList<std::pair<const char *, QList<QByteArray>>> cases = {
        {"Latin-1 file name", {"caf\xE9.txt"}},
        {"Latin-1 folder and file names", {"dir-\xE9t\xE9/r\xE9sum\xE9.txt"}},
        {"Latin-1 and UTF-8 twins",
         {"caf\xE9.txt", "caf\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9/\xE9.txt"}},
        {"newline in names", {"ligne\nsuite/nom\navec saut.txt"}},
        {"equals signs", {"a=b/c=d=e.txt", "=.txt"}},
        {"leading dash", {"-r/-p.txt", "-tZIP"}},
        {"255-byte name", {QByteArray(251, 'n') + ".txt"}},
        {"255-byte Latin-1 name", {"d/" + QByteArray(251, '\xE9') + ".txt"}},
    };
    for (const bool zip : {false, true}) {
        for (const auto &[tag, paths] : cases) {
            QTest::addRow("%s: %s", zip ? "archive" : "copy", tag)
                << zip << (QList<QByteArray>{"ordinaire.txt"} + paths);
        }
    }
}

void TestHostileNames::copiedAndArchivedByteForByte()
{
    QFETCH(bool, zip);
    QFETCH(QList<QByteArray>, paths);
    if (zip && SevenZipConsole().isEmpty())
        QFAIL("7zz is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string root = QFile::encodeName(dir.path()).toStdString();
    const QString source = dir.path() + QStringLiteral("/source");
    const QString target = dir.path() + QStringLiteral("/cible");
    // QTemporaryDir cannot remove names outside UTF-8; neither could the program's staging
    // folder before, and a staging folder left behind would reach the next case's archive.
    QString staging;
    const auto cleanUp = qScopeGuard([&] {
        std::filesystem::remove_all(root + "/source");
        std::filesystem::remove_all(root + "/cible");
        if (!staging.isEmpty())
            std::filesystem::remove_all(QFile::encodeName(staging).toStdString());
    });
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, zip);
    app.set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipConsole());

    const Tree expected = ExpectedTree(paths);
    AwayFromMidnight();
    int exitCode = -1;
    QString errors;
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(target));
    const QDate today = QDate::currentDate();
    for (auto file = expected.begin(); file != expected.end(); ++file) {
        if (!file.key().endsWith('/'))
            QVERIFY2(WriteRawFile(root + "/source/", file.key(), file.value(),
                                  QDateTime(today, QTime(12, 0))),
                     file.key().constData());
    }
    QCOMPARE(Names(TreeBelow(root + "/source/")), Names(expected));
    QVERIFY2(app.run(exitCode, errors), "the program did not end by itself");
    QCOMPARE(exitCode, 0);
    // The log lists each selected path as the system spells it.
    const QByteArray log = RawContent(app.folder().toStdString() + "/LISTE_FICHIERS.LOG");
    for (auto file = expected.begin(); file != expected.end(); ++file)
        if (!file.key().endsWith('/'))
            QVERIFY2(
                log.contains(QByteArray::fromStdString(root) + "/source/" + file.key() + "\r\n"),
                file.key().constData());
    // No copy failed: the error output holds the archive's end and the summary alone.
    const QStringList lines = errors.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), zip ? 2 : 1);
    if (zip)
        QCOMPARE(lines.first(), QStringLiteral("Compression OK"));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Bilan : ")), qPrintable(errors));

    if (!zip) {
        const Tree copied = TreeBelow(root + "/cible/");
        QCOMPARE(Names(copied), Names(expected));
        QCOMPARE(copied, expected);
        return;
    }

    const QString name = ArchiveName(UserComputerTag(), source, today);
    staging = TempFolder() + name;
    const Tree archives = TreeBelow(root + "/cible/");
    QCOMPARE(Names(archives), name.toUtf8());
    const QString archive = target + u'/' + name;

    QList<QByteArray> listed;
    for (const QByteArray &path : paths)
        listed << QByteArray(path).replace('\n', '_');
    std::sort(listed.begin(), listed.end());
    QCOMPARE(ListedFiles(archive).join(" | "), listed.join(" | "));

    const QString extracted = dir.path() + QStringLiteral("/extrait");
    const auto removeExtracted = qScopeGuard(
        [&] { std::filesystem::remove_all(QFile::encodeName(extracted).toStdString()); });
    QProcess unpack;
    unpack.start(SevenZipConsole(),
                 {QStringLiteral("x"), QStringLiteral("-o") + extracted, archive});
    unpack.closeWriteChannel();
    QVERIFY(unpack.waitForFinished(60000));
    QCOMPARE(unpack.exitCode(), 0);
    const Tree unpacked = TreeBelow(QFile::encodeName(extracted).toStdString() + '/');
    QCOMPARE(Names(unpacked), Names(expected));
    QCOMPARE(unpacked, expected);

    struct stat st {
    };
    QVERIFY2(::lstat(QFile::encodeName(staging).constData(), &st) != 0, qPrintable(staging));
}

QTEST_GUILESS_MAIN(TestHostileNames)
#include "tst_hostilenames.moc"
