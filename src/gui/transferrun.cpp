/*
 * Runs a copy of the grid's rows on a worker thread while the interface thread keeps painting
 * progress. The sink lives on copy's stack and is published in m_sink only while RunInWorker
 * waits, so stop and copying act on a copy under way. The guards unwind in reverse: the last paint
 * comes before m_sink is cleared and copyingChanged(false) is emitted, even when RunCopy throws.
 */
#include "gui/transferrun.h"

#include "core/progress.h"
#include "gui/copysink.h"
#include "gui/selectiongrid.h"
#include "run/workerrun.h"

#include <QScopeGuard>
#include <QTimer>

TransferRun::TransferRun(SelectionGridModel *grid, QWidget *dialogParent, RunObserver &reports,
                         QObject *parent)
    : QObject(parent), m_grid(grid), m_dialogParent(dialogParent), m_reports(reports)
{
}

void TransferRun::startClock(qint64 at)
{
    m_startMillisecond = at;
}

double TransferRun::secondsSinceStart() const
{
    // A clock started at 1500 ms and read at 4000 ms gives 2.5 seconds.
    return (MonotonicMilliseconds() - m_startMillisecond) / 1000.0;
}

CopySummary TransferRun::copy(const QString &source, const QString &target, bool force,
                              const QStringList &exclusions, CopyMode mode)
{
    WorkerCopySink sink(*this, m_grid->rowCount(), exclusions);
    m_sink = &sink;
    auto ended = qScopeGuard([this] {
        m_sink = nullptr;
        emit copyingChanged(false);
    });
    m_copyFiles = m_grid->rows().size();
    showCopyProgress(0, 0);
    emit copyingChanged(true);
    // The progress is shown at most every 50 ms, as the walk's.
    QTimer paint;
    paint.setInterval(50);
    connect(&paint, &QTimer::timeout, this, [&sink] { sink.show(); });
    paint.start();
    CopySummary summary;
    auto showLast = qScopeGuard([&] {
        paint.stop();
        sink.show();
    });
    RunInWorker(this,
                [&] { summary = RunCopy(m_grid->rows(), source, target, force, sink, mode); });
    return summary;
}

void TransferRun::stop()
{
    if (m_sink)
        m_sink->stop();
}

void TransferRun::showCopyProgress(int filesDone, qint64 bytesDone)
{
    if (filesDone >= 0)
        m_copyFilesDone = filesDone;
    // The total never falls below the bytes already copied, so the bar cannot pass its end when
    // more is copied than the selection's size.
    const qint64 totalBytes = qMax(m_selectedSize, bytesDone);
    emit progress(CopyBarPerMille(m_copyFilesDone, m_copyFiles, bytesDone, totalBytes),
                  CopyBarText(m_copyFilesDone, m_copyFiles, bytesDone, totalBytes));
}
