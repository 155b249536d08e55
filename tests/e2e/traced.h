#pragma once

// Reading what a program stopped under ptrace is about to do.

#include "portable.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <functional>
#include <vector>

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A text of the traced program's memory.
inline QByteArray TracedText(pid_t tid, std::uint64_t address)
{
    QByteArray text;
    const int memory = ::open(QStringLiteral("/proc/%1/mem").arg(tid).toLatin1().constData(),
                              O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return text;
    char chunk[256];
    for (;;) {
        const ssize_t got = ::pread(memory, chunk, sizeof chunk, off_t(address + text.size()));
        if (got <= 0)
            break;
        const qsizetype end = QByteArray(chunk, got).indexOf('\0');
        text.append(chunk, end < 0 ? got : end);
        if (end >= 0)
            break;
    }
    ::close(memory);
    return text;
}

// The whole path a traced call names: path read at address, relative to the folder open as
// descriptor folder (or to the working folder).
inline QByteArray TracedPath(pid_t tid, std::uint64_t folder, std::uint64_t address)
{
    const QByteArray path = TracedText(tid, address);
    if (path.startsWith('/'))
        return path;
    const QString link = int(folder) == AT_FDCWD
                             ? QStringLiteral("/proc/%1/cwd").arg(tid)
                             : QStringLiteral("/proc/%1/fd/%2").arg(tid).arg(int(folder));
    char resolved[4096];
    const ssize_t length = ::readlink(link.toLatin1().constData(), resolved, sizeof resolved - 1);
    return length < 0 ? QByteArray() : QByteArray(resolved, length) + '/' + path;
}

// Starts the program of app in its folder and with its environment under ptrace, following all
// its threads, and lets it run to its first system call. prepare runs in the started process
// just before the program (false: the start fails). The program's id, or -1.
inline pid_t StartTraced(const PortableCopy &app, const std::function<bool()> &prepare = {})
{
    std::vector<QByteArray> texts;
    for (const QString &variable : app.programEnvironment().toStringList())
        texts.push_back(variable.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    const QByteArray exe = QFile::encodeName(app.exe());
    const QByteArray workingFolder = QFile::encodeName(app.folder());
    char *const argv[] = {const_cast<char *>(exe.constData()), nullptr};

    const pid_t pid = ::fork();
    if (pid == 0) {
        if ((!prepare || prepare()) && ::chdir(workingFolder.constData()) == 0 &&
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0)
            ::execve(exe.constData(), argv, envp.data());
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return -1;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
    return pid;
}

// How a traced run ended.
struct TracedEnd {
    bool held = false;   // a thread was held at a call that holdAt accepted, and action ran
    bool exited = false; // the program ended by itself, with exitCode
    int exitCode = -1;
};

// Runs the program that StartTraced started to its end. The first time one of its threads is
// about to make a system call that holdAt accepts, that thread is held there while action runs,
// then makes the call. The run is killed if it has not ended after two minutes.
inline TracedEnd
RunTracedHolding(pid_t pid, const std::function<bool(pid_t, const __ptrace_syscall_info &)> &holdAt,
                 const std::function<void()> &action)
{
    TracedEnd end;
    const QDeadlineTimer deadline(120000);
    int status = 0;
    for (;;) {
        const pid_t tid = ::waitpid(-1, &status, __WALL | WNOHANG);
        if (tid < 0)
            return end;
        if (tid == 0) {
            if (deadline.hasExpired())
                ::kill(pid, SIGKILL);
            QThread::usleep(200);
            continue;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid == pid && WIFEXITED(status)) {
                end.exited = true;
                end.exitCode = WEXITSTATUS(status);
            }
            continue;
        }
        int passed = WSTOPSIG(status);
        if (passed == (SIGTRAP | 0x80)) {
            passed = 0;
            __ptrace_syscall_info info{};
            if (!end.held && ::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY && holdAt(tid, info)) {
                end.held = true;
                action();
            }
        } else if (passed == SIGTRAP || passed == SIGSTOP) {
            // The stop after a new thread or the start: not a signal to pass on.
            passed = 0;
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void *>(long(passed)));
    }
}
