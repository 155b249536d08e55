#pragma once

// A start nobody attends and no window shows, as a scheduler starts the program: the run the
// settings file describes, its report on the error output, its exit code. It needs no window
// system.

#include "core/inifile.h"
#include "run/backuprun.h"
#include "run/unattendedreporter.h"

#include <QDate>
#include <QStringList>

// The request of a scheduled run from the settings: the stored folders, options and 7-Zip, the
// exclusions of exclusionsFile, the mask's default, and "Date Exacte" on today, or everything
// since the day of the last successful run with "Depuis la dernière sauvegarde réussie". What
// cannot be read takes its default and is told in problems.
RunRequest ScheduledRequest(const IniDocument &ini, const QString &exclusionsFile,
                            const QDate &today, QStringList &problems);

class ScheduledStart
{
public:
    // Runs the settings' run to its end; the exit code: 0 all transferred, 1 something failed
    // or was left undone, 2 the run could not start.
    int exec();
    // The system asks the program to end (signal: "SIGTERM"): the work stops and is reported.
    void stop(const QString &signal);

private:
    BackupRun m_run;
    UnattendedReporter m_reporter;
};
