#pragma once

// The copy's reports to the transfer, from the worker thread that runs it.

#include "core/copyengine.h"
#include "core/exclusions.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <vector>

class TransferRun;

// The worker only keeps what the engine reports, the rows' results in their order, the file being
// copied and the bytes copied, and the transfer shows it when show() runs on the interface thread
// (on a timer, about every 50 ms, and once at the end): a copy of many small files then costs
// one change of the grid per batch instead of several redraws per file. A message box is shown
// on the interface thread, after the words reported before it, while the worker waits for its
// answer. The exclusions and the grid's length are read once before the copy: the window takes
// no input while it runs, but the program may be asked to end, which stops the copy.
class WorkerCopySink : public CopySink
{
public:
    WorkerCopySink(TransferRun &run, int gridRows, const QStringList &exclusions);

    void setRowResult(int row, RowResult result, bool gridOnly) override;
    void fileStarted(int row, const QString &path) override;
    void message(const QString &text) override;
    bool isExcluded(const QString &path) override;
    void fileFailed(int row, const QString &path, const QString &reason) override;
    void bytesCopied(qint64 bytes) override;
    bool stopRequested() override;
    // A line on the console, without waiting for it.
    void warning(const QString &text) override;

    // Interface thread: shows what happened since the last call.
    void show();
    // Any thread: the copy stops; a big file under way stops between its chunks.
    void stop();

private:
    struct Word {
        int row;
        RowResult result;
        bool gridOnly;
    };

    TransferRun &m_run;
    const int m_gridRows;
    const Exclusions m_exclusions;
    QMutex m_mutex;            // guards the three below
    std::vector<Word> m_words; // reported, not shown yet
    int m_row = 0;             // the file being copied
    QString m_path;
    std::atomic<qint64> m_bytes{0};
    std::atomic<bool> m_stop{false};
};
