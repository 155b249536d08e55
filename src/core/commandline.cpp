/*
 * Decides from the arguments and the settings file how a start goes, and builds the texts it
 * writes: version, help and the lines of a start that ends at once.
 */
#include "commandline.h"

#include "coretexts.h"
#include "display.h"
#include "environment.h"
#include "inifile.h"
#include "settingskeys.h"

CommandLineRequest CommandLineRequestOf(const QStringList &arguments)
{
    // The first argument that matches either flag wins: "--help --version" gives Help, and unknown
    // arguments are skipped.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--version"))
            return CommandLineRequest::Version;
        if (argument == QLatin1String("--help"))
            return CommandLineRequest::Help;
    }
    return CommandLineRequest::Run;
}

StartMode StartModeOf(bool autoRun, bool autoClose, bool displayAvailable)
{
    // With a display, autoRun alone gives Interactive and only both options give Unattended;
    // without one, autoClose is not looked at.
    if (displayAvailable)
        return autoRun && autoClose ? StartMode::Unattended : StartMode::Interactive;
    return autoRun ? StartMode::Unattended : StartMode::NothingAsked;
}

StartDecision StartModeOf(const QString &settingsFile, bool displayAvailable, bool fromTerminal)
{
    const IniDocument ini(settingsFile);
    // Only without a display does an unreadable file end the start at once.
    if (!displayAvailable && !ini.readFailure().isEmpty())
        return {StartMode::SettingsUnreadable,
                {CoreTexts::SettingsUnreadable.arg(ini.readFailure())}};
    using SettingsKeys::AutoClose;
    using SettingsKeys::AutoRun;
    const StartMode mode =
        StartModeOf(ini.readBool(AutoRun.section, AutoRun.name, false),
                    ini.readBool(AutoClose.section, AutoClose.name, false), displayAvailable);
    // Only NothingAsked carries lines; every other mode returns an empty list.
    return {mode,
            mode == StartMode::NothingAsked ? NothingAskedLines(fromTerminal) : QStringList()};
}

bool DisplayAvailable()
{
    return StartDisplay().available;
}

QStringList NothingAskedLines(bool fromTerminal)
{
    if (fromTerminal)
        return {CoreTexts::WindowNeedsDisplay, CoreTexts::NothingAsked};
    return {CoreTexts::NothingAsked};
}

QString VersionText()
{
    return CoreTexts::Version.arg(FullVersion());
}

namespace
{

#ifdef Q_OS_WIN
const QString UserConfigFolder = QStringLiteral("%LOCALAPPDATA%\\Tarsel\\");
#else
const QString UserConfigFolder = QStringLiteral("~/.config/Tarsel/");
#endif

} // namespace

QString HelpText()
{
    return CoreTexts::Help.arg(UserConfigFolder);
}
