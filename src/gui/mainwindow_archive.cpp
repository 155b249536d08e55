// The archive: staging the selection, 7-Zip, its password, its end, and where 7-Zip is.

#include "gui/mainwindow.h"

#include "core/archive.h"
#include "core/copyengine.h"
#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "core/nativepath.h"
#include "core/runreport.h"
#include "core/settingskeys.h"
#include "core/staging.h"
#include "gui/console.h"
#include "gui/filedialogs.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/selectiongrid.h"
#include "gui/shellopen.h"
#include "gui/textprompt.h"
#include "gui/unattended.h"
#include "run/archivejob.h"
#include "run/processrunner.h"
#include "run/sevenzipend.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QScopeGuard>

namespace Texts = MainWindowTexts;

void TForm1::DO_ZIPExecute()
{
    RunUnguarded(this, [this] { runArchiveJob(); });
}

void TForm1::archiveAborted()
{
    Messages::show(this, Messages::Warning, Texts::Aborted);
    selectExactDateToday();
}

void TForm1::runArchiveJob()
{
    // The input handled while a walk or a copy runs starts no archive run.
    if (workUnderWay())
        return;
    if (!SevenZipFound(m_sevenZip))
        LOCATE_7ZExecute();
    // Nothing is staged for an archiver that cannot start, nor for a protected archive
    // without its password.
    if (!SevenZipFound(m_sevenZip)) {
        recordOutcome(RunOutcome::NotStarted);
        throw TarselError(SevenZipMissingText(m_sevenZip));
    }
    // Nobody types the password of an unattended run: without it in the environment no archive
    // is made rather than an unprotected one.
    if (chk_Zip_PW->isChecked() && unattended()) {
        const std::optional<QString> password = ArchiveJob::unattendedPasswordSwitch();
        if (!password) {
            m_unattended->report(Texts::NoPassword);
            recordOutcome(RunOutcome::NotStarted);
            return;
        }
        // A password 7-Zip would refuse is refused before anything is staged.
        if (const QString refusal =
                SevenZipPasswordRefusal(password->mid(2), chk_Zip_AES->isChecked());
            !refusal.isEmpty()) {
            m_unattended->report(Texts::PasswordRefused.arg(refusal));
            recordOutcome(RunOutcome::NotStarted);
            return;
        }
        m_zipPasswordSwitch = *password;
    }
    // The staging folder of a 7-Zip that still runs is not taken from under it.
    if (JvCreateProcess1->isRunning())
        throw TarselError(Texts::ArchiverRunning);
    const QString name = ArchiveName(UserComputerTag(), DirSOURCE->text(), QDate::currentDate());
    const StagingStop stop = ArchiveJob1->beginStaging(TempFolder(), name, selection(),
                                                       m_selectedSize, DirSOURCE->text());
    if (!stop.text.isEmpty()) {
        recordOutcome(RunOutcome::Failed);
        Messages::show(this, stop.warning ? Messages::Warning : Messages::Plain, stop.text);
        return;
    }
    auto dropStaging = qScopeGuard([this] { ArchiveJob1->dropStaging(); });
    copySelection(ArchiveJob1->stagingPath());
    // The program ends: no archive is made of what was staged.
    if (ending())
        return;
    if (selection().isEmpty()) {
        archiveAborted();
        return;
    }
    const QString archivePath = IncludeTrailingDelimiter(DirCIBLE->text()) + name;
    const StagedFiles staged = ArchiveJob1->stagedFiles(selection(), archivePath);
    if (staged.folderGone) {
        recordOutcome(RunOutcome::Failed);
        Open_TEMPExecute();
        return;
    }
    if (staged.failure)
        if (m_unattended)
            m_unattended->reports().failure(staged.failure->path, staged.failure->reason);
    if (!staged.text.isEmpty())
        setPanelText(2, staged.text);
    if (staged.missing > 0)
        recordOutcome(RunOutcome::Failed);
    if (staged.staged == 0)
        return;
    // A FAT target that cannot hold what 7-Zip may write is told before it writes.
    if (const QString warning = ArchiveSizeWarning(m_selectedSize, DirCIBLE->text());
        !warning.isEmpty())
        Messages::show(this, Messages::Warning, warning);
    if (!chk_Zip_PW->isChecked()) {
        m_zipPasswordSwitch.clear();
    } else if (!unattended()) {
        // A password 7-Zip cannot take is refused with the reason, and asked again.
        const auto askPassword = [this](QString &password) {
            while (TextPrompt::ask(this, Texts::PasswordCaption, Texts::PasswordLabel, password)) {
                const QString refusal = SevenZipPasswordRefusal(password, chk_Zip_AES->isChecked());
                if (refusal.isEmpty())
                    return true;
                Messages::show(this, Messages::Warning, refusal);
                if (ending())
                    return false;
            }
            return false;
        };
        QString password;
        if (askPassword(password) ||
            (m_zipPasswordSwitch.isEmpty() && !ending() && askPassword(password)))
            m_zipPasswordSwitch = QStringLiteral("-p") + password;
        if (ending())
            return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    ArchiveJob1->start(m_sevenZip,
                       {m_zipPasswordSwitch, chk_Zip_AES->isChecked(), chk_Verify->isChecked()},
                       archivePath, staged.missing);
    // From here the staging folder lives until 7-Zip has ended.
    dropStaging.dismiss();
}

void TForm1::JvCreateProcess1Read(const QString &text)
{
    if (m_life != Life::Destroyed)
        Memo1->appendLine(text);
}

void TForm1::JvCreateProcess1Terminate(int exitCode)
{
    // An archive to be verified is tested by 7-Zip before it takes its name; the test's end
    // comes here again.
    if (ArchiveJob1->testAfterPacking(exitCode))
        return;
    const ArchiveEnd end = ArchiveJob1->finish(exitCode, selection(), m_life == Life::Destroyed);
    recordOutcome(end.result.outcome);
    for (const RunFailure &failure : end.failures) {
        noteProblem(FailureLine(DisplayPath(failure.path), failure.reason));
        if (m_unattended)
            m_unattended->reports().failure(failure.path, failure.reason);
    }
    if (m_life == Life::Destroyed)
        return;
    QList<QPair<int, QString>> words;
    for (const int row : end.changed + end.unarchived) {
        ValueListEditorModel->setListResult(row, RowResult::Failed);
        words.append({row, CoreTexts::RowFailed});
    }
    ValueListEditorModel->setValues(words);
    m_lastFailed += end.result.failures;
    // The summary was written while 7-Zip packed: a failure since then is added to it.
    if (end.result.failures > 0)
        showRunSummary();
    QString status = ArchiveDoneText(DirCIBLE->text(), exitCode);
    if (end.missing > 0)
        status += QStringLiteral(" | ") + Texts::MissingFromArchive.arg(end.missing);
    if (!end.changed.isEmpty())
        status += QStringLiteral(" | ") + Texts::ChangedInArchive.arg(end.changed.size());
    setPanelText(2, status);
    // 7-Zip's own success is no success of the run when its archive could not take its name,
    // lacks files, or holds files that changed while 7-Zip read them.
    // Nor when anything else in the run failed, folders the walk could not list included.
    if (end.named && end.missing == 0 && end.changed.isEmpty() && m_lastFailed == 0 &&
        m_unreadable == 0 && Memo1->toPlainText().contains(Texts::SuccessLine))
        Messages::show(this, Messages::Plain, Texts::CompressionOk);
    if (!unattended())
        attendedRunEnded();
}

void TForm1::LOCATE_7ZExecute()
{
    OpenFileSetup setup;
    setup.title = Texts::Locate7zTitle;
#ifdef Q_OS_WIN
    setup.filter = QStringLiteral("7Z.Exe (*.exe)");
    setup.defaultSuffix = QStringLiteral("EXE");
    setup.initialFolder = QStringLiteral("C:\\Program Files\\7-Zip\\");
    setup.proposedName = QStringLiteral("7z.exe");
#else
    setup.filter = QStringLiteral("7-Zip (7z 7zz 7za)");
    setup.initialFolder = QStringLiteral("/usr/bin/");
    setup.proposedName = QStringLiteral("7zz");
#endif
    const QString chosen = FileDialogs::openFile(this, setup);
    if (chosen.isEmpty())
        return;
    m_sevenZip = chosen;
    RunUnguarded(this, [this] {
        IniWriteString(SettingsKeys::SevenZip.section, SettingsKeys::SevenZip.name, m_sevenZip,
                       settingsFile());
    });
    setPanelText(2, m_sevenZip);
}

void TForm1::Open_TEMPExecute()
{
    RunUnguarded(this, [] { ShellOpen(TempFolder()); });
}

void TForm1::Utiliser7z1Click()
{
    Messages::show(this, Messages::Information, Texts::Use7z);
}

void TForm1::lchargerleprogrammedecompressionSevenZIP1Click()
{
    ShellOpen(Texts::SevenZipPage);
}
