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
#include "gui/archivejob.h"
#include "gui/console.h"
#include "gui/filedialogs.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/processrunner.h"
#include "gui/selectiongrid.h"
#include "gui/shellopen.h"
#include "gui/textprompt.h"
#include "gui/transferrun.h"
#include "gui/unattended.h"

#include <QAction>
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
    if (!SevenZipFound(SevenZipExe))
        LOCATE_7ZExecute();
    // Nothing is staged for an archiver that cannot start, nor for a protected archive
    // without its password.
    if (!SevenZipFound(SevenZipExe)) {
        recordOutcome(RunOutcome::NotStarted);
        throw TarselError(SevenZipMissingText(SevenZipExe));
    }
    if (chk_Zip_PW->isChecked() && Unattended::active() && !takeUnattendedPassword())
        return;
    // The staging folder of a 7-Zip that still runs is not taken from under it.
    if (JvCreateProcess1->isRunning())
        throw TarselError(Texts::ArchiverRunning);
    const QString rememberedTarget = DirCIBLE->text();
    const QString name = ArchiveName(UserComputerTag(), DirSOURCE->text(), QDate::currentDate());
    const QString tempFolder = TempFolder();
    try {
        ArchiveJob1->createStaging(tempFolder, name);
    } catch (const std::exception &e) {
        recordOutcome(RunOutcome::Failed);
        Messages::show(this, Messages::Plain, Texts::StagingFailed + errorMessage(e));
        return;
    }
    ZipStagingFolder = ArchiveJob1->stagingPath();
    auto dropStaging = qScopeGuard([this] { ArchiveJob1->dropStaging(); });
    const qint64 free =
        ArchiveJob1->stagingShortOfRoom(TransferRun1->selectedSize(), DirSOURCE->text());
    if (free >= 0) {
        recordOutcome(RunOutcome::Failed);
        Messages::show(this, Messages::Warning,
                       Texts::TempFolderFull.arg(
                           DisplayPath(tempFolder), DecimalText(double(free) / 1000000.0, 1),
                           DecimalText(double(TransferRun1->selectedSize()) / 1000000.0, 1)));
        return;
    }
    DirCIBLE->setText(ZipStagingFolder);
    // The staged files are mostly the sources themselves, read by 7-Zip later: what each was
    // when staging began tells, once 7-Zip has ended, which changed meanwhile.
    ArchiveJob1->recordStaging(selection());
    copySelection();
    DirCIBLE->setText(rememberedTarget);
    // The program ends: no archive is made of what was staged.
    if (ending())
        return;
    if (selection().isEmpty()) {
        archiveAborted();
        return;
    }
    Memo1->appendLine(Texts::CompressionNotice);
    Memo1->appendLine(QString());
    Memo1->appendLine(Texts::WaitNotice);
    if (!QFileInfo(ZipStagingFolder).isDir()) {
        recordOutcome(RunOutcome::Failed);
        Memo1->appendLine(Texts::StagingNotConform);
        Memo1->appendLine(QString());
        Open_TEMPExecute();
        return;
    }
    // What could be staged is archived; each file that could not is a failed row already, and
    // the run says how many the archive lacks. A staging folder without files makes no archive.
    const QString archivePath = IncludeTrailingDelimiter(DirCIBLE->text()) + name;
    const ResultCounts results = CountResults(selection());
    const int staged = results.created + results.replaced;
    const int missing = results.failed + results.notTransferred;
    if (staged == 0 || missing > 0) {
        const QString text = staged > 0    ? Texts::ArchiveIncomplete.arg(missing)
                             : missing > 0 ? Texts::StagingIncomplete.arg(missing)
                                           : Texts::NothingToArchive;
        Memo1->appendLine(text);
        setPanelText(2, text);
        if (missing > 0) {
            recordOutcome(RunOutcome::Failed);
            Unattended::reportFailure(archivePath, text);
        }
        if (staged == 0)
            return;
    }
    if (!chk_Zip_PW->isChecked()) {
        ZipPasswordSwitch.clear();
    } else if (!Unattended::active()) {
        QString password;
        if (TextPrompt::ask(this, Texts::PasswordCaption, Texts::PasswordLabel, password))
            ZipPasswordSwitch = QStringLiteral("-p") + password;
        else if (ZipPasswordSwitch.isEmpty() && !ending() &&
                 TextPrompt::ask(this, Texts::PasswordCaption, Texts::PasswordLabel, password))
            ZipPasswordSwitch = QStringLiteral("-p") + password;
        if (ending())
            return;
    }
    ArchiveJob1->start(SevenZipExe, ZipPasswordSwitch, archivePath, missing);
    // From here the staging folder lives until 7-Zip has ended.
    dropStaging.dismiss();
}

void TForm1::JvCreateProcess1Read(const QString &text)
{
    if (m_life != Life::Destroyed)
        Memo1->appendLine(text);
}

bool TForm1::takeUnattendedPassword()
{
    const std::optional<QString> password = ArchiveJob::unattendedPasswordSwitch();
    if (!password) {
        recordOutcome(RunOutcome::NotStarted);
        Unattended::report(Texts::NoPassword);
        return false;
    }
    ZipPasswordSwitch = *password;
    return true;
}

void TForm1::JvCreateProcess1Terminate(int exitCode)
{
    const ArchiveEnd end = ArchiveJob1->finish(exitCode, selection(), m_life == Life::Destroyed);
    recordOutcome(end.result.outcome);
    if (m_life == Life::Destroyed)
        return;
    QList<QPair<int, QString>> words;
    for (const int row : end.changed) {
        ValueListEditorModel->setListResult(row, RowResult::Failed);
        words.append({row, CoreTexts::RowFailed});
    }
    ValueListEditorModel->setValues(words);
    m_lastFailed += end.result.failures;
    QString status = ArchiveDoneText(DirCIBLE->text(), exitCode);
    if (end.missing > 0)
        status += QStringLiteral(" | ") + Texts::MissingFromArchive.arg(end.missing);
    if (!end.changed.isEmpty())
        status += QStringLiteral(" | ") + Texts::ChangedInArchive.arg(end.changed.size());
    setPanelText(2, status);
    // 7-Zip's own success is no success of the run when its archive could not take its name,
    // lacks files, or holds files that changed while 7-Zip read them.
    if (end.named && end.missing == 0 && end.changed.isEmpty() &&
        Memo1->toPlainText().contains(Texts::SuccessLine))
        Messages::show(this, Messages::Plain, Texts::CompressionOk);
    if (!Unattended::active())
        recordSuccessfulRun();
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
    SevenZipExe = chosen;
    RunUnguarded(this, [] {
        IniWriteString(SettingsKeys::SevenZip.section, SettingsKeys::SevenZip.name, SevenZipExe,
                       UserSettingsFile);
    });
    setPanelText(2, SevenZipExe);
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
