#pragma once

// The journal of the last runs, beside the settings file: one line for each run, the newest last,
// which a user can read and the next start with a window reads back to tell of an automatic
// backup that failed.

#include "core/runreport.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct JournalEntry {
    QDateTime at; // when the run ended
    bool unattended = false;
    RunOutcome outcome = RunOutcome::Done;
    ResultCounts counts;
    int failures = 0;
    QString firstFailure; // the first failure or message of the run, on one line
    bool told = false;    // a start with a window has told the user of it
};

// The journal keeps the last runs only.
inline constexpr int JournalRuns = 50;

// The journal of this user on this computer, named after the settings file.
QString JournalFileName();

// One run's line, and back; a line that is no run's gives nothing.
QString JournalLine(const JournalEntry &entry);
std::optional<JournalEntry> ParseJournalLine(const QString &line);

// The runs of the journal, the oldest first; lines that are no run's are left out. Throws
// TarselError when the file cannot be read.
QList<JournalEntry> ReadJournal(const QString &file);
// Adds a run, keeping the last JournalRuns; the file is replaced whole or not at all. Throws
// TarselError.
void AddToJournal(const QString &file, const JournalEntry &entry);
// What a user is told of a failed automatic backup: when it ran, its code, its first failure.
QString FailedRunText(const JournalEntry &entry);

// The latest unattended run that failed or did not start and that no start has told of yet;
// it, and every untold failure before it, is marked told. Throws TarselError.
std::optional<JournalEntry> TakeUntoldFailure(const QString &file);
