// Settings of the main window: load, save, and the options written at once.

#include "gui/mainwindow.h"

#include "core/environment.h"
#include "core/inifile.h"
#include "core/listfile.h"
#include "core/settingskeys.h"
#include "gui/folderfield.h"
#include "gui/historycombo.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QTableView>

namespace Keys = SettingsKeys;
namespace Texts = MainWindowTexts;

void TForm1::INI_GETExecute()
{
    const UserListFiles lists = UserListFileNames();
    m_exclusionsFile = lists.exclusions;
    m_zipPasswordSwitch.clear();
    WindowSettings values;
    values.options = options();
    // The options, the folders and the histories are shown before the start's criterion is
    // chosen, which depends on an option and whose text names the folders.
    const QStringList problems =
        m_settings.load({UserIniFileName(), lists.sources, lists.targets}, this, values,
                        [&](const IniDocument &ini, QStringList &criterionProblems) {
                            showOptions(values.options);
                            setWindowTitle(WindowTitleText(QString()));
                            DirSOURCE->setText(values.source);
                            DirCIBLE->setText(values.target);
                            if (values.sources)
                                SetHistoryEntries(JvComboSources, *values.sources);
                            if (values.targets)
                                SetHistoryEntries(JvComboCibles, *values.targets);
                            selectStartCriterion(ini, criterionProblems);
                        });
    m_delay = values.delay;
    m_sevenZip = values.sevenZip;
    // From now on the user's own changes are saved, damaged stored values included.
    m_settings.watchUserChanges(this, JvComboSources, JvComboCibles);
    if (!problems.isEmpty())
        Messages::show(this, Messages::Plain,
                       Texts::TagIniGet + problems.join(QStringLiteral("\r\n")));
}

void TForm1::INI_SAVEExecute()
{
    RunUnguarded(this, [this] { saveSettings(); });
}

void TForm1::saveSettings()
{
    WindowSettings values;
    values.source = DirSOURCE->text();
    values.target = DirCIBLE->text();
    values.sources = HistoryEntries(JvComboSources);
    values.targets = HistoryEntries(JvComboCibles);
    values.compare = RadioGroup_DATEButtons->checkedId();
    values.delay = m_delay;
    values.gridWidth = ValueListEditor1->columnWidth(0);
    values.options = options();
    m_settings.save(this, values);
}

void TForm1::chk_OPENClick()
{
    RunUnguarded(this, [this] {
        IniWriteBool(Keys::OpenFolder.section, Keys::OpenFolder.name, chk_OPEN->isChecked(),
                     QString());
    });
}
