// The built program, started unattended over a generated tree, copies exactly the files
// written today and ends by itself.

#include "portable.h"

#include "../support.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace
{

// One entry of the generated source tree: its path below the source, how many days before today it
// is dated (a negative number dates it after today), its time of day, and whether the copy must
// contain it.
struct TreeFile {
    QString relative;
    int daysAgo;
    QTime time;
    bool expected;
};

// Only files dated today are expected, and a hidden file is expected but a file inside a hidden
// folder is not. The times 00:00 and 23:59:59 sit at the edges of a day: "hier" at 23:59:59
// yesterday and "demain" at 00:00 tomorrow fall just outside today.
QList<TreeFile> treeFiles()
{
    return {
        {QStringLiteral("aujourdhui.txt"), 0, QTime(10, 0), true},
        {QStringLiteral("vieux.txt"), 3, QTime(10, 0), false},
        {QStringLiteral("un fichier avec blancs.txt"), 0, QTime(0, 0), true},
        {QStringLiteral("été/Résumé É.doc"), 0, QTime(23, 59, 59), true},
        {QStringLiteral("a=b/c=d.txt"), 0, QTime(12, 0), true},
        {QStringLiteral(".caché.txt"), 0, QTime(9, 0), true},
        {QStringLiteral(".dossier caché/dedans.txt"), 0, QTime(9, 0), false},
        {QStringLiteral("profond/er/gros.bin"), 0, QTime(14, 0), true},
        {QStringLiteral("profond/hier.bin"), 1, QTime(23, 59, 59), false},
        {QStringLiteral("profond/demain.bin"), -1, QTime(0, 0), false},
    };
}

QDateTime stampFor(const TreeFile &file, const QDate &today)
{
    // Example: daysAgo -1 gives today.addDays(1), so "demain.bin" is dated tomorrow at midnight.
    return QDateTime(today.addDays(-file.daysAgo), file.time);
}

void makeTree(const QString &root, const QDate &today)
{
    for (const TreeFile &file : treeFiles()) {
        const QString path = root + u'/' + file.relative;
        // Creates the missing parent folders first, such as "profond/er" for "gros.bin".
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QByteArray content = file.relative.toUtf8();
        // A .bin file becomes 3 MiB plus 17 random bytes, so its copy is large and not a round
        // size. Every other file holds its own path as UTF-8.
        if (file.relative.endsWith(QStringLiteral(".bin"))) {
            content.resize(3 * 1024 * 1024 + 17);
            for (char &c : content)
                c = char(QRandomGenerator::global()->generate());
        }
        out.write(content);
        out.close();
        // The time is set only after the content is written and closed, so the write cannot change
        // it afterwards. ReadWrite reopens the file without truncating it.
        QVERIFY(out.open(QIODevice::ReadWrite));
        QVERIFY(out.setFileTime(stampFor(file, today), QFileDevice::FileModificationTime));
    }
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    // Hidden and System are listed too, and subfolders are walked. Only files are collected, so a
    // folder left empty in the target does not show here.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // Sorting makes the result independent of the walk's order, so it can be compared with the
    // sorted expected list.
    files.sort();
    return files;
}

ino_t inodeOf(const QString &path)
{
    struct stat st {
    };
    // Gives 0 when stat fails, so a missing file reads as inode 0.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

class TestCopyRun : public QObject
{
    Q_OBJECT

private slots:
    void unattendedCopyOfTodaysFiles();
    void unattendedRunThatFindsNothingEnds();
};

void TestCopyRun::unattendedCopyOfTodaysFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source");
    const QString target = dir.path() + QStringLiteral("/cible sauvegarde");
    PortableCopy app(dir.path() + QStringLiteral("/programme"));

    AwayFromMidnight();
    int exitCode = -1;
    QString errors;
    QDir().mkpath(target);
    const QDate today = QDate::currentDate();
    makeTree(source, today);
    // The third argument is the same zip choice the other tests pass; false here means a plain
    // copy.
    app.setUnattendedRun(source, target, false);
    QVERIFY2(app.run(exitCode, errors), "the program did not end by itself");
    QCOMPARE(exitCode, 0);
    QVERIFY2(!errors.contains(QStringLiteral("MessageBox:")), qPrintable(errors));

    QStringList expected;
    for (const TreeFile &file : treeFiles())
        if (file.expected)
            expected << file.relative;
    expected.sort();
    QCOMPARE(filesBelow(target), expected);
    for (const TreeFile &file : treeFiles()) {
        if (!file.expected)
            continue;
        const QString copied = target + u'/' + file.relative;
        QCOMPARE(ContentOf(copied), ContentOf(source + u'/' + file.relative));
        // The copy must keep the source's modification time.
        QCOMPARE(QFileInfo(copied).lastModified(), stampFor(file, today));
    }

    // The log lists the selected paths, one per line.
    const QString log =
        QString::fromUtf8(ContentOf(app.folder() + QStringLiteral("/LISTE_FICHIERS.LOG")));
    // Log lines end in CRLF, and empty pieces are dropped. Each path is then made relative to the
    // source so it can be compared with the expected list.
    QStringList logged = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (QString &path : logged)
        path = QDir(source).relativeFilePath(path);
    logged.sort();
    QCOMPARE(logged, expected);

    // Closing saved the settings.
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QString(),
                           app.settingsFile()),
             source + u'/');
    // The window's placement and the source history are the window's: a run without window
    // leaves them as they were.
    if (!app.scheduled) {
        QVERIFY(!IniReadString(QStringLiteral("tarsel"), QStringLiteral("Form1"), QString(),
                               app.settingsFile())
                     .isEmpty());
        QVERIFY(QFile::exists(app.folder() + QStringLiteral("/dossiers_source@") +
                              UserComputerTag() + QStringLiteral(".txt")));
    }

    // Without always replacing, a second run keeps every file as it is.
    QMap<QString, ino_t> inodes;
    // Each copy's inode is recorded. An unchanged inode after the second run shows that the file
    // was not replaced by a new one.
    for (const QString &file : expected)
        inodes[file] = inodeOf(target + u'/' + file);
    app.setOption("chk_FORCE", false);
    QVERIFY(app.run(exitCode, errors));
    QCOMPARE(exitCode, 0);
    for (const QString &file : expected)
        QCOMPARE(inodeOf(target + u'/' + file), inodes[file]);
}

void TestCopyRun::unattendedRunThatFindsNothingEnds()
{
    // Its only file is 30 days old, so nothing is selected. With and without zip, the run must
    // still end within 60 000 ms, exit with 0 and leave the target empty.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source");
    const QString target = dir.path() + QStringLiteral("/cible");
    QDir().mkpath(source);
    QDir().mkpath(target);
    QVERIFY(WriteStampedFile(source + QStringLiteral("/ancien.txt"), "x",
                             QDateTime::currentDateTime().addDays(-30)));

    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    // The unattended start is set up from these settings and the AutoRun and AutoClose options
    // rather than through setUnattendedRun.
    app.set(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), source);
    app.set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), target);
    app.setOption("chk_AutoRun", true);
    app.setOption("chk_AutoClose", true);
    for (bool zip : {false, true}) {
        app.setOption("chk_ZIP", zip);
        int exitCode = -1;
        QString errors;
        QVERIFY2(app.run(exitCode, errors, 60000), "an empty unattended run must end by itself");
        QCOMPARE(exitCode, 0);
        // On failure, the message lists whatever the run wrote to the target.
        QVERIFY2(filesBelow(target).isEmpty(), qPrintable(filesBelow(target).join(u',')));
    }
}

QTEST_GUILESS_MAIN(TestCopyRun)
#include "tst_copyrun.moc"
