#pragma once

// What one run ended with: each row's result, the archive's, every failure with its reason, the
// counts, the outcome and the exit code.

#include "core/runreport.h"
#include "core/selectionrows.h"

#include <QList>
#include <QString>
#include <QStringList>

struct RunFailure {
    QString path;
    QString reason;
};

// The archive of an archive run.
struct ArchiveResult {
    enum class State {
        NotAsked,   // a copy run, or an archive run that stopped before 7-Zip
        Made,       // the archive holds every staged file and took its name
        Incomplete, // it took its name but lacks files that could not be staged
        NotMade,    // 7-Zip failed or was stopped, or the archive could not take its name
    };
    State state = State::NotAsked;
    QString path;               // the archive's final path
    int exitCode = 0;           // 7-Zip's
    bool signalled = false;     // 7-Zip was ended by a signal
    QStringList sevenZipErrors; // 7-Zip's own error lines
};

struct BackupResult {
    // The rows, when the run kept its own; a caller that gave its rows finds them there.
    SelectionRows rows;
    ResultCounts counts;      // of the rows' results, at the run's end
    bool walked = false;      // the folders passed their checks and the source was walked
    QString source;           // the walked folder, ending with the delimiter
    qint64 walkStartedAt = 0; // monotonic milliseconds
    double walkSeconds = 0;   // the walk's and the log's time
    qint64 size = 0;          // the selected files' bytes
    int unreadable = 0;       // folders the walk could not list
    bool stopped = false;     // a stop left work undone
    ArchiveResult archive;
    QList<RunFailure> failures;
    RunOutcome outcome = RunOutcome::Done;
    double seconds = 0; // from the start of the run to its end

    int exitCode() const { return int(outcome); }
    // "Compression OK" may show: the archive was made whole and nothing in the run failed.
    bool compressionOk() const
    {
        return archive.state == ArchiveResult::State::Made && outcome == RunOutcome::Done;
    }
};
