#pragma once

// The report of a run nobody attends, for a scheduler's mail or journal: one line on the error
// output for each failed file, folder or archive, each question and message (which take the
// answer that stops the run) and each notice, then the summary ("Bilan").

#include "run/runobserver.h"
#include "run/runresult.h"

#include <QMutex>

class UnattendedReporter : public RunObserver
{
public:
    void failure(const QString &path, const QString &reason) override;
    void notice(const QString &line) override;
    void message(const QString &text) override;
    void folderMissing(RunFolder folder, const QString &path) override;
    bool confirmRoot(QString &source) override;

    // The system asked the program to end (signal: "SIGTERM").
    void stopRequested(const QString &signal);
    void summary(const BackupResult &result);
    void summary(const ResultCounts &counts, const RunResult &result, double seconds);

    // The first failure, question or message it wrote, on one line: what the journal keeps of
    // the run. Safe from any thread.
    QString firstProblem() const;

private:
    void problem(const QString &line);

    mutable QMutex m_mutex;
    QString m_firstProblem;
};
