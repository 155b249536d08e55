// The built program's result tells the truth, the same for a scheduler's start (no display) and
// an unattended start with a window: an archive 7-Zip did not make is a failure with 7-Zip's own
// words, a folder the walk could not list costs "Compression OK", and a stop while the files are
// staged leaves the settings as they were, so the next start backs up.

#include "portable.h"

#include "../support.h"

#include "core/archive.h"
#include "core/environment.h"
#include "core/nativepath.h"
#include "core/runreport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const QDateTime Today()
{
    return QDateTime(QDate::currentDate(), QTime(12, 0));
}

// The entries of a folder, without "." and "..".
QStringList EntriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestRunResult : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void failedArchive_data();
    void failedArchive();
    void unlistableFolder_data();
    void unlistableFolder();
    void stopWhileStaging_data();
    void stopWhileStaging();

private:
    void addStartKinds();
    // A 7-Zip stand-in: a shell script with this body.
    QString sevenZipStandIn(const QByteArray &body) const;
    // The staging folders in a temporary folder: their names begin with the archive's.
    QStringList stagingFoldersIn(const QString &folder) const
    {
        return EntriesOf(folder).filter(QRegularExpression(
            u'^' + QRegularExpression::escape(QFileInfo(archivePath()).fileName())));
    }
    QString archivePath() const
    {
        return m_target + ArchiveName(m_userTag, m_source, QDate::currentDate());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PortableCopy> m_app;
    QString m_source;
    QString m_target;
    QString m_temp;
    QString m_userTag;
};

void TestRunResult::init()
{
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/source/");
    m_target = m_dir->path() + QStringLiteral("/cible/");
    m_temp = m_dir->path() + QStringLiteral("/temp/");
    QVERIFY(QDir().mkpath(m_target));
    QVERIFY(QDir().mkpath(m_temp));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sous/b.txt"), "b", Today()));
    m_app = std::make_unique<PortableCopy>(m_dir->path() + QStringLiteral("/programme"));
    m_app->environment.insert(QStringLiteral("TMPDIR"), m_temp);
    m_app->setUnattendedRun(m_source, m_target, true);
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipForTests());
    m_userTag = UserComputerTag();
}

void TestRunResult::addStartKinds()
{
    QTest::addColumn<bool>("scheduled");
}

QString TestRunResult::sevenZipStandIn(const QByteArray &body) const
{
    return ShellScript(m_dir->path() + QStringLiteral("/7z-standin"), body);
}

void TestRunResult::failedArchive_data()
{
    addStartKinds();
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    const QByteArray ownWords("echo 'Scanning the drive:'; echo; echo 'ERROR: No space left on "
                              "device'; echo 'x.zip'; exit 2");
    const QString ownReason =
        QStringLiteral("7-Zip code 2 Erreur fatale ! : ERROR: No space left on device | x.zip");
    QTest::newRow("scheduler, 7-Zip's own error") << true << ownWords << ownReason;
    QTest::newRow("window, 7-Zip's own error") << false << ownWords << ownReason;
    QTest::newRow("scheduler, 7-Zip killed")
        << true << QByteArray("kill -KILL $$") << QStringLiteral("7-Zip arrêté par le signal 9");
    QTest::newRow("window, 7-Zip killed")
        << false << QByteArray("kill -KILL $$") << QStringLiteral("7-Zip arrêté par le signal 9");
}

// No row reads as backed up, the failure counts in the summary and the exit code, and nothing is
// left behind.
void TestRunResult::failedArchive()
{
    QFETCH(bool, scheduled);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    m_app->scheduled = scheduled;
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), sevenZipStandIn(body));

    int code = 0;
    PortableCopy::Report report;
    QVERIFY(m_app->runReport(code, report));
    QCOMPARE(code, 1);
    QVERIFY2(report.summary.startsWith(QStringLiteral(
                 "Bilan : 0 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 2 Echec, 0 non traité ; "
                 "1 échec(s) ;")),
             qPrintable(report.summary));
    QVERIFY2(report.lines.contains(FailureLine(DisplayPath(archivePath()), reason)),
             qPrintable(report.errors));
    QVERIFY(!report.errors.contains(QStringLiteral("Compression OK")));
    QCOMPARE(EntriesOf(m_target), QStringList());
    QCOMPARE(stagingFoldersIn(m_temp), QStringList());
}

void TestRunResult::unlistableFolder_data()
{
    addStartKinds();
    QTest::newRow("scheduler") << true;
    QTest::newRow("window") << false;
}

// As an ordinary user, whom mode bits stop: the archive holds what could be read, and the run
// failed.
void TestRunResult::unlistableFolder()
{
    QFETCH(bool, scheduled);
    REQUIRE_SUPERUSER("the run is made as the account nobody, whom mode bits stop");
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    const passwd *nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("prive/c.txt"), "c", Today()));
    QVERIFY(::chmod(QFile::encodeName(m_source + QStringLiteral("prive")), 0) == 0);
    m_app->scheduled = scheduled;
    m_app->environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    m_app->environment.insert(QStringLiteral("HOME"), m_dir->path());
    for (const QString &open : {m_dir->path(), m_source, m_source + QStringLiteral("sous"),
                                m_target, m_temp, m_app->folder()})
        QVERIFY(::chmod(QFile::encodeName(open), 0777) == 0);
    m_userTag = QString::fromLocal8Bit(nobody->pw_name) + u'-' + ComputerName();
    const QString settings =
        m_app->folder() + QStringLiteral("/tarsel@") + m_userTag + QStringLiteral(".INI");
    QVERIFY(QFile::copy(m_app->settingsFile(), settings));
    QVERIFY(::chmod(QFile::encodeName(settings), 0666) == 0);
    m_app->childSetup = [uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(99);
    };

    int code = 0;
    PortableCopy::Report report;
    QVERIFY(m_app->runReport(code, report));
    ::chmod(QFile::encodeName(m_source + QStringLiteral("prive")), 0700);
    QCOMPARE(code, 1);
    QVERIFY2(report.summary.startsWith(QStringLiteral(
                 "Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec, 0 non traité ; "
                 "1 échec(s) ;")),
             qPrintable(report.summary));
    QVERIFY2(report.lines.contains(FailureLine(DisplayPath(m_source + QStringLiteral("prive/")),
                                               QStringLiteral("accès refusé (Permission denied)"))),
             qPrintable(report.errors));
    QVERIFY2(!report.errors.contains(QStringLiteral("Compression OK")), qPrintable(report.errors));
    QCOMPARE(ArchivedFiles(archivePath()),
             QStringList({QStringLiteral("a.txt"), QStringLiteral("sous/b.txt")}));
}

void TestRunResult::stopWhileStaging_data()
{
    addStartKinds();
    QTest::newRow("scheduler") << true;
    QTest::newRow("window") << false;
}

// SIGTERM while 20 000 files are staged on a memory file system: the run stops, the target in the
// settings is still the user's, and the next start makes the archive.
void TestRunResult::stopWhileStaging()
{
    QFETCH(bool, scheduled);
    QTemporaryDir memory(QStringLiteral("/dev/shm/tarsel-XXXXXX"));
    if (!memory.isValid())
        CANNOT_SET_UP("no memory file system at /dev/shm");
    m_app->environment.insert(QStringLiteral("TMPDIR"), memory.path());
    m_app->scheduled = scheduled;
    for (int folder = 0; folder < 100; ++folder)
        for (int file = 0; file < 200; ++file)
            QVERIFY(WriteStampedFile(
                m_source + QStringLiteral("lot%1/f%2.txt").arg(folder).arg(file), "x", Today()));

    QProcess process;
    m_app->start(process);
    QVERIFY(process.waitForStarted());
    // Staged files appear in the staging folder, the only folder of the temporary one.
    bool staging = false;
    while (!staging && process.state() == QProcess::Running) {
        for (const QString &entry : EntriesOf(memory.path())) {
            const QString folder = memory.path() + u'/' + entry;
            staging = staging || (QFileInfo(folder).isDir() && !EntriesOf(folder).isEmpty());
        }
        ::usleep(200);
    }
    QVERIFY2(staging, "the run ended before it staged");
    QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
    int code = 0;
    QString errors;
    QVERIFY(PortableCopy::waitForEnd(process, code, errors, 120000));
    QCOMPARE(code, 1);
    QVERIFY2(errors.contains(QStringLiteral("SIGTERM")), qPrintable(errors));
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), QString(),
                           m_app->settingsFile()),
             m_target);
    QVERIFY(!QFileInfo::exists(archivePath()));
    QCOMPARE(stagingFoldersIn(memory.path()), QStringList());

    m_app->scheduled = true;
    PortableCopy::Report report;
    QVERIFY(m_app->runReport(code, report));
    QCOMPARE(code, 0);
    QCOMPARE(ArchivedFiles(archivePath()).size(), 20002);
}

QTEST_GUILESS_MAIN(TestRunResult)
#include "tst_runresult.moc"
