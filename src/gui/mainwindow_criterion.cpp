// The criterion of the main window: date mode, day and mask, and the texts that describe them.

#include "gui/mainwindow.h"

#include "core/criterion.h"
#include "gui/console.h"
#include "gui/folderfield.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>

void TForm1::Affiche_LabelExecute()
{
    const QDate day = Calendar1->selectedDate();
    group_FICHIERS->setTitle(CriterionCaption(DateMode, day));
    Memo1->setConsoleText(CriterionConsoleText(act_BtnOK->text(), Edit_Masque->text(), DateMode,
                                               day, DirSOURCE->text(), DirCIBLE->text()));
}

void TForm1::RadioGroup_DATEClick()
{
    switch (RadioGroup_DATEButtons->checkedId()) {
    case 0:
        DateMode = -1;
        break;
    case 1:
        DateMode = 0;
        break;
    case 2:
        DateMode = 1;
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
    if (RadioGroup_DATEButtons->checkedId() != 1) {
        RadioGroup_DATEButtons->button(1)->setChecked(true);
        RadioGroup_DATEClick(); // only a change of item runs the group's click
    }
    Calendar1->setSelectedDate(QDate::currentDate());
}
