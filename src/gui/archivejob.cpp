#include "gui/archivejob.h"

#include "core/archive.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/selectionrows.h"
#include "gui/mainwindow_texts.h"
#include "gui/processrunner.h"
#include "gui/unattended.h"

#include <QFileInfo>

namespace Texts = MainWindowTexts;

ArchiveJob::ArchiveJob(ProcessRunner *process, QObject *parent)
    : QObject(parent), m_process(process)
{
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

void ArchiveJob::start(const QString &sevenZip, const QString &passwordSwitch,
                       const QString &archivePath, int missing)
{
    m_missing = missing;
    m_archive.begin(archivePath);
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
    try {
        if (exitCode == 0) {
            m_archive.commit();
            end.named = true;
        }
    } catch (const std::exception &e) {
        end.result.outcome = RunOutcome::Failed;
        if (!closing)
            emit consoleLine(FailureLine(DisplayPath(finalPath), errorMessage(e)));
        Unattended::reportFailure(finalPath, errorMessage(e));
    }
    m_archive.abandon();
    m_staging.remove();
    if (closing)
        return end;
    if (exitCode != 0) {
        end.result.outcome = RunOutcome::Failed;
        Unattended::reportFailure(
            finalPath, Texts::ArchiveFailed.arg(exitCode).arg(SevenZipExitText(exitCode)));
    } else if (!QFileInfo(finalPath).isFile()) {
        end.result.outcome = RunOutcome::Failed;
        Unattended::reportFailure(finalPath, Texts::ArchiveMissing);
    }
    // A file that changed while it was staged or archived may be half-written in the archive,
    // which is kept all the same: it holds what 7-Zip read. The row fails as in a copy.
    if (end.named) {
        end.changed =
            m_record.changedFiles(rows, [&rows](int row) { return Transferred(rows.result(row)); });
        for (const int row : std::as_const(end.changed)) {
            emit consoleLine(FailureLine(DisplayPath(rows.path(row)), Texts::ChangedWhileArchived));
            Unattended::reportFailure(rows.path(row), Texts::ChangedWhileArchived);
        }
        end.result.failures = int(end.changed.size());
        if (!end.changed.isEmpty())
            end.result.outcome = RunOutcome::Failed;
    }
    m_record.clear();
    return end;
}
