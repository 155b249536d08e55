/*
 * Loads and saves the main window's settings in parts, noting in m_loaded which parts the load
 * could read. Save writes only those parts, or ones the user changed since. load reads the
 * settings file once into an IniDocument and then the two list files, collecting one problem text
 * per failing part. save rebuilds the settings file in memory, writes the list files in the
 * encodings they were read in, and throws all failures together at the end.
 */
#include "gui/settingsstore.h"

#include "core/archive.h"
#include "core/error.h"
#include "core/inifile.h"
#include "gui/mainwindow_texts.h"
#include "gui/placement.h"

#include <QComboBox>
#include <QFileInfo>

namespace Keys = SettingsKeys;

QStringList
SettingsStore::load(const SettingsFiles &files, QWidget *window, WindowSettings &values,
                    const std::function<void(const IniDocument &, QStringList &)> &afterLists)
{
    m_files = files;
    // Every part starts as read; a failure during this load clears its flag.
    m_loaded = Loaded();
    // Each part loads on its own: a value that cannot be read costs only itself, is reported
    // once, and is not overwritten at the next save.
    QStringList problems;
    const auto loadPart = [&problems](bool &loaded, const auto &work) {
        try {
            work();
        } catch (const std::exception &e) {
            loaded = false;
            problems << errorMessage(e);
        }
    };
    // A settings file that cannot be read (a named pipe, a device, one over the size cap) is
    // told once; every value then takes its default and the file is not replaced at the save.
    const IniDocument ini(m_files.settings);
    if (!ini.damage().isEmpty())
        problems << ini.damage();
    loadPart(m_loaded.placement, [&] { LoadFormPlacement(window, ini); });
    // Marked even when the load failed, so later moves are compared with where the window actually
    // is.
    MarkPlacementShown(window);
    m_loaded.damagedOptions = LoadOptions(ini, values.options);
    for (const QString &option : std::as_const(m_loaded.damagedOptions))
        problems << MainWindowTexts::DamagedValue.arg(Keys::OptionsSection, option);
    values.source = ini.readString(Keys::Source.section, Keys::Source.name, {});
    values.target = ini.readString(Keys::Target.section, Keys::Target.name, {});
    values.sources.reset();
    values.targets.reset();
    loadPart(m_loaded.sources, [&] {
        if (QFileInfo::exists(m_files.sources)) {
            ListFile sources = ReadListFile(m_files.sources);
            // The encoding is kept only for a file read without error; save writes the file back
            // in it.
            m_sourcesEncoding = sources.encoding;
            values.sources = std::move(sources.lines);
        }
    });
    loadPart(m_loaded.targets, [&] {
        if (QFileInfo::exists(m_files.targets)) {
            ListFile targets = ReadListFile(m_files.targets);
            m_targetsEncoding = targets.encoding;
            values.targets = std::move(targets.lines);
        }
    });
    afterLists(ini, problems);
    bool damagedDelay = false;
    values.delay =
        ini.readInteger(Keys::Delay.section, Keys::Delay.name, Keys::DelayDefault, &damagedDelay);
    if (damagedDelay) {
        m_loaded.delay = false;
        problems << MainWindowTexts::DamagedValue.arg(Keys::Delay.section, Keys::Delay.name);
    }
    values.sevenZip = ini.readString(Keys::SevenZip.section, Keys::SevenZip.name, QString());
    if (values.sevenZip.isEmpty())
        values.sevenZip = DefaultSevenZipExe();
    return problems;
}

void SettingsStore::save(QWidget *window, const WindowSettings &values) const
{
    QStringList errors;
    const auto savePart = [&errors](const auto &work) {
        try {
            work();
        } catch (const std::exception &e) {
            errors << errorMessage(e);
        }
    };
    savePart([&] {
        IniDocument ini(m_files.settings);
        // Otherwise a stored placement the load could not read stays in the file untouched.
        if (m_loaded.placement || PlacementChangedSinceShown(window))
            SaveFormPlacement(window, ini);
        SaveOptions(ini, values.options, m_loaded.damagedOptions);
        ini.writeString(Keys::Source.section, Keys::Source.name, values.source);
        ini.writeString(Keys::Target.section, Keys::Target.name, values.target);
        ini.writeInteger(Keys::Compare.section, Keys::Compare.name, values.compare);
        if (m_loaded.delay)
            ini.writeInteger(Keys::Delay.section, Keys::Delay.name, values.delay);
        ini.writeInteger(Keys::GridWidth.section, Keys::GridWidth.name, values.gridWidth);
        ini.save();
    });
    if (m_loaded.sources)
        savePart([&] {
            // A history the load found absent is none and is written as an empty list.
            WriteListFile(m_files.sources, values.sources.value_or(QStringList()),
                          m_sourcesEncoding);
        });
    if (m_loaded.targets)
        savePart([&] {
            WriteListFile(m_files.targets, values.targets.value_or(QStringList()),
                          m_targetsEncoding);
        });
    // Thrown only after every part was tried, so one failing file does not stop the others.
    if (!errors.isEmpty())
        throw TarselError(errors.join(QStringLiteral("\r\n")));
}

void SettingsStore::watchUserChanges(QWidget *window, QComboBox *sources, QComboBox *targets)
{
    if (m_watching)
        return;
    m_watching = true;
    // The window is the connections' context, so they end with it. After this, a history that
    // gains a row is written even if its file could not be read.
    QObject::connect(sources->model(), &QAbstractItemModel::rowsInserted, window,
                     [this] { m_loaded.sources = true; });
    QObject::connect(targets->model(), &QAbstractItemModel::rowsInserted, window,
                     [this] { m_loaded.targets = true; });
}

void SettingsStore::optionChangedByUser(bool WindowOptions::*option)
{
    // Dropping the option's key from the damaged list lets SaveOptions write its new value instead
    // of keeping the stored one.
    m_loaded.damagedOptions.removeAll(OptionKeyName(option));
}
