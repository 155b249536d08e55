/*
 * Maps each tick of WindowOptions to its key name through one static table of member pointers, and
 * drives equality, key lookup, loading and saving from it, so all four walk the options in the
 * same order. Saving skips the names passed in keep, so a caller can hand back the damaged names
 * that loading returned and leave those stored values as they are.
 */
#include "core/windowoptions.h"

#include "core/inifile.h"
#include "core/settingskeys.h"

namespace Keys = SettingsKeys;

bool WindowOptions::operator==(const WindowOptions &other) const
{
    // Walking the table makes two values equal exactly when all twelve ticks listed there match.
    for (const OptionKey &key : OptionKeys())
        if (this->*key.tick != other.*key.tick)
            return false;
    return true;
}

const std::array<OptionKey, 12> &OptionKeys()
{
    static const std::array<OptionKey, 12> keys{{
        {Keys::FoundFoldersOption.key.name, &WindowOptions::foundFolders},
        {Keys::ConsoleOption.key.name, &WindowOptions::console},
        {Keys::ZipOption.key.name, &WindowOptions::zip},
        {Keys::PasswordOption.key.name, &WindowOptions::zipPassword},
        {Keys::AutoRun.name, &WindowOptions::autoRun},
        {Keys::AutoCopyOption.key.name, &WindowOptions::autoCopy},
        {Keys::OpenOption.key.name, &WindowOptions::openTarget},
        {Keys::ForceOption.key.name, &WindowOptions::force},
        {Keys::AutoClose.name, &WindowOptions::autoClose},
        {Keys::SinceLastOption.key.name, &WindowOptions::sinceLast},
        {Keys::VerifyOption.key.name, &WindowOptions::verify},
        {Keys::AesOption.key.name, &WindowOptions::aes},
    }};
    return keys;
}

QString OptionKeyName(bool WindowOptions::*tick)
{
    for (const OptionKey &key : OptionKeys())
        if (key.tick == tick)
            return key.name;
    // A member pointer that is not in the table gives an empty name.
    return QString();
}

QStringList LoadOptions(const IniDocument &ini, WindowOptions &options)
{
    QStringList damagedKeys;
    for (const OptionKey &key : OptionKeys()) {
        bool damaged = false;
        bool &tick = options.*key.tick;
        // The current tick is passed as the fallback, so it is left unchanged unless a readable
        // value is stored.
        tick = ini.readBool(Keys::OptionsSection, key.name, tick, &damaged);
        if (damaged)
            damagedKeys.append(key.name);
    }
    return damagedKeys;
}

void SaveOptions(IniDocument &ini, const WindowOptions &options, const QStringList &keep)
{
    for (const OptionKey &key : OptionKeys())
        if (!keep.contains(key.name))
            ini.writeBool(Keys::OptionsSection, key.name, options.*key.tick);
}
