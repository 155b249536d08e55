#include "../support.h"
#include "core/environment.h"
#include "gui/dialogseams.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_texts.h"
#include "gui/selectiongrid.h"
#include "gui/selectionrun.h"
#include "run/runobserver.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The selection alone, without the window: the folder checks that stop it before its walk, the
// walk into the grid's model with its reports, the log, and the end of the program stopping it.
class TestSelectionRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingFolderStopsBeforeTheWalk_data();
    void missingFolderStopsBeforeTheWalk();
    void refusedRootStopsBeforeTheWalk();
    void walkFillsTheGridAndWritesTheLog();
    void logThatCannotBeWrittenIsReportedAndTheRunGoesOn();
    void stopEndsTheWalkAfterItsFolder();

private:
    // Runs a selection of today's files over the two fields.
    SelectionEnd select();

    QTemporaryDir m_dir;
    QString m_source;
    QString m_target;
    FolderField m_sourceField;
    FolderField m_targetField;
    SelectionGridModel m_grid;
    RunObserver m_reports;
    SelectionRun m_run{&m_sourceField, &m_targetField, &m_grid, m_reports};
    QList<FolderField *> m_asked;
};

void TestSelectionRun::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SetTestConfigFolder(m_dir.path());
    SwitchDialogsToTestMode();
    AwayFromMidnight();
    m_source = QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/source/"));
    m_target = QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/cible/"));
    const QDateTime today = QDateTime::currentDateTime();
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "aaaa", today));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("old.txt"), "o", today.addDays(-3)));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sub/b.txt"), "bb", today));
    // Wine makes no symbolic links: the link left out is shown on Linux only.
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(m_dir.path(), m_source + QStringLiteral("ailleurs")));
#endif
    QVERIFY(QDir().mkpath(m_target));
    m_run.setFolderMissing([this](FolderField *field) { m_asked << field; });
}

void TestSelectionRun::init()
{
    m_asked.clear();
    m_grid.clearAll();
    QFile::remove(LogFileName());
    m_sourceField.setText(m_source.chopped(1));
    m_targetField.setText(m_target);
}

SelectionEnd TestSelectionRun::select()
{
    return m_run.run(
        QStringLiteral("*.*"), [] { return DateMode::On; }, [] { return QDate::currentDate(); });
}

void TestSelectionRun::missingFolderStopsBeforeTheWalk_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("sourceAsked");

    QTest::newRow("no source") << QString() << QStringLiteral("cible/") << true;
    QTest::newRow("source gone") << QStringLiteral("parti/") << QStringLiteral("cible/") << true;
    QTest::newRow("source is a file")
        << QStringLiteral("source/a.txt") << QStringLiteral("cible/") << true;
    QTest::newRow("target gone") << QStringLiteral("source/") << QStringLiteral("partie/") << false;
}

// The field that names no folder is asked about, the run has not started, and the grid keeps
// the last selection.
void TestSelectionRun::missingFolderStopsBeforeTheWalk()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, sourceAsked);
    const QString root = m_dir.path() + u'/';
    m_sourceField.setText(source.isEmpty() ? QString() : root + source);
    m_targetField.setText(root + target);
    m_grid.appendRow(QStringLiteral("/avant/x.txt"), QStringLiteral("date"));
    m_grid.flush();
    QSignalSpy walking(&m_run, &SelectionRun::walkingChanged);

    const SelectionEnd end = select();

    QCOMPARE(m_asked, QList<FolderField *>{sourceAsked ? &m_sourceField : &m_targetField});
    QVERIFY(!end.walked);
    QCOMPARE(end.outcome, RunOutcome::NotStarted);
    QCOMPARE(walking.count(), 0);
    QCOMPARE(PathsOf(m_grid.rows()), QStringList{QStringLiteral("/avant/x.txt")});
    QVERIFY(!QFileInfo::exists(LogFileName()));
}

// A source that is the root is walked only when whoever runs the selection says so.
void TestSelectionRun::refusedRootStopsBeforeTheWalk()
{
    int asked = 0;
    m_run.setRootQuestion([&asked] {
        ++asked;
        return false;
    });
    m_sourceField.setText(QString(PathDelimiter()));
    QSignalSpy walking(&m_run, &SelectionRun::walkingChanged);

    const SelectionEnd end = select();
    m_run.setRootQuestion({});

    QCOMPARE(asked, 1);
    QVERIFY(!end.walked);
    QCOMPARE(end.outcome, RunOutcome::NotStarted);
    QCOMPARE(walking.count(), 0);
    QVERIFY(m_asked.isEmpty());
}

// Today's files reach the grid in walk order, their folders and the link not followed are
// reported, a cancel left from before does not stop the walk, and the log lists the files.
void TestSelectionRun::walkFillsTheGridAndWritesTheLog()
{
    CancelFlag = true;
    QStringList folders;
    QStringList lines;
    connect(&m_run, &SelectionRun::foldersFound, this,
            [&folders](const QStringList &found) { folders << found; });
    connect(&m_run, &SelectionRun::consoleLine, this,
            [&lines](const QString &line) { lines << line; });
    QSignalSpy walking(&m_run, &SelectionRun::walkingChanged);

    const SelectionEnd end = select();
    disconnect(&m_run, nullptr, this, nullptr);

    QVERIFY(end.walked);
    QCOMPARE(end.outcome, RunOutcome::Done);
    QCOMPARE(m_sourceField.text(), m_source);
    const QStringList paths{m_source + QStringLiteral("a.txt"),
                            m_source + QDir::toNativeSeparators(QStringLiteral("sub/b.txt"))};
    QCOMPARE(PathsOf(m_grid.rows()), paths);
    QCOMPARE(m_grid.rowCount(), 2);
    QCOMPARE(end.count, 2);
    QCOMPARE(end.size, qint64(6));
    QVERIFY(end.logError.isEmpty());
    QCOMPARE(folders, (QStringList{QString(), QDir::toNativeSeparators(QStringLiteral("sub/"))}));
#ifdef Q_OS_WIN
    QCOMPARE(lines, QStringList());
#else
    QCOMPARE(lines,
             QStringList{MainWindowTexts::LinkNotFollowed + m_source + QStringLiteral("ailleurs")});
#endif
    QCOMPARE(walking.count(), 2);
    QCOMPARE(walking.at(0).first().toBool(), true);
    QCOMPARE(walking.at(1).first().toBool(), false);
    QVERIFY(!m_run.walking());
    QCOMPARE(m_run.unreadable(), 0);
    QCOMPARE(ContentOf(LogFileName()), (paths.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
}

void TestSelectionRun::logThatCannotBeWrittenIsReportedAndTheRunGoesOn()
{
    QVERIFY(QDir().mkpath(LogFileName()));
    const SelectionEnd end = select();
    QVERIFY(QDir().rmdir(LogFileName()));
    QVERIFY(end.walked);
    QCOMPARE(end.count, 2);
    QVERIFY(!end.logError.isEmpty());
}

// Once the program ends, the walk stops after the source's own files; so does every later one.
void TestSelectionRun::stopEndsTheWalkAfterItsFolder()
{
    SelectionGridModel grid;
    RunObserver reports;
    SelectionRun run(&m_sourceField, &m_targetField, &grid, reports);
    run.stop();
    for (int i = 0; i < 2; ++i) {
        const SelectionEnd end = run.run(
            QStringLiteral("*.*"), [] { return DateMode::On; },
            [] { return QDate::currentDate(); });
        QVERIFY(end.walked);
        QCOMPARE(PathsOf(grid.rows()), QStringList{m_source + QStringLiteral("a.txt")});
    }
}

QTEST_MAIN(TestSelectionRun)
#include "tst_selectionrun.moc"
