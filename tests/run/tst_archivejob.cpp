/*
 * Tests the archive job and the 7-Zip helpers against the real 7-Zip that SevenZipForTests()
 * finds, and each test that needs 7-Zip fails at once when none is installed. A job follows a
 * fixed order: createStaging or beginStaging, then files put in stagingPath(), recordStaging,
 * start, a wait on ProcessRunner::terminated, and finish with the exit code. The password and
 * listing tests run 7-Zip themselves through QProcess, with the arguments and standard input that
 * SevenZipArguments and SevenZipStandardInput build. The one test that sets ZipPasswordVariable
 * unsets it again before it ends.
 */
#include "../support.h"
#include "core/archive.h"
#include "core/runreport.h"
#include "core/selectionrows.h"
#include "run/archivejob.h"
#include "run/processrunner.h"
#include "run/runtexts.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The archive job alone, with the real 7-Zip and no window: the staging folder, 7-Zip's run from
// it, and the end, where a file that changed after its staging began fails its row.
class TestArchiveJob : public QObject
{
    Q_OBJECT

private slots:
    void archiveFromTheStagingFolder_data();
    void archiveFromTheStagingFolder();
    void stagingThatCannotBeginStagesNothing_data();
    void stagingThatCannotBeginStagesNothing();
    void stagedFilesTellWhatTheArchiveLacks_data();
    void stagedFilesTellWhatTheArchiveLacks();
    void unattendedPasswordComesFromTheEnvironment();
    void passwordRefusalIsSevenZips_data();
    void passwordRefusalIsSevenZips();
    void protectionReadFromSevenZipsListing_data();
    void protectionReadFromSevenZipsListing();
};

void TestArchiveJob::archiveFromTheStagingFolder_data()
{
    // changeAfterRecord rewrites b.txt after recordStaging; closing is handed to finish as its
    // last argument.
    QTest::addColumn<bool>("changeAfterRecord");
    QTest::addColumn<bool>("closing");

    QTest::newRow("unchanged") << false << false;
    QTest::newRow("changed while archived") << true << false;
    QTest::newRow("changed, window closing") << true << true;
}

void TestArchiveJob::archiveFromTheStagingFolder()
{
    QFETCH(bool, changeAfterRecord);
    QFETCH(bool, closing);
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
    QVERIFY(WriteStampedFile(source + QStringLiteral("a.txt"), "a", stamp));
    QVERIFY(WriteStampedFile(source + QStringLiteral("b.txt"), "b", stamp));
    SelectionRows rows =
        RowsOf({source + QStringLiteral("a.txt"), source + QStringLiteral("b.txt")});
    // Both rows are marked as copied, so finish has a result to change when it finds a file
    // altered.
    rows.setResult(0, RowResult::Created);
    rows.setResult(1, RowResult::Replaced);

    ProcessRunner process;
    ArchiveJob job(&process);
    QStringList lines;
    connect(&job, &ArchiveJob::consoleLine, this, [&lines](const QString &line) { lines << line; });
    // The temporary folder is given with a trailing separator; the test only requires the staging
    // folder to exist afterwards.
    job.createStaging(dir.path() + u'/', QStringLiteral("archive.zip"));
    const QString staging = job.stagingPath();
    QVERIFY(QFileInfo(staging).isDir());
    // The test copies the two files into the staging folder itself, before recording it.
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
        QVERIFY(QFile::copy(source + name, QDir(staging).filePath(name)));
    job.recordStaging(rows);
    // The new content and the current time stamp differ from the staged copy in both size and
    // date.
    if (changeAfterRecord)
        QVERIFY(
            WriteStampedFile(source + QStringLiteral("b.txt"), "bb", QDateTime::currentDateTime()));

    // The spy is made before start, and count() is read before wait(), so a process that ends very
    // quickly is still seen.
    QSignalSpy ended(&process, &ProcessRunner::terminated);
    const QString archive = dir.path() + QStringLiteral("/archive.zip");
    job.start(SevenZipForTests(), {}, archive, 0);
    // Before the end, the command line is the job's only console line.
    QCOMPARE(lines.size(), 1); // the command line
    QVERIFY(ended.count() > 0 || ended.wait(60000));
    // The terminated signal's first argument is the exit code.
    const ArchiveEnd end = job.finish(ended.first().first().toInt(), rows, closing);

    QVERIFY(end.named);
    QCOMPARE(ArchivedFiles(archive),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // finish removes the staging folder, whatever the case.
    QVERIFY(!QFileInfo::exists(staging));
    // Only the change with the window open fails: row 1 in changed, one failure, outcome Failed
    // and a second console line; while closing, the same change leaves the run Done with no extra
    // line.
    const bool failed = changeAfterRecord && !closing;
    QCOMPARE(end.changed, failed ? QList<int>{1} : QList<int>());
    QCOMPARE(end.result.failures, failed ? 1 : 0);
    QCOMPARE(end.result.outcome, failed ? RunOutcome::Failed : RunOutcome::Done);
    QCOMPARE(lines.size(), failed ? 2 : 1);
    if (failed)
        QVERIFY(lines.last().endsWith(RunTexts::ChangedWhileArchived));
}

void TestArchiveJob::stagingThatCannotBeginStagesNothing_data()
{
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<QString>("sourceFolder");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<bool>("warning");

    // A temporary folder that does not exist, so no staging folder can be made.
    QTest::newRow("no temporary folder")
        << QStringLiteral("/parti/") << QStringLiteral("/") << RunTexts::StagingFailed << false;
    // The sources on another volume: the files would be copied, and they need room.
    QTest::newRow("no room") << QString() << QStringLiteral("/proc/")
                             << RunTexts::TempFolderFull.section(u'%', 0, 0) << true;
}

void TestArchiveJob::stagingThatCannotBeginStagesNothing()
{
    QFETCH(QString, tempFolder);
    QFETCH(QString, sourceFolder);
    QFETCH(QString, textStart);
    QFETCH(bool, warning);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty tempFolder means the test's own temporary folder, with a trailing separator.
    const QString temp = tempFolder.isEmpty() ? dir.path() + u'/' : tempFolder;
    ProcessRunner process;
    ArchiveJob job(&process);

    // A needed size of 2^60 bytes, about 1.15e18, is larger than any free space.
    const StagingStop stop = job.beginStaging(temp, QStringLiteral("archive.zip"), RowsOf({}),
                                              qint64(1) << 60, sourceFolder);

    QVERIFY2(stop.text.startsWith(textStart), qPrintable(stop.text));
    QCOMPARE(stop.warning, warning);
    // Neither case leaves a staging path or any entry in the temporary folder.
    QCOMPARE(job.stagingPath(), QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestArchiveJob::stagedFilesTellWhatTheArchiveLacks_data()
{
    // RowResult values are stored as ints and turned back into RowResult below.
    QTest::addColumn<QList<int>>("results"); // RowResult of each row
    QTest::addColumn<int>("staged");
    QTest::addColumn<QString>("text");

    const int created = int(RowResult::Created);
    const int replaced = int(RowResult::Replaced);
    const int failed = int(RowResult::Failed);
    const int untouched = int(RowResult::NotTransferred);
    QTest::newRow("all staged") << QList<int>{created, replaced} << 2 << QString();
    // With one row Created and one Failed, 1 file is staged and 1 missing, so the text is
    // ArchiveIncomplete with 1.
    QTest::newRow("one missing") << QList<int>{created, failed} << 1
                                 << RunTexts::ArchiveIncomplete.arg(1);
    // No row staged gives StagingIncomplete with the row count, here 2.
    QTest::newRow("none staged") << QList<int>{failed, untouched} << 0
                                 << RunTexts::StagingIncomplete.arg(2);
    // With no rows, nothing is missing, so NothingToArchive comes with no failure.
    QTest::newRow("nothing to stage") << QList<int>{} << 0 << RunTexts::NothingToArchive;
}

// Once the staging copy has ended, the job tells whether the archive lacks files or would have
// none, on the console too, after the notices that 7-Zip is about to run.
void TestArchiveJob::stagedFilesTellWhatTheArchiveLacks()
{
    QFETCH(QList<int>, results);
    QFETCH(int, staged);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList paths;
    for (int row = 0; row < results.size(); ++row)
        paths << dir.path() + QStringLiteral("/f%1").arg(row);
    SelectionRows rows = RowsOf(paths);
    for (int row = 0; row < results.size(); ++row)
        rows.setResult(row, RowResult(results[row]));
    ProcessRunner process;
    ArchiveJob job(&process);
    QStringList lines;
    connect(&job, &ArchiveJob::consoleLine, this, [&lines](const QString &line) { lines << line; });
    // A needed size of 0 passes the room check, and an empty text means the staging began.
    QVERIFY(job.beginStaging(dir.path() + u'/', QStringLiteral("archive.zip"), rows, 0, dir.path())
                .text.isEmpty());

    const StagedFiles files = job.stagedFiles(rows, dir.path() + QStringLiteral("/archive.zip"));

    QVERIFY(!files.folderGone);
    QCOMPARE(files.staged, staged);
    QCOMPARE(files.missing, int(results.size()) - staged);
    QCOMPARE(files.text, text);
    // The archive fails for the files it lacks.
    QCOMPARE(files.failure.has_value(), files.missing > 0);
    if (files.failure)
        QCOMPARE(files.failure->reason, text);
    // The console receives the compression notice, an empty line and the wait notice, then the
    // result text when there is one.
    QStringList expected{RunTexts::CompressionNotice, QString(), RunTexts::WaitNotice};
    if (!text.isEmpty())
        expected << text;
    QCOMPARE(lines, expected);

#ifdef Q_OS_WIN
    // On Windows the job's lock keeps its staging folder from being removed.
    QVERIFY(!QDir(job.stagingPath()).removeRecursively());
    QVERIFY(QFileInfo(job.stagingPath()).isDir());
    // The staging folder is released before the test ends.
    job.dropStaging();
    return;
#endif
    // A staging folder removed meanwhile makes no archive.
    QVERIFY(QDir(job.stagingPath()).removeRecursively());
    lines.clear();
    const StagedFiles gone = job.stagedFiles(rows, dir.path() + QStringLiteral("/archive.zip"));
    QVERIFY(gone.folderGone);
    // Index 3 is the line after the three notices.
    QCOMPARE(lines.at(3), RunTexts::StagingNotConform);
    job.dropStaging();
}

void TestArchiveJob::unattendedPasswordComesFromTheEnvironment()
{
    // Without the variable, there is no switch for an unattended run.
    qunsetenv(ZipPasswordVariable);
    QCOMPARE(ArchiveJob::unattendedPasswordSwitch(), std::nullopt);
    qputenv(ZipPasswordVariable, "secret");
    // With the variable set, its value follows "-p".
    QCOMPARE(ArchiveJob::unattendedPasswordSwitch(), QStringLiteral("-psecret"));
    // The variable is unset so that no later test sees it.
    qunsetenv(ZipPasswordVariable);
}

void TestArchiveJob::passwordRefusalIsSevenZips_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("aes");

    // Each password is tried under both ZipCrypto and AES-256.
    for (const bool aes : {false, true}) {
        const char *encryption = aes ? "AES-256" : "ZipCrypto";
        const auto row = [&](const char *name, const QString &password) {
            QTest::addRow("%s, %s", name, encryption) << password << aes;
        };
        row("empty", QString());
        row("U+001F", QStringLiteral("a\x1f"));
        row("blank and tilde", QStringLiteral("a ~"));
        row("U+007F", QStringLiteral("a\x7f"));
#ifndef Q_OS_WIN
        // On Windows the password goes out in the ANSI code page, which has no byte for it:
        // 7-Zip would take the "?" that comes instead.
        row("U+0080", QStringLiteral("a") + QChar(0x80));
#endif
        row("accented", QStringLiteral("été2026"));
        row("euro", QStringLiteral("€"));
        // 99 and 100 characters test the length on each side of the same limit.
        row("99 characters", QString(99, u'x'));
        row("100 characters", QString(100, u'x'));
    }
}

// The program refuses exactly the passwords 7-Zip cannot protect a ZIP archive with.
void TestArchiveJob::passwordRefusalIsSevenZips()
{
    QFETCH(QString, password);
    QFETCH(bool, aes);
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString staging = dir.path() + QStringLiteral("/staging/");
    QVERIFY(WriteStampedFile(staging + QStringLiteral("a.txt"), "a", QDateTime::currentDateTime()));
    // The same switch goes on the command line and, through SevenZipStandardInput, to standard
    // input.
    const QString passwordSwitch = QStringLiteral("-p") + password;
    QProcess sevenZip;
    sevenZip.start(SevenZipForTests(),
                   SevenZipArguments(passwordSwitch, dir.path() + QStringLiteral("/a.zip"),
                                     QDir::toNativeSeparators(staging), aes));
    sevenZip.write(SevenZipStandardInput(passwordSwitch));
    // Closing standard input keeps 7-Zip from waiting for more input.
    sevenZip.closeWriteChannel();
    QVERIFY(sevenZip.waitForFinished(60000));

    const QString refusal = SevenZipPasswordRefusal(password, aes);
    // A password is refused exactly when 7-Zip exits with a non-zero code; on a mismatch the
    // message shows the refusal and 7-Zip's output.
    QVERIFY2(refusal.isEmpty() == (sevenZip.exitCode() == 0),
             qPrintable(refusal + QString::fromLocal8Bit(sevenZip.readAll())));
}

void TestArchiveJob::protectionReadFromSevenZipsListing_data()
{
    // Each addition to the archive: "-" without password, "zc" or "aes" under "pomme", then
    // the files it adds, which hold their own name.
    QTest::addColumn<QStringList>("additions");
    QTest::addColumn<int>("protection"); // ZipProtection
    QTest::addColumn<QString>("smallest");

    QTest::newRow("no password") << QStringList{"- a.txt"} << int(ZipProtection::None) << QString();
    QTest::newRow("ZipCrypto") << QStringList{"zc longer-name.txt b.txt sous/c.txt"}
                               << int(ZipProtection::ZipCrypto) << QStringLiteral("b.txt");
    QTest::newRow("AES-256") << QStringList{"aes sous/dd.txt"} << int(ZipProtection::Aes)
                             << QStringLiteral("sous/dd.txt");
    QTest::newRow("protected, then a file without")
        << QStringList{"zc a.txt", "- b.txt"} << int(ZipProtection::Mixed)
        << QStringLiteral("a.txt");
    QTest::newRow("ZipCrypto, then AES-256")
        << QStringList{"zc a.txt", "aes b.txt"} << int(ZipProtection::Mixed)
        << QStringLiteral("a.txt");
    QTest::newRow("an empty file only")
        << QStringList{"zc vide"} << int(ZipProtection::ZipCrypto) << QString();
}

// What 7-Zip's technical listing says of the archive's protection, and the entry a password is
// tried on: the smallest encrypted file that has content.
void TestArchiveJob::protectionReadFromSevenZipsListing()
{
    QFETCH(QStringList, additions);
    QFETCH(int, protection);
    QFETCH(QString, smallest);
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString archive = dir.path() + QStringLiteral("/jour.zip");
    // All additions go into the one archive, and the staging folder is emptied before each, so an
    // addition adds only its own files.
    for (const QString &addition : additions) {
        const QStringList words = addition.split(u' ');
        const QString staging = dir.path() + QStringLiteral("/staging/");
        QDir(staging).removeRecursively();
        for (const QString &name : words.mid(1))
            QVERIFY(WriteStampedFile(staging + name,
                                     name == QStringLiteral("vide") ? QByteArray() : name.toUtf8(),
                                     QDateTime::currentDateTime()));
        // "-" adds without a password; "zc" and "aes" use "pomme", and only "aes" asks for
        // AES-256.
        const QString passwordSwitch =
            words.first() == QStringLiteral("-") ? QString() : QStringLiteral("-ppomme");
        QProcess sevenZip;
        sevenZip.start(SevenZipForTests(),
                       SevenZipArguments(passwordSwitch, archive, QDir::toNativeSeparators(staging),
                                         words.first() == QStringLiteral("aes")));
        sevenZip.write(SevenZipStandardInput(passwordSwitch));
        sevenZip.closeWriteChannel();
        QVERIFY(sevenZip.waitForFinished(60000));
        QCOMPARE(sevenZip.exitCode(), 0);
    }
    QProcess list;
    list.start(SevenZipForTests(), SevenZipListArguments(archive));
    // Closing standard input keeps 7-Zip from waiting on it during the listing.
    list.closeWriteChannel();
    QVERIFY(list.waitForFinished(60000));

    const ZipListing read = ReadZipListing(QString::fromLocal8Bit(list.readAllStandardOutput()));
    QCOMPARE(int(read.protection), protection);
    // Names are compared with '/' separators. In the ZipCrypto row b.txt holds 5 bytes, sous/c.txt
    // 10 and longer-name.txt 15, so b.txt is the smallest; an archive with only the empty "vide"
    // has none.
    QCOMPARE(QDir::fromNativeSeparators(read.smallestEncrypted), smallest);
}

QTEST_GUILESS_MAIN(TestArchiveJob)
#include "tst_archivejob.moc"
