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
#include "core/staging.h"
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
        m_staging.create(tempFolder, name);
    } catch (const std::exception &e) {
        recordOutcome(RunOutcome::Failed);
        Messages::show(this, Messages::Plain, Texts::StagingFailed + errorMessage(e));
        return;
    }
    ZipStagingFolder = m_staging.path();
    auto dropStaging = qScopeGuard([this] {
        m_staging.remove();
        m_stagingRecord.clear();
    });
    const qint64 free = FreeSpace(ZipStagingFolder);
    if (free >= 0 && free < SelectedSize && !m_staging.onVolumeOf(DirSOURCE->text())) {
        recordOutcome(RunOutcome::Failed);
        Messages::show(this, Messages::Warning,
                       Texts::TempFolderFull.arg(DisplayPath(tempFolder),
                                                 DecimalText(double(free) / 1000000.0, 1),
                                                 DecimalText(double(SelectedSize) / 1000000.0, 1)));
        return;
    }
    DirCIBLE->setText(ZipStagingFolder);
    m_archiveMissing = 0;
    // The staged files are mostly the sources themselves, read by 7-Zip later: what each was
    // when staging began tells, once 7-Zip has ended, which changed meanwhile.
    m_stagingRecord.record(selection());
    DO_COPYExecute();
    DirCIBLE->setText(rememberedTarget);
    // The program ends: no archive is made of what was staged.
    if (m_terminating)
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
        m_archiveMissing = missing;
    }
    if (!chk_Zip_PW->isChecked()) {
        ZipPasswordSwitch.clear();
    } else if (!Unattended::active()) {
        QString password;
        if (TextPrompt::ask(this, Texts::PasswordCaption, Texts::PasswordLabel, password))
            ZipPasswordSwitch = QStringLiteral("-p") + password;
        else if (ZipPasswordSwitch.isEmpty() && !m_terminating &&
                 TextPrompt::ask(this, Texts::PasswordCaption, Texts::PasswordLabel, password))
            ZipPasswordSwitch = QStringLiteral("-p") + password;
        if (m_terminating)
            return;
    }
    // 7-Zip writes a temporary archive that takes the final name only when it is complete.
    m_archive.begin(archivePath);
    Memo1->appendLine(SevenZipCommandLineText(SevenZipExe, ZipPasswordSwitch,
                                              m_archive.workingPath(), ZipStagingFolder));
    // The password reaches 7-Zip on its standard input, never on its command line nor in its
    // environment.
    JvCreateProcess1->start(
        SevenZipExe,
        SevenZipArguments(ZipPasswordSwitch, m_archive.workingPath(), ZipStagingFolder),
        SevenZipStandardInput(ZipPasswordSwitch), SevenZipEnvironment());
    // From here the staging folder lives until 7-Zip has ended.
    dropStaging.dismiss();
}

bool TForm1::finishArchive(int exitCode)
{
    // The archive appears complete or not at all; its staging folder goes in both cases.
    bool named = false;
    try {
        if (exitCode == 0) {
            m_archive.commit();
            named = true;
        }
    } catch (const std::exception &e) {
        recordOutcome(RunOutcome::Failed);
        if (!m_destroying)
            Memo1->appendLine(FailureLine(DisplayPath(m_archive.finalPath()), errorMessage(e)));
        Unattended::reportFailure(m_archive.finalPath(), errorMessage(e));
    }
    m_archive.abandon();
    m_staging.remove();
    return named;
}

int TForm1::failChangedFiles()
{
    // A file that changed while it was staged or archived may be half-written in the archive,
    // which is kept all the same: it holds what 7-Zip read. The row fails as in a copy.
    const SelectionRows &rows = selection();
    const QList<int> changed = m_stagingRecord.changedFiles(
        rows, [&rows](int row) { return Transferred(rows.result(row)); });
    QList<QPair<int, QString>> words;
    for (const int row : changed) {
        ValueListEditorModel->setListResult(row, RowResult::Failed);
        words.append({row, CopyWords::Failed});
        Memo1->appendLine(FailureLine(DisplayPath(rows.path(row)), Texts::ChangedWhileArchived));
        Unattended::reportFailure(rows.path(row), Texts::ChangedWhileArchived);
    }
    ValueListEditorModel->setValues(words);
    if (!changed.isEmpty()) {
        recordOutcome(RunOutcome::Failed);
        m_lastFailed += int(changed.size());
    }
    return int(changed.size());
}

void TForm1::JvCreateProcess1Read(const QString &text)
{
    if (!m_destroying)
        Memo1->appendLine(text);
}

bool TForm1::takeUnattendedPassword()
{
    // Nobody types the password of a scheduled run: it comes from the environment, and without
    // it no archive is made rather than an unprotected one.
    if (!qEnvironmentVariableIsSet(ZipPasswordVariable)) {
        recordOutcome(RunOutcome::NotStarted);
        Unattended::report(Texts::NoPassword);
        return false;
    }
    ZipPasswordSwitch = QStringLiteral("-p") + qEnvironmentVariable(ZipPasswordVariable);
    return true;
}

void TForm1::JvCreateProcess1Terminate(int exitCode)
{
    const bool named = finishArchive(exitCode);
    if (m_destroying)
        return;
    const bool archived = QFileInfo(m_archive.finalPath()).isFile();
    if (exitCode != 0) {
        recordOutcome(RunOutcome::Failed);
        Unattended::reportFailure(m_archive.finalPath(), Texts::ArchiveFailed.arg(exitCode).arg(
                                                             SevenZipExitText(exitCode)));
    } else if (!archived) {
        recordOutcome(RunOutcome::Failed);
        Unattended::reportFailure(m_archive.finalPath(), Texts::ArchiveMissing);
    }
    const int changed = named ? failChangedFiles() : 0;
    m_stagingRecord.clear();
    QString status = ArchiveDoneText(DirCIBLE->text(), exitCode);
    if (m_archiveMissing > 0)
        status += QStringLiteral(" | ") + Texts::MissingFromArchive.arg(m_archiveMissing);
    if (changed > 0)
        status += QStringLiteral(" | ") + Texts::ChangedInArchive.arg(changed);
    setPanelText(2, status);
    // 7-Zip's own success is no success of the run when its archive could not take its name,
    // lacks files, or holds files that changed while 7-Zip read them.
    if (named && m_archiveMissing == 0 && changed == 0 &&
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
        IniWriteString(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipExe,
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
