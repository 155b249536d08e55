#pragma once

// What may stop 7-Zip's archive and what its end says of it, for the window's archive job and
// the run alike.

#include <QString>
#include <QStringList>

// The warning, before 7-Zip writes, that bytes staged for an archive in target may make an
// archive larger than the target's file system holds (4 GiB on FAT): compressed, the archive may
// still fit, so the run goes on. Empty when the target holds any size.
QString ArchiveSizeWarning(qint64 bytes, const QString &target);

// 7-Zip's own words of a failure among its output lines: from the first that says "ERROR" or
// "WARNING" on, the blank ones left out.
QStringList SevenZipErrorLines(const QStringList &output);
// Why 7-Zip made no archive: its exit code with the code's French text, or the signal that ended
// it, then its own error lines; empty when it ended with 0.
QString SevenZipFailureText(int exitCode, bool signalled, const QStringList &errors);
