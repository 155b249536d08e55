// The run: the run command, the copy into the target and its progress.

#include "gui/mainwindow.h"

#include "core/copyengine.h"
#include "core/criterion.h"
#include "core/environment.h"
#include "core/progress.h"
#include "gui/archivejob.h"
#include "gui/copysink.h"
#include "gui/exclusionswindow.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/selectiongrid.h"
#include "gui/unattended.h"
#include "gui/workerrun.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace Texts = MainWindowTexts;

void TForm1::act_BtnOKExecute()
{
    RunUnguarded(this, [this] { runCommand(); });
}

void TForm1::runCommand()
{
    if (m_walking)
        return;
    const bool empty = ValueListEditorModel->rowCount() == 0;
    if (empty && !m_runFromSelection) {
        btn_SEL->click();
        return;
    }
    m_lastFailed = 0;
    if (empty) {
        // A selection that found nothing ends here instead of starting itself again.
        if (chk_ZIP->isChecked() && !chk_AutoClose->isChecked() && !Unattended::active())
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
            DO_COPYExecute();
        // A run without any display (a scheduler's) has no desktop to open the target on.
        if (chk_OPEN->isChecked() && !Unattended::unseen() && !m_terminating)
            Open_CibleExecute();
    }
    const int count = selection().size();
    group_FICHIERS->setTitle(
        RunCountCaption(count, Calendar1->selectedDate(), QTime::currentTime()));
    QString summary = RunSummaryText(act_BtnOK->text(), consoleLine(4), count, consoleLine(1),
                                     (MonotonicMilliseconds() - StartMillisecond) / 1000.0);
    const int failures = m_lastFailed + m_walkFailures;
    if (failures > 0) {
        summary += Texts::FailedSuffix.arg(failures);
        recordOutcome(RunOutcome::Failed);
    }
    setPanelText(3, summary);
    // An archive run succeeds when 7-Zip has ended; an unattended one when the program ends.
    if (!Unattended::active() && (empty || !chk_ZIP->isChecked()))
        recordSuccessfulRun();
    if (chk_AutoClose->isChecked())
        close();
}

void TForm1::act_BtnOk_captionExecute()
{
    setPanelText(0, chk_ZIP->isChecked() ? Texts::ZipMode : Texts::CopyMode);
    Affiche_LabelExecute();
}

void TForm1::DO_COPYExecute()
{
    if (m_walking)
        return;
    const QString source = IncludeTrailingDelimiter(DirSOURCE->text());
    const QString target = IncludeTrailingDelimiter(DirCIBLE->text());
    if (DirSOURCE->text() != source)
        DirSOURCE->setText(source);
    if (DirCIBLE->text() != target)
        DirCIBLE->setText(target);
    try {
        if (source == target || SameFolder(source, target)) {
            recordOutcome(RunOutcome::NotStarted);
            Messages::show(this, Messages::Warning, Texts::SameFolders);
            return;
        }
        StartMillisecond = MonotonicMilliseconds();
        if (selection().isEmpty()) {
            // The copy runs the selection itself and copies afterwards: that selection does
            // not chain into a run of its own.
            m_selectionChains = false;
            auto reset = qScopeGuard([this] { m_selectionChains = true; });
            act_BtnSELExecute();
            QCoreApplication::processEvents();
        }
        // Nothing is copied once the program ends.
        if (selection().isEmpty() || m_terminating)
            return;
        m_lastFailed = copyInWorker(source, target, chk_FORCE->isChecked()).failed;
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagRun, e);
    }
}

CopySummary TForm1::copyInWorker(const QString &source, const QString &target, bool force)
{
    WorkerCopySink sink(*this, ValueListEditorModel->rowCount(),
                        Form_exclu ? Form_exclu->patterns() : QStringList());
    m_copySink = &sink;
    auto ended = qScopeGuard([this] {
        m_copySink = nullptr;
        workEnded();
    });
    m_copyFiles = selection().size();
    showCopyProgress(0, 0);
    ProgressBar->show();
    auto hideBar = qScopeGuard([this] { ProgressBar->hide(); });
    // The window shows the copy's progress at most every 50 ms, as the walk does.
    QTimer paint;
    paint.setInterval(50);
    connect(&paint, &QTimer::timeout, this, [&sink] { sink.show(); });
    paint.start();
    CopySummary summary;
    auto showLast = qScopeGuard([&] {
        paint.stop();
        sink.show();
    });
    // Into the staging folder of an archive run, files are linked where the system allows it.
    const QString staging = ArchiveJob1->stagingPath();
    const CopyMode mode =
        !staging.isEmpty() && target == staging ? CopyMode::Stage : CopyMode::Copy;
    RunInWorker(this, [&] { summary = RunCopy(selection(), source, target, force, sink, mode); });
    return summary;
}

void TForm1::showCopyProgress(int filesDone, qint64 bytesDone)
{
    if (filesDone >= 0)
        m_copyFilesDone = filesDone;
    const qint64 totalBytes = qMax(SelectedSize, bytesDone);
    ProgressBar->setRange(0, 1000);
    ProgressBar->setValue(CopyBarPerMille(m_copyFilesDone, m_copyFiles, bytesDone, totalBytes));
    ProgressBar->setFormat(CopyBarText(m_copyFilesDone, m_copyFiles, bytesDone, totalBytes));
}
