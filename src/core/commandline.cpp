#include "commandline.h"

#include "environment.h"
#include "inifile.h"
#include "settingskeys.h"

CommandLineRequest CommandLineRequestOf(const QStringList &arguments)
{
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
    if (displayAvailable)
        return autoRun && autoClose ? StartMode::Unattended : StartMode::Interactive;
    return autoRun ? StartMode::Unattended : StartMode::NothingAsked;
}

StartMode StartModeOf(const QString &settingsFile, bool displayAvailable)
{
    try {
        const IniDocument ini(settingsFile);
        using SettingsKeys::AutoClose;
        using SettingsKeys::AutoRun;
        return StartModeOf(ini.readBool(AutoRun.section, AutoRun.name, false),
                           ini.readBool(AutoClose.section, AutoClose.name, false),
                           displayAvailable);
    } catch (const std::exception &) {
        return StartModeOf(false, false, displayAvailable);
    }
}

bool DisplayAvailable()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    static const bool available = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                                  !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                                  !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    return available;
#else
    return true;
#endif
}

QString NothingAskedText()
{
    return QStringLiteral(
        "Tarsel : aucun affichage et rien de demandé ; pour une sauvegarde planifiée, cochez "
        "\"Lancer la copie automatiquement à l'ouverture\" (chk_AutoRun=1 dans [OPTIONS])");
}

QString VersionText()
{
    return QStringLiteral("Tarsel %1\n").arg(FullVersion());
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
    return QStringLiteral(
               "Usage : tarsel [--version | --help]\n"
               "\n"
               "Tarsel copie dans un dossier cible, ou archive en ZIP avec 7-Zip, les fichiers "
               "d'un\n"
               "dossier modifiés avant, pendant ou après un jour choisi. Tout se règle dans sa "
               "fenêtre :\n"
               "il ne prend aucun autre argument et ignore ceux qu'on lui donne.\n"
               "\n"
               "  --version  affiche \"Tarsel\" et la version, puis s'arrête\n"
               "  --help     affiche cette aide, puis s'arrête\n"
               "\n"
               "Exécution sans surveillance (cron, minuteur systemd) : dans la section [OPTIONS] "
               "des\n"
               "réglages, 1 coche une option et 0 la décoche.\n"
               "  chk_AutoRun=1    Lancer la copie automatiquement à l'ouverture\n"
               "  chk_AutoClose=1  Fermer automatiquement à la fin de la copie\n"
               "  chk_ZIP=1        Zipper au lieu de copier (0 : copie dans le dossier cible)\n"
               "  chk_SinceLast=1  Depuis la dernière sauvegarde réussie : tout ce qui a été "
               "modifié\n"
               "                   depuis le jour de la dernière copie réussie (LastSuccess)\n"
               "Avec les deux premières cochées, Tarsel sélectionne, transfère et se ferme seul, "
               "sans\n"
               "affichage ; les échecs et un bilan sont écrits sur la sortie d'erreur. Sans "
               "affichage\n"
               "(ni DISPLAY ni WAYLAND_DISPLAY), chk_AutoRun=1 suffit ; sans lui, Tarsel le dit "
               "et\n"
               "s'arrête avec le code 2.\n"
               "\n"
               "TARSEL_ZIP_PASSWORD  mot de passe de l'archive d'une exécution sans surveillance "
               "quand\n"
               "                     \"Protéger l'archive par un mot de passe\" est coché\n"
               "\n"
               "Réglages : <programme>@<utilisateur>-<poste>.INI, à côté du programme quand son "
               "dossier\n"
               "est accessible en écriture (copie portable), sinon dans %1 ; les\n"
               "historiques, les exclusions et LISTE_FICHIERS.LOG sont au même endroit.\n"
               "\n"
               "Codes de sortie :\n"
               "  0  tout a été transféré (ou rien n'était à transférer)\n"
               "  1  le transfert a eu lieu mais quelque chose a échoué\n"
               "  2  le transfert n'a pas pu commencer (dossier, 7-Zip ou mot de passe manquant,\n"
               "     Tarsel déjà lancé, rien de demandé sans affichage)\n")
        .arg(UserConfigFolder);
}
