#pragma once

// Every French text of the core: messages, console lines, the help text and the rows' words.
// Patterns keep their %1 placeholders; fragments are joined to the values in the code that uses
// them.

#include <QString>

namespace CoreTexts
{

// archive.cpp: the 7-Zip exit codes and the archive's completion line.
inline const QString SevenZipSuccess = QStringLiteral("Succès");
inline const QString SevenZipWarning =
    QStringLiteral("Avertissement(s): Vérifiez qu'aucun fichier n'est en cours d'utilisation)");
// A password 7-Zip cannot protect a ZIP archive with. %1: the first character it refuses.
inline const QString PasswordNotAscii =
    QStringLiteral("Mot de passe refusé : 7-Zip ne protège une archive ZIP qu'avec les caractères "
                   "ASCII imprimables (lettres sans accents, chiffres, signes, espace), pas "
                   "« %1 »");
// %1: the most characters AES takes, %2: those of the password.
inline const QString PasswordTooLongForAes =
    QStringLiteral("Mot de passe refusé : le chiffrement AES-256 de 7-Zip en prend au plus %1 "
                   "caractères, celui-ci en a %2");
// 7-Zip's console program is not where the settings say, nor anywhere it is looked for.
inline const QString SevenZipMissing =
    QStringLiteral("7-Zip est introuvable : %1 n'existe pas. Lieux essayés : %2, puis 7zz, 7z "
                   "et 7za dans les dossiers du PATH.");
inline const QString SevenZipFatalError = QStringLiteral("Erreur fatale !");
inline const QString SevenZipCommandLineError = QStringLiteral("Erreur : Ligne de commande");
inline const QString SevenZipOutOfMemory = QStringLiteral("Mémoire insuffisante");
inline const QString SevenZipUserStop = QStringLiteral("Arrêt utilisateur");
inline const QString ArchiveDone = QStringLiteral("Archive \"%1\" créée | Code %2 : \"%3\"");

// commandline.cpp: the start without a display, the version and the help.
inline const QString NothingAsked = QStringLiteral(
    "Tarsel : aucun affichage et rien de demandé ; pour une sauvegarde planifiée, cochez "
    "\"Lancer la copie automatiquement à l'ouverture\" (chk_AutoRun=1 dans [OPTIONS])");
// Said first to a person who started the program from a terminal without a display.
inline const QString WindowNeedsDisplay =
    QStringLiteral("Tarsel : la fenêtre a besoin d'un affichage (session graphique : DISPLAY ou "
                   "WAYLAND_DISPLAY) et aucun n'est disponible ici");
// %1: why the settings file could not be read, its path included (CannotOpenFile).
inline const QString SettingsUnreadable =
    QStringLiteral("Tarsel : le fichier de réglages ne peut pas être lu, rien n'est lancé : %1");
inline const QString Version = QStringLiteral("Tarsel %1\n");
// %1: the folder of the settings.
inline const QString Help = QStringLiteral(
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
    "  chk_Verify=1     Vérifier les fichiers écrits : chaque fichier copié est relu "
    "sur\n"
    "                   le support et comparé à la source ; l'archive est testée par "
    "7-Zip\n"
    "  chk_FORCE=0      garder le fichier de la cible s'il n'est pas plus ancien (les "
    "heures\n"
    "                   décalées d'une clé FAT sont corrigées)\n"
    "  chk_Zip_AES=1    Chiffrement AES-256 de l'archive (0 : chiffrement ZIP "
    "classique,\n"
    "                   lisible par Windows ; les noms restent lisibles dans les deux "
    "cas)\n"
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
    "                     \"Protéger l'archive par un mot de passe\" est coché ; "
    "caractères\n"
    "                     ASCII imprimables seulement (99 au plus en AES-256), sinon "
    "code 2\n"
    "\n"
    "Chaque exécution est notée dans le journal, à côté des réglages (.journal.txt, "
    "les 50\n"
    "dernières). Une exécution sans surveillance qui échoue le signale sur le bureau\n"
    "(notification) et la prochaine ouverture de la fenêtre le dit une fois.\n"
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
    "     Tarsel déjà lancé, rien de demandé sans affichage)\n");

// copyengine.cpp: what the copy says of a file or a folder it could not copy or make, and of a
// time it could not keep. The reasons follow the row's path on its failure line.
// Followed by the folder.
inline const QString FolderNotMade = QStringLiteral("Echec: Création de dossier\r");
inline const QString SameFileRefused =
    QStringLiteral("Copie refusée : \"%1\" et \"%2\" sont le même fichier");
inline const QString SameFileReason = QStringLiteral("même fichier que la cible \"%1\"");
inline const QString NotRegularRefused =
    QStringLiteral("Copie refusée : \"%1\" n'est pas un fichier ordinaire");
inline const QString NotRegularReason = QStringLiteral("pas un fichier ordinaire");
inline const QString NoLongerAFile = QStringLiteral("n'est plus un fichier");
inline const QString ChangedAbandoned = QStringLiteral(
    "Copie abandonnée : \"%1\" a changé pendant sa copie, \"%2\" est resté tel qu'il était");
inline const QString ChangedReason = QStringLiteral("a changé pendant sa copie");
// The copy, read back from the target's medium, is not what was read from the source.
inline const QString ReadBackReason = QStringLiteral("relu différent de la source");
inline const QString CopyFailed = QStringLiteral("Echec de la copie de \"%1\" vers \"%2\" : %3");
// The target refused the name: the target path and the system's reason.
inline const QString TargetRefused = QStringLiteral("cible \"%1\" : %2");
// A link stands where a folder of the target should be: it is never followed.
inline const QString LinkInTarget = QStringLiteral("lien symbolique dans la cible, non suivi");
// The name the target already holds that it takes for the row's one.
inline const QString NameClash =
    QStringLiteral("la cible, qui ne distingue pas majuscules et minuscules, a déjà \"%1\"");
// The target and the system's reason.
inline const QString TimeNotKept =
    QStringLiteral("Attention : la date de modification de \"%1\" n'a pas pu être conservée : %2");

// error.cpp: why something failed, before the system's own text: "%1 (%2)".
inline const QString ReasonWithSystemText = QStringLiteral("%1 (%2)");
inline const QString ReasonMissing = QStringLiteral("introuvable");
inline const QString ReasonNotAFolder = QStringLiteral("n'est pas un dossier");
inline const QString ReasonDenied = QStringLiteral("accès refusé");
inline const QString ReasonFull = QStringLiteral("disque plein");
inline const QString ReasonNameRefused =
    QStringLiteral("nom refusé par le système de fichiers de la cible");
inline const QString ReasonTooLarge = QStringLiteral("fichier trop grand");
inline const QString ReasonTooLargeForTarget =
    QStringLiteral("fichier trop grand pour le système de fichiers de la cible");
inline const QString ReasonReadOnly = QStringLiteral("support en lecture seule");

// criterion.cpp: the date mode's word, the criterion's caption and console line, the counts.
inline const QString DateBefore = QStringLiteral("avant le ");
inline const QString DateAfter = QStringLiteral("après le ");
inline const QString DateOn = QStringLiteral("le ");
inline const QString CriterionCaptionStart = QStringLiteral("Copie des fichiers modifiés ");
inline const QString CriterionAllFiles = QStringLiteral(" de tous les fichiers \"");
inline const QString CriterionModified = QStringLiteral("\" modifiés \"");
inline const QString CriterionFrom = QStringLiteral("\" ()\r\nDe \"");
inline const QString CriterionTo = QStringLiteral("\" vers \"");
inline const QString SizeStart = QStringLiteral("Taille = ");
inline const QString SizeUnit = QStringLiteral(" Mo");
inline const QString WalkFoundIn = QStringLiteral(" fichiers trouvés en ");
inline const QString WalkSeconds = QStringLiteral(" secondes ");
inline const QString SelectionFiles = QStringLiteral(" FICHIERS ");
inline const QString RunSummaryOf = QStringLiteral(" de ");
inline const QString RunSummaryFiles = QStringLiteral(" fichiers ");
inline const QString RunSummaryDoneIn = QStringLiteral(" terminée en ");
inline const QString RunSummarySeconds = QStringLiteral(" secondes");

// criterion.cpp and the settings' load: a stored value that cannot be used. %1: its section,
// %2: its key.
inline const QString DamagedValue =
    QStringLiteral("Valeur illisible pour %1/%2 : la valeur par défaut est prise");

// environment.cpp: the version with its date and the window's title.
inline const QString VersionAndDate = QStringLiteral("%1 du %2");
inline const QString WindowTitle = QStringLiteral("%1 %2 | Norvane ***{:- %3 | %4");

// inifile.cpp: an unreadable settings file and refused or failed writes.
inline const QString DefaultsTaken = QStringLiteral(" Les valeurs par défaut sont prises.");
inline const QString ValueRefused = QStringLiteral("Valeur refusée pour %1/%2 : %3");
inline const QString InvalidName = QStringLiteral("nom de section ou de clé invalide");
inline const QString CannotWrite = QStringLiteral("Impossible d'écrire dans %1");
inline const QString HalfUtf16Character =
    QStringLiteral(" : le fichier UTF-16 finit au milieu d'un caractère");

// inifile.cpp and listfile.cpp: why a value or a line is refused.
inline const QString LineBreakReason = QStringLiteral("saut de ligne");
inline const QString CannotHoldReason =
    QStringLiteral("caractère que le codage du fichier ne peut pas contenir");

// listfile.cpp: a list that cannot be created or holds refused lines.
// Before the path of a link the walk did not follow: a line of the log, and of the window's
// console.
inline const QString LinkNotFollowed = QStringLiteral("lien non suivi : ");
// The journal of the last runs, and what the next start with a window says of a failed one
// (%1: its day, %2: its time, %3: its exit code, %4: its first failure).
inline const QString JournalUnattended = QStringLiteral("automatique");
inline const QString JournalAttended = QStringLiteral("fenêtre");
inline const QString JournalCode = QStringLiteral("code %1");
inline const QString JournalCounts =
    QStringLiteral("%1 Créé, %2 Remplacé, %3 Conservé, %4 Ignoré, %5 Echec, %6 non traité");
inline const QString JournalFailures = QStringLiteral("%1 échec(s)");
inline const QString JournalTold = QStringLiteral("signalé");
inline const QString JournalNotTold = QStringLiteral("non signalé");
inline const QString AutomaticBackupFailedTitle =
    QStringLiteral("Tarsel : échec de la sauvegarde automatique");
inline const QString AutomaticBackupFailed =
    QStringLiteral("La sauvegarde automatique du %1 à %2 a échoué (code %3) : %4");
inline const QString CannotCreateFile = QStringLiteral("Impossible de créer le fichier \"%1\". %2");
inline const QString LineRefused = QStringLiteral("Ligne \"%1\" refusée dans \"%2\" : %3");

// main.cpp: a second start.
inline const QString AlreadyRunning =
    QStringLiteral("Tarsel est Déjà lancé (voir la Barre des tâches)");

// progress.cpp: the progress bar's texts while walking and while copying.
inline const QString WalkBar = QStringLiteral("%1 dossiers, %2 fichiers retenus");
inline const QString CopyBar = QStringLiteral("%1/%2 fichiers, %3/%4 Mo");

// rowresult.h: the result words shown for the rows.
inline const QString RowCreated = QStringLiteral("Créé");
inline const QString RowReplaced = QStringLiteral("Remplacé");
inline const QString RowKept = QStringLiteral("Conservé");
inline const QString RowIgnored = QStringLiteral("Ignoré");
inline const QString RowFailed = QStringLiteral("Echec");

// runreport.cpp: the console's failure and summary lines.
inline const QString FailureLine = QStringLiteral("Echec : %1 : %2");
inline const QString SummaryLine =
    QStringLiteral("Bilan : %1 %2, %3 %4, %5 %6, %7 %8, %9 %10, %11 non traité ; "
                   "%12 échec(s) ; %13 s ; code %14");

// textfile.cpp: a text file that cannot be read.
inline const QString NotPlainFile = QStringLiteral("Ce n'est pas un fichier ordinaire.");
inline const QString FileTooLarge = QStringLiteral("Le fichier dépasse %1 Mo.");
inline const QString CannotOpenFile = QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2");

} // namespace CoreTexts
