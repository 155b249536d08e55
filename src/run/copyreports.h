#pragma once

// The copy's reports, from the thread that runs it to the run's thread.

#include "core/copyengine.h"
#include "core/exclusions.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

class RunObserver;
class SelectionRows;

// The copy's thread only keeps what the engine reports: the rows' results in their order, the
// file being copied and the bytes copied. show(), on the run's thread (on a timer, about every
// 50 ms, and once at the end), puts the results into the rows and tells whoever attends: a copy
// of many small files then costs one change of the rows' view per batch instead of several per
// file. A message reaches the observer on the run's thread, after the results reported before
// it, while the copy waits for it. A failure reaches it on the copy's thread.
class CopyReports : public CopySink
{
public:
    // receiver lives on the run's thread, which runs an event loop while the copy works.
    CopyReports(QObject *receiver, SelectionRows &rows, RunObserver &observer,
                const QStringList &exclusions, std::function<bool()> stopped,
                std::function<void(const QString &, const QString &)> fail);

    void setRowResult(int row, RowResult result, bool gridOnly) override;
    void fileStarted(int row, const QString &path) override;
    void message(const QString &text) override;
    bool isExcluded(const QString &path) override;
    void fileFailed(int row, const QString &path, const QString &reason) override;
    void bytesCopied(qint64 bytes) override;
    bool stopRequested() override;
    // A line on the console, without waiting for it.
    void warning(const QString &text) override;

    // The run's thread: shows what happened since the last call.
    void show();

private:
    struct Word {
        int row;
        RowResult result;
        bool gridOnly;
    };

    QObject *m_receiver;
    SelectionRows &m_rows;
    RunObserver &m_observer;
    const int m_rowsShown;
    const Exclusions m_exclusions;
    std::function<bool()> m_stopped;
    std::function<void(const QString &, const QString &)> m_fail;
    QMutex m_mutex;            // guards the three below
    std::vector<Word> m_words; // reported, not shown yet
    int m_row = 0;             // the file being copied
    QString m_path;
    std::atomic<qint64> m_bytes{0};
};
