#pragma once

// The per-user settings file of a portable copy of the program, written as its user would.

#include "core/environment.h"
#include "core/inifile.h"
#include "core/settingskeys.h"

#include <QString>

class PortableSettings
{
public:
    // folder: where the copy keeps its settings, beside the program unless it is installed.
    explicit PortableSettings(const QString &folder) : m_settingsFolder(folder) {}

    // Named after the program, the user and the computer.
    QString settingsFile() const
    {
        return m_settingsFolder + QStringLiteral("/tarsel@") + UserComputerTag() +
               QStringLiteral(".INI");
    }
    void set(const QString &section, const QString &key, const QString &value) const
    {
        IniWriteString(section, key, value, settingsFile());
    }
    void setOption(const char *name, bool ticked) const
    {
        IniWriteBool(SettingsKeys::OptionsSection, QString::fromLatin1(name), ticked,
                     settingsFile());
    }

    // Settings of a scheduled run: these folders, "Lancer la copie automatiquement à
    // l'ouverture" and "Fermer automatiquement à la fin de la copie" ticked, a copy or an
    // archive, nothing opened on the desktop at the end.
    void setUnattendedRun(const QString &source, const QString &target, bool zip) const
    {
        set(SettingsKeys::Source.section, SettingsKeys::Source.name, source);
        set(SettingsKeys::Target.section, SettingsKeys::Target.name, target);
        setOption("chk_AutoRun", true);
        setOption("chk_AutoClose", true);
        setOption("chk_ZIP", zip);
        setOption("chk_OPEN", false);
    }

private:
    QString m_settingsFolder;
};
