// The criterion of the main window: date mode, day and mask, and the texts that describe them.

#include "gui/mainwindow.h"

#include "core/criterion.h"
#include "core/inifile.h"
#include "core/runreport.h"
#include "core/settingskeys.h"
#include "gui/console.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>

namespace Texts = MainWindowTexts;

namespace
{

} // namespace

void TForm1::Affiche_LabelExecute()
{
    const QDate day = Calendar1->selectedDate();
    group_FICHIERS->setTitle(CriterionCaption(m_dateMode, day));
    Memo1->setConsoleText(CriterionConsoleText(act_BtnOK->text(), Edit_Masque->text(), m_dateMode,
                                               day, DirSOURCE->text(), DirCIBLE->text()));
}

void TForm1::RadioGroup_DATEClick()
{
    switch (RadioGroup_DATEButtons->checkedId()) {
    case 0:
        m_dateMode = DateMode::Before;
        break;
    case 1:
        m_dateMode = DateMode::On;
        break;
    case 2:
        m_dateMode = DateMode::After;
        break;
    default:
        break;
    }
    Affiche_LabelExecute();
}

void TForm1::Calendar1Click()
{
    Affiche_LabelExecute();
}

void TForm1::selectExactDateToday()
{
    selectCriterion({DateMode::On, QDate::currentDate()});
}

void TForm1::selectCriterion(const DayCriterion &criterion)
{
    const int button = DateModeButton(criterion.dateMode);
    if (RadioGroup_DATEButtons->checkedId() != button) {
        RadioGroup_DATEButtons->button(button)->setChecked(true);
        RadioGroup_DATEClick(); // only a change of item runs the group's click
    }
    Calendar1->setSelectedDate(criterion.day);
}

void TForm1::selectStartCriterion(const IniDocument &ini, QStringList &problems)
{
    m_sinceLastCriterion.reset();
    if (!chk_SinceLast->isChecked()) {
        selectExactDateToday();
        return;
    }
    const SinceLastSuccessStart start =
        SinceLastSuccessOf(ini.readString(SettingsKeys::LastSuccess.section,
                                          SettingsKeys::LastSuccess.name, QString()),
                           QDate::currentDate());
    // A damaged day is reported and counts as no successful run: everything is selected.
    if (!start.damage.isEmpty())
        problems << start.damage;
    m_sinceLastCriterion = start.criterion;
    selectCriterion(*m_sinceLastCriterion);
}

void TForm1::recordSuccessfulRun()
{
    // A selection without transfer is no backup; a criterion the user changed is not the one
    // the option stands for.
    if (!chk_SinceLast->isChecked() || !chk_AutoCopy->isChecked() || !m_sinceLastCriterion ||
        !m_runStartDay.isValid() || m_runOutcome != RunOutcome::Done)
        return;
    if (*m_sinceLastCriterion != DayCriterion{m_dateMode, Calendar1->selectedDate()})
        return;
    try {
        IniWriteString(SettingsKeys::LastSuccess.section, SettingsKeys::LastSuccess.name,
                       LastSuccessText(m_runStartDay), settingsFile());
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagRun, e);
    }
}
