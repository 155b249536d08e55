/*
 * Tests the process runner that starts a child program, sends its output as text pieces through
 * the read signal and its end through terminated. Archive tests build an ArchiveCase: a temporary
 * folder holding a staging tree with blanks in its paths, the 7-Zip found for tests and the
 * archive path. The runner packs the tree, then a separate QProcess run of 7-Zip lists, tests or
 * extracts the archive to check it. Recorder keeps the runner's pieces and exit codes in arrival
 * order. Other tests read /proc to inspect the running child, and use sh to check the child's
 * input and how a crash is reported.
 */
#include "../support.h"
#include "core/archive.h"
#include "core/error.h"
#include "run/processrunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Result of a 7-Zip run made outside the runner: the exit code, or -1 when the process did not
// exit normally, and stdout and stderr merged.
struct Outcome {
    int exitCode;
    QString output;
};

// Runs 7-Zip to look at an archive, outside the runner under test.
Outcome runSevenZip(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged channels let one readAll collect both streams; a null input means a 7-Zip prompt
    // reads end of input at once instead of blocking.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A timeout of -1 waits with no limit.
    process.waitForFinished(-1);
    // A crash or signal gives -1, so a killed 7-Zip can never pass as exit code 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Parses the technical listing of "7z l -slt". The lines before the dashed separator describe the
// archive itself, so only "Path = " lines after it count as entries; mid(7) drops that 7-character
// prefix.
QSet<QString> archivedPaths(const QString &program, const QString &archive)
{
    const Outcome listing =
        runSevenZip(program, {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    QSet<QString> paths;
    bool entries = false;
    for (const QString &line : listing.output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("----------")))
            entries = true;
        else if (entries && line.startsWith(QStringLiteral("Path = ")))
            paths << line.mid(7);
    }
    return paths;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A staging folder with blanks in its path, holding files in nested folders and a
// hidden file. Returns the folder, ending with "/".
QString makeStagingTree(const QTemporaryDir &root)
{
    // The blanks in "staging dir" and "sub dir" make any split of a path at spaces show up as
    // wrong or missing entries.
    const QString staging = root.filePath(QStringLiteral("staging dir/"));
    // Any failure returns an empty string, which ArchiveCase::ready() reports.
    if (!QDir().mkpath(staging + QStringLiteral("sub dir/deeper")) ||
        !writeFile(staging + QStringLiteral("a.txt"), "alpha") ||
        !writeFile(staging + QStringLiteral(".hidden"), "hidden") ||
        !writeFile(staging + QStringLiteral("sub dir/b.txt"), "bravo") ||
        !writeFile(staging + QStringLiteral("sub dir/deeper/c.txt"), "charlie"))
        return QString();
    return staging;
}

// The entries expected in an archive of the staging tree: folders are listed as entries of their
// own, and the hidden file is included.
const QSet<QString> StagedPaths{".hidden",       "a.txt",          "sub dir",
                                "sub dir/b.txt", "sub dir/deeper", "sub dir/deeper/c.txt"};

QString archivePath(const QTemporaryDir &root)
{
    // The mkpath result is not checked. The name comes from ArchiveName with fixed arguments, so
    // it is the same on every run.
    QDir().mkpath(root.filePath(QStringLiteral("out dir")));
    return root.filePath(QStringLiteral("out dir/")) +
           ArchiveName(QStringLiteral("utilisateur-POSTE1"),
                       root.filePath(QStringLiteral("Mon Site")), QDate(2022, 3, 14));
}

// A 7-Zip to run, a staging tree and the archive to make of it, in a folder of their own.
struct ArchiveCase {
    // Declared first so it is built before the initialisers below that use it; staging and archive
    // depend on root.
    QTemporaryDir root;
    QString sevenZip = SevenZipForTests();
    QString staging = makeStagingTree(root);
    QString archive = archivePath(root);

    bool ready() const { return root.isValid() && !sevenZip.isEmpty() && !staging.isEmpty(); }
};

// Returns the message of the TarselError that start throws, or an empty string when start does not
// throw.
QString startError(ProcessRunner &runner, const QString &program, const QStringList &arguments)
{
    try {
        runner.start(program, arguments);
    } catch (const TarselError &e) {
        return e.message();
    }
    return QString();
}

// What the runner delivered, in the order it arrived.
struct Recorder {
    explicit Recorder(ProcessRunner &runner)
    {
        // The runner is the context object, so these connections go away when the runner is
        // destroyed.
        QObject::connect(&runner, &ProcessRunner::read, &runner,
                         [this](const QString &text) { pieces << text; });
        QObject::connect(&runner, &ProcessRunner::terminated, &runner, [this](int exitCode) {
            exitCodes << exitCode;
            // Counts the pieces received when terminated arrives; packsStagingTree compares it
            // with the final count to show that no output comes after the end.
            piecesAtEnd = pieces.size();
        });
    }
    QStringList pieces;
    QList<int> exitCodes;
    // Stays -1 until terminated is received.
    qsizetype piecesAtEnd = -1;
};

// The processes this test started and that still run.
QList<qint64> childProcesses()
{
    QList<qint64> children;
    const QString parent = QString::number(QCoreApplication::applicationPid());
    // Reads each numeric /proc entry's stat line, shaped "pid (name) state ppid ...". Text is
    // taken after the last ')', which allows names holding ')' or spaces; there fields[0] is the
    // state and fields[1] the parent.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        // For a non-numeric entry stat is empty: lastIndexOf gives -1 and mid(1) is empty, so
        // split yields one field and the size check skips the entry.
        const qint64 pid = entry.toLongLong(&number);
        // The parent's number follows the state, after the parenthesised program name.
        const QByteArray stat = number ? readFile(QStringLiteral("/proc/%1/stat").arg(pid)) : "";
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == parent.toLatin1())
            children << pid;
    }
    return children;
}

// The process has the file open.
bool holdsFile(qint64 pid, const QByteArray &path)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    // The entries of /proc/<pid>/fd are symbolic links, which are listed only with QDir::System.
    for (const QString &fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        // readlink does not add a terminating null, so the returned length bounds the comparison.
        const ssize_t length =
            ::readlink(QFile::encodeName(folder + u'/' + fd).constData(), target, sizeof target);
        if (length > 0 && QByteArray(target, length) == path)
            return true;
    }
    return false;
}

} // namespace

class TestProcessRunner : public QObject
{
    Q_OBJECT
private slots:
    void packsStagingTree_data();
    void packsStagingTree();
    void passwordProtectsArchive();
    void passwordNeitherInCommandLineNorEnvironment();
    void destructionWaitsForChild();
    void secondStartWhileRunningFails();
    void missingProgramFailsWithSystemText();
    void childInputEndsAfterGivenBytes_data();
    void childInputEndsAfterGivenBytes();
    void crashIsNotReportedAsSuccess();
};

void TestProcessRunner::packsStagingTree_data()
{
    QTest::addColumn<bool>("waited");

    QTest::newRow("through the event queue") << false;
    QTest::newRow("waited for at program end") << true;
}

void TestProcessRunner::packsStagingTree()
{
    QFETCH(bool, waited);
    const ArchiveCase archiveCase;
    QVERIFY2(archiveCase.ready(), "7-Zip (7zz, 7z or 7za) is not installed, or no staging tree");
    const auto &[root, sevenZip, staging, archive] = archiveCase;

    ProcessRunner runner;
    Recorder recorder(runner);
    runner.start(sevenZip, SevenZipArguments(QString(), archive, staging));
    QVERIFY(runner.isRunning());
    // Either waits inside the runner or lets the event loop deliver terminated, for up to 300000
    // ms.
    if (waited)
        runner.waitForFinished();
    else
        QTRY_COMPARE_WITH_TIMEOUT(recorder.exitCodes.size(), 1, 300000);

    QVERIFY(!runner.isRunning());
    QCOMPARE(recorder.exitCodes, QList<int>{0});
    QCOMPARE(recorder.piecesAtEnd, recorder.pieces.size());
    // indexOf matches whole pieces, so each of these lines must arrive as a piece of its own. The
    // check also needs them in this order, and scanning >= 0 together with the strict order means
    // all three were found.
    const qsizetype scanning = recorder.pieces.indexOf(QStringLiteral("Scanning the drive:"));
    const qsizetype creating =
        recorder.pieces.indexOf(QStringLiteral("Creating archive: ") + archive);
    const qsizetype done = recorder.pieces.indexOf(QStringLiteral("Everything is Ok"));
    QVERIFY2(scanning >= 0 && scanning < creating && creating < done,
             qPrintable(recorder.pieces.join(u'\n')));

    QCOMPARE(archivedPaths(sevenZip, archive), StagedPaths);
    const Outcome test = runSevenZip(sevenZip, {QStringLiteral("t"), archive});
    QCOMPARE(test.exitCode, 0);
    QVERIFY(test.output.contains(QStringLiteral("Everything is Ok")));
}

void TestProcessRunner::passwordProtectsArchive()
{
    const ArchiveCase archiveCase;
    QVERIFY2(archiveCase.ready(), "7-Zip (7zz, 7z or 7za) is not installed, or no staging tree");
    const auto &[root, sevenZip, staging, archive] = archiveCase;

    ProcessRunner runner;
    Recorder recorder(runner);
    // The password contains a blank; SevenZipStandardInput builds the bytes given on the child's
    // input.
    const QString passwordSwitch = QStringLiteral("-pmot de passe");
    runner.start(sevenZip, SevenZipArguments(passwordSwitch, archive, staging),
                 SevenZipStandardInput(passwordSwitch));
    runner.waitForFinished();
    QCOMPARE(recorder.exitCodes, QList<int>{0});

    QCOMPARE(runSevenZip(sevenZip, {QStringLiteral("t"), QStringLiteral("-pmot de passe"), archive})
                 .exitCode,
             0);
    // Testing without a password and extracting with a password one letter short must both fail.
    QVERIFY(runSevenZip(sevenZip, {QStringLiteral("t"), archive}).exitCode != 0);
    const QString wrong = root.filePath(QStringLiteral("wrong"));
    QVERIFY(runSevenZip(sevenZip, {QStringLiteral("x"), QStringLiteral("-pmot de pass"),
                                   QStringLiteral("-y"), QStringLiteral("-o") + wrong, archive})
                .exitCode != 0);
    const QString right = root.filePath(QStringLiteral("right"));
    QCOMPARE(runSevenZip(sevenZip, {QStringLiteral("x"), QStringLiteral("-pmot de passe"),
                                    QStringLiteral("-y"), QStringLiteral("-o") + right, archive})
                 .exitCode,
             0);
    // A nested file and the hidden file come back with their content.
    QCOMPARE(readFile(right + QStringLiteral("/sub dir/deeper/c.txt")), QByteArray("charlie"));
    QCOMPARE(readFile(right + QStringLiteral("/.hidden")), QByteArray("hidden"));
}

// Other accounts may read a process's command line: the running 7-Zip shows "-p" alone there,
// and its environment does not hold the password either.
void TestProcessRunner::passwordNeitherInCommandLineNorEnvironment()
{
    const ArchiveCase archiveCase;
    QVERIFY2(archiveCase.ready(), "7-Zip (7zz, 7z or 7za) is not installed, or no staging tree");
    const auto &[root, sevenZip, staging, archive] = archiveCase;
    // 7-Zip waits on this named pipe among the files until the test lets it go.
    const QByteArray pipe = QFile::encodeName(staging + QStringLiteral("pipe"));
    // A named pipe inside the staging tree: 7-Zip blocks reading it until a writer opens it and
    // closes it.
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);

    ProcessRunner runner;
    Recorder recorder(runner);
    const QString passwordSwitch = QStringLiteral("-pZx9-secret-Qw");
    runner.start(sevenZip, SevenZipArguments(passwordSwitch, archive, staging),
                 SevenZipStandardInput(passwordSwitch));
    // Taken while 7-Zip is held up, so exactly one child of this test should exist.
    const QList<qint64> children = childProcesses();
    QCOMPARE(children.size(), 1);
    const QString proc = QStringLiteral("/proc/%1/").arg(children.first());
    // Read while the child is still running, before the pipe lets it finish.
    const QByteArray commandLine = readFile(proc + QStringLiteral("cmdline"));
    const QByteArray environment = readFile(proc + QStringLiteral("environ"));

    // Opened as reader and writer at once, the pipe lets 7-Zip open it at its turn; once 7-Zip
    // holds it, closing the writer gives it the pipe's end.
    const int writer = ::open(pipe.constData(), O_RDWR);
    QVERIFY(writer >= 0);
    // Waits up to 60000 ms for 7-Zip to open the pipe; closing the writer earlier would leave it
    // nothing to read.
    QTRY_VERIFY_WITH_TIMEOUT(holdsFile(children.first(), pipe), 60000);
    ::close(writer);
    runner.waitForFinished();
    QCOMPARE(recorder.exitCodes.size(), 1);

    // Arguments in cmdline are separated by null bytes, so "-p" must appear as a whole argument.
    QVERIFY2(commandLine.split('\0').contains("-p"), commandLine.constData());
    QVERIFY2(commandLine.contains(QFile::encodeName(archive)), commandLine.constData());
    QVERIFY2(!commandLine.contains("secret"), commandLine.constData());
    // A non-empty environment shows that the read worked, which gives meaning to the check after
    // it.
    QVERIFY(!environment.isEmpty());
    QVERIFY(!environment.contains("secret"));
}

void TestProcessRunner::destructionWaitsForChild()
{
    const ArchiveCase archiveCase;
    QVERIFY2(archiveCase.ready(), "7-Zip (7zz, 7z or 7za) is not installed, or no staging tree");
    const auto &[root, sevenZip, staging, archive] = archiveCase;

    {
        ProcessRunner runner;
        runner.start(sevenZip, SevenZipArguments(QString(), archive, staging));
    }

    QCOMPARE(runSevenZip(sevenZip, {QStringLiteral("t"), archive}).exitCode, 0);
    QCOMPARE(archivedPaths(sevenZip, archive), StagedPaths);
}

void TestProcessRunner::secondStartWhileRunningFails()
{
    const QString sevenZip = SevenZipForTests();
    QVERIFY2(!sevenZip.isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    ProcessRunner runner;
    Recorder recorder(runner);

    // 7-Zip with no arguments ends quickly, but the second start comes while it still runs and
    // must throw this message.
    QCOMPARE(startError(runner, sevenZip, {}), QString());
    QCOMPARE(startError(runner, sevenZip, {}),
             QStringLiteral("Cannot perform this operation when process is running"));
    runner.waitForFinished();
    QCOMPARE(recorder.exitCodes.size(), 1);

    // Once the child has ended, the runner starts the next one.
    QCOMPARE(startError(runner, sevenZip, {}), QString());
    runner.waitForFinished();
    QCOMPARE(recorder.exitCodes.size(), 2);
}

void TestProcessRunner::missingProgramFailsWithSystemText()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    ProcessRunner runner;
    Recorder recorder(runner);

    // The message must contain the system's text for ENOENT; strerror gives it in the locale's
    // encoding, hence fromLocal8Bit.
    const QString message = startError(runner, root.filePath(QStringLiteral("no such 7z")), {});
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(message));
    QVERIFY(!runner.isRunning());
    // Lets any queued terminated arrive: a start that failed must emit none.
    QCoreApplication::processEvents();
    QVERIFY(recorder.exitCodes.isEmpty());
}

void TestProcessRunner::childInputEndsAfterGivenBytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("lines");
    // 7-Zip asks for a missing password on its input; it must read the end of input at once
    // instead of waiting for ever.
    QTest::newRow("nothing given") << QByteArray() << QStringList{"cat: 0"};
    QTest::newRow("a password given")
        << QByteArray("mot de passe\n") << QStringList{"mot de passe", "cat: 0"};
}

void TestProcessRunner::childInputEndsAfterGivenBytes()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, lines);
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    QVERIFY2(!shell.isEmpty(), "no shell");
    ProcessRunner runner;
    Recorder recorder(runner);

    // cat copies the given bytes, then the shell prints its status. "cat: 0" means cat saw end of
    // input; input left open would leave cat waiting until timeout ends it after 60 s, changing
    // the status.
    runner.start(shell, {QStringLiteral("-c"), QStringLiteral("timeout 60 cat; echo \"cat: $?\"")},
                 input);
    runner.waitForFinished();
    QStringList said = recorder.pieces;
    // Empty pieces and repeats are dropped, so only distinct lines are compared, in their
    // first-arrival order.
    said.removeAll(QString());
    said.removeDuplicates();
    QCOMPARE(said, lines);
}

void TestProcessRunner::crashIsNotReportedAsSuccess()
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    QVERIFY2(!shell.isEmpty(), "no shell");
    ProcessRunner runner;
    Recorder recorder(runner);

    // The shell kills itself with SIGKILL, and terminated must carry -1 rather than a success
    // code.
    runner.start(shell, {QStringLiteral("-c"), QStringLiteral("kill -KILL $$")});
    runner.waitForFinished();
    QCOMPARE(recorder.exitCodes, QList<int>{-1});
}

QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
