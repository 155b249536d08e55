/*
 * Carries the copy engine's reports from the copy's thread to the run's thread. The engine's
 * callbacks only record row results, the file under way and a byte count, under a mutex or
 * atomically. show() then puts them into the rows and passes them to the observer. Messages and
 * warnings go through the receiver's event queue instead.
 */
#include "run/copyreports.h"

#include "core/error.h"
#include "core/selectionrows.h"
#include "run/runobserver.h"
#include "run/runtexts.h"

CopyReports::CopyReports(QObject *receiver, SelectionRows &rows, RunObserver &observer,
                         const QStringList &exclusions, std::function<bool()> stopped,
                         std::function<void(const QString &, const QString &)> fail)
    : m_receiver(receiver), m_rows(rows), m_observer(observer),
      m_rowsShown(observer.rowsShown(rows.size())), m_exclusions(exclusions),
      m_stopped(std::move(stopped)), m_fail(std::move(fail))
{
}

void CopyReports::setRowResult(int row, RowResult result, bool gridOnly)
{
    // The bound is fixed when the reports are made, so a result for any row at or past it throws;
    // with a grid emptied to zero shown rows, the first result ends the copy.
    if (row >= m_rowsShown)
        throw TarselError(RunTexts::ListIndexOutOfBounds.arg(row));
    const QMutexLocker lock(&m_mutex);
    // A row's words that follow each other are shown together, so only the last one is seen.
    if (!m_words.empty() && m_words.back().row == row && m_words.back().gridOnly == gridOnly)
        m_words.back().result = result;
    else
        m_words.push_back({row, result, gridOnly});
}

void CopyReports::fileStarted(int row, const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    m_row = row;
    m_path = path;
}

void CopyReports::message(const QString &text)
{
    // Blocks the copy's thread until the receiver's thread has run show() and the observer.
    // Calling show() first sets the earlier results on the rows before the message appears.
    QMetaObject::invokeMethod(
        m_receiver,
        [this, text] {
            show();
            m_observer.message(text);
        },
        Qt::BlockingQueuedConnection);
}

bool CopyReports::isExcluded(const QString &path)
{
    return m_exclusions.excludes(path);
}

void CopyReports::fileFailed(int, const QString &path, const QString &reason)
{
    m_fail(path, reason);
}

void CopyReports::warning(const QString &text)
{
    QMetaObject::invokeMethod(
        m_receiver, [this, text] { m_observer.consoleLine(text); }, Qt::QueuedConnection);
}

void CopyReports::bytesCopied(qint64 bytes)
{
    m_bytes += bytes;
}

bool CopyReports::stopRequested()
{
    return m_stopped();
}

void CopyReports::show()
{
    std::vector<Word> words;
    CopyProgress progress;
    {
        const QMutexLocker lock(&m_mutex);
        // Swapping under the lock empties m_words, so the rows and observer are updated without
        // holding the mutex.
        words.swap(m_words);
        progress.filesDone = m_row;
        progress.path = m_path;
    }
    for (const Word &word : words) {
        if (!word.gridOnly)
            m_rows.setResult(word.row, word.result);
        m_rows.setGridText(word.row, RowResultWord(word.result));
        // Words for rows 5, 2 and 7 give firstChanged 2 and lastChanged 7.
        progress.firstChanged =
            progress.firstChanged < 0 ? word.row : qMin(progress.firstChanged, word.row);
        progress.lastChanged = qMax(progress.lastChanged, word.row);
    }
    progress.files = m_rows.size();
    progress.bytesDone = m_bytes;
    m_observer.copyProgress(progress);
}
