/*
 * Runs one selection. run checks the source field, then the target field, and stops with
 * NotStarted at the first that fails. Otherwise it walks the source through Scan_Source and writes
 * the log of the rows filled. Scan_Source gives ScanFolder a WalkSink built on this object. The
 * sink reports back through folderUnreadable and linkNotFollowed, which count and forward to the
 * console signal and the RunObserver.
 */
#include "gui/selectionrun.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/listfile.h"
#include "core/nativepath.h"
#include "core/progress.h"
#include "core/scan.h"
#include "gui/folderfield.h"
#include "gui/selectiongrid.h"
#include "gui/walksink.h"
#include "run/runobserver.h"
#include "run/runtexts.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace Texts = RunTexts;

bool CancelFlag = false;

SelectionRun::SelectionRun(FolderField *source, FolderField *target, SelectionGridModel *grid,
                           RunObserver &reports, QObject *parent)
    : QObject(parent), m_source(source), m_target(target), m_grid(grid), m_reports(reports)
{
}

void SelectionRun::setFolderMissing(std::function<void(FolderField *)> ask)
{
    m_folderMissing = std::move(ask);
}

void SelectionRun::setRootQuestion(std::function<bool()> ask)
{
    m_rootQuestion = std::move(ask);
}

SelectionEnd SelectionRun::run(const QString &mask, const std::function<DateMode()> &dateMode,
                               const std::function<QDate()> &day)
{
    SelectionEnd end;
    const QString source = m_source->text();
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        end.outcome = RunOutcome::NotStarted;
        if (m_folderMissing)
            m_folderMissing(m_source);
        return end;
    }
    // The root is walked only when whoever runs the selection confirms it or picks another.
    if (source == QString(PathDelimiter()) && !(m_rootQuestion && m_rootQuestion())) {
        end.outcome = RunOutcome::NotStarted;
        return end;
    }
    const QString target = m_target->text();
    if (target.size() < 3 || !QFileInfo(target).isDir()) {
        end.outcome = RunOutcome::NotStarted;
        if (m_folderMissing)
            m_folderMissing(m_target);
        return end;
    }
    // The delimiter is added only after all checks pass, so the walk and context.sourceText read
    // the field with its final delimiter.
    if (!m_source->text().endsWith(PathDelimiter()))
        m_source->setText(m_source->text() + PathDelimiter());
    m_grid->clearAll();
    end.walked = true;
    end.startedAt = MonotonicMilliseconds();
    Scan_Source(m_source->text(), mask, dateMode, day, end);
    // clearAll above emptied the lists, so their size is now the walk's rows alone.
    end.count = m_grid->rows().size();
    // A log that cannot be written is reported, but the backup still runs.
    try {
        WriteLogFile(LogFileName(), m_grid->rows());
    } catch (const std::exception &e) {
        end.logError = errorMessage(e);
    }
    // Includes writing the log: a start at 1000 ms and an end at 3500 ms give 2.5 seconds.
    end.seconds = (MonotonicMilliseconds() - end.startedAt) / 1000.0;
    return end;
}

void SelectionRun::Scan_Source(const QString &sourceFolder, const QString &mask,
                               const std::function<DateMode()> &dateMode,
                               const std::function<QDate()> &day, SelectionEnd &end)
{
    CancelFlag = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_walking = true;
    m_unreadable = 0;
    emit walkingChanged(true);
    // Runs on return and when ScanFolder throws, so the cursor is restored and
    // walkingChanged(false) follows the true one. Any unlistable folder turns the outcome to
    // Failed.
    auto restore = qScopeGuard([this, &end] {
        if (m_unreadable > 0)
            end.outcome = RunOutcome::Failed;
        m_walking = false;
        QApplication::restoreOverrideCursor();
        emit walkingChanged(false);
    });
    m_grid->clear();
    ScanContext context;
    context.mask = mask;
    context.sourceText = m_source->text();
    // Asks dateMode on each call from the walk, turning the choice into the int ScanContext takes.
    context.dateMode = [&dateMode] { return int(dateMode()); };
    context.calendarDay = day;
    WalkSink sink(*this);
    ScanFolder(sourceFolder, context, sink);
    end.size = sink.size();
    if (sink.specialsSkipped() > 0) {
        const QString line = Texts::SpecialsSkipped.arg(sink.specialsSkipped());
        emit consoleLine(line);
        m_reports.notice(line);
    }
}

void SelectionRun::folderUnreadable(const QString &folder, const QString &reason)
{
    ++m_unreadable;
    emit consoleLine(Texts::FolderUnreadable + DisplayPath(folder));
    // The console gets the path's display form, the report the path as given.
    m_reports.failure(folder, reason);
}

void SelectionRun::linkNotFollowed(const QString &path)
{
    const QString line = Texts::LinkNotFollowed + DisplayPath(path);
    emit consoleLine(line);
    m_reports.notice(line);
}
