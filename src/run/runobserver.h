#pragma once

// What a run reports while it works and what it asks. The window is one observer (grid, panels,
// console, boxes), the report of a run nobody attends another. Every call has the answer of a run
// nobody attends, so an observer overrides only what it shows or asks.

#include "core/criterion.h"

#include <QString>
#include <QStringList>

enum class RunFolder { Source, Target };

// Where the walk is: reported at most every 50 ms and once at its end.
struct WalkProgress {
    QString folder;    // the folder under way
    int folders = 0;   // folders entered so far
    int selected = 0;  // files selected so far: the rows added
    int position = 0;  // the last selected file's place in its folder's listing
    QStringList found; // folders holding selected files since the last report, relative to the
                       // source, in walk order
};

// Where the copy is: reported at most every 50 ms and once at its end.
struct CopyProgress {
    int filesDone = 0; // the row of the file under way
    int files = 0;
    qint64 bytesDone = 0;
    QString path; // the file under way; empty before the first
    // The rows whose result changed since the last report, from first to last; -1: none.
    int firstChanged = -1;
    int lastChanged = -1;
};

class RunObserver
{
public:
    virtual ~RunObserver() = default;

    // A line of the run for the console: the walk's notices, 7-Zip's output.
    virtual void consoleLine(const QString &) {}
    // A file, folder or archive that failed, with why. Called from the copy's thread too.
    virtual void failure(const QString &, const QString &) {}
    // A line that is no failure but that whoever reads the report should see: how many links
    // the walk did not follow, entries that are no files.
    virtual void notice(const QString &) {}
    // A message the user would read in a box (the copy's messages, a missing password); the
    // copy waits for it.
    virtual void message(const QString &) {}

    // The folder does not exist: the run stops before its walk.
    virtual void folderMissing(RunFolder, const QString &) {}
    // The source is the root of the file system: true walks source, which whoever attends may
    // have changed to another folder. Nobody attending, the run stops.
    virtual bool confirmRoot(QString &) { return false; }

    // The walk of source starts, its rows added to the run's rows from now on.
    virtual void walkStarted(const QString &) {}
    virtual void walkProgress(const WalkProgress &) {}
    virtual void walkEnded() {}
    // The criterion the walk applies from its next folder: the requested one, unless whoever
    // attends changes it while the walk runs.
    virtual DayCriterion criterionNow(const DayCriterion &requested) { return requested; }

    // The copy (or the staging of an archive's files) starts, ends; the rows' results are set
    // when its progress is reported.
    virtual void copyStarted() {}
    // How many of the rows can take their results: a result for a row past them ends the copy
    // with the list-index error (the window's grid emptied by "Tout Effacer" shows none, while
    // its hidden lists keep the selection).
    virtual int rowsShown(int rows) { return rows; }
    virtual void copyProgress(const CopyProgress &) {}
    virtual void copyEnded() {}
};
