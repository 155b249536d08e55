#pragma once

// The main window's settings: the settings file and the source and target histories. What a load
// could not read is reported once and left as stored at the next save; the list files keep the
// encoding they were read in.

#include "core/listfile.h"
#include "core/settingskeys.h"
#include "core/windowoptions.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class IniDocument;
class QComboBox;
class QWidget;

// The files the settings live in.
struct SettingsFiles {
    QString settings, sources, targets;
};

// The values the window shows, as the settings file and the list files hold them.
struct WindowSettings {
    QString source;
    QString target;
    // The histories; none when the list file does not exist or could not be read (the window
    // then keeps what it shows).
    std::optional<QStringList> sources;
    std::optional<QStringList> targets;
    int compare = 0; // the date choice's button; written only
    int delay = SettingsKeys::DelayDefault;
    QString sevenZip;  // read only (its own command writes it); the system's default when none
    int gridWidth = 0; // written only
    // The option items; the load starts from the ticks given (a key missing or damaged keeps its
    // tick).
    WindowOptions options;
};

class SettingsStore
{
public:
    // Reads the settings from these files into values, with the placement of window. Once the
    // folders and the lists are read, afterLists shows them and reads what else the window takes
    // from the settings file, adding what it could not read to the problems; the delay and the
    // 7-Zip program are read after it. Gives the problems, one text each, in that order; the parts
    // they concern are not written by the next save.
    QStringList load(const SettingsFiles &files, QWidget *window, WindowSettings &values,
                     const std::function<void(const IniDocument &, QStringList &)> &afterLists);
    // Writes the values and the placement of window into the files of the last load. The settings
    // file is built whole in memory and replaced once; each part that fails is told in the
    // TarselError thrown at the end, one line each, and the others are still written.
    void save(QWidget *window, const WindowSettings &values) const;
    // From now on a setting the user changes is saved at the next save even when the load could
    // not read it: the window moved or resized (see MarkPlacementShown), a history that gained a
    // folder. Watches once; later calls do nothing.
    void watchUserChanges(QWidget *window, QComboBox *sources, QComboBox *targets);
    // The user ticked or unticked this option: it is saved at the next save even when the load
    // could not read it.
    void optionChangedByUser(bool WindowOptions::*option);
    // The files of the last load.
    const SettingsFiles &files() const { return m_files; }

private:
    // What the last load could read.
    struct Loaded {
        bool placement = true;
        bool sources = true;
        bool targets = true;
        bool delay = true;
        QStringList damagedOptions;
    };
    SettingsFiles m_files;
    Loaded m_loaded;
    bool m_watching = false;
    ListEncoding m_sourcesEncoding = ListEncoding::System;
    ListEncoding m_targetsEncoding = ListEncoding::System;
};
