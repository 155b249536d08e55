// The run: the jobs' wiring, the sequence of a run (selection, transfer, close), the run command
// and the copy command.

#include "gui/mainwindow.h"

#include "core/copyengine.h"
#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/progress.h"
#include "core/runjournal.h"
#include "core/runreport.h"
#include "core/settingskeys.h"
#include "gui/console.h"
#include "gui/exclusionswindow.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/selectiongrid.h"
#include "gui/unattended.h"
#include "run/archivejob.h"
#include "run/backuprun.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>

namespace Texts = MainWindowTexts;

void TForm1::buildJobs()
{
    BackupRun1 = new BackupRun(this);
    BackupRun1->setObjectName(QStringLiteral("BackupRun1"));
}

bool TForm1::unseen() const
{
    return unattended() && !seen();
}

bool TForm1::ending() const
{
    return m_life != Life::Open || m_stopRequested;
}

bool TForm1::workUnderWay() const
{
    return m_walking || m_copying;
}

void TForm1::act_BtnOKExecute()
{
    runSequence(ValueListEditorModel->rowCount() == 0 ? RunStep::Select : RunStep::Transfer);
}

void TForm1::runSequence(RunStep first)
{
    if (workUnderWay())
        return;
    m_takenOver = false;
    RunStep step = first;
    while (step != RunStep::Done) {
        switch (step) {
        case RunStep::Select:
            // A walk stopped because the program ends is reported, but no transfer follows it.
            step = selectFiles() && chk_AutoCopy->isChecked() && !ending() && !m_takenOver
                       ? RunStep::Transfer
                       : RunStep::Done;
            break;
        case RunStep::Transfer:
            step = RunStep::Close;
            try {
                runCommand();
            } catch (const std::exception &e) {
                // A transfer that follows the selection reports as the selection does.
                if (first == RunStep::Select)
                    ShowTaggedError(this, Texts::TagSelection, e);
                else
                    ShowGeneralError(this, e);
                step = RunStep::Done;
            }
            break;
        case RunStep::Close:
            // The window a person took over, or one that shows why its run could not start,
            // stays.
            if (chk_AutoClose->isChecked() && !m_takenOver && !failedBeforeWork())
                closeWindow();
            step = RunStep::Done;
            break;
        case RunStep::Done:
            break;
        }
    }
}

void TForm1::runCommand()
{
    const bool empty = ValueListEditorModel->rowCount() == 0;
    m_lastFailed = 0;
    if (empty) {
        // A selection that found nothing makes no archive.
        if (chk_ZIP->isChecked() && !chk_AutoClose->isChecked() && !unattended())
            archiveAborted();
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
        auto restore = qScopeGuard([this] {
            setEnabled(true);
            QCoreApplication::processEvents();
            QApplication::restoreOverrideCursor();
        });
        if (chk_ZIP->isChecked())
            runArchiveJob();
        else
            copySelection();
        // A run without any display (a scheduler's) has no desktop to open the target on, and
        // the target of a failed run is not shown as if it held the backup.
        if (chk_OPEN->isChecked() && !unseen() && !ending() && m_runOutcome == RunOutcome::Done)
            Open_CibleExecute();
    }
    showRunSummary();
    // An archive run ends when 7-Zip has ended; an unattended one when the program ends.
    if (!unattended() && (empty || !chk_ZIP->isChecked()))
        attendedRunEnded();
}

void TForm1::noteProblem(const QString &text)
{
    if (m_firstProblem.isEmpty())
        m_firstProblem = OneLine(text);
}

void TForm1::attendedRunEnded()
{
    recordSuccessfulRun();
    // Every run is kept in the journal; a journal that cannot be written is said on the
    // console, where the run's own lines are.
    JournalEntry entry;
    entry.at = QDateTime::currentDateTime();
    entry.outcome = m_runOutcome;
    entry.counts = CountResults(selection());
    entry.failures = m_lastFailed + m_unreadable;
    entry.firstFailure = m_firstProblem;
    try {
        AddToJournal(JournalFileName(), entry);
    } catch (const std::exception &e) {
        Memo1->appendLine(errorMessage(e));
    }
}

void TForm1::showRunSummary()
{
    const int count = selection().size();
    group_FICHIERS->setTitle(
        RunCountCaption(count, Calendar1->selectedDate(), QTime::currentTime()));
    QString summary = RunSummaryText(act_BtnOK->text(), consoleLine(4), count, consoleLine(1),
                                     double(MonotonicMilliseconds() - m_runClock) / 1000.0);
    const int failures = m_lastFailed + m_unreadable;
    if (failures > 0) {
        summary += Texts::FailedSuffix.arg(failures);
        recordOutcome(RunOutcome::Failed);
    }
    setPanelText(3, summary);
}

void TForm1::act_BtnOk_captionExecute()
{
    setPanelText(0, chk_ZIP->isChecked() ? Texts::ZipMode : Texts::CopyMode);
    Affiche_LabelExecute();
}

void TForm1::DO_COPYExecute()
{
    copySelection();
}

void TForm1::copySelection(const QString &stagingFolder)
{
    if (workUnderWay())
        return;
    const QString source = IncludeTrailingDelimiter(DirSOURCE->text());
    const QString target = IncludeTrailingDelimiter(DirCIBLE->text());
    // An archive run copies into its staging folder; the target field keeps the user's target.
    const QString copyTarget = stagingFolder.isEmpty() ? target : stagingFolder;
    if (DirSOURCE->text() != source)
        DirSOURCE->setText(source);
    if (DirCIBLE->text() != target)
        DirCIBLE->setText(target);
    try {
        // An archive may be written into its source folder: only a copy needs two folders.
        if (stagingFolder.isEmpty() && (source == target || SameFolder(source, target))) {
            recordOutcome(RunOutcome::NotStarted);
            Messages::show(this, Messages::Warning, Texts::SameFolders);
            return;
        }
        m_runClock = MonotonicMilliseconds();
        // Without a selection the copy makes one first; it is a step of the copy, which no
        // transfer of its own follows.
        if (selection().isEmpty()) {
            selectFiles();
            QCoreApplication::processEvents();
        }
        // Nothing is copied once the program ends.
        if (selection().isEmpty() || ending())
            return;
        RunRequest request;
        request.source = source;
        // Into the staging folder of an archive run, files are linked where the system allows it.
        request.target = stagingFolder.isEmpty() ? target : stagingFolder;
        request.stage = !stagingFolder.isEmpty();
        request.walk = false;
        request.force = chk_FORCE->isChecked();
        request.verify = chk_Verify->isChecked();
        request.exclusions = Form_exclu ? Form_exclu->patterns() : QStringList();
        const BackupResult result = BackupRun1->run(request, *this, ValueListEditorModel->rows());
        m_lastFailed = int(result.failures.size());
        recordOutcome(result.outcome);
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagRun, e);
    }
}

void TForm1::copyStarted()
{
    m_copying = true;
    ProgressBar->show();
}

int TForm1::rowsShown(int)
{
    return ValueListEditorModel->rowCount();
}

void TForm1::copyProgress(const CopyProgress &progress)
{
    if (progress.firstChanged >= 0)
        ValueListEditorModel->rowsChanged(progress.firstChanged, progress.lastChanged);
    if (!progress.path.isEmpty())
        setPanelText(3, DisplayPath(progress.path));
    const qint64 totalBytes = qMax(m_selectedSize, progress.bytesDone);
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(
        CopyBarPerMille(progress.filesDone, progress.files, progress.bytesDone, totalBytes));
    ProgressBar->setFormat(
        CopyBarText(progress.filesDone, progress.files, progress.bytesDone, totalBytes));
}

void TForm1::copyEnded()
{
    m_copying = false;
    ProgressBar->hide();
    workEnded();
}
