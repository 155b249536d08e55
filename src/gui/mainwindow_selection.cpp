// The selection: the selection step runs the walk of BackupRun1 and shows what it reports, the
// questions on missing folders and on the root, and the found folders.

#include "gui/mainwindow.h"

#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "core/nativepath.h"
#include "core/progress.h"
#include "core/runreport.h"
#include "core/settingskeys.h"
#include "gui/console.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "gui/unattended.h"
#include "run/backuprun.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>

namespace Texts = MainWindowTexts;

void TForm1::act_BtnSELExecute()
{
    // Selection goes through runSequence with the Select step rather than straight to selectFiles.
    runSequence(RunStep::Select);
}

bool TForm1::selectFiles()
{
    // Per-run state is reset first, so a walk that does not take place leaves no size or found
    // folders from the previous one.
    m_runOutcome = RunOutcome::Done;
    m_firstProblem.clear();
    m_runStartDay = QDate::currentDate();
    m_selectedSize = 0;
    ListBox_PATH->clear();
    RunRequest request;
    request.source = DirSOURCE->text();
    request.target = DirCIBLE->text();
    request.mask = Edit_Masque->text();
    request.criterion = {m_dateMode, Calendar1->selectedDate()};
    // false: this run only walks and selects; nothing is copied.
    request.transfer = false;
    request.logFile = LogFileName();
    // The form itself is passed along with the grid's current rows; the result reports whether the
    // walk took place.
    const BackupResult result = BackupRun1->run(request, *this, ValueListEditorModel->rows());
    // The outcome and the unreadable list are kept before the early return, so they hold even when
    // the walk did not take place.
    recordOutcome(result.outcome);
    m_unreadable = result.unreadable;
    if (!result.walked)
        return false;
    m_selectedSize = result.size;
    m_runClock = result.walkStartedAt;
    const QDate day = Calendar1->selectedDate();
    const int count = selection().size();
    group_FICHIERS->setTitle(SelectionCountCaption(count, day));
    setPanelText(3, WalkSummaryText(count, result.walkSeconds));
    setPanelText(2, SizeText(result.size));
    // Only when at least one folder was found; otherwise the list keeps no current row.
    if (ListBox_PATH->count() > 0)
        ListBox_PATH->setCurrentRow(0);
    return true;
}

void TForm1::consoleLine(const QString &line)
{
    Memo1->appendLine(line);
}

void TForm1::failure(const QString &path, const QString &reason)
{
    // Each failure is kept as a problem. In an unattended run it is also forwarded to the reports,
    // with the raw path rather than the displayed one.
    noteProblem(FailureLine(DisplayPath(path), reason));
    if (m_unattended)
        m_unattended->reports().failure(path, reason);
}

void TForm1::notice(const QString &line)
{
    if (m_unattended)
        m_unattended->reports().notice(line);
}

void TForm1::message(const QString &text)
{
    noteProblem(text);
    Messages::show(this, Messages::Plain, text);
}

void TForm1::folderMissing(RunFolder folder, const QString &)
{
    // Only whether the source or the target is missing decides the question; the second argument
    // is not used.
    if (folder == RunFolder::Source)
        askForMissingFolder(DirSOURCE, Texts::SourceMissingTitle, Texts::SourceMissingText,
                            SettingsKeys::Source);
    else
        askForMissingFolder(DirCIBLE, Texts::TargetMissingTitle, Texts::TargetMissingText,
                            SettingsKeys::Target);
}

// Returns false only when the root is refused in an unattended run. Otherwise it returns true, and
// when the root was refused, source is replaced by the folder picked.
bool TForm1::confirmRoot(QString &source)
{
    if (Messages::confirm(this, Texts::RootQuestion))
        return true;
    // Unattended, the refused root stops the run: no one is there to pick another.
    if (unattended())
        return false;
    DirSOURCE->browse();
    source = DirSOURCE->text();
    return true;
}

void TForm1::walkStarted(const QString &source)
{
    // Set only when different, because DirSOURCE's textChanged refreshes the label through
    // Affiche_LabelExecute.
    if (DirSOURCE->text() != source)
        DirSOURCE->setText(source);
    ValueListEditorModel->clearAll();
    m_walking = true;
    // Paired with restoreOverrideCursor in walkEnded. Qt keeps a stack of override cursors, so
    // every start needs its end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The bar shows activity: the number of files to come is not known.
    ProgressBar->setRange(0, 0);
    ProgressBar->show();
}

void TForm1::walkProgress(const WalkProgress &progress)
{
    ProgressBar->setFormat(WalkBarText(progress.folders, progress.selected));
    setPanelText(3, DisplayPath(progress.folder));
    if (progress.selected > 0)
        setPanelText(1, WalkProgressText(progress.selected, progress.position));
    // The grid receives its pending rows before the folders found in the same step are added to
    // the list.
    ValueListEditorModel->flush();
    ListBox_PATH->addItems(progress.found);
}

void TForm1::walkEnded()
{
    m_walking = false;
    QApplication::restoreOverrideCursor();
    ProgressBar->hide();
    workEnded();
}

DayCriterion TForm1::criterionNow(const DayCriterion &)
{
    // A change of the criterion while the walk runs applies from its next folder.
    return {m_dateMode, Calendar1->selectedDate()};
}

void TForm1::askForMissingFolder(FolderField *field, const QString &title, const QString &text,
                                 const SettingsKeys::Key &key)
{
    // The run is marked as not started and its walk is cancelled before the question is shown.
    recordOutcome(RunOutcome::NotStarted);
    BackupRun1->cancelWalk();
    const QuestionAnswer answer =
        AskQuestion(this, title, field->text() + QStringLiteral("\r\n\r\n") + text,
                    Texts::Understood, Texts::Choose, QuestionKind::Warning, false, QString());
    // On No, the picker opens at the program's folder, and whatever the field then holds is
    // written to the settings file under key. Any other answer puts the focus in the field so a
    // path can be typed.
    if (answer == QuestionAnswer::No) {
        field->setText(ExeFolder());
        field->browse();
        IniWriteString(key.section, key.name, field->text(), settingsFile());
    } else {
        field->setFocus();
    }
}

void TForm1::act_BtnCANCELExecute()
{
    BackupRun1->cancel();
    takeOver({});
}

void TForm1::ListBox_PATHClick()
{
    QListWidgetItem *item = ListBox_PATH->currentItem();
    if (!item)
        return;
    // -1 when no grid row contains the folder's text. Otherwise the first such row is made current
    // and scrolled into view.
    const int row = ValueListEditorModel->findFirstContaining(item->text());
    if (row < 0)
        return;
    const QModelIndex index = ValueListEditorModel->index(row, 0);
    ValueListEditor1->setCurrentIndex(index);
    ValueListEditor1->scrollTo(index);
}
