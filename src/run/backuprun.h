#pragma once

// One run of the program: the folders' checks, the walk of the source, then the copy into the
// target or the staging of the files and 7-Zip packing them into the day's archive. A request
// value in, a result value out; what it reports and asks goes through a RunObserver. It shows
// nothing and needs no window system: the window and a scheduler's start drive the same run.

#include "run/runobserver.h"
#include "run/runrequest.h"
#include "run/runresult.h"

#include <QObject>

class ProcessRunner;

#include <atomic>

class BackupRun : public QObject
{
    Q_OBJECT
public:
    explicit BackupRun(QObject *parent = nullptr) : QObject(parent) {}

    // Runs the request to its end on rows of its own, which the result holds. The event loop
    // runs between the walk's folders and while the copy and 7-Zip work, so that a stop can
    // arrive.
    BackupResult run(const RunRequest &request, RunObserver &observer);
    // The same on the caller's rows (the window's grid): the walk empties them and adds its
    // files, a request without walk transfers them as they are.
    BackupResult run(const RunRequest &request, RunObserver &observer, SelectionRows &rows);
    // Ends the work under way at once: the walk after its folder, the copy between two chunks of
    // its file (no file is left under its final name half-written), 7-Zip, whose working archive
    // and staging folder go. The run then ends with what it has done. Safe from any thread.
    void stop() { m_stop = true; }
    bool stopping() const { return m_stop.load(std::memory_order_relaxed); }
    // The walk stops after the folder under way and the run goes on with what it selected. Each
    // walk clears it when it starts.
    void cancelWalk() { m_cancelWalk = true; }
    bool walkCancelled() const { return m_cancelWalk; }
    // The user's cancel (the cancel button, Escape): the walk as above, and the copy under way
    // between two chunks of its file, the files not copied left "non traité". Each copy clears
    // it when it starts. Safe from any thread.
    void cancel()
    {
        m_cancelWalk = true;
        m_cancelCopy = true;
    }

private:
    struct Work;
    BackupResult run(const RunRequest &request, RunObserver &observer, SelectionRows *given);
    bool checkFolders(Work &work);
    void walk(Work &work);
    void copy(Work &work, const QString &target, bool staging);
    void archive(Work &work);
    // The exit code of the 7-Zip process runs; a stop ends it.
    int waitForSevenZip(ProcessRunner &process);

    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_cancelWalk = false;
    std::atomic<bool> m_cancelCopy = false;
};
