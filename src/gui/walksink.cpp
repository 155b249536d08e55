#include "gui/walksink.h"

#include "core/criterion.h"
#include "core/nativepath.h"
#include "gui/mainwindow.h"
#include "gui/selectiongrid.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QProgressBar>

WindowScanSink::WindowScanSink(TForm1 &form, bool &terminating)
    : m_form(form), m_terminating(terminating)
{
    m_paint.start();
}

WindowScanSink::~WindowScanSink()
{
    flush();
}

void WindowScanSink::folderEntered(const QString &folder)
{
    m_folder = folder;
    ++m_foldersSeen;
    paintIfDue();
}

void WindowScanSink::fileSelected(const QString &fullPath, qint64 fileLocalMsecs,
                                  qint64 fileUtcMsecs, qint64 size, int selectedCount,
                                  int listingPosition)
{
    const QString &dateText = m_dateTexts.textOf(fileLocalMsecs);
    m_form.ValueListEditorModel->appendRow(fullPath, dateText, fileUtcMsecs);
    SelectedSize += size;
    m_selected = selectedCount;
    m_position = listingPosition;
}

void WindowScanSink::folderFound(const QString &relativeFolder)
{
    m_folders.append(DisplayPath(relativeFolder));
}

void WindowScanSink::folderUnreadable(const QString &folder, const QString &reason)
{
    m_form.folderUnreadable(folder, reason);
}

void WindowScanSink::specialSkipped(const QString &)
{
    ++m_specials;
}

void WindowScanSink::linkNotFollowed(const QString &path)
{
    m_form.linkNotFollowed(path);
}

bool WindowScanSink::folderFilesDone()
{
    paintIfDue();
    // Asking the event loop after each of thousands of small folders costs more than listing
    // them: input is handled after the first folder, then after a folder at least 5 ms after
    // the last time.
    if (!m_input.isValid() || m_input.elapsed() >= 5) {
        QCoreApplication::processEvents();
        m_input.restart();
    }
    return !CancelFlag && !m_terminating;
}

void WindowScanSink::paintIfDue()
{
    if (m_paint.elapsed() < 50)
        return;
    flush();
    m_paint.restart();
}

void WindowScanSink::flush()
{
    m_form.ProgressBar->setFormat(WalkBarText(m_foldersSeen, m_selected));
    m_form.setPanelText(3, DisplayPath(m_folder));
    if (m_selected > 0)
        m_form.setPanelText(1, WalkProgressText(m_selected, m_position));
    m_form.ValueListEditorModel->flush();
    if (!m_folders.isEmpty()) {
        m_form.ListBox_PATH->addItems(m_folders);
        m_folders.clear();
    }
}
