// The selection: the selection step shows what SelectionRun reports, the questions on missing
// folders, and the found folders.

#include "gui/mainwindow.h"

#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "core/settingskeys.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "gui/selectionrun.h"
#include "gui/transferrun.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

namespace Texts = MainWindowTexts;

void TForm1::act_BtnSELExecute()
{
    runSequence(RunStep::Select);
}

bool TForm1::selectFiles()
{
    m_runOutcome = RunOutcome::Done;
    m_runStartDay = QDate::currentDate();
    TransferRun1->setSelectedSize(0);
    ListBox_PATH->clear();
    try {
        const SelectionEnd end = SelectionRun1->run(
            Edit_Masque->text(), [this] { return m_dateMode; },
            [this] { return Calendar1->selectedDate(); });
        recordOutcome(end.outcome);
        if (!end.walked)
            return false;
        TransferRun1->setSelectedSize(end.size);
        TransferRun1->startClock(end.startedAt);
        // A log that cannot be written is reported, but the backup still runs.
        if (!end.logError.isEmpty())
            ShowTaggedError(this, Texts::TagSelection, TarselError(end.logError));
        const QDate day = Calendar1->selectedDate();
        group_FICHIERS->setTitle(SelectionCountCaption(end.count, day));
        setPanelText(3, WalkSummaryText(end.count, end.seconds));
        setPanelText(2, SizeText(end.size));
        if (ListBox_PATH->count() > 0)
            ListBox_PATH->setCurrentRow(0);
        return true;
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagSelection, e);
        return false;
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
        IniWriteString(key.section, key.name, field->text(), settingsFile());
    } else {
        field->setFocus();
    }
}

void TForm1::act_BtnCANCELExecute()
{
    CancelFlag = true;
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
