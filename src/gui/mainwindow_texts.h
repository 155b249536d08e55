/*
 * Holds every text the main window shows, as inline constants of one namespace, so each file that
 * includes the header shares one definition of each. The run's own texts are brought in by
 * using-declarations from RunTexts, so the window's files reach both kinds through the single
 * Texts alias. A %1 or %2 is filled in by the text's user with QString::arg. An ampersand in a
 * caption marks the letter Qt underlines and binds to Alt. A '|' in a hint splits it into the
 * short text for the tooltip and the long one for status panel 3. Line breaks are written as
 * carriage return plus line feed.
 */
#pragma once

// Every text of the main window TForm1: captions, hints, questions, messages and error tags.

#include "run/runtexts.h"

#include <QString>
#include <QStringList>

namespace MainWindowTexts
{

// The texts of the run the window shows.
using RunTexts::ArchiveFailed;
using RunTexts::ArchiveIncomplete;
using RunTexts::ArchiveMissing;
using RunTexts::ChangedWhileArchived;
using RunTexts::CompressionNotice;
using RunTexts::CompressionOk;
using RunTexts::DamagedValue;
using RunTexts::FolderUnreadable;
using RunTexts::LinkNotFollowed;
using RunTexts::NoPassword;
using RunTexts::NothingToArchive;
using RunTexts::PasswordRefused;
using RunTexts::RootQuestion;
using RunTexts::SameFolders;
using RunTexts::SourceMissingText;
using RunTexts::SourceMissingTitle;
using RunTexts::SpecialsSkipped;
using RunTexts::StagingFailed;
using RunTexts::StagingIncomplete;
using RunTexts::StagingNotConform;
using RunTexts::StoppedOnRequest;
using RunTexts::SuccessLine;
using RunTexts::TagIniGet;
using RunTexts::TagRun;
using RunTexts::TagSelection;
using RunTexts::TargetMissingText;
using RunTexts::TargetMissingTitle;
using RunTexts::TempFolderFull;
using RunTexts::WaitNotice;

// The countdown before an automatic run a person can see. %1: the seconds left.
inline const QString Countdown =
    QStringLiteral("Sauvegarde automatique dans %1 s. Échap ou « Annuler » : ne pas la lancer "
                   "et garder la fenêtre ouverte.");
inline const QString AutomaticRunKept =
    QStringLiteral("Sauvegarde automatique arrêtée : la fenêtre reste ouverte");
// %1: the first reason the run gave.
inline const QString AutomaticRunNotStarted =
    QStringLiteral("La sauvegarde automatique n'a pas pu commencer : %1");

inline const QString DesignedCaption = QStringLiteral("Tarsel 3 : ***{:- 2022-01");
inline const QString FoldersPanel = QStringLiteral("Sélection des dossiers");
inline const QString SourceLabel = QStringLiteral("Source : ");
inline const QString TargetLabel = QStringLiteral("Cible : ");
inline const QString HistoryHint = QStringLiteral("Chemins en mémoire");
inline const QString DatesGroup = QStringLiteral("Dates");
inline const QString MaskLabel = QStringLiteral("&Masque");
inline const QString DateGroup = QStringLiteral("&Date");
// Holds no '|', so SetHint in buildWidgets uses this one text both as the tooltip of
// RadioGroup_DATE and as its long hint.
inline const QString DateHint = QStringLiteral(
    "Choisir s'il faut recopier tout ce qui est avant après ou pendant le jour choisi");
inline const QString ActionsGroup = QStringLiteral("Actions");
// The designed title of group_FICHIERS. After a walk that took place, selectFiles replaces it with
// SelectionCountCaption, so this text shows only before the first selection.
inline const QString FilesGroup = QStringLiteral("Liste des mofifications");
// Serves twice in buildWidgets and buildMenus: as the caption of the view option that shows or
// hides the found folders, and as the title label above ListBox_PATH.
inline const QString FoundFolders = QStringLiteral("Dossiers trouvés");
// Split at the '|': ShortHint gives the tooltip and LongHint the status tip, for both the File
// menu's quit item and the tray menu's.
inline const QString QuitHint = QStringLiteral("Quitter|Quitter l'application");
inline const QString TrayHint = QStringLiteral("[Clic = Agrandir ][ Clic droit = Menu ]");
// Passed as the two button captions of AskQuestion in askForMissingFolder, Understood first and
// Choose second. The QuestionAnswer::No branch there opens the folder picker from the program's
// folder; the other branch only puts the focus back in the field.
inline const QString Understood = QStringLiteral("Compris!");
inline const QString Choose = QStringLiteral("Choisir...");
inline const QString Aborted = QStringLiteral(
    "OPERATION AVORTEE:\r\n\r\nAucun fichier trouvé dans ces critères de dates\r\nVérifiez les "
    "paramètres de filtre\r\n\r\n=> Réinialisation à la Date du Jour par défaut");
inline const QString PasswordCaption = QStringLiteral("Mot de passe");
inline const QString PasswordLabel = QStringLiteral("Entrez un mot de passe");
inline const QString Locate7zTitle = QStringLiteral("Localisez le fichier 7z.exe");
inline const QString Use7z = QStringLiteral(
    "Seuls sont utilisés dans le package SevenZIP les fichiers \"Ligne de commande\" : 7z.exe et "
    "7z.dll");
inline const QString About = QStringLiteral(
    "Sauvegarde l'ensemble des fichiers et dossiers contenus dans un dossier racine\r\n=> D'après "
    "la date de dernière modification:\r\n-Date exacte\r\n-Tout ce qui est avant\r\n-Tout ce qui "
    "est après\r\n\r\nVERSION :\r\n");
inline const QString SourceOpenFailed = QStringLiteral("La SOURCE n'existe pas !\r");
inline const QString TargetOpenFailed = QStringLiteral("La Cible n'existe pas !\r");
// Begins with a comma so it can be appended directly to another summary; %1 receives the number of
// failures, e.g. 3 gives ", 3 échec(s)".
inline const QString FailedSuffix = QStringLiteral(", %1 échec(s)");
// A failed open names what it opened and why it failed.
inline const QString OpenFailed = QStringLiteral("Impossible d'ouvrir \"%1\" :\r\n%2");
// Each opener text below takes the place of %2 in OpenFailed, after the path that could not be
// opened.
inline const QString DesktopRefused = QStringLiteral("le bureau a refusé de l'ouvrir.");
inline const QString OpenerMissing = QStringLiteral(
    "le bureau n'a aucun programme pour ouvrir les dossiers, les fichiers et les pages web :\r\n"
    "installez le paquet xdg-utils (commande xdg-open).");
// %1 names the program that could not be launched.
inline const QString OpenerNotStarted = QStringLiteral("%1 n'a pas pu démarrer.");
inline const QString OpenerCrashed = QStringLiteral("xdg-open s'est arrêté brutalement.");
// Codes 1 to 4 follow the exit statuses xdg-open documents: a bad command line, a missing file, a
// missing desktop tool, a failed action. OpenerEnded takes any other code through its %1.
inline const QString OpenerSyntaxError =
    QStringLiteral("xdg-open n'a pas compris sa commande (code 1).");
inline const QString OpenerFileMissing = QStringLiteral("xdg-open ne le trouve pas (code 2).");
inline const QString OpenerToolMissing =
    QStringLiteral("aucun programme du bureau ne sait l'ouvrir (xdg-open, code 3).");
inline const QString OpenerActionFailed =
    QStringLiteral("le programme du bureau n'a pas pu l'ouvrir (xdg-open, code 4).");
inline const QString OpenerEnded = QStringLiteral("xdg-open s'est terminé avec le code %1.");
inline const QString SevenZipPage = QStringLiteral("https://www.7-zip.org/");
inline const QString ProductPage = QStringLiteral("https://www.norvane.fr/tarsel/");
inline const QString KelvraFolder = QStringLiteral("/kelvra/");
inline const QString DropboxName = QStringLiteral("Dropbox");
// A guarded handler's error shows its tag followed by the error's message (ShowTaggedError). This
// tag's closing line break puts the message on a line of its own.
inline const QString TagFormCreate = QStringLiteral("FormCreate\r\n");
inline const QString TagFormClose = QStringLiteral(
    "Erreur\r\nTForm1.FormClose(Sender: TObject; var Action: TCloseAction)Ligne 500");
// %1 receives the number of files concerned.
inline const QString MissingFromArchive = QStringLiteral("%1 fichier(s) manquent dans l'archive");
inline const QString ChangedInArchive =
    QStringLiteral("%1 fichier(s) ont changé pendant l'archivage");
inline const QString CompressionFinishing =
    QStringLiteral("Tarsel : la compression se termine, fermeture à la fin de 7-Zip");
inline const QString ArchiverRunning =
    QStringLiteral("Cannot perform this operation when process is running");

// Commands
inline const QString IniGetCaption = QStringLiteral("INI_GET");
// Captions of the commands. The letter after '&' is the one Alt reaches, e.g. Alt+C for
// CopyCaption.
inline const QString SaveCaption = QStringLiteral("Enregistrer la configuration");
inline const QString CopyCaption = QStringLiteral("Lancer la &copie");
inline const QString SelectCaption = QStringLiteral("&Sélect. les fichiers");
inline const QString CancelCaption = QStringLiteral("A&nnuler");
inline const QString LabelCaption = QStringLiteral("Affiche_Label");
inline const QString DelayCaption = QStringLiteral("&Délai");
inline const QString OpenTargetCaption = QStringLiteral("Ouvrir &destination");
inline const QString OpenSourceCaption = QStringLiteral("Ouvrir &Source");
inline const QString ExclusionsCaption = QStringLiteral("Exclusions");
inline const QString NotesCaption = QStringLiteral("&Notes");
inline const QString ZipCaption =
    QStringLiteral("Créer une copie conforme du dossier au format ZIP");
inline const QString ZipHint = QStringLiteral("Tous les fichiers dans tous leurs dossiers");
inline const QString Locate7zCaption = QStringLiteral("Localiser le programe 7z.Exe sur le disque");
inline const QString OpenTempCaption = QStringLiteral("Ouvrir le fichier temporaire");
inline const QString RunCaption = QStringLiteral("OK");

// Menus
inline const QString FileMenu = QStringLiteral("&Fichier");
inline const QString QuitCaption = QStringLiteral("&Quitter");
inline const QString ViewMenu = QStringLiteral("&Affichage");
inline const QString ConsoleCaption = QStringLiteral("Console");
inline const QString ClearAllCaption = QStringLiteral("Tout Effacer");
inline const QString OptionsMenu = QStringLiteral("&Options");
// Ticking this option also calls act_BtnOk_captionExecute, as connected in buildMenus.
inline const QString ZipOption = QStringLiteral("Zipper au lieu de copier");
inline const QString PasswordOption = QStringLiteral("Protéger l'archive par un mot de &passe");
inline const QString AutoRunOption =
    QStringLiteral("Lancer la copie automatiquement à l'ouverture");
// Its item is created but hidden in buildMenus. It still belongs to optionItems, so its value is
// loaded and saved like any other.
inline const QString AutoCopyOption =
    QStringLiteral("&Lancer la copie automatiquement après la sélection");
inline const QString OpenOption = QStringLiteral("Ouvrir la &destination à la fin du traitement ");
inline const QString ForceOption = QStringLiteral("Toujours &remplacer le fichier existant");
inline const QString AutoCloseOption =
    QStringLiteral("Fermer automatiquement à la fin de la copie");
// Its tick is written to the settings file as soon as it changes, as are those of AutoRunOption,
// AutoCloseOption, VerifyOption and AesOption (buildMenus), so a scheduled start finds it.
inline const QString SinceLastOption = QStringLiteral("Depuis la dernière sauvegarde réussie");
// The hints of the Verify, SinceLast and AES options are each set as both status tip and tooltip
// of their item, without any '|' split.
inline const QString SinceLastHint = QStringLiteral(
    "Sélectionner tout ce qui a été modifié depuis le jour de la dernière copie réussie");
inline const QString VerifyOption = QStringLiteral("Vérifier les fichiers écrits");
inline const QString VerifyHint =
    QStringLiteral("Relire chaque fichier écrit et le comparer à la source");
inline const QString AesOption = QStringLiteral("Chiffrement AES-256");
inline const QString AesHint = QStringLiteral(
    "Chiffrer l'archive en AES-256 (tout mot de passe ; l'archive ne s'ouvre plus avec le ZIP "
    "intégré de Windows)");
inline const QString HelpMenu = QStringLiteral("?");
inline const QString AboutCaption = QStringLiteral("&A Propos");
inline const QString ManualMenu = QStringLiteral("Mode d'emploi");
inline const QString ManualStep1 = QStringLiteral("&1- Choisir un dossier à scanner");
inline const QString ManualStep2 =
    QStringLiteral("&2- Choisir un dossier cible où recopier les fichiers trouvés");
inline const QString ManualStep3 = QStringLiteral("3- Lancer la sélection des fichiers");
inline const QString Use7zCaption = QStringLiteral("Utiliser 7z");
inline const QString Download7zCaption =
    QStringLiteral("&Télécharger le programme de compression Seven-ZIP");
inline const QString UpdateCaption = QStringLiteral("Recherche une mise à jour en ligne");
inline const QString DesktopCaption = QStringLiteral("Bureau");
inline const QString DocumentsCaption = QStringLiteral("Mes Documents");
inline const QString KelvraCaption = QStringLiteral("Kelvra");
inline const QString DropboxCaption = QStringLiteral("DropBox");
inline const QString EnlargeCaption = QStringLiteral("&Agrandir");

// Widgets
inline const QString DefaultMask = QStringLiteral("*.*");
// The three date modes in button order. buildWidgets gives each radio button its index as id and
// checks id 1 at start, and saveSettings stores checkedId(). Reordering this list therefore
// changes what a stored value means.
inline const QStringList DateModes = {QStringLiteral("Strict. Ant."), QStringLiteral("Date Exacte"),
                                      QStringLiteral("Strict. Post.")};
inline const QString CancelButton = QStringLiteral("&");
inline const QString ZipMode = QStringLiteral("ZIP");
inline const QString CopyMode = QStringLiteral("COPY");
inline const QString FolderPickerTitle = QStringLiteral("Choisir un dossier");
// The kind of a folder in the pickers' list.
inline const QString FolderKind = QStringLiteral("Dossier");
using RunTexts::ListIndexOutOfBounds;

// Names that screen readers say for the window's fields and the icon-only cancel button.
inline const QString CancelName = QStringLiteral("Annuler");
// Accessible names: buildWidgets puts each one on its widget, and also on that widget's focus
// proxy when it has one. The two browse names also serve as the browse buttons' tooltips.
inline const QString SourceName = QStringLiteral("Dossier source");
inline const QString TargetName = QStringLiteral("Dossier cible");
inline const QString SourceBrowseName = QStringLiteral("Choisir le dossier source");
inline const QString TargetBrowseName = QStringLiteral("Choisir le dossier cible");
inline const QString SourceHistoryName = QStringLiteral("Dossiers sources en mémoire");
inline const QString TargetHistoryName = QStringLiteral("Dossiers cibles en mémoire");
inline const QString MaskName = QStringLiteral("Masque");
inline const QString DayName = QStringLiteral("Jour");
inline const QString FoundFoldersName = QStringLiteral("Dossiers trouvés");
inline const QString FilesName = QStringLiteral("Fichiers sélectionnés");
inline const QString ConsoleName = QStringLiteral("Console");

} // namespace MainWindowTexts
