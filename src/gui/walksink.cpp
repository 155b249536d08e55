/*
 * Passes the walk's reports to the selection run. Rows go into the grid at once. Counts, the
 * current folder and found folders pile up and are sent by flush, at most every 50 ms and once
 * more on destruction, so the last state is shown. folderFilesDone is where the walk lets the
 * event loop run and learns whether to go on.
 */
#include "gui/walksink.h"

#include "core/criterion.h"
#include "core/nativepath.h"
#include "gui/selectiongrid.h"
#include "gui/selectionrun.h"

#include <QCoreApplication>

WalkSink::WalkSink(SelectionRun &run) : m_run(run)
{
    m_paint.start();
}

WalkSink::~WalkSink()
{
    flush();
}

void WalkSink::folderEntered(const QString &folder)
{
    m_folder = folder;
    ++m_foldersSeen;
    paintIfDue();
}

void WalkSink::fileSelected(const QString &fullPath, qint64 fileLocalMsecs, qint64 fileUtcMsecs,
                            qint64 size, int selectedCount, int listingPosition)
{
    const QString &dateText = m_dateTexts.textOf(fileLocalMsecs);
    m_run.grid()->appendRow(fullPath, dateText, fileUtcMsecs);
    m_size += size;
    m_selected = selectedCount;
    m_position = listingPosition;
}

void WalkSink::folderFound(const QString &relativeFolder)
{
    m_folders.append(DisplayPath(relativeFolder));
}

void WalkSink::folderUnreadable(const QString &folder, const QString &reason)
{
    m_run.folderUnreadable(folder, reason);
}

void WalkSink::specialSkipped(const QString &)
{
    ++m_specials;
}

void WalkSink::linkNotFollowed(const QString &path)
{
    m_run.linkNotFollowed(path);
}

bool WalkSink::folderFilesDone()
{
    paintIfDue();
    // Asking the event loop after each of thousands of small folders costs more than listing
    // them: input is handled after the first folder, then after a folder at least 5 ms after
    // the last time.
    if (!m_input.isValid() || m_input.elapsed() >= 5) {
        QCoreApplication::processEvents();
        m_input.restart();
    }
    // False ends the walk, on either the global cancel flag or the run's stop.
    return !CancelFlag && !m_run.stopped();
}

void WalkSink::paintIfDue()
{
    // A report 30 ms after the last flush is held; one at 50 ms or more flushes and restarts the
    // wait.
    if (m_paint.elapsed() < 50)
        return;
    flush();
    m_paint.restart();
}

void WalkSink::flush()
{
    emit m_run.barText(WalkBarText(m_foldersSeen, m_selected));
    emit m_run.panelText(3, DisplayPath(m_folder));
    if (m_selected > 0)
        emit m_run.panelText(1, WalkProgressText(m_selected, m_position));
    m_run.grid()->flush();
    if (!m_folders.isEmpty()) {
        emit m_run.foldersFound(m_folders);
        m_folders.clear();
    }
}
