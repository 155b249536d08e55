// The selection: checks of the folders, the walk, its log and its summary, and the found folders.

#include "gui/mainwindow.h"

#include "core/criterion.h"
#include "core/environment.h"
#include "core/inifile.h"
#include "core/listfile.h"
#include "core/nativepath.h"
#include "core/scan.h"
#include "core/settingskeys.h"
#include "gui/console.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "gui/unattended.h"
#include "gui/walksink.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableView>

namespace Texts = MainWindowTexts;

void TForm1::act_BtnSELExecute()
{
    if (m_walking)
        return;
    m_runOutcome = RunOutcome::Done;
    m_runStartDay = QDate::currentDate();
    SelectedSize = 0;
    ListBox_PATH->clear();
    try {
        const QString source = DirSOURCE->text();
        if (source.isEmpty() || !QFileInfo(source).isDir()) {
            askForMissingFolder(DirSOURCE, Texts::SourceMissingTitle, Texts::SourceMissingText,
                                SettingsKeys::Source);
            return;
        }
        if (source == QString(PathDelimiter()) && !Messages::confirm(this, Texts::RootQuestion)) {
            // Unattended, the refused root stops the run: no one is there to pick another.
            if (Unattended::active()) {
                recordOutcome(RunOutcome::NotStarted);
                return;
            }
            DirSOURCE->browse();
        }
        const QString target = DirCIBLE->text();
        if (target.size() < 3 || !QFileInfo(target).isDir()) {
            askForMissingFolder(DirCIBLE, Texts::TargetMissingTitle, Texts::TargetMissingText,
                                SettingsKeys::Target);
            return;
        }
        if (!DirSOURCE->text().endsWith(PathDelimiter()))
            DirSOURCE->setText(DirSOURCE->text() + PathDelimiter());
        ValueListEditorModel->clearAll();
        m_walkFailures = 0;
        StartMillisecond = MonotonicMilliseconds();
        Scan_Source(DirSOURCE->text(), Edit_Masque->text());
        // A log that cannot be written is reported, but the backup still runs.
        try {
            WriteLogFile(LogFileName(), selection());
        } catch (const std::exception &e) {
            ShowTaggedError(this, Texts::TagSelection, e);
        }
        const QDate day = Calendar1->selectedDate();
        group_FICHIERS->setTitle(SelectionCountCaption(selection().size(), day));
        setPanelText(3, WalkSummaryText(selection().size(),
                                        (MonotonicMilliseconds() - StartMillisecond) / 1000.0));
        setPanelText(2, SizeText(SelectedSize));
        // A walk stopped because the program ends is reported, but no transfer starts after it.
        if (chk_AutoCopy->isChecked() && m_selectionChains && !m_terminating) {
            m_runFromSelection = true;
            auto reset = qScopeGuard([this] { m_runFromSelection = false; });
            runCommand();
        }
        if (ListBox_PATH->count() > 0)
            ListBox_PATH->setCurrentRow(0);
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagSelection, e);
    }
}

void TForm1::askForMissingFolder(FolderField *field, const QString &title, const QString &text,
                                 const SettingsKeys::Key &key)
{
    recordOutcome(RunOutcome::NotStarted);
    CancelFlag = true;
    const QuestionAnswer answer =
        AskQuestion(this, title, field->text() + QStringLiteral("\r\n\r\n") + text,
                    Texts::Understood, Texts::Choose, QuestionKind::Warning, false, QString());
    if (answer == QuestionAnswer::No) {
        field->setText(ExeFolder());
        field->browse();
        IniWriteString(key.section, key.name, field->text(), UserSettingsFile);
    } else {
        field->setFocus();
    }
}

void TForm1::act_BtnCANCELExecute()
{
    CancelFlag = true;
}

void TForm1::folderUnreadable(const QString &folder, const QString &reason)
{
    ++m_walkFailures;
    Memo1->appendLine(Texts::FolderUnreadable + DisplayPath(folder));
    recordOutcome(RunOutcome::Failed);
    Unattended::reportFailure(folder, reason);
}

void TForm1::linkNotFollowed(const QString &path)
{
    const QString line = Texts::LinkNotFollowed + DisplayPath(path);
    Memo1->appendLine(line);
    Unattended::reportNotice(line);
}

void TForm1::Scan_Source(const QString &sourceFolder, const QString &mask)
{
    CancelFlag = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_walking = true;
    auto restore = qScopeGuard([this] {
        m_walking = false;
        QApplication::restoreOverrideCursor();
        workEnded();
    });
    ValueListEditorModel->clear();
    ScanContext context;
    context.mask = mask;
    context.sourceText = DirSOURCE->text();
    context.dateMode = [] { return int(CurrentDateMode); };
    context.calendarDay = [this] { return Calendar1->selectedDate(); };
    // The bar shows activity: the number of files to come is not known.
    ProgressBar->setRange(0, 0);
    ProgressBar->show();
    auto hideBar = qScopeGuard([this] { ProgressBar->hide(); });
    WindowScanSink sink(*this, m_terminating);
    ScanFolder(sourceFolder, context, sink);
    if (sink.specialsSkipped() > 0) {
        const QString line = Texts::SpecialsSkipped.arg(sink.specialsSkipped());
        Memo1->appendLine(line);
        Unattended::reportNotice(line);
    }
}

void TForm1::ListBox_PATHClick()
{
    QListWidgetItem *item = ListBox_PATH->currentItem();
    if (!item)
        return;
    const int row = ValueListEditorModel->findFirstContaining(item->text());
    if (row < 0)
        return;
    const QModelIndex index = ValueListEditorModel->index(row, 0);
    ValueListEditor1->setCurrentIndex(index);
    ValueListEditor1->scrollTo(index);
}
