#pragma once

// What may stand where a settings or list file is expected: a named pipe (opening it for reading
// waits for a writer), a device (a null device of its own, which nothing harms by replacing it),
// a folder, or a file over the size cap (sparse, so it takes no room). None of them is read, nor
// replaced. Windows has no named pipe nor device in a folder: there only the folder and the
// oversized file can be made.

#include "../support.h"

#include "core/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QString>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

enum class Hostile { NamedPipe, Device, Folder, OverSizeCap };
Q_DECLARE_METATYPE(Hostile)

// Puts the entry at path; false when it could not be made.
inline bool MakeHostile(Hostile kind, const QString &path)
{
    switch (kind) {
#ifdef Q_OS_WIN
    case Hostile::NamedPipe:
    case Hostile::Device:
        return false;
#else
    case Hostile::NamedPipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Hostile::Device:
        return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
#endif
    case Hostile::Folder:
        return QDir().mkdir(path);
    case Hostile::OverSizeCap: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(MaxTextFileSize + 1);
    }
    }
    return false;
}

// The "kind" column and a row for each kind this system can put in place.
inline void AddHostileRows()
{
    QTest::addColumn<Hostile>("kind");
#ifndef Q_OS_WIN
    QTest::newRow("named pipe") << Hostile::NamedPipe;
    QTest::newRow("device") << Hostile::Device;
#endif
    QTest::newRow("folder") << Hostile::Folder;
    QTest::newRow("over the size cap") << Hostile::OverSizeCap;
}

// Puts the entry at path in a test function, which ends there when it cannot: only the superuser
// makes a device node.
#ifdef Q_OS_WIN
#define MAKE_HOSTILE(kind, path) QVERIFY(MakeHostile(kind, path))
#else
#define MAKE_HOSTILE(kind, path)                                                                   \
    do {                                                                                           \
        if ((kind) == Hostile::Device)                                                             \
            REQUIRE_SUPERUSER("only the superuser makes a device node");                           \
        QVERIFY(MakeHostile(kind, path));                                                          \
    } while (false)
#endif

// The entry at path is still the one MakeHostile put there.
inline bool HostileKept(Hostile kind, const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    switch (kind) {
    case Hostile::NamedPipe:
    case Hostile::Device:
        return false;
    case Hostile::Folder:
        return info.isDir();
    case Hostile::OverSizeCap:
        return info.isFile() && info.size() == MaxTextFileSize + 1;
    }
    return false;
#else
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    switch (kind) {
    case Hostile::NamedPipe:
        return S_ISFIFO(st.st_mode);
    case Hostile::Device:
        return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    case Hostile::Folder:
        return S_ISDIR(st.st_mode);
    case Hostile::OverSizeCap:
        return S_ISREG(st.st_mode) && st.st_size == MaxTextFileSize + 1;
    }
    return false;
#endif
}

// The reason a reader gives for the entry.
inline QString HostileReason(Hostile kind)
{
    return kind == Hostile::OverSizeCap ? QStringLiteral("Le fichier dépasse 64 Mo.")
                                        : QStringLiteral("Ce n'est pas un fichier ordinaire.");
}

// Removes the entry, whatever it is.
inline void RemoveHostile(const QString &path)
{
    if (!QFile::remove(path))
        QDir().rmdir(path);
}
