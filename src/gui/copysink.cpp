/*
 * Buffers the copy engine's reports from the worker thread and replays them on the interface
 * thread in show(). Row results, the current file and its row are kept under m_mutex, while the
 * byte count and the stop flag are atomics read without it. message blocks the worker until the
 * box is answered; warning posts a console line and returns at once.
 */
#include "gui/copysink.h"

#include "core/error.h"
#include "core/nativepath.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/selectiongrid.h"
#include "gui/transferrun.h"
#include "run/runobserver.h"

WorkerCopySink::WorkerCopySink(TransferRun &run, int gridRows, const QStringList &exclusions)
    : m_run(run), m_gridRows(gridRows), m_exclusions(exclusions)
{
}

void WorkerCopySink::setRowResult(int row, RowResult result, bool gridOnly)
{
    // The check runs before the lock: a row at or past the grid length read at construction throws
    // on the worker thread.
    if (row >= m_gridRows)
        throw TarselError(MainWindowTexts::ListIndexOutOfBounds.arg(row));
    const QMutexLocker lock(&m_mutex);
    // A row's words that follow each other are shown together, so only the last one is seen.
    if (!m_words.empty() && m_words.back().row == row && m_words.back().gridOnly == gridOnly)
        m_words.back().result = result;
    else
        m_words.push_back({row, result, gridOnly});
}

void WorkerCopySink::fileStarted(int row, const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    m_row = row;
    m_path = path;
}

void WorkerCopySink::message(const QString &text)
{
    QMetaObject::invokeMethod(
        &m_run,
        [this, text] {
            show();
            Messages::show(m_run.dialogParent(), Messages::Plain, text);
        },
        Qt::BlockingQueuedConnection);
}

bool WorkerCopySink::isExcluded(const QString &path)
{
    return m_exclusions.excludes(path);
}

void WorkerCopySink::fileFailed(int, const QString &path, const QString &reason)
{
    m_run.reports().failure(path, reason);
}

void WorkerCopySink::warning(const QString &text)
{
    TransferRun *run = &m_run;
    QMetaObject::invokeMethod(
        run, [run, text] { emit run->consoleLine(text); }, Qt::QueuedConnection);
}

void WorkerCopySink::bytesCopied(qint64 bytes)
{
    m_bytes += bytes;
}

bool WorkerCopySink::stopRequested()
{
    return m_stop.load(std::memory_order_relaxed);
}

void WorkerCopySink::stop()
{
    m_stop = true;
}

void WorkerCopySink::show()
{
    std::vector<Word> words;
    int row = 0;
    QString path;
    {
        const QMutexLocker lock(&m_mutex);
        // Swapping empties the pending list under the lock, so the grid is changed outside it
        // while the worker keeps reporting.
        words.swap(m_words);
        row = m_row;
        path = m_path;
    }
    if (!words.empty()) {
        QList<QPair<int, QString>> values;
        values.reserve(qsizetype(words.size()));
        for (const Word &word : words) {
            // A gridOnly word changes the grid's values but not the list result.
            if (!word.gridOnly)
                m_run.grid()->setListResult(word.row, word.result);
            values.append({word.row, RowResultWord(word.result)});
        }
        m_run.grid()->setValues(values);
    }
    if (!path.isEmpty())
        emit m_run.fileUnderWay(DisplayPath(path));
    m_run.showCopyProgress(row, m_bytes);
}
