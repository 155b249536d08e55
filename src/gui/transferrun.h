#pragma once

// The transfer: the copy of the selection into the target on a worker thread, its progress and
// counts, and the clock of the run. It shows nothing: the rows' results go into the grid's model,
// the progress and the copy's lines go out through signals, its end is the copy's summary.

#include "core/copyengine.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;
class RunObserver;
class SelectionGridModel;
class WorkerCopySink;

class TransferRun : public QObject
{
    Q_OBJECT
public:
    // The rows to copy are grid's; the copy's message boxes open over dialogParent; its failed
    // files go to reports.
    TransferRun(SelectionGridModel *grid, QWidget *dialogParent, RunObserver &reports,
                QObject *parent = nullptr);

    // The bytes of the selection, against which the bar measures the copy.
    void setSelectedSize(qint64 bytes) { m_selectedSize = bytes; }
    qint64 selectedSize() const { return m_selectedSize; }
    // The run's clock (StartMillisecond): the monotonic milliseconds at which the operation
    // under way started, and the seconds since.
    void startClock(qint64 at);
    double secondsSinceStart() const;

    // Copies the selection from source into target, both ending with the delimiter, skipping
    // the paths that match exclusions; each row's result reaches the grid. Throws TarselError
    // when the copy cannot run.
    CopySummary copy(const QString &source, const QString &target, bool force,
                     const QStringList &exclusions, CopyMode mode);
    bool copying() const { return m_sink != nullptr; }
    // The copy under way stops (the program ends): a big file under way stops between its
    // chunks and leaves nothing, the small ones under way are finished.
    void stop();

    // From the copy's sink, on the interface thread.
    SelectionGridModel *grid() const { return m_grid; }
    QWidget *dialogParent() const { return m_dialogParent; }
    RunObserver &reports() const { return m_reports; }
    // Files done (-1 keeps the count) and bytes copied.
    void showCopyProgress(int filesDone, qint64 bytesDone);

signals:
    // The copy starts (true) or has ended (false).
    void copyingChanged(bool copying);
    void progress(int perMille, const QString &text);
    void fileUnderWay(const QString &path);
    void consoleLine(const QString &line);

private:
    SelectionGridModel *m_grid;
    QWidget *m_dialogParent;
    RunObserver &m_reports;
    WorkerCopySink *m_sink = nullptr; // the copy under way
    qint64 m_selectedSize = 0;
    qint64 m_startMillisecond = 0;
    int m_copyFiles = 0;
    int m_copyFilesDone = 0;
};
