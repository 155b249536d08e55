// Settings of the main window: load, save, and the options written at once.

#include "gui/mainwindow.h"

#include "core/archive.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "core/listfile.h"
#include "core/settingskeys.h"
#include "gui/folderfield.h"
#include "gui/historycombo.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/placement.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QTableView>

namespace Keys = SettingsKeys;
namespace Texts = MainWindowTexts;

void TForm1::INI_GETExecute()
{
    UserSettingsFile = UserIniFileName();
    const UserListFiles lists = UserListFileNames();
    SourcesListFile = lists.sources;
    TargetsListFile = lists.targets;
    ExclusionsListFile = lists.exclusions;
    ZipPasswordSwitch.clear();
    m_loaded = LoadedSettings();
    // Each part loads on its own: a value that cannot be read costs only itself, is reported
    // once, and is not overwritten at the next save.
    QStringList problems;
    const auto load = [&problems](bool &loaded, const auto &work) {
        try {
            work();
        } catch (const std::exception &e) {
            loaded = false;
            problems << errorMessage(e);
        }
    };
    // A settings file that cannot be read (a named pipe, a device, one over the size cap) is
    // told once; every value then takes its default and the file is not replaced at the save.
    const IniDocument ini(UserSettingsFile);
    if (!ini.damage().isEmpty())
        problems << ini.damage();
    load(m_loaded.placement, [&] { LoadFormPlacement(this, ini); });
    m_loaded.damagedOptions = LoadCheckOptions(this, ini);
    for (const QString &option : std::as_const(m_loaded.damagedOptions))
        problems << Texts::DamagedValue.arg(Keys::OptionsSection, option);
    setWindowTitle(WindowTitleText(QString()));
    DirSOURCE->setText(ini.readString(Keys::Source.section, Keys::Source.name, {}));
    DirCIBLE->setText(ini.readString(Keys::Target.section, Keys::Target.name, {}));
    load(m_loaded.sources, [this] {
        if (QFileInfo::exists(SourcesListFile)) {
            const ListFile sources = ReadListFile(SourcesListFile);
            m_sourcesEncoding = sources.encoding;
            SetHistoryEntries(JvComboSources, sources.lines);
        }
    });
    load(m_loaded.targets, [this] {
        if (QFileInfo::exists(TargetsListFile)) {
            const ListFile targets = ReadListFile(TargetsListFile);
            m_targetsEncoding = targets.encoding;
            SetHistoryEntries(JvComboCibles, targets.lines);
        }
    });
    selectStartCriterion(ini, problems);
    bool damagedDelay = false;
    DelaySetting =
        ini.readInteger(Keys::Delay.section, Keys::Delay.name, Keys::DelayDefault, &damagedDelay);
    if (damagedDelay) {
        m_loaded.delay = false;
        problems << Texts::DamagedValue.arg(Keys::Delay.section, Keys::Delay.name);
    }
    SevenZipExe = ini.readString(Keys::SevenZip.section, Keys::SevenZip.name, QString());
    if (SevenZipExe.isEmpty())
        SevenZipExe = DefaultSevenZipExe();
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
    // The settings file is built whole in memory and replaced once; each part that fails is
    // reported and the others are still written.
    QStringList errors;
    const auto save = [&errors](const auto &work) {
        try {
            work();
        } catch (const std::exception &e) {
            errors << errorMessage(e);
        }
    };
    save([this] {
        IniDocument ini(UserSettingsFile);
        if (m_loaded.placement)
            SaveFormPlacement(this, ini);
        SaveCheckOptions(this, ini, m_loaded.damagedOptions);
        ini.writeString(Keys::Source.section, Keys::Source.name, DirSOURCE->text());
        ini.writeString(Keys::Target.section, Keys::Target.name, DirCIBLE->text());
        ini.writeInteger(Keys::Compare.section, Keys::Compare.name,
                         RadioGroup_DATEButtons->checkedId());
        if (m_loaded.delay)
            ini.writeInteger(Keys::Delay.section, Keys::Delay.name, DelaySetting);
        ini.writeInteger(Keys::GridWidth.section, Keys::GridWidth.name,
                         ValueListEditor1->columnWidth(0));
        ini.save();
    });
    if (m_loaded.sources)
        save([this] {
            WriteListFile(SourcesListFile, HistoryEntries(JvComboSources), m_sourcesEncoding);
        });
    if (m_loaded.targets)
        save([this] {
            WriteListFile(TargetsListFile, HistoryEntries(JvComboCibles), m_targetsEncoding);
        });
    if (!errors.isEmpty())
        throw TarselError(errors.join(QStringLiteral("\r\n")));
}

void TForm1::chk_OPENClick()
{
    RunUnguarded(this, [this] {
        IniWriteBool(Keys::OpenFolder.section, Keys::OpenFolder.name, chk_OPEN->isChecked(),
                     QString());
    });
}
