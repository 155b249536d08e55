// The built program, started unattended, copies onto a medium that returns one wrong byte: a FUSE
// file system of the tests' own (damagedfs.py) whose reads turn over a byte of every file that
// begins with "ABIME", while its writes reach the disk as they are. With "Vérifier les fichiers
// écrits" ticked, the copy reads each file back from the medium: the damaged one fails, and a file
// it was to replace keeps its old content. Unticked, the same run ends as if all went well.

#include "damagedmedium.h"
#include "portable.h"

#include "../support.h"

#include <QTemporaryDir>

namespace
{

// Content of a few pages, so that the damaged byte lies in a page the copy wrote whole: the
// kernel keeps such a page in its cache, and only a read from the medium itself sees the damage.
QByteArray Content(const QByteArray &start)
{
    QByteArray content = start;
    for (int i = 0; content.size() < 3 * 4096 + 17; ++i)
        content += char(i * 13 + i / 251);
    return content;
}

} // namespace

class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void damagedMedium_data();
    void damagedMedium();
};

void TestReadBack::damagedMedium_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("replacing");
    QTest::newRow("unchecked, new file") << false << false;
    QTest::newRow("unchecked, replaced file") << false << true;
    QTest::newRow("checked, new file") << true << false;
    QTest::newRow("checked, replaced file") << true << true;
}

void TestReadBack::damagedMedium()
{
    QFETCH(bool, verify);
    QFETCH(bool, replacing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DamagedMedium medium(dir.path());
    if (!medium.mount())
        CANNOT_SET_UP(qPrintable(medium.error()));

    AwayFromMidnight();
    const QDateTime stamp(QDate::currentDate(), QTime(9, 30));
    const QString source = dir.path() + QStringLiteral("/source/");
    const QByteArray damaged = Content("ABIME");
    const QByteArray sound = Content("SAIN");
    QVERIFY(WriteStampedFile(source + QStringLiteral("photos/abime.jpg"), damaged, stamp));
    QVERIFY(WriteStampedFile(source + QStringLiteral("sain.txt"), sound, stamp));
    const QString written = medium.backing() + QStringLiteral("sauvegarde/");
    QVERIFY(QDir().mkpath(written));
    if (replacing)
        QVERIFY(WriteStampedFile(written + QStringLiteral("photos/abime.jpg"), "ancien",
                                 stamp.addDays(-3)));
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, medium.root() + QStringLiteral("sauvegarde/"), false);
    app.setOption("chk_FORCE", true);
    app.setOption("chk_Verify", verify);

    int exitCode = -1;
    PortableCopy::Report report;
    QVERIFY2(app.runReport(exitCode, report), qPrintable(report.errors));
    const QString read = medium.root() + QStringLiteral("sauvegarde/");
    QCOMPARE(ContentOf(read + QStringLiteral("sain.txt")), sound);
    if (!verify) {
        // Taken as made: only a read from the medium shows that the copy is not the source.
        QCOMPARE(report.lines, QStringList());
        QVERIFY2(report.summary.startsWith(replacing ? QStringLiteral("Bilan : 1 Créé, 1 Remplacé")
                                                     : QStringLiteral("Bilan : 2 Créé")),
                 qPrintable(report.summary));
        QCOMPARE(exitCode, 0);
        QCOMPARE(ContentOf(written + QStringLiteral("photos/abime.jpg")), damaged);
        QVERIFY(ContentOf(read + QStringLiteral("photos/abime.jpg")) != damaged);
        return;
    }
    CheckErrorLines(report.lines,
                    {QStringLiteral("^Echec : .*/source/photos/abime\\.jpg : relu différent de la "
                                    "source$")});
    QVERIFY2(report.summary.startsWith(
                 QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 1 Echec")),
             qPrintable(report.summary));
    QCOMPARE(exitCode, 1);
    // What the medium held before stays, and the copy that read back wrong is gone.
    QCOMPARE(QDir(written + QStringLiteral("photos"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             replacing ? QStringList{QStringLiteral("abime.jpg")} : QStringList());
    if (replacing)
        QCOMPARE(ContentOf(written + QStringLiteral("photos/abime.jpg")), QByteArray("ancien"));
}

QTEST_GUILESS_MAIN(TestReadBack)
#include "tst_readback.moc"
