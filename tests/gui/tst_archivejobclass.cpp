/*
 * Runs an ArchiveJob against the real 7-Zip with no window, over three data rows that vary whether
 * a source file changes after the staging was recorded and whether the window is closing. Each row
 * writes two stamped source files and has the job create its staging folder. It then copies the
 * files in, records the rows, starts 7-Zip through a ProcessRunner and hands the exit code from
 * its terminated signal to finish. The checks cover the archive's listing, the removal of the
 * staging folder, and whether the changed row fails the run with one extra console line.
 */
#include "../support.h"
#include "core/runreport.h"
#include "gui/archivejob.h"
#include "gui/mainwindow_texts.h"
#include "gui/processrunner.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The archive job alone, with the real 7-Zip and no window: the staging folder, 7-Zip's run from
// it, and the end, where a file that changed after its staging began fails its row.
class TestArchiveJobClass : public QObject
{
    Q_OBJECT

private slots:
    void archiveFromTheStagingFolder_data();
    void archiveFromTheStagingFolder();
};

void TestArchiveJobClass::archiveFromTheStagingFolder_data()
{
    // changeAfterRecord rewrites b.txt after recordStaging. closing is passed to finish, and the
    // last row shows that a closing window keeps that change from failing the run.
    QTest::addColumn<bool>("changeAfterRecord");
    QTest::addColumn<bool>("closing");

    QTest::newRow("unchanged") << false << false;
    QTest::newRow("changed while archived") << true << false;
    QTest::newRow("changed, window closing") << true << true;
}

void TestArchiveJobClass::archiveFromTheStagingFolder()
{
    QFETCH(bool, changeAfterRecord);
    QFETCH(bool, closing);
    // The test fails rather than skips when no 7-Zip program is found, because every row needs the
    // real archiver.
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    // A day in the past, so the later rewrite of b.txt differs from the recorded file in both size
    // and time.
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-1);
    QVERIFY(WriteStampedFile(source + QStringLiteral("a.txt"), "a", stamp));
    QVERIFY(WriteStampedFile(source + QStringLiteral("b.txt"), "b", stamp));
    SelectionRows rows =
        RowsOf({source + QStringLiteral("a.txt"), source + QStringLiteral("b.txt")});
    // The rows start with results, as they would after a copy. Row 1 is the one a change must turn
    // into a failure.
    rows.setResult(0, RowResult::Created);
    rows.setResult(1, RowResult::Replaced);

    ProcessRunner process;
    ArchiveJob job(&process);
    QStringList lines;
    connect(&job, &ArchiveJob::consoleLine, this, [&lines](const QString &line) { lines << line; });
    job.createStaging(dir.path() + u'/', QStringLiteral("archive.zip"));
    const QString staging = job.stagingPath();
    QVERIFY(QFileInfo(staging).isDir());
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
        QVERIFY(QFile::copy(source + name, QDir(staging).filePath(name)));
    // The record is taken after the copies into staging, so the only difference finish can meet is
    // the rewrite below.
    job.recordStaging(rows);
    if (changeAfterRecord)
        QVERIFY(
            WriteStampedFile(source + QStringLiteral("b.txt"), "bb", QDateTime::currentDateTime()));

    // The spy exists before start, so a 7-Zip that ends at once is still caught; this is why the
    // count is checked before waiting.
    QSignalSpy ended(&process, &ProcessRunner::terminated);
    const QString archive = dir.path() + QStringLiteral("/archive.zip");
    job.start(SevenZipForTests(), QString(), archive, 0);
    QCOMPARE(lines.size(), 1); // the command line
    QVERIFY(ended.count() > 0 || ended.wait(60000));
    // The first argument of the first terminated signal is taken as 7-Zip's exit code and given to
    // finish with the same rows.
    const ArchiveEnd end = job.finish(ended.first().first().toInt(), rows, closing);

    QVERIFY(end.named);
    QCOMPARE(ArchivedFiles(archive),
             (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // The staging folder is gone after finish in every row, including the one that reports a
    // change.
    QVERIFY(!QFileInfo::exists(staging));
    // Only a change seen while the window is not closing fails. For example, the row "changed,
    // window closing" expects an empty changed list, zero failures and Done.
    const bool failed = changeAfterRecord && !closing;
    QCOMPARE(end.changed, failed ? QList<int>{1} : QList<int>());
    QCOMPARE(end.result.failures, failed ? 1 : 0);
    QCOMPARE(end.result.outcome, failed ? RunOutcome::Failed : RunOutcome::Done);
    // A failure adds exactly one console line after the command line, and that line ends with the
    // changed-while-archived text.
    QCOMPARE(lines.size(), failed ? 2 : 1);
    if (failed)
        QVERIFY(lines.last().endsWith(MainWindowTexts::ChangedWhileArchived));
}

QTEST_MAIN(TestArchiveJobClass)
#include "tst_archivejobclass.moc"
