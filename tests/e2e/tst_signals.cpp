// The built program asked by the system to end (a scheduler stopping it, the session's end) ends
// as a close of its window during the work would: the copy stops between the chunks of the file in
// hand, a running 7-Zip is stopped and what it wrote removed, the staging folder goes, the settings
// are saved, and an unattended run says so and ends with 1. A killed program takes its 7-Zip with
// it. A file-size limit is a reported failure, never a death by signal.

#include "portable.h"
#include "traced.h"

#include "../support.h"

#include "core/archive.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

QDateTime Today()
{
    return QDateTime(QDate::currentDate(), QTime(9, 30));
}

QStringList ErrorLines(const QString &errors)
{
    return errors.split(u'\n', Qt::SkipEmptyParts);
}

// The size of a plain file that the process has open in folder (ending with "/"): the copy's file
// before it has its name (a file without a name reads "folder#number (deleted)"); -1 when none.
qint64 SizeOfFileOpenIn(qint64 pid, const QString &folder)
{
    const QByteArray prefix = QFile::encodeName(folder);
    QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::AllEntries | QDir::System);
    while (fds.hasNext()) {
        const QByteArray fd = QFile::encodeName(fds.next());
        char link[4096];
        const ssize_t length = ::readlink(fd.constData(), link, sizeof link);
        struct stat st;
        if (length > 0 && QByteArray(link, length).startsWith(prefix) &&
            ::stat(fd.constData(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_size;
    }
    return -1;
}

// In the started program, before it runs: the requests to end have their default action, as a
// scheduler starts it, whatever the test's own start ignored (a background job ignores SIGINT).
void DefaultStopSignals()
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
}

// The process is gone: ended and reaped, or at least ended.
bool ProcessGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name < 0 || line.mid(name + 2, 1) == "Z";
}

// The process has its own handler for the signal.
bool CatchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// The path that a system call is about to give to a file: the new name of a link or a rename.
QByteArray NewNameAtEntry(pid_t tid, const __ptrace_syscall_info &info)
{
    const auto nr = info.entry.nr;
#ifdef SYS_rename
    if (nr == SYS_rename)
        return TracedPath(tid, std::uint64_t(std::int64_t(AT_FDCWD)), info.entry.args[1]);
#endif
    if (nr == SYS_linkat || nr == SYS_renameat || nr == SYS_renameat2)
        return TracedPath(tid, info.entry.args[2], info.entry.args[3]);
    return QByteArray();
}

bool WritesErrorOutput(const __ptrace_syscall_info &info)
{
    return (info.entry.nr == SYS_write || info.entry.nr == SYS_writev) && info.entry.args[0] == 2;
}

struct SignalledRun {
    bool signalled = false; // the program was signalled while its copy named a file
    QByteArray heldName;    // that file's name
    bool exited = false;    // it ended by itself, with exitCode
    int exitCode = -1;
};

// Starts the program under ptrace, following all its threads, its error output going to
// errorFile. When a thread other than the first is about to give a file a name in folder (the
// copy finishing a file), that thread is held there and the program receives signal. The thread
// goes on once the program has written on its error output: it has seen the request. The run
// is killed if it has not ended after two minutes.
SignalledRun RunSignalledDuringCopy(const PortableCopy &app, int signal, const QByteArray &folder,
                                    const QString &errorFile)
{
    SignalledRun run;
    const QByteArray errors = QFile::encodeName(errorFile);
    const pid_t pid = StartTraced(app, [&errors] {
        DefaultStopSignals();
        const int out = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return out >= 0 && ::dup2(out, 2) == 2;
    });
    if (pid < 0)
        return run;
    int status = 0;

    pid_t held = 0;
    const QDeadlineTimer deadline(120000);
    for (;;) {
        const pid_t tid = ::waitpid(-1, &status, __WALL | WNOHANG);
        if (tid < 0)
            return run;
        if (tid == 0) {
            if (deadline.hasExpired())
                ::kill(pid, SIGKILL);
            QThread::usleep(200);
            continue;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == pid && WIFEXITED(status)) {
                run.exited = true;
                run.exitCode = WEXITSTATUS(status);
            }
            continue;
        }
        int passed = WSTOPSIG(status);
        if (passed == (SIGTRAP | 0x80)) {
            passed = 0;
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                if (!run.signalled && tid != pid) {
                    const QByteArray name = NewNameAtEntry(tid, info);
                    if (name.startsWith(folder)) {
                        run.signalled = true;
                        run.heldName = name;
                        held = tid;
                        ::kill(pid, signal);
                        continue;
                    }
                }
                if (held != 0 && WritesErrorOutput(info)) {
                    ::ptrace(PTRACE_SYSCALL, held, nullptr, nullptr);
                    held = 0;
                }
            }
        } else if (passed == SIGTRAP || passed == SIGSTOP) {
            // The stop after a new thread or the start: not a signal to pass on.
            passed = 0;
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void *>(long(passed)));
    }
}

} // namespace

class TestSignals : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void signalDuringCopy_data();
    void signalDuringCopy();
    void signalDuringBigFile_data();
    void signalDuringBigFile();
    void signalDuringArchive();
    void killedProgramEndsSevenZip();
    void fileSizeLimitIsAFailure_data();
    void fileSizeLimitIsAFailure();
    void signalWhenIdle();

private:
    // The settings file holds what only a save writes.
    bool settingsSaved() const
    {
        return !IniReadString(QStringLiteral("OPTIONS"), QStringLiteral("COMPARE"), QString(),
                              m_app->settingsFile())
                    .isEmpty();
    }
    // Names in the folder (ending with "/") and below it that a copy gives its temporary files.
    QStringList temporariesIn(const QString &folder) const
    {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().contains(QStringLiteral(".tarsel-")))
                found << it.filePath();
        return found;
    }

    // A folder on a volume in memory that holds one file of 2 GiB, written today, made once for
    // the tests that need it; empty when it cannot be made.
    QString bigSource();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_big;
    QString m_bigSource;
    std::unique_ptr<PortableCopy> m_app;
    QString m_source;
    QString m_target;
    QString m_temp;
};

void TestSignals::init()
{
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/source/");
    m_target = m_dir->path() + QStringLiteral("/cible/");
    m_temp = m_dir->path() + QStringLiteral("/temp/");
    QDir().mkpath(m_source);
    QDir().mkpath(m_target);
    QDir().mkpath(m_temp);
    m_app = std::make_unique<PortableCopy>(m_dir->path() + QStringLiteral("/programme"));
    m_app->scheduled = true;
    m_app->environment.insert(QStringLiteral("TMPDIR"), m_temp);
}

QString TestSignals::bigSource()
{
    if (m_big)
        return m_bigSource;
    m_big = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarsel-test-XXXXXX"));
    const QString source = m_big->path() + QStringLiteral("/source/");
    QFile file(source + QStringLiteral("gros.bin"));
    if (!m_big->isValid() || !QDir().mkpath(source) || !file.open(QIODevice::WriteOnly))
        return {};
    // Data all through, no hole: the copy writes every byte.
    std::vector<quint32> block(256 * 1024);
    QRandomGenerator::global()->fillRange(block.data(), block.size());
    const qint64 blockSize = qint64(block.size() * sizeof(quint32));
    for (int written = 0; written < 2048; ++written) {
        if (file.write(reinterpret_cast<const char *>(block.data()), blockSize) != blockSize) {
            m_big->remove();
            return {};
        }
    }
    if (!file.flush() || !file.setFileTime(Today(), QFileDevice::FileModificationTime))
        return {};
    m_bigSource = source;
    return source;
}

void TestSignals::signalDuringCopy_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
    QTest::newRow("SIGHUP") << SIGHUP << "SIGHUP";
}

// The signal comes while the copy names its first copied file: that file is finished whole, the
// others are not begun, and the run ends with 1 after saying why.
void TestSignals::signalDuringCopy()
{
    QFETCH(int, signal);
    QFETCH(QString, name);

    m_app->setUnattendedRun(m_source, m_target, false);
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        files << QStringLiteral("sous/gros%1.bin").arg(i);
        QVERIFY(
            WriteStampedFile(m_source + files.last(), QByteArray(2 << 20, char('a' + i)), Today()));
    }
    const QString errorFile = m_dir->path() + QStringLiteral("/erreurs.txt");
    const SignalledRun run =
        RunSignalledDuringCopy(*m_app, signal, QFile::encodeName(m_target), errorFile);
    QVERIFY2(run.signalled, "the copy never named a file");
    QVERIFY2(run.exited, "the program did not end by itself");

    const QStringList lines = ErrorLines(QString::fromLocal8Bit(ContentOf(errorFile)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(),
             QStringLiteral("Arrêt demandé par le système (%1) : le travail en cours est "
                            "interrompu")
                 .arg(name));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Bilan : ")) &&
                 !lines.last().contains(QStringLiteral(", 0 non traité")) &&
                 lines.last().endsWith(QStringLiteral(" ; code 1")),
             qPrintable(lines.last()));
    // What was copied is whole, the file in hand among it; the rest was not begun.
    int copied = 0;
    for (const QString &file : std::as_const(files)) {
        if (QFileInfo::exists(m_target + file)) {
            ++copied;
            QCOMPARE(ContentOf(m_target + file), ContentOf(m_source + file));
        }
    }
    QVERIFY2(copied >= 1 && copied < files.size(), qPrintable(QString::number(copied)));
    QCOMPARE(temporariesIn(m_target), QStringList());
    QVERIFY(settingsSaved());
}

void TestSignals::signalDuringBigFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
    QTest::newRow("SIGHUP") << SIGHUP << "SIGHUP";
}

// The signal comes while the copy writes a file of 2 GiB, from memory to the disk: the copy stops
// between its chunks instead of finishing the file, which leaves neither its name nor a temporary
// file and is counted as not transferred; the run ends with 1 after saying why.
void TestSignals::signalDuringBigFile()
{
    QFETCH(int, signal);
    QFETCH(QString, name);

    const QString source = bigSource();
    if (source.isEmpty())
        CANNOT_SET_UP("no room for a file of 2 GiB in /dev/shm");
    const qint64 size = QFileInfo(source + QStringLiteral("gros.bin")).size();
    m_app->setUnattendedRun(source, m_target, false);
    m_app->childSetup = DefaultStopSignals;

    QProcess process;
    m_app->start(process);
    QVERIFY(process.waitForStarted());
    qint64 written = -1;
    while ((written = SizeOfFileOpenIn(process.processId(), m_target)) <= 0)
        QVERIFY2(!process.waitForFinished(1), "the run ended before the copy wrote");
    QVERIFY2(written < size, "the copy was done before the signal could come");
    QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
    QVERIFY2(process.waitForFinished(120000), "the program did not end by itself");

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QStringList lines = ErrorLines(errors);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(),
             QStringLiteral("Arrêt demandé par le système (%1) : le travail en cours est "
                            "interrompu")
                 .arg(name));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Bilan : 0 Créé, 0 Remplacé, 0 Conservé, 0 "
                                                    "Ignoré, 0 Echec, 1 non traité ; ")) &&
                 lines.last().endsWith(QStringLiteral(" ; code 1")),
             qPrintable(errors));
    QCOMPARE(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot),
             QStringList());
    QVERIFY(settingsSaved());
}

// SIGTERM while 7-Zip writes the archive (a stand-in that writes a part of it and waits): 7-Zip is
// stopped, its working archive and the staging folder go, no archive appears.
void TestSignals::signalDuringArchive()
{
    m_app->setUnattendedRun(m_source, m_target, true);
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("index.html"), "<html/>", Today()));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sous/page.html"), "<p/>", Today()));
    const QString slowSevenZip = m_dir->path() + QStringLiteral("/lent7zz");
    QFile script(slowSevenZip);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The archive is the fourth argument ("a -r -tZIP archive folder*").
    script.write("#!/bin/sh\nprintf 'PK partiel' > \"$4\"\nexec sleep 600\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), slowSevenZip);
    m_app->childSetup = DefaultStopSignals;
    const QString archive =
        m_target + ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
    const QString archiveName = QFileInfo(archive).fileName();

    QProcess process;
    m_app->start(process);
    QVERIFY(process.waitForStarted());
    // 7-Zip runs and has written a part of its working archive.
    QList<pid_t> sevenZip;
    while (QDir(m_target).entryList({archiveName + QStringLiteral(".tarsel-*")}).isEmpty() ||
           (sevenZip = ChildrenOf(process.processId())).isEmpty())
        QVERIFY2(!process.waitForFinished(5), "the run ended before 7-Zip wrote");
    QVERIFY(QDir(m_temp).entryList({archiveName + QStringLiteral("*")}, QDir::Dirs).size() == 1);
    QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
    const bool ended = process.waitForFinished(60000);
    for (const pid_t child : std::as_const(sevenZip))
        if (!ProcessGone(child))
            ::kill(child, SIGKILL);
    QVERIFY2(ended, "the program did not end by itself");

    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QStringList lines = ErrorLines(errors);
    QVERIFY2(lines.contains(QStringLiteral("Arrêt demandé par le système (SIGTERM) : le travail en "
                                           "cours est interrompu")),
             qPrintable(errors));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Bilan : ")) &&
                 lines.last().endsWith(QStringLiteral(" ; code 1")),
             qPrintable(errors));
    for (const pid_t child : std::as_const(sevenZip))
        QVERIFY2(ProcessGone(child), "7-Zip is still running");
    QCOMPARE(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(QDir(m_temp).entryList({archiveName + QStringLiteral("*")},
                                    QDir::AllEntries | QDir::Hidden),
             QStringList());
    QVERIFY(settingsSaved());
}

// The program killed while the real 7-Zip packs a file of 2 GiB: 7-Zip ends with it and no archive
// takes its name. 7-Zip is held still (SIGSTOP) once seen, so that it cannot finish its archive
// before the kill, and nothing but its own end lets it go.
void TestSignals::killedProgramEndsSevenZip()
{
    const QString source = bigSource();
    if (source.isEmpty())
        CANNOT_SET_UP("no room for a file of 2 GiB in /dev/shm");
    // The staging folder on the source's volume, where it links the file instead of copying it.
    const QTemporaryDir temp(QStringLiteral("/dev/shm/tarsel-test-XXXXXX"));
    QVERIFY(temp.isValid());
    m_app->environment.insert(QStringLiteral("TMPDIR"), temp.path());
    m_app->setUnattendedRun(source, m_target, true);
    const QString sevenZip = SevenZipForTests();
    QVERIFY2(!sevenZip.isEmpty(), "no 7-Zip to run");
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), sevenZip);
    const QString archive = m_target + ArchiveName(UserComputerTag(), source, QDate::currentDate());

    QProcess process;
    m_app->start(process);
    QVERIFY(process.waitForStarted());
    const pid_t program = pid_t(process.processId());
    const QString sevenZipFile = QFileInfo(sevenZip).canonicalFilePath();
    pid_t child = 0;
    while (child == 0) {
        for (const pid_t found : ChildrenOf(program))
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(found)).canonicalFilePath() ==
                sevenZipFile)
                child = found;
        QVERIFY2(child != 0 || !process.waitForFinished(5), "the run ended before 7-Zip started");
    }
    QVERIFY(::kill(child, SIGSTOP) == 0);
    QVERIFY(::kill(program, SIGKILL) == 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    const QDeadlineTimer guard(60000);
    while (!ProcessGone(child) && !guard.hasExpired())
        QThread::msleep(10);
    const bool gone = ProcessGone(child);
    if (!gone)
        ::kill(child, SIGKILL);
    QVERIFY2(gone, "7-Zip outlived the program");
    QVERIFY(!QFileInfo::exists(archive));
}

void TestSignals::fileSizeLimitIsAFailure_data()
{
    QTest::addColumn<bool>("settingsOverLimit");

    QTest::newRow("a copied file over the limit") << false;
    QTest::newRow("the settings file over the limit") << true;
}

// A file bigger than the limit the scheduler set on file sizes, a copied file or the settings
// saved at the end: its write fails, is reported, and the rest is done; the program is not killed
// by SIGXFSZ, and the settings file stays whole.
void TestSignals::fileSizeLimitIsAFailure()
{
    QFETCH(bool, settingsOverLimit);
    constexpr rlim_t Limit = 256 * 1024;
    m_app->setUnattendedRun(m_source, m_target, false);
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    if (settingsOverLimit)
        m_app->set(QStringLiteral("NOTES"), QStringLiteral("long"), QString(Limit, u'n'));
    else
        QVERIFY(WriteStampedFile(m_source + QStringLiteral("gros.bin"), QByteArray(1 << 20, 'g'),
                                 Today()));
    const QByteArray settings = ContentOf(m_app->settingsFile());
    m_app->childSetup = [] {
        const rlimit limit{Limit, Limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(99);
    };

    QProcess process;
    m_app->start(process);
    QVERIFY2(process.waitForFinished(60000), "the program did not end by itself");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QStringList lines = ErrorLines(errors);
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a"));
    QCOMPARE(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("a.txt")});
    QVERIFY2(lines.last().endsWith(QStringLiteral(" ; code 1")), qPrintable(errors));
    if (settingsOverLimit) {
        QVERIFY2(lines.last().startsWith(QStringLiteral("Bilan : 1 Créé, 0 Remplacé")),
                 qPrintable(errors));
        QVERIFY2(
            errors.contains(QStringLiteral("Impossible d'écrire dans ") + m_app->settingsFile()),
            qPrintable(errors));
        QCOMPARE(ContentOf(m_app->settingsFile()), settings);
        return;
    }
    QCOMPARE(lines.size(), 2);
    QCOMPARE(
        lines.first(),
        QStringLiteral("Echec : %1gros.bin : fichier trop grand pour le système de fichiers de "
                       "la cible (%2)")
            .arg(m_source, QString::fromLocal8Bit(strerror(EFBIG))));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 "
                                                    "Ignoré, 1 Echec")),
             qPrintable(lines.last()));
}

// The window of an interactive start waits for the user: a request to end the program ends it as
// a close of the window does, with 0.
void TestSignals::signalWhenIdle()
{
    m_app->scheduled = false;
    m_app->childSetup = DefaultStopSignals;
    m_app->set(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), m_source);
    m_app->set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), m_target);
    QVERIFY(!settingsSaved());

    QProcess process;
    m_app->start(process);
    QVERIFY(process.waitForStarted());
    const QDeadlineTimer deadline(60000);
    while (!CatchesSignal(process.processId(), SIGTERM)) {
        QVERIFY2(!process.waitForFinished(10), "the program ended by itself");
        QVERIFY2(!deadline.hasExpired(), "the program never took SIGTERM over");
    }
    QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
    QVERIFY2(process.waitForFinished(60000), "the program did not end");

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!process.readAllStandardError().contains("Bilan"));
    QVERIFY(settingsSaved());
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
