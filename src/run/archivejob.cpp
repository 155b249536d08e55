#include "run/archivejob.h"

#include "core/archive.h"
#include "core/childprocess.h"
#include "core/criterion.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/selectionrows.h"
#include "run/processrunner.h"
#include "run/runtexts.h"
#include "run/sevenzipend.h"

#include <QFileInfo>
#include <QProcess>

namespace Texts = RunTexts;

namespace
{

// Runs 7-Zip to its end, input on its standard input; its exit code, -1 when it did not start or
// ended by a signal. Its input ends after the bytes given, so that a question finds no answer
// rather than waiting.
int RunToEnd(const QString &sevenZip, const QStringList &arguments, const QByteArray &input,
             QString &output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(SevenZipEnvironment());
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    if (!StartTiedToProgram(process, sevenZip, arguments))
        return -1;
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    process.waitForFinished(-1);
    output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// "X.ZIP" and 2 give "X_2.ZIP".
QString ArchiveBeside(const QString &archivePath, int number)
{
    const qsizetype dot = archivePath.lastIndexOf(u'.');
    return archivePath.left(dot) + QStringLiteral("_%1").arg(number) + archivePath.mid(dot);
}

} // namespace

ArchiveJob::ArchiveJob(ProcessRunner *process, QObject *parent)
    : QObject(parent), m_process(process)
{
    connect(process, &ProcessRunner::read, this, [this](const QString &text) { m_output << text; });
}

StagingStop ArchiveJob::beginStaging(const QString &tempFolder, const QString &archiveName,
                                     const SelectionRows &rows, qint64 size,
                                     const QString &sourceFolder)
{
    try {
        createStaging(tempFolder, archiveName);
    } catch (const std::exception &e) {
        return {Texts::StagingFailed + errorMessage(e), false};
    }
    const qint64 free = stagingShortOfRoom(size, sourceFolder);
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
    if (files.staged == 0 || files.missing > 0) {
        files.text = files.staged > 0    ? Texts::ArchiveIncomplete.arg(files.missing)
                     : files.missing > 0 ? Texts::StagingIncomplete.arg(files.missing)
                                         : Texts::NothingToArchive;
        emit consoleLine(files.text);
        if (files.missing > 0)
            files.failure = RunFailure{archivePath, files.text};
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
    return QStringLiteral("-p") + qEnvironmentVariable(ZipPasswordVariable);
}

void ArchiveJob::start(const QString &sevenZip, const ArchiveSettings &settings,
                       const QString &archivePath, int missing)
{
    m_missing = missing;
    m_output.clear();
    m_sevenZip = sevenZip;
    m_settings = settings;
    m_testing = false;
    m_testFailure.clear();
    const QString dayPath = dayArchive(archivePath);
    if (dayPath != archivePath)
        emit consoleLine(
            Texts::ProtectedOtherwise.arg(DisplayPath(archivePath), DisplayPath(dayPath)));
    m_archive.begin(dayPath);
    const QString &password = settings.passwordSwitch;
    emit consoleLine(SevenZipCommandLineText(sevenZip, password, m_archive.workingPath(),
                                             m_staging.path(), settings.aes));
    m_process->start(
        sevenZip,
        SevenZipArguments(password, m_archive.workingPath(), m_staging.path(), settings.aes),
        SevenZipStandardInput(password), SevenZipEnvironment());
}

QString ArchiveJob::dayArchive(const QString &archivePath) const
{
    // Each protection of the day has its archive: the first that is protected alike, or none yet.
    QString path = archivePath;
    for (int number = 2; QFileInfo::exists(path) && !protectedAlike(path); ++number)
        path = ArchiveBeside(archivePath, number);
    return path;
}

bool ArchiveJob::protectedAlike(const QString &path) const
{
    QString listing;
    // An archive 7-Zip cannot list is updated as before, and 7-Zip says what is wrong with it.
    if (RunToEnd(m_sevenZip, SevenZipListArguments(path), QByteArray(), listing) != 0)
        return true;
    const ZipListing read = ReadZipListing(listing);
    const ZipProtection wanted = RunProtection(m_settings.passwordSwitch, m_settings.aes);
    if (read.protection == ZipProtection::NoEntry)
        return true;
    if (read.protection != wanted)
        return false;
    if (wanted == ZipProtection::None)
        return true;
    // The password is tried on one small entry; 7-Zip reads it from its input and ends at once
    // when it is not the archive's.
    const QByteArray input = SevenZipStandardInput(m_settings.passwordSwitch);
    QString output;
    if (!read.smallestEncrypted.isEmpty()) {
        const int tried = RunToEnd(
            m_sevenZip, SevenZipEntryTestArguments(path, read.smallestEncrypted), input, output);
        if (tried != 0 || !output.contains(QLatin1String("No files to process")))
            return tried == 0;
    }
    return RunToEnd(m_sevenZip, SevenZipTestArguments(path), input, output) == 0;
}

bool ArchiveJob::testAfterPacking(int exitCode)
{
    if (!m_settings.verify || m_testing || exitCode != 0)
        return false;
    m_testing = true;
    m_output.clear();
    emit consoleLine(QString());
    emit consoleLine(Texts::ArchiveTestNotice);
    emit consoleLine(SevenZipTestCommandLineText(m_sevenZip, m_archive.workingPath()));
    try {
        m_process->start(m_sevenZip, SevenZipTestArguments(m_archive.workingPath()),
                         SevenZipStandardInput(m_settings.passwordSwitch), SevenZipEnvironment());
    } catch (const std::exception &e) {
        m_testFailure = errorMessage(e);
        return false;
    }
    return true;
}

ArchiveEnd ArchiveJob::finish(int exitCode, const SelectionRows &rows, bool closing)
{
    ArchiveEnd end;
    end.missing = m_missing;
    const QString finalPath = m_archive.finalPath();
    // The archive appears complete or not at all; its staging folder goes in both cases.
    QString failure;
    // An archive to be verified whose test did not run is not taken as tested.
    const bool tested = !m_settings.verify || (m_testing && m_testFailure.isEmpty());
    try {
        if (exitCode == 0 && tested) {
            m_archive.commit();
            end.named = true;
        }
    } catch (const std::exception &e) {
        failure = errorMessage(e);
        if (!closing)
            emit consoleLine(FailureLine(DisplayPath(finalPath), failure));
    }
    m_archive.abandon();
    m_staging.remove();
    if (closing) {
        m_record.clear();
        return end;
    }
    if (exitCode != 0) {
        const int signal = m_process->endSignal();
        end.signalled = signal != 0;
        end.exitCode = end.signalled ? signal : exitCode;
        end.sevenZipErrors = SevenZipErrorLines(m_output);
        failure = SevenZipFailureText(end.exitCode, end.signalled, end.sevenZipErrors);
        if (m_testing)
            failure = Texts::ArchiveTestFailed.arg(failure);
    } else if (!tested) {
        failure = Texts::ArchiveTestFailed.arg(m_testFailure.isEmpty() ? Texts::ArchiveNotTested
                                                                       : m_testFailure);
    } else if (end.named && !QFileInfo(finalPath).isFile()) {
        failure = Texts::ArchiveMissing;
    }
    if (!failure.isEmpty()) {
        // No file of the run is in an archive: none reads as backed up.
        end.result.outcome = RunOutcome::Failed;
        end.result.failures = 1;
        end.failures.append({finalPath, failure});
        for (int row = 0; row < rows.size(); ++row)
            if (Transferred(rows.result(row)))
                end.unarchived.append(row);
    }
    // A file that changed while it was staged or archived may be half-written in the archive,
    // which is kept all the same: it holds what 7-Zip read. The row fails as in a copy.
    if (end.named && failure.isEmpty()) {
        end.changed =
            m_record.changedFiles(rows, [&rows](int row) { return Transferred(rows.result(row)); });
        for (const int row : std::as_const(end.changed)) {
            emit consoleLine(FailureLine(DisplayPath(rows.path(row)), Texts::ChangedWhileArchived));
            end.failures.append({rows.path(row), Texts::ChangedWhileArchived});
        }
        end.result.failures = int(end.changed.size());
        if (!end.changed.isEmpty())
            end.result.outcome = RunOutcome::Failed;
    }
    m_record.clear();
    return end;
}
