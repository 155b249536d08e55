// Archive runs of the built program against what another account or a sudden end can leave:
// folders planted in the temporary folder never reach an archive, and an archive run killed
// half-way leaves no archive, or the old one whole, and the next run completes.

#include "portable.h"

#include "../support.h"

#include "core/archive.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          qsizetype(size / 4));
    return bytes;
}

} // namespace

class TestArchiveSafety : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plantedFoldersNeverReachTheArchive();
    void otherAccountsWorkingFilesStay();
    void killedRunLeavesNoBrokenArchive();

private:
    QString archivePath() const
    {
        return m_target + ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PortableCopy> m_app;
    QString m_source;
    QString m_target;
    QString m_temp;
};

void TestArchiveSafety::init()
{
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/Site/");
    m_target = m_dir->path() + QStringLiteral("/archives/");
    m_temp = m_dir->path() + QStringLiteral("/temp/");
    QDir().mkpath(m_target);
    QDir().mkpath(m_temp);
    m_app = std::make_unique<PortableCopy>(m_dir->path() + QStringLiteral("/programme"));
    m_app->environment.insert(QStringLiteral("TMPDIR"), m_temp);
    m_app->setUnattendedRun(m_source, m_target, true);
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipForTests());
    const QDateTime today(QDate::currentDate(), QTime(9, 0));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("index.html"), "<html/>", today));
}

// Another account may create the staging folder of the predictable name first, with its own file
// in it, or a link to a folder of its own; and a leftover staging folder of a run that still goes
// on must stay.
void TestArchiveSafety::plantedFoldersNeverReachTheArchive()
{
    const QString name = ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
    const QString planted = m_temp + name;
    QVERIFY(WriteStampedFile(planted + QStringLiteral("/intrus.txt"), "x",
                             QDateTime::currentDateTime()));
    const QString elsewhere = m_dir->path() + QStringLiteral("/ailleurs");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::link(elsewhere, planted + QStringLiteral(".lien00")));
    // A staging folder an interrupted run of this user left (removed at start), and one of
    // another account (kept).
    QVERIFY(WriteStampedFile(m_temp + name + QStringLiteral(".ancien/reste.txt"), "old",
                             QDateTime::currentDateTime()));
    const QString foreign = m_temp + name + QStringLiteral(".autres");
    QVERIFY(WriteStampedFile(foreign + QStringLiteral("/a lui.txt"), "his",
                             QDateTime::currentDateTime()));
    QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0 || ::geteuid() != 0);
    if (::geteuid() != 0) // an ordinary account cannot give a folder away: make it a link
        QVERIFY(QDir(foreign).removeRecursively() && QFile::link(elsewhere, foreign));

    int exitCode = -1;
    QString errors;
    QVERIFY2(m_app->run(exitCode, errors, 60000), "the run did not end by itself");
    QCOMPARE(exitCode, 0);
    QCOMPARE(ArchivedFiles(archivePath()), QStringList{QStringLiteral("index.html")});
    QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(QFileInfo(planted + QStringLiteral("/intrus.txt")).isFile());
    QVERIFY(!QFileInfo::exists(m_temp + name + QStringLiteral(".ancien")));
    QVERIFY(QFileInfo::exists(foreign));
    // The run's own staging folder is gone.
    const QStringList left =
        QDir(m_temp).entryList({name + QStringLiteral(".*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(left,
             (QStringList{name + QStringLiteral(".autres"), name + QStringLiteral(".lien00")}));
}

// Beside the archive, names of working archives that another account owns, a file and a link,
// stay when the run clears what this user's interrupted runs left there.
void TestArchiveSafety::otherAccountsWorkingFilesStay()
{
    REQUIRE_SUPERUSER("only the superuser can give files to another account");
    constexpr uid_t Nobody = 65534;
    const QString name = ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
    const QString own = m_target + name + QStringLiteral(".tarsel-Mien00");
    const QString foreign = m_target + name + QStringLiteral(".tarsel-Autre0");
    const QString foreignLink = m_target + name + QStringLiteral(".tarsel-Lien00");
    const QString linked = m_dir->path() + QStringLiteral("/a lui.txt");
    QVERIFY(WriteStampedFile(own, "left", QDateTime::currentDateTime()));
    QVERIFY(WriteStampedFile(foreign, "his", QDateTime::currentDateTime()));
    QVERIFY(WriteStampedFile(linked, "his too", QDateTime::currentDateTime()));
    QVERIFY(QFile::link(linked, foreignLink));
    for (const QString &path : {foreign, foreignLink})
        QVERIFY(::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);

    int exitCode = -1;
    QString errors;
    QVERIFY2(m_app->run(exitCode, errors, 60000), "the run did not end by itself");
    QCOMPARE(exitCode, 0);
    QCOMPARE(ArchivedFiles(archivePath()), QStringList{QStringLiteral("index.html")});
    QVERIFY(!QFileInfo::exists(own));
    QCOMPARE(ContentOf(foreign), QByteArray("his"));
    QCOMPARE(QFileInfo(foreignLink).symLinkTarget(), linked);
    QCOMPARE(ContentOf(linked), QByteArray("his too"));
}

// The program and its 7-Zip are killed while 7-Zip writes: first a new archive, then an update of
// an existing one. No broken file ever carries the archive's name, and the next run completes.
void TestArchiveSafety::killedRunLeavesNoBrokenArchive()
{
    const QDateTime today(QDate::currentDate(), QTime(10, 0));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("gros.bin"), RandomBytes(96 << 20), today));
    const QString archive = archivePath();
    const QString name = QFileInfo(archive).fileName();

    const auto killWhileArchiving = [&] {
        QProcess process;
        m_app->start(process);
        QVERIFY(process.waitForStarted());
        // 7-Zip has started writing its temporary archive beside the final one.
        while (
            QDir(m_target).entryList({name + QStringLiteral(".tarsel-*")}, QDir::Files).isEmpty())
            QVERIFY2(process.state() == QProcess::Running ||
                         !QDir(m_target)
                              .entryList({name + QStringLiteral(".tarsel-*")}, QDir::Files)
                              .isEmpty(),
                     "the run ended before 7-Zip wrote");
        // An update copies the old archive there first: wait until 7-Zip itself runs.
        QList<pid_t> children;
        while ((children = ChildrenOf(process.processId())).isEmpty())
            QVERIFY2(process.state() == QProcess::Running, "the run ended before 7-Zip started");
        ::kill(pid_t(process.processId()), SIGKILL);
        for (const pid_t child : children)
            ::kill(child, SIGKILL);
        process.waitForFinished();
    };

    // A new archive killed half-way does not exist under its name.
    killWhileArchiving();
    QVERIFY(!QFileInfo::exists(archive));
    int exitCode = -1;
    QString errors;
    QVERIFY(m_app->run(exitCode, errors, 120000));
    QCOMPARE(exitCode, 0);
    const QStringList whole{QStringLiteral("gros.bin"), QStringLiteral("index.html")};
    QCOMPARE(ArchivedFiles(archive), whole);
    QCOMPARE(QDir(m_target).entryList(QDir::Files | QDir::Hidden), QStringList{name});

    // An update killed half-way leaves the old archive whole.
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("nouveau.txt"), "new", today));
    killWhileArchiving();
    QCOMPARE(RunSevenZip({QStringLiteral("t"), archive}), 0);
    QCOMPARE(ArchivedFiles(archive), whole);
    QVERIFY(m_app->run(exitCode, errors, 120000));
    QCOMPARE(exitCode, 0);
    QCOMPARE(ArchivedFiles(archive),
             (QStringList{QStringLiteral("gros.bin"), QStringLiteral("index.html"),
                          QStringLiteral("nouveau.txt")}));
    // What the killed runs left, temporary archives and staging folders, is gone.
    QCOMPARE(QDir(m_target).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QCOMPARE(QDir(m_temp).entryList({name + QStringLiteral("*")}, QDir::AllEntries), QStringList());
}

QTEST_GUILESS_MAIN(TestArchiveSafety)
#include "tst_archivesafety.moc"
