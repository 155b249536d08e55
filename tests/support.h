#pragma once

// Small helpers shared by the GUI and end-to-end tests.

#include "core/selectionrows.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTime>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// The tests run in CI (CI=true): there every fault must be set up, and a test that cannot set up
// its own fails instead of being skipped.
inline bool RunningInCi()
{
    return qgetenv("CI") == "true";
}

// Ends a test whose fault this machine cannot set up: it fails in CI, where everything the tests
// need is installed, and is skipped elsewhere, with the reason either way.
#define CANNOT_SET_UP(reason)                                                                      \
    do {                                                                                           \
        if (RunningInCi())                                                                         \
            QFAIL(reason);                                                                         \
        QSKIP(reason);                                                                             \
    } while (false)

#ifndef Q_OS_WIN
// Ends a test whose fault only the superuser can set up (a device node, another account's files,
// a loop device or a mount) when it does not run as the superuser.
#define REQUIRE_SUPERUSER(reason)                                                                  \
    do {                                                                                           \
        if (::geteuid() != 0)                                                                      \
            CANNOT_SET_UP("needs the superuser: " reason);                                         \
    } while (false)
#endif

// Writes an executable shell script with this body (a stand-in for 7-Zip, say); its path, or ""
// when it could not be written.
inline QString ShellScript(const QString &path, const QByteArray &body)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body + '\n') < 0)
        return {};
    script.close();
    const bool executable =
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::ExeOther);
    return executable ? path : QString();
}

// Waits out the last two minutes of a day, so that files a test writes "today" and the program
// it starts see the same day, whatever the time the test runs at.
inline void AwayFromMidnight()
{
    const QTime now = QTime::currentTime();
    if (now.secsTo(QTime(23, 59, 59)) < 120)
        QThread::msleep(quint64(now.msecsTo(QTime(23, 59, 59, 999))) + 1000);
}

// A path the build gave as this machine spells it, as the Windows programs under wine spell it
// (drive Z:); any other path as it is.
inline QString WinePath(const char *path)
{
    const QString text = QString::fromUtf8(path);
    return text.startsWith(u'/') ? QStringLiteral("Z:") + text : text;
}

// The 7-Zip console program of this machine, or "" when none is installed. The Windows build
// gives the one it built.
inline QString SevenZipForTests()
{
#ifdef TARSEL_SEVENZIP
    if (const QString built = WinePath(TARSEL_SEVENZIP); !built.isEmpty())
        return built;
#endif
    for (const char *name : {"7zz", "7z", "7za"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Runs 7-Zip with closed input and gives its exit code.
inline int RunSevenZip(const QStringList &arguments)
{
    QProcess process;
    process.start(SevenZipForTests(), arguments);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return process.exitCode();
}

// A file's bytes; "<none>" when it cannot be read.
inline QByteArray ContentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Writes a file with its folders and gives it a last-write time; false when that failed.
inline bool WriteStampedFile(const QString &path, const QByteArray &content, const QDateTime &stamp)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return false;
    return file.setFileTime(stamp, QFileDevice::FileModificationTime);
}

// The paths of the files an archive holds, as 7-Zip lists them, sorted.
inline QStringList ArchivedFiles(const QString &archive)
{
    QProcess list;
    list.start(SevenZipForTests(), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    list.waitForFinished(60000);
    QStringList files;
    QString path;
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("Path = ")))
            path = line.mid(7);
        else if (line.startsWith(QStringLiteral("Folder = -")) && !path.isEmpty())
            files << path;
    }
    files.sort();
    return files;
}

// Rows holding these paths, each with an empty text.
inline SelectionRows RowsOf(const QStringList &paths)
{
    SelectionRows rows;
    for (const QString &path : paths)
        rows.append(path, QString());
    return rows;
}

// One line of each row as a list: the paths (ListBox1) or the texts (ListBox2).
inline QStringList LinesOf(const SelectionRows &rows, QString (SelectionRows::*line)(int) const)
{
    QStringList lines;
    for (int row = 0; row < rows.size(); ++row)
        lines << (rows.*line)(row);
    return lines;
}

inline QStringList PathsOf(const SelectionRows &rows)
{
    return LinesOf(rows, &SelectionRows::path);
}

inline QStringList TextsOf(const SelectionRows &rows)
{
    return LinesOf(rows, &SelectionRows::text);
}

// The error output's lines but the summary, which is checked apart: each matches one of the
// patterns and each pattern matches a line.
inline void CheckErrorLines(const QStringList &lines, const QStringList &patterns)
{
    for (const QString &line : lines) {
        bool known = false;
        for (const QString &pattern : patterns)
            known = known || QRegularExpression(pattern).match(line).hasMatch();
        QVERIFY2(known, qPrintable(QStringLiteral("unexpected line: ") + line));
    }
    for (const QString &pattern : patterns)
        QVERIFY2(!lines.filter(QRegularExpression(pattern)).isEmpty(),
                 qPrintable(pattern + QStringLiteral(" not in:\n") + lines.join(u'\n')));
}
