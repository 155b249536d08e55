// The built program, killed while it replaces a file, leaves the target whole; the next run
// removes what it left and completes the copy.

#include "portable.h"
#include "traced.h"

#include "../support.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// Where the program is killed: as it gives the complete copy a name beside the target, or as
// that named copy is about to take the target's place.
enum class KillPoint { Naming, Replacing };

// The path a system call is about to name: linkat's new name at point Naming, the new name
// of a rename at point Replacing.
QByteArray NewPathAtEntry(pid_t tid, const __ptrace_syscall_info &info, KillPoint point)
{
    const auto nr = info.entry.nr;
    const auto &args = info.entry.args;
    if (point == KillPoint::Naming)
        return nr == SYS_linkat ? TracedPath(tid, args[2], args[3]) : QByteArray();
#ifdef SYS_rename
    if (nr == SYS_rename)
        return TracedPath(tid, std::uint64_t(std::int64_t(AT_FDCWD)), args[1]);
#endif
    if (nr == SYS_renameat || nr == SYS_renameat2)
        return TracedPath(tid, args[2], args[3]);
    return QByteArray();
}

// Starts the program unattended under ptrace, follows all its threads and kills it when one
// enters the system call of the kill point for a path that matches. True when it was killed
// there; false when it ended first.
bool RunAndKill(const PortableCopy &app, KillPoint point, const QByteArray &folder,
                const QByteArray &target)
{
    const pid_t pid = StartTraced(app);
    if (pid < 0)
        return false;
    int status = 0;
    bool killed = false;
    for (;;) {
        const pid_t tid = ::waitpid(-1, &status, __WALL);
        if (tid < 0)
            return killed;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == pid && !killed)
                return false;
            continue;
        }
        int signal = WSTOPSIG(status);
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            signal = 0;
            if (!killed && ::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                const QByteArray path = NewPathAtEntry(tid, info, point);
                if (point == KillPoint::Naming ? path.startsWith(folder) : path == target) {
                    ::kill(pid, SIGKILL);
                    killed = true;
                }
            }
        } else if (signal == SIGTRAP || signal == SIGSTOP) {
            // The stop after a new thread or the start: not a signal to pass on.
            signal = 0;
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void *>(long(signal)));
    }
}

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          size / qsizetype(sizeof(quint32)));
    return bytes;
}

} // namespace

class TestKilledCopy : public QObject
{
    Q_OBJECT

private slots:
    void killedReplacementKeepsTargetWhole_data();
    void killedReplacementKeepsTargetWhole();
};

void TestKilledCopy::killedReplacementKeepsTargetWhole_data()
{
    QTest::addColumn<KillPoint>("point");
    QTest::addColumn<bool>("temporaryLeft");
    QTest::newRow("killed as the copy gets a name") << KillPoint::Naming << false;
    QTest::newRow("killed as the named copy replaces the target") << KillPoint::Replacing << true;
}

void TestKilledCopy::killedReplacementKeepsTargetWhole()
{
    QFETCH(KillPoint, point);
    QFETCH(bool, temporaryLeft);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source");
    const QString target = dir.path() + QStringLiteral("/cible");
    const QString targetFile = target + QStringLiteral("/gros.bin");
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, false);
    app.setOption("chk_FORCE", true);
    const QByteArray newContent = RandomBytes(8 << 20);
    const QByteArray oldContent = RandomBytes(3 << 20);

    // The file is selected by the day it was written on.
    AwayFromMidnight();
    const QDate today = QDate::currentDate();
    QVERIFY(WriteStampedFile(source + QStringLiteral("/gros.bin"), newContent,
                             QDateTime(today, QTime(12, 0))));
    QVERIFY(WriteStampedFile(targetFile, oldContent, QDateTime(today.addDays(-1), QTime(12, 0))));
    const bool killed =
        RunAndKill(app, point, QFile::encodeName(target + u'/'), QFile::encodeName(targetFile));
    QVERIFY2(killed, "the copy never reached the point where it is killed");

    QCOMPARE(ContentOf(targetFile), oldContent);
    const QStringList left =
        QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), temporaryLeft ? 2 : 1);
    if (temporaryLeft)
        QVERIFY2(left.first().startsWith(QStringLiteral(".tarsel-")), qPrintable(left.join(u' ')));

    int exitCode = -1;
    QString errors;
    QVERIFY2(app.run(exitCode, errors), "the second run did not end by itself");
    QCOMPARE(exitCode, 0);
    QCOMPARE(ContentOf(targetFile), newContent);
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("gros.bin")});
}

QTEST_GUILESS_MAIN(TestKilledCopy)
#include "tst_killedcopy.moc"
