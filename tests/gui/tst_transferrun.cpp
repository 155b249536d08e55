#include "../support.h"
#include "gui/dialogseams.h"
#include "gui/selectiongrid.h"
#include "gui/transferrun.h"
#include "run/runobserver.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The transfer alone, without the window: the copy of the grid's rows on its worker, each row's
// result back in the grid, the progress and the copy's start and end told through signals.
class TestTransferRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyGivesEachRowItsResult_data();
    void copyGivesEachRowItsResult();
};

void TestTransferRun::initTestCase()
{
    SwitchDialogsToTestMode();
}

void TestTransferRun::copyGivesEachRowItsResult_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("keptWord");

    QTest::newRow("newer target kept") << false << QStringLiteral("Conservé");
    QTest::newRow("forced over it") << true << QStringLiteral("Remplacé");
}

// A new file is created, an excluded one ignored, one gone since the selection fails, and one
// older than its copy in the target is kept unless forced.
void TestTransferRun::copyGivesEachRowItsResult()
{
    QFETCH(bool, force);
    QFETCH(QString, keptWord);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The grid holds paths as the walk gives them, with the system's separator.
    const QString source = QDir::toNativeSeparators(dir.path() + QStringLiteral("/source/"));
    const QString target = QDir::toNativeSeparators(dir.path() + QStringLiteral("/cible/"));
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.log"),
                            QStringLiteral("parti.txt"), QStringLiteral("sub/garde.txt")};
    SelectionGridModel grid;
    for (const QString &name : names) {
        QVERIFY(WriteStampedFile(source + name, name.toUtf8(), yesterday));
        grid.appendRow(source + QDir::toNativeSeparators(name), QStringLiteral("date"));
    }
    grid.flush();
    QVERIFY(QFile::remove(source + QStringLiteral("parti.txt")));
    QVERIFY(WriteStampedFile(target + QStringLiteral("sub/garde.txt"), "neuf",
                             QDateTime::currentDateTime()));

    RunObserver reports;
    TransferRun run(&grid, nullptr, reports);
    run.setSelectedSize(100);
    QList<bool> copying;
    QList<bool> copyingWhileShown;
    QString lastBar;
    connect(&run, &TransferRun::copyingChanged, this, [&](bool on) { copying << on; });
    connect(&run, &TransferRun::progress, this, [&](int, const QString &text) {
        copyingWhileShown << run.copying();
        lastBar = text;
    });

    const CopySummary summary =
        run.copy(source, target, force, {QStringLiteral("*.log")}, CopyMode::Copy);

    QCOMPARE(summary.failed, 1);
    QCOMPARE(TextsOf(grid.rows()), (QStringList{QStringLiteral("Créé"), QStringLiteral("Ignoré"),
                                                QStringLiteral("Echec"), keptWord}));
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(grid.value(row), grid.rows().text(row));
    QCOMPARE(ContentOf(target + QStringLiteral("a.txt")), QByteArray("a.txt"));
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("b.log")));
    QCOMPARE(ContentOf(target + QStringLiteral("sub/garde.txt")),
             force ? QByteArray("sub/garde.txt") : QByteArray("neuf"));
    QCOMPARE(copying, (QList<bool>{true, false}));
    QVERIFY(!run.copying());
    QVERIFY(!copyingWhileShown.isEmpty());
    QVERIFY(!copyingWhileShown.contains(false));
    QVERIFY2(lastBar.contains(QStringLiteral("/4 fichiers")), qPrintable(lastBar));
}

QTEST_MAIN(TestTransferRun)
#include "tst_transferrun.moc"
