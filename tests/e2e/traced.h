#pragma once

// Reading what a program stopped under ptrace is about to do.

#include "portable.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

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
