#pragma once

// What 7-Zip's end says of the archive, for the window's archive job and the run alike.

#include <QString>
#include <QStringList>

// 7-Zip's own words of a failure among its output lines: from the first that says "ERROR" or
// "WARNING" on, the blank ones left out.
QStringList SevenZipErrorLines(const QStringList &output);
// Why 7-Zip made no archive: its exit code with the code's French text, or the signal that ended
// it, then its own error lines; empty when it ended with 0.
QString SevenZipFailureText(int exitCode, bool signalled, const QStringList &errors);
