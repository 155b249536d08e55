// The built program, started unattended with "Zipper au lieu de copier", packs exactly the
// files written today into one dated archive with the real 7-Zip and cleans up after itself.

#include "portable.h"

#include "../support.h"

#include "core/archive.h"

#include <QStandardPaths>
#include <QTemporaryDir>

class TestZipRun : public QObject
{
    Q_OBJECT

private slots:
    void unattendedArchiveOfTodaysFiles();
};

void TestZipRun::unattendedArchiveOfTodaysFiles()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/Mon Site");
    const QString target = dir.path() + QStringLiteral("/archives");
    QDir().mkpath(target);
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, true);
    QFile exclusions(app.folder() + QStringLiteral("/exclusions@") + UserComputerTag() +
                     QStringLiteral(".txt"));
    QVERIFY(exclusions.open(QIODevice::WriteOnly));
    exclusions.write("*.ini\r\n");
    exclusions.close();

    AwayFromMidnight();
    int exitCode = -1;
    QString errors;
    const QDate today = QDate::currentDate();
    const QDateTime now(today, QTime(9, 30));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/index.html"), "<html/>", now));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/css/style été.css"), "body{}", now));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/réglages.ini"), "[x]", now));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/ancien.txt"), "old", now.addDays(-2)));
    QVERIFY2(app.run(exitCode, errors), "the program did not end by itself");
    QCOMPARE(exitCode, 0);

    const QString name = ArchiveName(UserComputerTag(), source, today);
    QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{name});
    const QString archive = target + u'/' + name;
    const QStringList expected = {QStringLiteral("css/style été.css"),
                                  QStringLiteral("index.html")};
    QCOMPARE(ArchivedFiles(archive), expected);
    QCOMPARE(RunSevenZip({QStringLiteral("t"), archive}), 0);

    // The program waited for 7-Zip before it removed its staging folder.
    const QString staging = TempFolder() + name;
    QVERIFY2(!QFileInfo::exists(staging), qPrintable(staging));

    // A second run of the same day makes the same archive again.
    QVERIFY(app.run(exitCode, errors));
    QCOMPARE(exitCode, 0);
    QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{name});
    QCOMPARE(ArchivedFiles(archive), expected);
}

QTEST_GUILESS_MAIN(TestZipRun)
#include "tst_ziprun.moc"
