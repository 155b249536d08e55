#pragma once

// What a run reports while it works and what it asks. The window is one observer (grid, panels,
// console, boxes), the report of a run nobody attends another. Every call has the answer of a run
// nobody attends, so an observer overrides only what it shows or asks.

#include <QString>

enum class RunFolder { Source, Target };

class RunObserver
{
public:
    virtual ~RunObserver() = default;

    // A line of the run for the console: the walk's notices, 7-Zip's output.
    virtual void consoleLine(const QString &) {}
    // A file, folder or archive that failed, with why. Called from the copy's thread too.
    virtual void failure(const QString &, const QString &) {}
    // A line that is no failure but that whoever reads the report should see: a link not
    // followed, entries that are no files.
    virtual void notice(const QString &) {}
    // A message the user would read in a box (the copy's messages, a missing password). Called
    // from the copy's thread too.
    virtual void message(const QString &) {}

    // The folder does not exist: the run stops before its walk.
    virtual void folderMissing(RunFolder, const QString &) {}
    // The source is the root of the file system: true goes on. Nobody attending, the run stops.
    virtual bool confirmRoot() { return false; }
};
