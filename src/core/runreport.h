#pragma once

#include "core/selectionrows.h"

#include <QString>
#include <QStringList>

// The lines an unattended run writes on its error output, for a scheduler's mail or journal.

// How an unattended start ends, as its exit code: everything transferred, something failed,
// or the run could not start. A worse outcome is never replaced by a better one.
enum class RunOutcome { Done = 0, Failed = 1, NotStarted = 2 };
RunOutcome WorseOutcome(RunOutcome a, RunOutcome b);

// What a run ended with: its outcome and the files and folders that failed.
struct RunResult {
    RunOutcome outcome = RunOutcome::Done;
    int failures = 0;
};

// The results the rows ended with.
struct ResultCounts {
    int created = 0;
    int replaced = 0;
    int kept = 0;
    int ignored = 0;
    int failed = 0;
    int notTransferred = 0;
};
ResultCounts CountResults(const SelectionRows &rows);

// A message on one line: each run of line breaks becomes one blank, outer blanks go.
QString OneLine(const QString &text);
// "Echec : <path> : <reason>".
QString FailureLine(const QString &path, const QString &reason);
// "Bilan : 3 Créé, 1 Remplacé, 0 Conservé, 0 Ignoré, 1 Echec, 0 non traité ; 2 échec(s) ;
// 1.250 s ; code 1".
QString SummaryLine(const ResultCounts &counts, const RunResult &result, double seconds);
