#pragma once

// The option items of the window's "Affichage" and "Options" menus as one value, kept by key
// name in the settings file's options section. A run started without the window reads the
// same keys (SettingsKeys).

#include "core/settingskeys.h"

#include <QString>
#include <QStringList>

#include <array>

class IniDocument;

// One tick per option item, each with the item's designed default (the two options that make a
// start unattended are unticked); the comments name the keys.
struct WindowOptions {
    bool foundFolders = SettingsKeys::FoundFoldersOption.ticked; // chk_AffDossierTrouve
    bool console = SettingsKeys::ConsoleOption.ticked;           // chk_AFFConsole
    bool zip = SettingsKeys::ZipOption.ticked;                   // chk_ZIP
    bool zipPassword = SettingsKeys::PasswordOption.ticked;      // chk_Zip_PW
    bool autoRun = false;                                        // chk_AutoRun
    bool autoCopy = SettingsKeys::AutoCopyOption.ticked;         // chk_AutoCopy
    bool openTarget = SettingsKeys::OpenOption.ticked;           // chk_OPEN
    bool force = SettingsKeys::ForceOption.ticked;               // chk_FORCE
    bool autoClose = false;                                      // chk_AutoClose
    bool sinceLast = SettingsKeys::SinceLastOption.ticked;       // chk_SinceLast
    bool verify = SettingsKeys::VerifyOption.ticked;             // chk_Verify
    bool aes = SettingsKeys::AesOption.ticked;                   // chk_Zip_AES

    bool operator==(const WindowOptions &other) const;
};

// An option's key in the options section and its tick in the value.
struct OptionKey {
    QString name;
    bool WindowOptions::*tick;
};

// Every option, in the order the save writes them.
const std::array<OptionKey, 12> &OptionKeys();
// The key of one tick of the value.
QString OptionKeyName(bool WindowOptions::*tick);

// Reads each option into options. A missing key keeps the option as it is; so does a key that
// holds no whole number, and its name is given back.
QStringList LoadOptions(const IniDocument &ini, WindowOptions &options);
// Writes each option, except those named in keep (their stored value could not be read).
void SaveOptions(IniDocument &ini, const WindowOptions &options, const QStringList &keep = {});
