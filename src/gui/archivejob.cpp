/*
 * Runs the archive step of a transfer. It stages the selected files in a temporary folder and
 * checks the room there, then starts 7-Zip on that folder through the process runner, and at
 * 7-Zip's end commits or abandons the archive and reports the failures. The calls go beginStaging,
 * stagedFiles, start, then finish. beginStaging records the staged rows; finish compares the files
 * against that record to find those that changed, and both finish and dropStaging clear it. The
 * process output is gathered from the runner's read signal from start on, so finish can take
 * 7-Zip's error lines from it.
 */
#include "gui/archivejob.h"

#include "core/archive.h"
#include "core/criterion.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/selectionrows.h"
#include "gui/processrunner.h"
#include "gui/unattended.h"
#include "run/runobserver.h"
#include "run/runtexts.h"
#include "run/sevenzipend.h"

#include <QFileInfo>

namespace Texts = RunTexts;

ArchiveJob::ArchiveJob(ProcessRunner *process, RunObserver &reports, QObject *parent)
    : QObject(parent), m_process(process), m_reports(reports)
{
    // Each chunk the process prints is kept until the next start clears it, so finish sees the
    // whole output of one 7-Zip run.
    connect(process, &ProcessRunner::read, this, [this](const QString &text) { m_output << text; });
}

StagingStop ArchiveJob::beginStaging(const QString &tempFolder, const QString &archiveName,
                                     const SelectionRows &rows, qint64 size,
                                     const QString &sourceFolder)
{
    try {
        createStaging(tempFolder, archiveName);
    } catch (const std::exception &e) {
        // A staging folder that cannot be made stops the step with the error text and false in the
        // second field; only the lack of room below gives true.
        return {Texts::StagingFailed + errorMessage(e), false};
    }
    const qint64 free = stagingShortOfRoom(size, sourceFolder);
    // stagingShortOfRoom gives the free bytes only when they are known and too few, else -1. For
    // example, 500000000 free for a size of 800000000 is reported as 500.0 against 800.0 decimal
    // megabytes, and the staging folder is removed.
    if (free >= 0) {
        dropStaging();
        return {Texts::TempFolderFull.arg(DisplayPath(tempFolder),
                                          DecimalText(double(free) / 1000000.0, 1),
                                          DecimalText(double(size) / 1000000.0, 1)),
                true};
    }
    // The staged files are mostly the sources themselves, read by 7-Zip later: what each was
    // when staging began tells, once 7-Zip has ended, which changed meanwhile.
    recordStaging(rows);
    return {};
}

StagedFiles ArchiveJob::stagedFiles(const SelectionRows &rows, const QString &archivePath)
{
    StagedFiles files;
    emit consoleLine(Texts::CompressionNotice);
    emit consoleLine(QString());
    emit consoleLine(Texts::WaitNotice);
    if (!QFileInfo(m_staging.path()).isDir()) {
        files.folderGone = true;
        emit consoleLine(Texts::StagingNotConform);
        emit consoleLine(QString());
        return files;
    }
    // What could be staged is archived; each file that could not is a failed row already, and
    // the run says how many the archive lacks. A staging folder without files makes no archive.
    const ResultCounts results = CountResults(rows);
    files.staged = results.created + results.replaced;
    files.missing = results.failed + results.notTransferred;
    // With staged 0 and missing 0, the text is NothingToArchive; with staged 0 and missing 3,
    // StagingIncomplete with 3; with staged 5 and missing 2, ArchiveIncomplete with 2; with staged
    // 5 and missing 0, no text is set. A failure is reported only when files are missing.
    if (files.staged == 0 || files.missing > 0) {
        files.text = files.staged > 0    ? Texts::ArchiveIncomplete.arg(files.missing)
                     : files.missing > 0 ? Texts::StagingIncomplete.arg(files.missing)
                                         : Texts::NothingToArchive;
        emit consoleLine(files.text);
        if (files.missing > 0)
            m_reports.failure(archivePath, files.text);
    }
    return files;
}

void ArchiveJob::createStaging(const QString &tempFolder, const QString &archiveName)
{
    m_staging.create(tempFolder, archiveName);
}

QString ArchiveJob::stagingPath() const
{
    return m_staging.path();
}

qint64 ArchiveJob::stagingShortOfRoom(qint64 size, const QString &sourceFolder) const
{
    const qint64 free = FreeSpace(m_staging.path());
    // A free space that cannot be read (negative) or a staging folder on the source folder's
    // volume both give -1, which the caller takes as enough room.
    return free >= 0 && free < size && !m_staging.onVolumeOf(sourceFolder) ? free : -1;
}

void ArchiveJob::recordStaging(const SelectionRows &rows)
{
    m_record.record(rows);
}

void ArchiveJob::dropStaging()
{
    m_staging.remove();
    m_record.clear();
}

std::optional<QString> ArchiveJob::unattendedPasswordSwitch()
{
    if (!qEnvironmentVariableIsSet(ZipPasswordVariable))
        return std::nullopt;
    // The switch is "-p" followed by the variable's value, so a variable that is set but empty
    // still gives the bare "-p".
    return QStringLiteral("-p") + qEnvironmentVariable(ZipPasswordVariable);
}

bool ArchiveJob::takeUnattendedPassword(QString &passwordSwitch)
{
    const std::optional<QString> password = unattendedPasswordSwitch();
    if (!password) {
        Unattended::report(Texts::NoPassword);
        return false;
    }
    // mid(2) drops the "-p" so the refusal check sees the bare password; any non-empty refusal
    // text is reported and stops the run.
    if (const QString refusal = SevenZipPasswordRefusal(password->mid(2)); !refusal.isEmpty()) {
        Unattended::report(refusal);
        return false;
    }
    passwordSwitch = *password;
    return true;
}

void ArchiveJob::start(const QString &sevenZip, const QString &passwordSwitch,
                       const QString &archivePath, int missing)
{
    m_missing = missing;
    m_output.clear();
    m_archive.begin(archivePath);
    // The console line and the process get the same arguments, with 7-Zip writing to the archive's
    // working path and not to finalPath.
    emit consoleLine(SevenZipCommandLineText(sevenZip, passwordSwitch, m_archive.workingPath(),
                                             m_staging.path()));
    m_process->start(sevenZip,
                     SevenZipArguments(passwordSwitch, m_archive.workingPath(), m_staging.path()),
                     SevenZipStandardInput(passwordSwitch), SevenZipEnvironment());
}

ArchiveEnd ArchiveJob::finish(int exitCode, const SelectionRows &rows, bool closing)
{
    ArchiveEnd end;
    end.missing = m_missing;
    const QString finalPath = m_archive.finalPath();
    // The archive appears complete or not at all; its staging folder goes in both cases.
    QString failure;
    try {
        // Only a zero exit code commits; any other leaves named false, and the archive is
        // abandoned below.
        if (exitCode == 0) {
            m_archive.commit();
            end.named = true;
        }
    } catch (const std::exception &e) {
        failure = errorMessage(e);
        if (!closing)
            emit consoleLine(FailureLine(DisplayPath(finalPath), failure));
    }
    // Reached after a commit, a commit failure or a non-zero exit alike, so the staging folder is
    // removed in every case.
    m_archive.abandon();
    m_staging.remove();
    // When closing, only the cleanup runs: nothing is reported or compared, and end carries just
    // missing and named.
    if (closing) {
        m_record.clear();
        return end;
    }
    if (exitCode != 0) {
        const int signal = m_process->endSignal();
        // A process ended by a signal gives the signal number instead of its exit code, with true
        // passed so the text can tell the two apart.
        failure = SevenZipFailureText(signal != 0 ? signal : exitCode, signal != 0,
                                      SevenZipErrorLines(m_output));
    } else if (end.named && !QFileInfo(finalPath).isFile()) {
        failure = Texts::ArchiveMissing;
    }
    if (!failure.isEmpty()) {
        // No file of the run is in an archive: none reads as backed up.
        end.result.outcome = RunOutcome::Failed;
        end.result.failures = 1;
        m_reports.failure(finalPath, failure);
        // Every transferred row is listed as unarchived, since a failed archive holds none of
        // them.
        for (int row = 0; row < rows.size(); ++row)
            if (Transferred(rows.result(row)))
                end.unarchived.append(row);
    }
    // A file that changed while it was staged or archived may be half-written in the archive,
    // which is kept all the same: it holds what 7-Zip read. The row fails as in a copy.
    if (end.named && failure.isEmpty()) {
        // Only transferred rows are compared with the record taken when staging began.
        end.changed =
            m_record.changedFiles(rows, [&rows](int row) { return Transferred(rows.result(row)); });
        for (const int row : std::as_const(end.changed)) {
            emit consoleLine(FailureLine(DisplayPath(rows.path(row)), Texts::ChangedWhileArchived));
            m_reports.failure(rows.path(row), Texts::ChangedWhileArchived);
        }
        // For example, two changed files give failures 2 and a Failed outcome; none leaves the
        // result as it was.
        end.result.failures = int(end.changed.size());
        if (!end.changed.isEmpty())
            end.result.outcome = RunOutcome::Failed;
    }
    m_record.clear();
    return end;
}
