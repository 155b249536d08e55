#pragma once

// Reading what a program stopped under ptrace is about to do.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <fcntl.h>
#include <sys/types.h>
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
