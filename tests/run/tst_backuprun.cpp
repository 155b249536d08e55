// The run object alone, without a window: copy and archive runs, each way a run fails or stops,
// and the questions a run nobody attends answers itself.

#include "../support.h"

#include "core/archive.h"
#include "core/environment.h"
#include "run/backuprun.h"
#include "run/copyreports.h"
#include "run/runtexts.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

namespace
{

// Everything the run said, in order.
class RecordingObserver : public RunObserver
{
public:
    QStringList failures; // "path : reason"
    QStringList messages;
    QStringList notices;
    QList<RunFolder> missing;
    int rootQuestions = 0;
    QString rootAnswer; // the folder walked instead of the root; none: the root is refused
    QStringList lines;  // the console's
    QStringList walks;  // "started <source>", "ended"
    QStringList found;  // folders holding selected files, as the walk's progress gave them
    std::function<void()> onWalkStarted;
    std::function<void()> onCopyStarted;
    QStringList copies;           // "started", "ended"
    QList<CopyProgress> progress; // the copy's

    void failure(const QString &path, const QString &reason) override
    {
        failures << path + QStringLiteral(" : ") + reason;
    }
    void notice(const QString &line) override { notices << line; }
    void message(const QString &text) override { messages << text; }
    void folderMissing(RunFolder folder, const QString &) override { missing << folder; }
    bool confirmRoot(QString &source) override
    {
        ++rootQuestions;
        source = rootAnswer;
        return !rootAnswer.isEmpty();
    }
    void consoleLine(const QString &line) override { lines << line; }
    void walkStarted(const QString &source) override
    {
        walks << QStringLiteral("started ") + source;
        if (onWalkStarted)
            onWalkStarted();
    }
    void walkProgress(const WalkProgress &progress) override { found << progress.found; }
    void walkEnded() override { walks << QStringLiteral("ended"); }
    void copyStarted() override
    {
        copies << QStringLiteral("started");
        if (onCopyStarted)
            onCopyStarted();
    }
    void copyProgress(const CopyProgress &reported) override { progress << reported; }
    void copyEnded() override { copies << QStringLiteral("ended"); }
};

// Every entry below folder, relative to it.
QStringList EntriesOf(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(folder.size());
    entries.sort();
    return entries;
}

QStringList WordsOf(const SelectionRows &rows)
{
    QStringList words;
    for (int row = 0; row < rows.size(); ++row)
        words << RowResultWord(rows.result(row));
    return words;
}

} // namespace

class TestBackupRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copyRun();
    void archiveRun();
    void protectedOtherwiseGoesBeside();
    void sevenZipFailures_data();
    void sevenZipFailures();
    void stopsBeforeAnyWork_data();
    void stopsBeforeAnyWork();
    void stopWhileSevenZipWorks();
    void stopDuringTheWalk();
    void selectionIntoTheCallersRows();
    void cancelStopsOnlyTheWalk();
    void cancelStopsTheCopy();
    void rootAnsweredWithAnotherFolder();
    void logThatCannotBeWrittenFailsTheRun();
    void transferOfAnEarlierSelection_data();
    void transferOfAnEarlierSelection();
    void copyReportsOneChangePerBatch();

private:
    // A stand-in for 7-Zip: a shell script with this body.
    QString sevenZipStandIn(const QByteArray &body);
    RunRequest request(bool archive) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_source;
    QString m_target;
    QString m_temp;
};

void TestBackupRun::init()
{
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/source/");
    m_target = m_dir->path() + QStringLiteral("/cible/");
    m_temp = m_dir->path() + QStringLiteral("/temp/");
    QVERIFY(QDir().mkpath(m_target));
    QVERIFY(QDir().mkpath(m_temp));
    const QDateTime today = QDateTime::currentDateTime();
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", today));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sous/b.txt"), "b", today));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("vieux.txt"), "v", today.addDays(-3)));
}

QString TestBackupRun::sevenZipStandIn(const QByteArray &body)
{
    return ShellScript(m_dir->path() + QStringLiteral("/7z-standin"), body);
}

RunRequest TestBackupRun::request(bool archive) const
{
    RunRequest request;
    request.source = m_source;
    request.target = m_target;
    request.criterion = {DateMode::On, QDate::currentDate()};
    request.archive = archive;
    request.sevenZip = SevenZipForTests();
    request.tempFolder = m_temp;
    request.logFile = m_dir->path() + QStringLiteral("/LISTE_FICHIERS.LOG");
    return request;
}

void TestBackupRun::copyRun()
{
    QVERIFY(WriteStampedFile(m_target + QStringLiteral("a.txt"), "ancien",
                             QDateTime::currentDateTime().addDays(1)));
    RunRequest asked = request(false);
    asked.force = false;
    asked.exclusions = {QStringLiteral("sous")};
    RecordingObserver observer;
    BackupRun run;
    const BackupResult result = run.run(asked, observer);

    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.exitCode(), 0);
    QVERIFY(result.walked);
    QCOMPARE(PathsOf(result.rows), QStringList({m_source + QStringLiteral("a.txt"),
                                                m_source + QStringLiteral("sous/b.txt")}));
    // The target's newer file is kept; the excluded one is not copied.
    QCOMPARE(WordsOf(result.rows), QStringList({CoreTexts::RowKept, CoreTexts::RowIgnored}));
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("ancien"));
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("sous/b.txt")));
    QVERIFY(result.failures.isEmpty());
    QVERIFY(QFileInfo::exists(asked.logFile));
}

void TestBackupRun::archiveRun()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    RecordingObserver observer;
    BackupRun run;
    const BackupResult result = run.run(request(true), observer);

    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.archive.state, ArchiveResult::State::Made);
    QVERIFY(result.compressionOk());
    QCOMPARE(observer.messages, QStringList{RunTexts::CompressionOk});
    QCOMPARE(WordsOf(result.rows), QStringList({CoreTexts::RowCreated, CoreTexts::RowCreated}));
    QCOMPARE(ArchivedFiles(result.archive.path),
             QStringList({QStringLiteral("a.txt"), QStringLiteral("sous/b.txt")}));
    // Only the archive is left: no working archive, no staging folder.
    QCOMPARE(EntriesOf(m_target), QStringList({QFileInfo(result.archive.path).fileName()}));
    QCOMPARE(EntriesOf(m_temp), QStringList());
}

// A protected run of a day whose archive is not protected leaves that archive as it is, writes
// one beside it and says so on the console; the next protected run adds to that one.
void TestBackupRun::protectedOtherwiseGoesBeside()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    BackupRun run;
    RecordingObserver plain;
    const BackupResult first = run.run(request(true), plain);
    QCOMPARE(first.outcome, RunOutcome::Done);
    const QByteArray unprotected = ContentOf(first.archive.path);

    RunRequest asked = request(true);
    asked.passwordSource = PasswordSource::Given;
    asked.password = QStringLiteral("pomme");
    const QString beside = first.archive.path.chopped(4) + QStringLiteral("_2.ZIP");
    // The day's archive is looked at again by each run: each says where it writes.
    for (int i = 0; i < 2; ++i) {
        RecordingObserver observer;
        const BackupResult result = run.run(asked, observer);
        QCOMPARE(result.outcome, RunOutcome::Done);
        QCOMPARE(result.archive.path, beside);
        const QString line = RunTexts::ProtectedOtherwise.arg(first.archive.path, beside);
        QCOMPARE(observer.lines.count(line), 1);
    }
    QCOMPARE(ContentOf(first.archive.path), unprotected);
    QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-ppomme"), beside}), 0);
    QCOMPARE(EntriesOf(m_target),
             QStringList({QFileInfo(first.archive.path).fileName(), QFileInfo(beside).fileName()}));
}

void TestBackupRun::sevenZipFailures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("reasonParts");
    QTest::newRow("its own error") << QByteArray("echo 'Scanning'; echo 'ERROR: No space left on "
                                                 "device'; echo 'Archive: x.zip' >&2; exit 2")
                                   << QStringList({QStringLiteral("7-Zip code 2 Erreur fatale !"),
                                                   QStringLiteral("No space left on device")});
    QTest::newRow("killed by a signal")
        << QByteArray("kill -KILL $$")
        << QStringList({QStringLiteral("7-Zip arrêté par le signal 9")});
    QTest::newRow("a warning code") << QByteArray("echo 'WARNING: fichier illisible'; exit 1")
                                    << QStringList({QStringLiteral("7-Zip code 1"),
                                                    QStringLiteral("WARNING: fichier illisible")});
}

// An archive 7-Zip did not make is a failure of the run, with 7-Zip's own words; no row reads as
// backed up, and neither the working archive nor the staging folder is left.
void TestBackupRun::sevenZipFailures()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, reasonParts);
    RunRequest asked = request(true);
    asked.sevenZip = sevenZipStandIn(body);
    RecordingObserver observer;
    BackupRun run;
    const BackupResult result = run.run(asked, observer);

    QCOMPARE(result.outcome, RunOutcome::Failed);
    QCOMPARE(result.exitCode(), 1);
    QCOMPARE(result.archive.state, ArchiveResult::State::NotMade);
    QVERIFY(!result.compressionOk());
    QCOMPARE(observer.messages, QStringList());
    QCOMPARE(WordsOf(result.rows), QStringList({CoreTexts::RowFailed, CoreTexts::RowFailed}));
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.first().path, result.archive.path);
    for (const QString &part : reasonParts)
        QVERIFY2(result.failures.first().reason.contains(part),
                 qPrintable(result.failures.first().reason));
    QCOMPARE(observer.failures.size(), 1);
    QCOMPARE(EntriesOf(m_target), QStringList());
    QCOMPARE(EntriesOf(m_temp), QStringList());
}

void TestBackupRun::stopsBeforeAnyWork_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("missing"); // the folder said missing; -1: none
    const QString source = QStringLiteral("<source>");
    const QString target = QStringLiteral("<cible>");
    QTest::newRow("missing source")
        << QStringLiteral("/nulle/part/") << target << false << QString() << int(RunFolder::Source);
    QTest::newRow("missing target")
        << source << QStringLiteral("/nulle/part/") << false << QString() << int(RunFolder::Target);
    QTest::newRow("same folders, a copy")
        << source << source << false << RunTexts::SameFolders << -1;
    QTest::newRow("no password in the environment")
        << source << target << true << RunTexts::NoPassword << -1;
    QTest::newRow("no 7-Zip") << source << target << false
                              << RunTexts::TagSelection +
                                     QStringLiteral("7-Zip est introuvable : /nulle/part/7zz "
                                                    "n'existe pas. Lieux essayés : ./7z, puis "
                                                    "7zz, 7z et 7za dans les dossiers du PATH.")
                              << -1;
    QTest::newRow("the root, unattended")
        << QStringLiteral("/") << target << false << QString() << -1;
}

// A run that cannot start says why, changes nothing and ends with 2.
void TestBackupRun::stopsBeforeAnyWork()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, protect);
    QFETCH(QString, message);
    QFETCH(int, missing);
    RunRequest asked = request(!message.contains(RunTexts::SameFolders));
    asked.source = source.replace(QStringLiteral("<source>"), m_source)
                       .replace(QStringLiteral("<cible>"), m_target);
    asked.target = target.replace(QStringLiteral("<source>"), m_source)
                       .replace(QStringLiteral("<cible>"), m_target);
    if (protect)
        asked.passwordSource = PasswordSource::Environment;
    if (QTest::currentDataTag() == QByteArray("no 7-Zip"))
        asked.sevenZip = QStringLiteral("/nulle/part/7zz");
    qunsetenv(ZipPasswordVariable);
    RecordingObserver observer;
    BackupRun run;
    const BackupResult result = run.run(asked, observer);

    QCOMPARE(result.outcome, RunOutcome::NotStarted);
    QCOMPARE(result.exitCode(), 2);
    QCOMPARE(observer.messages, message.isEmpty() ? QStringList() : QStringList({message}));
    QCOMPARE(observer.missing, missing < 0 ? QList<RunFolder>() : QList({RunFolder(missing)}));
    QCOMPARE(observer.rootQuestions, asked.source == QStringLiteral("/") ? 1 : 0);
    QCOMPARE(EntriesOf(m_target), QStringList());
    QCOMPARE(EntriesOf(m_temp), QStringList());
}

// A stop while 7-Zip works ends 7-Zip: no archive, nothing left behind, the run failed.
void TestBackupRun::stopWhileSevenZipWorks()
{
    const QString alive = m_dir->path() + QStringLiteral("/encore-la");
    RunRequest asked = request(true);
    asked.sevenZip = sevenZipStandIn("sleep 30; touch '" + QFile::encodeName(alive) + "'");
    RecordingObserver observer;
    BackupRun run;
    QTimer stopper;
    connect(&stopper, &QTimer::timeout, &run, [&] {
        if (!EntriesOf(m_temp).isEmpty() && observer.failures.isEmpty())
            run.stop();
    });
    stopper.start(100);
    const BackupResult result = run.run(asked, observer);

    QCOMPARE(result.outcome, RunOutcome::Failed);
    QVERIFY(result.stopped);
    QCOMPARE(result.archive.state, ArchiveResult::State::NotMade);
    QVERIFY(result.archive.signalled);
    QCOMPARE(EntriesOf(m_target), QStringList());
    QCOMPARE(EntriesOf(m_temp), QStringList());
    QVERIFY(!QFileInfo::exists(alive));
}

// A stop during the walk: no transfer follows, the rows stay untransferred, the run failed.
void TestBackupRun::stopDuringTheWalk()
{
    for (int i = 0; i < 50; ++i)
        QVERIFY(WriteStampedFile(m_source + QStringLiteral("d%1/f.txt").arg(i), "f",
                                 QDateTime::currentDateTime()));
    RecordingObserver observer;
    BackupRun run;
    run.stop();
    const BackupResult result = run.run(request(false), observer);

    QCOMPARE(result.outcome, RunOutcome::Failed);
    QVERIFY(result.stopped);
    QVERIFY(result.rows.size() < 52);
    QCOMPARE(result.counts.notTransferred, result.rows.size());
    QCOMPARE(EntriesOf(m_target), QStringList());
}

// "Lancer la copie automatiquement après la sélection" unticked: a selection alone succeeds. It
// empties the caller's rows (the window's grid) and adds today's files in walk order, with their
// folders and the link it did not follow; a cancel left from an earlier walk does not stop it;
// the log lists the files, then the link. The console names the link, the report counts it.
void TestBackupRun::selectionIntoTheCallersRows()
{
    QVERIFY(QFile::link(m_dir->path(), m_source + QStringLiteral("ailleurs")));
    RunRequest asked = request(true);
    asked.transfer = false;
    asked.source.chop(1);
    SelectionRows rows;
    rows.append(QStringLiteral("/avant/x.txt"), QStringLiteral("date"));
    RecordingObserver observer;
    BackupRun run;
    run.cancelWalk();
    const BackupResult result = run.run(asked, observer, rows);

    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.source, m_source);
    const QStringList paths{m_source + QStringLiteral("a.txt"),
                            m_source + QStringLiteral("sous/b.txt")};
    QCOMPARE(PathsOf(rows), paths);
    QCOMPARE(result.rows.size(), 0);
    QCOMPARE(result.size, qint64(2));
    QCOMPARE(result.archive.state, ArchiveResult::State::NotAsked);
    QCOMPARE(observer.walks,
             QStringList({QStringLiteral("started ") + m_source, QStringLiteral("ended")}));
    QCOMPARE(observer.found, QStringList({QString(), QStringLiteral("sous/")}));
    const QString link =
        QStringLiteral("lien non suivi : ") + m_source + QStringLiteral("ailleurs");
    QCOMPARE(observer.lines, QStringList{link});
    QCOMPARE(observer.notices,
             QStringList{QStringLiteral("1 lien(s) symbolique(s) non suivi(s), listés dans ") +
                         asked.logFile});
    QCOMPARE(ContentOf(asked.logFile),
             (paths.join(QStringLiteral("\r\n")) + "\r\n" + link + "\r\n").toUtf8());
    QCOMPARE(EntriesOf(m_target), QStringList());
}

// The user's cancel ends the walk after the folder under way; the files found so far are copied
// and the run succeeds.
void TestBackupRun::cancelStopsOnlyTheWalk()
{
    RecordingObserver observer;
    BackupRun run;
    observer.onWalkStarted = [&run] { run.cancelWalk(); };
    const BackupResult result = run.run(request(false), observer);

    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(PathsOf(result.rows), QStringList{m_source + QStringLiteral("a.txt")});
    QCOMPARE(EntriesOf(m_target), QStringList{QStringLiteral("a.txt")});
}

// The user's cancel as the copy starts (Escape, the cancel button) stops it: nothing is copied,
// the rows are not transferred and the run failed. A cancel during the walk before it does not
// stop the copy.
void TestBackupRun::cancelStopsTheCopy()
{
    RecordingObserver observer;
    BackupRun run;
    observer.onWalkStarted = [&run] { run.cancel(); };
    observer.onCopyStarted = [&run] { run.cancel(); };
    const BackupResult result = run.run(request(false), observer);

    QCOMPARE(result.outcome, RunOutcome::Failed);
    QCOMPARE(PathsOf(result.rows), QStringList{m_source + QStringLiteral("a.txt")});
    QCOMPARE(result.counts.notTransferred, 1);
    QCOMPARE(EntriesOf(m_target), QStringList());

    observer.onCopyStarted = {};
    QCOMPARE(run.run(request(false), observer).outcome, RunOutcome::Done);
    QCOMPARE(EntriesOf(m_target), QStringList{QStringLiteral("a.txt")});
}

// Whoever attends may answer the root's question with another folder, which is walked.
void TestBackupRun::rootAnsweredWithAnotherFolder()
{
    RunRequest asked = request(false);
    asked.source = QStringLiteral("/");
    asked.transfer = false;
    RecordingObserver observer;
    observer.rootAnswer = m_source + QStringLiteral("sous");
    BackupRun run;
    const BackupResult result = run.run(asked, observer);

    QCOMPARE(observer.rootQuestions, 1);
    QCOMPARE(result.outcome, RunOutcome::Done);
    QCOMPARE(result.source, m_source + QStringLiteral("sous/"));
    QCOMPARE(PathsOf(result.rows), QStringList{m_source + QStringLiteral("sous/b.txt")});
}

// A log that cannot be written is said and fails the run, but the backup is made.
void TestBackupRun::logThatCannotBeWrittenFailsTheRun()
{
    const RunRequest asked = request(false);
    QVERIFY(QDir().mkpath(asked.logFile));
    RecordingObserver observer;
    BackupRun run;
    const BackupResult result = run.run(asked, observer);

    QCOMPARE(result.outcome, RunOutcome::Failed);
    QCOMPARE(observer.messages.size(), 1);
    QVERIFY(observer.messages.first().startsWith(RunTexts::TagSelection));
    QCOMPARE(EntriesOf(m_target), QStringList({QStringLiteral("a.txt"), QStringLiteral("sous"),
                                               QStringLiteral("sous/b.txt")}));
}

void TestBackupRun::transferOfAnEarlierSelection_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("keptWord");

    QTest::newRow("newer target kept") << false << QStringLiteral("Conservé");
    QTest::newRow("forced over it") << true << QStringLiteral("Remplacé");
}

// A request without walk copies the caller's rows as they are: a new file is created, an
// excluded one ignored, one gone since the selection fails, and one older than its copy in the
// target is kept unless forced. The rows' list and grid texts agree.
void TestBackupRun::transferOfAnEarlierSelection()
{
    QFETCH(bool, force);
    QFETCH(QString, keptWord);
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.log"),
                            QStringLiteral("parti.txt"), QStringLiteral("sous/garde.txt")};
    SelectionRows rows;
    for (const QString &name : names) {
        QVERIFY(WriteStampedFile(m_source + name, name.toUtf8(), yesterday));
        rows.append(m_source + name, QStringLiteral("date"));
    }
    QVERIFY(QFile::remove(m_source + QStringLiteral("parti.txt")));
    QVERIFY(WriteStampedFile(m_target + QStringLiteral("sous/garde.txt"), "neuf",
                             QDateTime::currentDateTime()));
    RunRequest asked = request(false);
    asked.walk = false;
    asked.force = force;
    asked.exclusions = {QStringLiteral("*.log")};
    RecordingObserver observer;
    BackupRun run;
    const BackupResult result = run.run(asked, observer, rows);

    QCOMPARE(result.outcome, RunOutcome::Failed);
    QVERIFY(!result.walked);
    QCOMPARE(observer.walks, QStringList());
    QCOMPARE(result.failures.size(), 1);
    QCOMPARE(result.failures.first().path, m_source + QStringLiteral("parti.txt"));
    QCOMPARE(TextsOf(rows), (QStringList{QStringLiteral("Créé"), QStringLiteral("Ignoré"),
                                         QStringLiteral("Echec"), keptWord}));
    for (int row = 0; row < rows.size(); ++row)
        QCOMPARE(rows.gridText(row), rows.text(row));
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a.txt"));
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("b.log")));
    QCOMPARE(ContentOf(m_target + QStringLiteral("sous/garde.txt")),
             force ? QByteArray("sous/garde.txt") : QByteArray("neuf"));
    QCOMPARE(observer.copies, QStringList({QStringLiteral("started"), QStringLiteral("ended")}));
    QVERIFY(!observer.progress.isEmpty());
    QCOMPARE(observer.progress.last().files, 4);
}

// The copy's words wait for the run's next report; each row then gets its last word, a grid-only
// mark never reaches the list, and the rows changed are told once per batch with the bytes so far.
void TestBackupRun::copyReportsOneChangePerBatch()
{
    SelectionRows rows;
    for (int row = 0; row < 3; ++row)
        rows.append(QStringLiteral("/s/f%1").arg(row), QStringLiteral("date"));
    RecordingObserver observer;
    QObject receiver;
    CopyReports reports(&receiver, rows, observer, {}, [] { return false; }, {});
    std::thread worker([&] {
        reports.setRowResult(1, RowResult::Created, true);
        for (int row = 0; row < 3; ++row) {
            reports.setRowResult(row, RowResult::NotTransferred, false);
            reports.fileStarted(row, rows.path(row));
            reports.setRowResult(row, row == 1 ? RowResult::Created : RowResult::Replaced, false);
        }
        reports.setRowResult(1, RowResult::Failed, false);
        reports.bytesCopied(400);
    });
    worker.join();
    QCOMPARE(TextsOf(rows), QStringList(3, QStringLiteral("date")));
    reports.show();

    QCOMPARE(observer.progress.size(), 1);
    const CopyProgress &shown = observer.progress.first();
    QCOMPARE(shown.firstChanged, 0);
    QCOMPARE(shown.lastChanged, 2);
    QCOMPARE(shown.filesDone, 2);
    QCOMPARE(shown.files, 3);
    QCOMPARE(shown.bytesDone, qint64(400));
    QCOMPARE(shown.path, QStringLiteral("/s/f2"));
    QCOMPARE(TextsOf(rows), (QStringList{QStringLiteral("Remplacé"), QStringLiteral("Echec"),
                                         QStringLiteral("Remplacé")}));
    for (int row = 0; row < 3; ++row)
        QCOMPARE(rows.gridText(row), rows.text(row));
}

QTEST_GUILESS_MAIN(TestBackupRun)
#include "tst_backuprun.moc"
