// The journal of the last runs: each run's line read back as written, the last runs kept, and a
// failed automatic backup told once.

#include "../support.h"

#include "core/coretexts.h"
#include "core/runjournal.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{

// Builds a run at a fixed day and hour, so that tests tell runs apart only by minute. failures is
// 0 for a Done run and 2 otherwise, and the line test checks the first and last of the six counts.
JournalEntry Run(int minute, bool unattended, RunOutcome outcome, const QString &failure = {})
{
    JournalEntry entry;
    entry.at = QDateTime(QDate(2026, 12, 14), QTime(3, minute, 7));
    entry.unattended = unattended;
    entry.outcome = outcome;
    entry.counts = {3, 1, 4, 1, 5, 9};
    entry.failures = outcome == RunOutcome::Done ? 0 : 2;
    entry.firstFailure = failure;
    return entry;
}

} // namespace

class TestRunJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lineReadsBackAsWritten_data();
    void lineReadsBackAsWritten();
    void keepsTheLastRunsAndSkipsOtherLines();
    void failedAutomaticBackupIsToldOnce();

private:
    // Made again by init before each test function; destroying it removes the journal file with
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestRunJournal::init()
{
    // Each test starts from a fresh folder and so from a journal that does not exist yet.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->path() + QStringLiteral("/journal.txt");
}

void TestRunJournal::lineReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("none") << QString() << QString();
    // The failure text contains the journal's own " | " separator. Reading must not cut the
    // failure at it, and the text must come back whole.
    QTest::newRow("separator inside")
        << QStringLiteral("Echec : /a.zip : 7-Zip code 2 | ERROR: disque plein | fin")
        << QStringLiteral("Echec : /a.zip : 7-Zip code 2 | ERROR: disque plein | fin");
    // CR LF becomes one space and the trailing LF is dropped, so the entry stays one line; the tab
    // is kept.
    QTest::newRow("line breaks") << QStringLiteral("Echec : /été\r\n/b.txt :\tPermission denied\n")
                                 << QStringLiteral("Echec : /été /b.txt :\tPermission denied");
}

void TestRunJournal::lineReadsBackAsWritten()
{
    QFETCH(QString, failure);
    QFETCH(QString, readBack);
    const JournalEntry written = Run(5, true, RunOutcome::Failed, failure);
    // Writes an entry to one line and parses it back; parsing gives nothing for a line it does not
    // accept.
    const std::optional<JournalEntry> read = ParseJournalLine(JournalLine(written));
    QVERIFY(read);
    QCOMPARE(read->at, written.at);
    QVERIFY(read->unattended);
    QCOMPARE(read->outcome, RunOutcome::Failed);
    QCOMPARE(read->counts.created, 3);
    QCOMPARE(read->counts.notTransferred, 9);
    QCOMPARE(read->failures, 2);
    QCOMPARE(read->firstFailure, readBack);
    // A new entry has not been told yet.
    QVERIFY(!read->told);
    QVERIFY(!JournalLine(written).contains(QLatin1Char('\n')));
}

// A journal holds the last runs; a line that is no run's (edited by hand, cut short) is left out
// and the runs around it stay.
void TestRunJournal::keepsTheLastRunsAndSkipsOtherLines()
{
    // The journal starts with a line that is no run, one valid run at minute 0, and a line in run
    // form that is cut short.
    QVERIFY(WriteStampedFile(m_file,
                             "une ligne d'autre chose\n" +
                                 JournalLine(Run(0, false, RunOutcome::Done)).toUtf8() +
                                 "\n2026-12-14 03:00:00 | automatique | code 7\n",
                             QDateTime::currentDateTime()));
    // Adds JournalRuns + 9 runs, so with the one already there the file has JournalRuns + 10 valid
    // runs. The ten oldest, minutes 0 to 9, are dropped, so the first kept run is at minute 10.
    // The runs alternate between unattended and not.
    for (int minute = 1; minute <= JournalRuns + 9; ++minute)
        AddToJournal(m_file, Run(minute % 60, minute % 2 == 0, RunOutcome::Done));
    const QList<JournalEntry> runs = ReadJournal(m_file);
    QCOMPARE(runs.size(), JournalRuns);
    QCOMPARE(runs.last().at.time().minute(), (JournalRuns + 9) % 60);
    QCOMPARE(runs.first().at.time().minute(), 10);
}

// Only a failed or refused automatic backup is told, the latest, once; a window's own failure
// is not, nor a success.
void TestRunJournal::failedAutomaticBackupIsToldOnce()
{
    AddToJournal(m_file, Run(1, true, RunOutcome::Failed, QStringLiteral("la première")));
    AddToJournal(m_file, Run(2, true, RunOutcome::NotStarted, QStringLiteral("la dernière")));
    AddToJournal(m_file, Run(3, false, RunOutcome::Failed, QStringLiteral("la fenêtre")));
    AddToJournal(m_file, Run(4, true, RunOutcome::Done));

    // Gives the latest unattended run that failed or was not started. It marks that run told along
    // with the earlier unattended failure, and leaves the window's failure and the success
    // unmarked.
    const std::optional<JournalEntry> told = TakeUntoldFailure(m_file);
    QVERIFY(told);
    QCOMPARE(told->firstFailure, QStringLiteral("la dernière"));
    QCOMPARE(told->outcome, RunOutcome::NotStarted);
    // A second call finds nothing left to tell.
    QVERIFY(!TakeUntoldFailure(m_file));
    const QList<JournalEntry> runs = ReadJournal(m_file);
    QCOMPARE(runs.size(), 4);
    QVERIFY(runs[0].told && runs[1].told);
    QVERIFY(!runs[2].told && !runs[3].told);

    // A failure added after the telling is told in its turn.
    AddToJournal(m_file, Run(5, true, RunOutcome::Failed, QStringLiteral("encore")));
    QCOMPARE(TakeUntoldFailure(m_file)->firstFailure, QStringLiteral("encore"));
}

QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_runjournal.moc"
