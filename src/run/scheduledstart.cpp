#include "run/scheduledstart.h"

#include "core/archive.h"
#include "core/coretexts.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/listfile.h"
#include "core/runjournal.h"
#include "core/settingskeys.h"
#include "core/staging.h"
#include "run/desktopnotice.h"
#include "run/runtexts.h"

#include <QDateTime>
#include <QFileInfo>

namespace Keys = SettingsKeys;
namespace Texts = RunTexts;

RunRequest ScheduledRequest(const IniDocument &ini, const QString &exclusionsFile,
                            const QDate &today, QStringList &problems)
{
    if (!ini.damage().isEmpty())
        problems << ini.damage();
    const auto option = [&](const Keys::Option &option) {
        bool damaged = false;
        const bool ticked =
            ini.readBool(option.key.section, option.key.name, option.ticked, &damaged);
        if (damaged)
            problems << Texts::DamagedValue.arg(option.key.section, option.key.name);
        return ticked;
    };
    RunRequest request;
    request.source = ini.readString(Keys::Source.section, Keys::Source.name, {});
    request.target = ini.readString(Keys::Target.section, Keys::Target.name, {});
    request.archive = option(Keys::ZipOption);
    request.passwordSource =
        option(Keys::PasswordOption) ? PasswordSource::Environment : PasswordSource::None;
    request.transfer = option(Keys::AutoCopyOption);
    request.force = option(Keys::ForceOption);
    request.verify = option(Keys::VerifyOption);
    request.aes = option(Keys::AesOption);
    request.sinceLastSuccess = option(Keys::SinceLastOption);
    request.criterion = {DateMode::On, today};
    if (request.sinceLastSuccess) {
        const SinceLastSuccessStart start = SinceLastSuccessOf(
            ini.readString(Keys::LastSuccess.section, Keys::LastSuccess.name, QString()), today);
        if (!start.damage.isEmpty())
            problems << start.damage;
        request.criterion = start.criterion;
    }
    request.sevenZip = ini.readString(Keys::SevenZip.section, Keys::SevenZip.name, QString());
    if (request.sevenZip.isEmpty())
        request.sevenZip = DefaultSevenZipExe();
    if (QFileInfo::exists(exclusionsFile)) {
        try {
            request.exclusions = ReadListFile(exclusionsFile).lines;
        } catch (const std::exception &e) {
            problems << Texts::ReadErrorText.arg(exclusionsFile, errorMessage(e));
        }
    }
    request.logFile = LogFileName();
    return request;
}

int ScheduledStart::exec()
{
    const QDate today = QDate::currentDate();
    const QString settingsFile = UserIniFileName();
    QStringList problems;
    RunRequest request = ScheduledRequest(IniDocument(settingsFile), UserListFileNames().exclusions,
                                          today, problems);
    if (!problems.isEmpty())
        m_reporter.message(Texts::TagIniGet + problems.join(QStringLiteral("\r\n")));
    // Staging folders that interrupted runs left behind go; a temporary folder that cannot be
    // had is reported by the archive run that needs it.
    try {
        request.tempFolder = TempFolder();
        RemoveStaleStagingFolders(request.tempFolder, UserComputerTag());
    } catch (const std::exception &) {
    }
    BackupResult result = m_run.run(request, m_reporter);
    // The settings are saved as a close of the window saves them: the folders and the date
    // choice as the run had them, and the day of a success for "Depuis la dernière sauvegarde
    // réussie". A file that could not be read is not replaced.
    try {
        IniDocument ini(settingsFile);
        if (ini.damage().isEmpty()) {
            // A walked source, and a target transferred to, end with the delimiter, as the
            // window's fields do.
            const bool transferred = result.walked && request.transfer && !result.rows.isEmpty();
            ini.writeString(Keys::Source.section, Keys::Source.name,
                            result.walked ? IncludeTrailingDelimiter(request.source)
                                          : request.source);
            ini.writeString(Keys::Target.section, Keys::Target.name,
                            transferred ? IncludeTrailingDelimiter(request.target)
                                        : request.target);
            ini.writeInteger(Keys::Compare.section, Keys::Compare.name,
                             DateModeButton(request.criterion.dateMode));
            if (result.outcome == RunOutcome::Done && request.sinceLastSuccess)
                ini.writeString(Keys::LastSuccess.section, Keys::LastSuccess.name,
                                LastSuccessText(today));
            ini.save();
        }
    } catch (const std::exception &e) {
        m_reporter.message(errorMessage(e));
        result.outcome = WorseOutcome(result.outcome, RunOutcome::Failed);
    }
    m_reporter.summary(result);
    // Every run is kept in the journal, which the next start with a window reads.
    JournalEntry entry;
    entry.at = QDateTime::currentDateTime();
    entry.unattended = true;
    entry.outcome = result.outcome;
    entry.counts = result.counts;
    entry.failures = int(result.failures.size());
    entry.firstFailure = m_reporter.firstProblem();
    try {
        AddToJournal(JournalFileName(), entry);
    } catch (const std::exception &e) {
        m_reporter.notice(errorMessage(e));
    }
    // Nobody reads a scheduler's error output: a failure is also told on the user's desktop.
    if (result.exitCode() != 0)
        PostDesktopNotice(CoreTexts::AutomaticBackupFailedTitle, FailedRunText(entry));
    return result.exitCode();
}

void ScheduledStart::stop(const QString &signal)
{
    if (m_run.stopping())
        return;
    m_reporter.stopRequested(signal);
    m_run.stop();
}
