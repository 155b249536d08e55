#include "run/backuprun.h"

#include "core/archive.h"
#include "core/childprocess.h"
#include "core/copyengine.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/exclusions.h"
#include "core/listfile.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "core/progress.h"
#include "core/scan.h"
#include "core/staging.h"
#include "run/archivejob.h"
#include "run/copyreports.h"
#include "run/processrunner.h"
#include "run/runtexts.h"
#include "run/sevenzipend.h"
#include "run/workerrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

namespace Texts = RunTexts;

struct BackupRun::Work {
    const RunRequest &request;
    RunObserver &observer;
    BackupResult result;
    SelectionRows *rows = nullptr; // the result's own, or the caller's
    QString source;                // the folders ending with the delimiter
    QString target;
    bool notStarted = false;
    // Something failed that is no file's, folder's or archive's (the log, the staging folder):
    // said as a message, it fails the run without a failure line.
    bool troubled = false;

    void fail(const QString &path, const QString &reason)
    {
        result.failures.append({path, reason});
        observer.failure(path, reason);
    }
    void trouble(const QString &text)
    {
        troubled = true;
        observer.message(text);
    }
};

namespace
{

// The walk's files into the run's rows. Whoever attends sees its progress at most every 50 ms;
// the event loop runs after the first folder's files, then after a folder's files at most every
// 5 ms, so that a stop or a cancel acts at once.
class WalkInto : public ScanSink
{
public:
    WalkInto(SelectionRows &rows, RunObserver &observer, const std::function<bool()> &goOn,
             const std::function<void(const QString &, const QString &)> &fail)
        : m_rows(rows), m_observer(observer), m_goOn(goOn), m_fail(fail)
    {
        m_paint.start();
    }
    int specials() const { return m_specials; }
    int unreadable() const { return m_unreadable; }
    qint64 size() const { return m_size; }
    // The progress since the last report, once the walk has ended.
    void finish() { report(); }

    void folderEntered(const QString &folder) override
    {
        m_progress.folder = folder;
        ++m_progress.folders;
        reportIfDue();
    }
    void fileSelected(const QString &fullPath, qint64 fileLocalMsecs, qint64 fileUtcMsecs,
                      qint64 size, int selectedCount, int listingPosition) override
    {
        m_rows.append(fullPath, m_dateTexts.textOf(fileLocalMsecs), fileUtcMsecs);
        m_size += size;
        m_progress.selected = selectedCount;
        m_progress.position = listingPosition;
    }
    void folderFound(const QString &relativeFolder) override
    {
        m_progress.found.append(DisplayPath(relativeFolder));
    }
    bool folderFilesDone() override
    {
        reportIfDue();
        // Asking the event loop after each of thousands of small folders costs more than
        // listing them.
        if (!m_events.isValid() || m_events.elapsed() >= 5) {
            QCoreApplication::processEvents();
            m_events.restart();
        }
        return m_goOn();
    }
    void folderUnreadable(const QString &folder, const QString &reason) override
    {
        ++m_unreadable;
        m_observer.consoleLine(Texts::FolderUnreadable + DisplayPath(folder));
        m_fail(folder, reason);
    }
    void specialSkipped(const QString &) override { ++m_specials; }
    // Each link is a line of the console; the report counts them, and the log names them.
    void linkNotFollowed(const QString &path) override
    {
        m_observer.consoleLine(Texts::LinkNotFollowed + DisplayPath(path));
        m_links.append(path);
    }
    const QStringList &linksNotFollowed() const { return m_links; }

private:
    void reportIfDue()
    {
        if (m_paint.elapsed() < 50)
            return;
        report();
        m_paint.restart();
    }
    void report()
    {
        m_observer.walkProgress(m_progress);
        m_progress.found.clear();
    }

    SelectionRows &m_rows;
    RunObserver &m_observer;
    std::function<bool()> m_goOn;
    std::function<void(const QString &, const QString &)> m_fail;
    FileDateTexts m_dateTexts;
    QElapsedTimer m_paint;
    QElapsedTimer m_events;
    WalkProgress m_progress;
    QStringList m_links;
    int m_specials = 0;
    int m_unreadable = 0;
    qint64 m_size = 0;
};

} // namespace

BackupResult BackupRun::run(const RunRequest &request, RunObserver &observer)
{
    return run(request, observer, nullptr);
}

BackupResult BackupRun::run(const RunRequest &request, RunObserver &observer, SelectionRows &rows)
{
    return run(request, observer, &rows);
}

BackupResult BackupRun::run(const RunRequest &request, RunObserver &observer, SelectionRows *given)
{
    const qint64 startedAt = MonotonicMilliseconds();
    Work work{request, observer, {}, nullptr, {}, {}};
    work.rows = given ? given : &work.result.rows;
    SelectionRows &rows = *work.rows;
    try {
        if (checkFolders(work)) {
            if (request.walk)
                walk(work);
            if (request.transfer && !rows.isEmpty() && !stopping()) {
                if (request.archive)
                    archive(work);
                else
                    copy(work, work.target, request.stage);
            }
        }
    } catch (const std::exception &e) {
        // The walk or the transfer could not go on (no thread to spare, 7-Zip that cannot
        // start): said as the command that ran it says it.
        if (work.result.walked || !request.walk) {
            work.trouble(Texts::TagRun + errorMessage(e));
        } else {
            work.notStarted = true;
            observer.message(Texts::TagSelection + errorMessage(e));
        }
    }
    BackupResult &result = work.result;
    result.stopped = stopping() && (result.walked || !request.walk);
    result.counts = CountResults(rows);
    if (work.notStarted)
        result.outcome = RunOutcome::NotStarted;
    else if (!result.failures.isEmpty() || work.troubled || result.stopped ||
             (request.transfer && result.counts.notTransferred > 0))
        result.outcome = RunOutcome::Failed;
    if (result.compressionOk())
        observer.message(Texts::CompressionOk);
    result.seconds = double(MonotonicMilliseconds() - startedAt) / 1000.0;
    return std::move(work.result);
}

bool BackupRun::checkFolders(Work &work)
{
    const RunRequest &request = work.request;
    work.notStarted = true;
    if (request.source.isEmpty() || !QFileInfo(request.source).isDir()) {
        work.observer.folderMissing(RunFolder::Source, request.source);
        return false;
    }
    // Whoever attends may walk another folder than the root.
    QString source = request.source;
    if (source == QString(PathDelimiter()) && !work.observer.confirmRoot(source))
        return false;
    if (request.target.size() < 3 || !QFileInfo(request.target).isDir()) {
        work.observer.folderMissing(RunFolder::Target, request.target);
        return false;
    }
    work.source = IncludeTrailingDelimiter(source);
    work.target = IncludeTrailingDelimiter(request.target);
    // An archive may be written into its source folder: only a copy needs two folders.
    if (request.transfer && !request.archive &&
        (work.source == work.target || SameFolder(work.source, work.target))) {
        work.observer.message(Texts::SameFolders);
        return false;
    }
    work.notStarted = false;
    return true;
}

void BackupRun::walk(Work &work)
{
    BackupResult &result = work.result;
    result.walked = true;
    result.source = work.source;
    result.walkStartedAt = MonotonicMilliseconds();
    m_cancelWalk = false;
    work.rows->clear();
    work.observer.walkStarted(work.source);
    ScanContext context;
    context.mask = work.request.mask;
    context.sourceText = work.source;
    // The criterion is asked again for every folder: a change made while the walk runs applies
    // from the next folder.
    context.dateMode = [&work] {
        return int(work.observer.criterionNow(work.request.criterion).dateMode);
    };
    context.calendarDay = [&work] {
        return work.observer.criterionNow(work.request.criterion).day;
    };
    WalkInto sink(
        *work.rows, work.observer, [this] { return !stopping() && !m_cancelWalk; },
        [&work](const QString &path, const QString &reason) { work.fail(path, reason); });
    {
        auto ended = qScopeGuard([&] {
            sink.finish();
            result.size = sink.size();
            result.unreadable = sink.unreadable();
            work.observer.walkEnded();
        });
        ScanFolder(work.source, context, sink);
    }
    if (sink.specials() > 0) {
        const QString line = Texts::SpecialsSkipped.arg(sink.specials());
        work.observer.consoleLine(line);
        work.observer.notice(line);
    }
    if (const QStringList &links = sink.linksNotFollowed(); !links.isEmpty())
        work.observer.notice(Texts::LinksNotFollowed.arg(QString::number(links.size()),
                                                         DisplayPath(work.request.logFile)));
    // A log that cannot be written is reported, but the backup still runs.
    try {
        WriteLogFile(work.request.logFile, *work.rows, sink.linksNotFollowed());
    } catch (const std::exception &e) {
        work.trouble(Texts::TagSelection + errorMessage(e));
    }
    result.walkSeconds = double(MonotonicMilliseconds() - result.walkStartedAt) / 1000.0;
}

void BackupRun::copy(Work &work, const QString &target, bool staging)
{
    CopyReports reports(
        this, *work.rows, work.observer, work.request.exclusions,
        [this] { return stopping() || m_cancelCopy; },
        [&work](const QString &path, const QString &reason) { work.fail(path, reason); });
    m_cancelCopy = false;
    work.observer.copyStarted();
    reports.show();
    // The rows' results and the progress are shown at most every 50 ms, as the walk's.
    QTimer paint;
    paint.setInterval(50);
    connect(&paint, &QTimer::timeout, this, [&reports] { reports.show(); });
    paint.start();
    auto ended = qScopeGuard([&] {
        paint.stop();
        reports.show();
        work.observer.copyEnded();
    });
    RunInWorker(this, [&] {
        // A staged file is checked by the archiver's test of the archive it goes into.
        const CopyMode mode = staging               ? CopyMode::Stage
                              : work.request.verify ? CopyMode::Verify
                                                    : CopyMode::Copy;
        RunCopy(*work.rows, work.source, target, work.request.force, reports, mode,
                CopyWorkerThreads(mode));
    });
}

void BackupRun::archive(Work &work)
{
    const RunRequest &request = work.request;
    BackupResult &result = work.result;
    SelectionRows &rows = *work.rows;
    // Nothing is staged for an archiver that cannot start, nor for a protected archive without
    // its password.
    if (!SevenZipFound(request.sevenZip)) {
        work.notStarted = true;
        work.observer.message(Texts::TagSelection + SevenZipMissingText(request.sevenZip));
        return;
    }
    ArchiveSettings settings;
    settings.aes = request.aes;
    settings.verify = request.verify;
    switch (request.passwordSource) {
    case PasswordSource::None:
        break;
    case PasswordSource::Given:
        settings.passwordSwitch = QStringLiteral("-p") + request.password;
        break;
    case PasswordSource::Environment:
        if (const std::optional<QString> password = ArchiveJob::unattendedPasswordSwitch()) {
            settings.passwordSwitch = *password;
        } else {
            work.notStarted = true;
            work.observer.message(Texts::NoPassword);
            return;
        }
        break;
    }
    // A password 7-Zip would refuse is refused before anything is staged.
    if (request.passwordSource != PasswordSource::None) {
        if (const QString refusal =
                SevenZipPasswordRefusal(settings.passwordSwitch.mid(2), settings.aes);
            !refusal.isEmpty()) {
            work.notStarted = true;
            work.observer.message(Texts::PasswordRefused.arg(refusal));
            return;
        }
    }
    const QString name = ArchiveName(UserComputerTag(), work.source, QDate::currentDate());
    result.archive.path = work.target + name;
    ProcessRunner process;
    ArchiveJob job(&process);
    connect(&job, &ArchiveJob::consoleLine, this,
            [&work](const QString &line) { work.observer.consoleLine(line); });
    connect(&process, &ProcessRunner::read, this,
            [&work](const QString &line) { work.observer.consoleLine(line); });
    const StagingStop staging =
        job.beginStaging(request.tempFolder, name, rows, result.size, work.source);
    if (!staging.text.isEmpty()) {
        work.trouble(staging.text);
        return;
    }
    auto dropStaging = qScopeGuard([&job] { job.dropStaging(); });
    copy(work, job.stagingPath(), true);
    // Stopped: what was staged is in no archive, and reads as not transferred.
    if (stopping()) {
        for (int row = 0; row < rows.size(); ++row)
            if (Transferred(rows.result(row)))
                rows.setResult(row, RowResult::NotTransferred);
        return;
    }
    const StagedFiles staged = job.stagedFiles(rows, result.archive.path);
    if (staged.folderGone) {
        work.troubled = true;
        return;
    }
    // Each file the archive lacks failed already: the archive's line says what follows from it,
    // and counts no failure of its own.
    if (staged.failure)
        work.observer.failure(staged.failure->path, staged.failure->reason);
    if (staged.staged == 0)
        return;
    if (const QString warning = ArchiveSizeWarning(result.size, work.target); !warning.isEmpty())
        work.observer.message(warning);
    try {
        job.start(request.sevenZip, settings, result.archive.path, staged.missing);
    } catch (const std::exception &e) {
        work.fail(result.archive.path, errorMessage(e));
        return;
    }
    // An archive protected otherwise than this run was left as it is, and another took its place.
    result.archive.path = job.archivePath();
    // From here the job's end removes the staging folder.
    dropStaging.dismiss();
    int exitCode = waitForSevenZip(process);
    if (job.testAfterPacking(exitCode))
        exitCode = waitForSevenZip(process);
    const ArchiveEnd end = job.finish(exitCode, rows, false);
    ArchiveResult &made = result.archive;
    made.exitCode = end.exitCode;
    made.signalled = end.signalled;
    made.sevenZipErrors = end.sevenZipErrors;
    made.state = !end.named           ? ArchiveResult::State::NotMade
                 : staged.missing > 0 ? ArchiveResult::State::Incomplete
                                      : ArchiveResult::State::Made;
    for (const RunFailure &failure : end.failures)
        work.fail(failure.path, failure.reason);
    // No file of the run is in an archive that was not made; a file that changed while it was
    // staged or archived may be half-written in the archive, which is kept all the same.
    for (const int row : end.unarchived + end.changed)
        rows.setResult(row, RowResult::Failed);
}

int BackupRun::waitForSevenZip(ProcessRunner &process)
{
    int exitCode = 0;
    bool ended = false;
    QEventLoop loop;
    connect(&process, &ProcessRunner::terminated, &loop, [&](int code) {
        exitCode = code;
        ended = true;
        loop.quit();
    });
    QTimer stopWatch;
    stopWatch.setInterval(20);
    connect(&stopWatch, &QTimer::timeout, &loop, [&] {
        if (stopping())
            loop.quit();
    });
    stopWatch.start();
    if (process.isRunning())
        loop.exec();
    // Stopped, or the program ends and ended the loop: 7-Zip is asked to end, killed a few
    // seconds later, and its end is waited for.
    if (!ended)
        process.stop();
    return exitCode;
}
