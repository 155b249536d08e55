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
#include "run/runtexts.h"
#include "run/sevenzipend.h"
#include "run/workerrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace Texts = RunTexts;

struct BackupRun::Work {
    const RunRequest &request;
    RunObserver &observer;
    BackupResult result;
    QString source; // the folders ending with the delimiter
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

// How long 7-Zip asked to end may take to clean up before it is killed.
constexpr int SevenZipPatienceMs = 3000;

// The walk's files into the result's rows; the event loop runs between folders.
class WalkInto : public ScanSink
{
public:
    WalkInto(BackupResult &result, RunObserver &observer, const std::atomic<bool> &stop,
             const std::function<void(const QString &, const QString &)> &fail)
        : m_result(result), m_observer(observer), m_stop(stop), m_fail(fail)
    {
    }
    int specials() const { return m_specials; }

    void folderEntered(const QString &) override {}
    void fileSelected(const QString &fullPath, qint64 fileLocalMsecs, qint64 fileUtcMsecs,
                      qint64 size, int, int) override
    {
        m_result.rows.append(fullPath, m_dateTexts.textOf(fileLocalMsecs), fileUtcMsecs);
        m_result.size += size;
    }
    void folderFound(const QString &) override {}
    bool folderFilesDone() override
    {
        // A stop request arrives through the event loop; asking it after each of thousands of
        // small folders costs more than listing them.
        if (!m_events.isValid() || m_events.elapsed() >= 5) {
            QCoreApplication::processEvents();
            m_events.restart();
        }
        return !m_stop.load(std::memory_order_relaxed);
    }
    void folderUnreadable(const QString &folder, const QString &reason) override
    {
        ++m_result.unreadable;
        m_observer.consoleLine(Texts::FolderUnreadable + DisplayPath(folder));
        m_fail(folder, reason);
    }
    void specialSkipped(const QString &) override { ++m_specials; }
    void linkNotFollowed(const QString &path) override
    {
        const QString line = Texts::LinkNotFollowed + DisplayPath(path);
        m_observer.consoleLine(line);
        m_observer.notice(line);
    }

private:
    BackupResult &m_result;
    RunObserver &m_observer;
    const std::atomic<bool> &m_stop;
    std::function<void(const QString &, const QString &)> m_fail;
    FileDateTexts m_dateTexts;
    QElapsedTimer m_events;
    int m_specials = 0;
};

// The copy's words into the result's rows, from the copy's thread.
class CopyInto : public CopySink
{
public:
    CopyInto(BackupResult &result, RunObserver &observer, const QStringList &exclusions,
             const std::atomic<bool> &stop,
             const std::function<void(const QString &, const QString &)> &fail)
        : m_result(result), m_observer(observer), m_exclusions(exclusions), m_stop(stop),
          m_fail(fail)
    {
    }

    void setRowResult(int row, RowResult result, bool gridOnly) override
    {
        if (gridOnly)
            m_result.rows.setGridText(row, RowResultWord(result));
        else
            m_result.rows.setResult(row, result);
    }
    void fileStarted(int, const QString &) override {}
    void message(const QString &text) override { m_observer.message(text); }
    bool isExcluded(const QString &path) override { return m_exclusions.excludes(path); }
    void warning(const QString &text) override { m_observer.consoleLine(text); }
    void fileFailed(int, const QString &path, const QString &reason) override
    {
        m_fail(path, reason);
    }
    bool stopRequested() override { return m_stop.load(std::memory_order_relaxed); }

private:
    BackupResult &m_result;
    RunObserver &m_observer;
    Exclusions m_exclusions;
    const std::atomic<bool> &m_stop;
    std::function<void(const QString &, const QString &)> m_fail;
};

} // namespace

BackupResult BackupRun::run(const RunRequest &request, RunObserver &observer)
{
    const qint64 startedAt = MonotonicMilliseconds();
    Work work{request, observer, {}, {}, {}};
    try {
        if (checkFolders(work)) {
            walk(work);
            if (request.transfer && !work.result.rows.isEmpty() && !stopping()) {
                if (request.archive)
                    archive(work);
                else
                    copy(work, work.target, false);
            }
        }
    } catch (const std::exception &e) {
        // The walk or the transfer could not go on (no thread to spare, 7-Zip that cannot
        // start): said as the command that ran it says it.
        if (work.result.walked) {
            work.trouble(Texts::TagRun + errorMessage(e));
        } else {
            work.notStarted = true;
            observer.message(Texts::TagSelection + errorMessage(e));
        }
    }
    BackupResult &result = work.result;
    result.stopped = stopping() && result.walked;
    const ResultCounts counts = result.counts();
    if (work.notStarted)
        result.outcome = RunOutcome::NotStarted;
    else if (!result.failures.isEmpty() || work.troubled || result.stopped ||
             (request.transfer && counts.notTransferred > 0))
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
    if (request.source == QString(PathDelimiter()) && !work.observer.confirmRoot())
        return false;
    if (request.target.size() < 3 || !QFileInfo(request.target).isDir()) {
        work.observer.folderMissing(RunFolder::Target, request.target);
        return false;
    }
    work.source = IncludeTrailingDelimiter(request.source);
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
    ScanContext context;
    context.mask = work.request.mask;
    context.sourceText = work.source;
    const DayCriterion criterion = work.request.criterion;
    context.dateMode = [criterion] { return int(criterion.dateMode); };
    context.calendarDay = [criterion] { return criterion.day; };
    WalkInto sink(result, work.observer, m_stop,
                  [&work](const QString &path, const QString &reason) { work.fail(path, reason); });
    ScanFolder(work.source, context, sink);
    if (sink.specials() > 0) {
        const QString line = Texts::SpecialsSkipped.arg(sink.specials());
        work.observer.consoleLine(line);
        work.observer.notice(line);
    }
    // A log that cannot be written is reported, but the backup still runs.
    try {
        WriteLogFile(work.request.logFile, result.rows);
    } catch (const std::exception &e) {
        work.trouble(Texts::TagSelection + errorMessage(e));
    }
}

void BackupRun::copy(Work &work, const QString &target, bool staging)
{
    CopyInto sink(work.result, work.observer, work.request.exclusions, m_stop,
                  [&work](const QString &path, const QString &reason) { work.fail(path, reason); });
    RunInWorker(this, [&] {
        RunCopy(work.result.rows, work.source, target, work.request.force, sink,
                staging ? CopyMode::Stage : CopyMode::Copy);
    });
}

void BackupRun::archive(Work &work)
{
    const RunRequest &request = work.request;
    BackupResult &result = work.result;
    // Nothing is staged for an archiver that cannot start, nor for a protected archive without
    // its password.
    if (!SevenZipFound(request.sevenZip)) {
        work.notStarted = true;
        work.observer.message(Texts::TagSelection + SevenZipMissingText(request.sevenZip));
        return;
    }
    QString passwordSwitch;
    switch (request.passwordSource) {
    case PasswordSource::None:
        break;
    case PasswordSource::Given:
        passwordSwitch = QStringLiteral("-p") + request.password;
        break;
    case PasswordSource::Environment:
        if (!qEnvironmentVariableIsSet(ZipPasswordVariable)) {
            work.notStarted = true;
            work.observer.message(Texts::NoPassword);
            return;
        }
        if (const QString refusal =
                SevenZipPasswordRefusal(qEnvironmentVariable(ZipPasswordVariable));
            !refusal.isEmpty()) {
            work.notStarted = true;
            work.observer.message(refusal);
            return;
        }
        passwordSwitch = QStringLiteral("-p") + qEnvironmentVariable(ZipPasswordVariable);
        break;
    }
    const QString name = ArchiveName(UserComputerTag(), work.source, QDate::currentDate());
    result.archive.path = work.target + name;
    StagingFolder staging;
    try {
        staging.create(request.tempFolder, name);
    } catch (const std::exception &e) {
        work.trouble(Texts::StagingFailed + errorMessage(e));
        return;
    }
    const qint64 free = FreeSpace(staging.path());
    if (free >= 0 && free < result.size && !staging.onVolumeOf(work.source)) {
        work.trouble(Texts::TempFolderFull.arg(DisplayPath(request.tempFolder),
                                               DecimalText(double(free) / 1000000.0, 1),
                                               DecimalText(double(result.size) / 1000000.0, 1)));
        return;
    }
    // The staged files are mostly the sources themselves, read by 7-Zip later: what each was
    // when staging began tells, once 7-Zip has ended, which changed meanwhile.
    StagingRecord record;
    record.record(result.rows);
    copy(work, staging.path(), true);
    // Stopped: what was staged is in no archive, and reads as not transferred.
    if (stopping()) {
        for (int row = 0; row < result.rows.size(); ++row)
            if (Transferred(result.rows.result(row)))
                result.rows.setResult(row, RowResult::NotTransferred);
        return;
    }
    work.observer.consoleLine(Texts::CompressionNotice);
    work.observer.consoleLine(QString());
    work.observer.consoleLine(Texts::WaitNotice);
    // What could be staged is archived; each file that could not is a failed row already, and
    // the run says how many the archive lacks. A staging folder without files makes no archive.
    const ResultCounts counts = result.counts();
    const int staged = counts.created + counts.replaced;
    const int missing = counts.failed + counts.notTransferred;
    if (staged == 0 || missing > 0) {
        const QString text = staged > 0    ? Texts::ArchiveIncomplete.arg(missing)
                             : missing > 0 ? Texts::StagingIncomplete.arg(missing)
                                           : Texts::NothingToArchive;
        work.observer.consoleLine(text);
        // Each file the archive lacks failed already: the archive's line says what follows from
        // it, and counts no failure of its own.
        if (missing > 0)
            work.observer.failure(result.archive.path, text);
    }
    if (staged == 0)
        return;
    if (const QString warning = ArchiveSizeWarning(result.size, work.target); !warning.isEmpty())
        work.observer.message(warning);
    ArchiveWork archive;
    try {
        archive.begin(result.archive.path);
    } catch (const std::exception &e) {
        work.fail(result.archive.path, errorMessage(e));
        return;
    }
    work.observer.consoleLine(SevenZipCommandLineText(request.sevenZip, passwordSwitch,
                                                      archive.workingPath(), staging.path()));
    ArchiveResult &made = result.archive;
    QString failure = runSevenZip(work, passwordSwitch, archive.workingPath(), staging.path());
    if (failure.isEmpty())
        failure = SevenZipFailureText(made.exitCode, made.signalled, made.sevenZipErrors);
    if (failure.isEmpty() && stopping())
        failure = Texts::ArchiveNotMade;
    if (failure.isEmpty()) {
        try {
            archive.commit();
            made.state =
                missing > 0 ? ArchiveResult::State::Incomplete : ArchiveResult::State::Made;
        } catch (const std::exception &e) {
            failure = errorMessage(e);
        }
    }
    archive.abandon();
    staging.remove();
    if (!failure.isEmpty()) {
        made.state = ArchiveResult::State::NotMade;
        work.fail(made.path, failure);
        // No file of the run is in an archive: none reads as backed up.
        for (int row = 0; row < result.rows.size(); ++row)
            if (Transferred(result.rows.result(row)))
                result.rows.setResult(row, RowResult::Failed);
        return;
    }
    // A file that changed while it was staged or archived may be half-written in the archive,
    // which is kept all the same: it holds what 7-Zip read. The row fails as in a copy.
    const QList<int> changed = record.changedFiles(
        result.rows, [&result](int row) { return Transferred(result.rows.result(row)); });
    for (const int row : changed) {
        result.rows.setResult(row, RowResult::Failed);
        work.observer.consoleLine(
            FailureLine(DisplayPath(result.rows.path(row)), Texts::ChangedWhileArchived));
        work.fail(result.rows.path(row), Texts::ChangedWhileArchived);
    }
}

QString BackupRun::runSevenZip(Work &work, const QString &passwordSwitch,
                               const QString &workingPath, const QString &stagingFolder)
{
    ArchiveResult &made = work.result.archive;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(SevenZipEnvironment());
    const QByteArray input = SevenZipStandardInput(passwordSwitch);
    // A child that asks for input without being given any reads its end at once.
    process.setStandardInputFile(input.isEmpty() ? QProcess::nullDevice() : QString());
    OutputCutter cutter;
    QStringList lines;
    // The last piece of a feed is the line under way, which a later piece completes.
    const auto show = [&](const QStringList &pieces, bool last) {
        for (const QString &piece : pieces)
            work.observer.consoleLine(piece);
        lines << (last ? pieces : pieces.mid(0, pieces.size() - 1));
    };
    QEventLoop loop;
    connect(&process, &QProcess::readyReadStandardOutput, &loop,
            [&] { show(cutter.feed(process.readAllStandardOutput()), false); });
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer stopWatch;
    stopWatch.setInterval(20);
    connect(&stopWatch, &QTimer::timeout, &loop, [&] {
        if (!stopping())
            return;
        stopWatch.stop();
        process.terminate();
        QTimer::singleShot(SevenZipPatienceMs, &process, &QProcess::kill);
    });
    // 7-Zip ends with the program, even a killed one.
    if (!StartTiedToProgram(process, work.request.sevenZip,
                            SevenZipArguments(passwordSwitch, workingPath, stagingFolder)))
        return process.errorString();
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    stopWatch.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    show(cutter.feed(process.readAllStandardOutput()), true);
    show(cutter.finish(), true);
    made.signalled = process.exitStatus() == QProcess::CrashExit;
    made.exitCode = process.exitCode();
    if (made.signalled || made.exitCode != 0)
        made.sevenZipErrors = SevenZipErrorLines(lines);
    return QString();
}
