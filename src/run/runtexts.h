/*
 * Each text is a QString constant, mostly in French, and callers fill its %n placeholders with
 * arg. Some texts carry their own CR or CRLF ending. Two CoreTexts entries are brought in with
 * using-declarations, so run code can name every text under RunTexts.
 */
#pragma once

// Every text a run reports: its questions, notices, failures and the archive's messages. The
// window shows them; a run nobody attends writes them on the error output.

#include "core/coretexts.h"

#include <QString>

namespace RunTexts
{

using CoreTexts::DamagedValue;
using CoreTexts::LinkNotFollowed;

inline const QString SourceMissingTitle = QStringLiteral("Le dossier SOURCE n'existe pas !");
inline const QString SourceMissingText = QStringLiteral("Veuillez choisir un dossier SOURCE");
inline const QString TargetMissingTitle = QStringLiteral("Le dossier CIBLE n'existe pas !");
inline const QString TargetMissingText = QStringLiteral("Veuillez choisir un dossier CIBLE");
inline const QString RootQuestion =
    QStringLiteral("Etes vous sur de vouloir sélectionner la RACINE ?");
inline const QString SameFolders =
    QStringLiteral("Les dossiers \"Source\" et \"Destination\" sont les mêmes !");
inline const QString StagingFailed =
    QStringLiteral("1535: Erreur en création de dossier (forcedirectories)\r\n");
inline const QString CompressionNotice =
    QStringLiteral("3---> La compression peut prendre quelques secondes ... ");
inline const QString WaitNotice = QStringLiteral("Attendez le message \"Everything is OK\" !");
inline const QString StagingNotConform = QStringLiteral("ERREUR : Fichier temporaire non conforme");
inline const QString CompressionOk = QStringLiteral("Compression OK");
inline const QString SuccessLine = QStringLiteral("Everything is Ok");
inline const QString TagSelection = QStringLiteral("ERR:btn_SELExecute =>");
inline const QString TagRun = QStringLiteral("ERR:btn_OKExecute =>");
// %1 is the row that CopyReports::setRowResult found past the shown rows.
inline const QString ListIndexOutOfBounds = QStringLiteral("Index de liste hors limites (%1)");
inline const QString FolderUnreadable = QStringLiteral("Echec: Lecture du dossier\r");
// The error output's one line for the links the walk did not follow; their names are in the
// log. %1: how many, %2: the log.
inline const QString LinksNotFollowed =
    QStringLiteral("%1 lien(s) symbolique(s) non suivi(s), listés dans %2");
// %1 counts entries that are neither files nor folders and were left out of the selection.
inline const QString SpecialsSkipped =
    QStringLiteral("%1 fichier(s) spéciaux (tubes, sockets, périphériques) non sélectionné(s)");
// %1 counts the files that could not be staged. This text is for the case where no archive is
// made; ArchiveIncomplete is for an archive that took its name without them.
inline const QString StagingIncomplete =
    QStringLiteral("ERREUR : %1 fichier(s) n'ont pas pu être copiés "
                   "dans le dossier temporaire, archive non créée");
inline const QString ArchiveIncomplete =
    QStringLiteral("ERREUR : %1 fichier(s) n'ont pas pu être copiés "
                   "dans le dossier temporaire et manquent dans l'archive");
inline const QString NothingToArchive =
    QStringLiteral("Aucun fichier dans le dossier temporaire, archive non créée");
inline const QString ChangedWhileArchived = QStringLiteral("a changé pendant son archivage");
inline const QString NoPassword = QStringLiteral(
    "Mot de passe : la variable TARSEL_ZIP_PASSWORD n'est pas définie, archive non créée");
// %1 is 7-Zip's exit code, %2 the words that follow it.
inline const QString ArchiveFailed = QStringLiteral("7-Zip code %1 %2");
// A protected run never adds to an archive of the day protected otherwise, nor the reverse.
inline const QString ProtectedOtherwise = QStringLiteral(
    "L'archive du jour \"%1\" est protégée autrement (sans mot de passe, autre mot de passe ou "
    "autre chiffrement) : cette sauvegarde va dans une archive à part, \"%2\"");
// %1 is the refusal's reason, which the text follows with the note that no archive was made.
inline const QString PasswordRefused = QStringLiteral("%1, archive non créée");
inline const QString ArchiveTestNotice =
    QStringLiteral("4---> Vérification de l'archive écrite par 7-Zip ... ");
// %1: why the test failed, in 7-Zip's words.
inline const QString ArchiveTestFailed = QStringLiteral("Vérification de l'archive : %1");
inline const QString ArchiveNotTested = QStringLiteral("archive non testée");
inline const QString ArchiveMissing = QStringLiteral("archive absente après 7-Zip");
inline const QString StoppedOnRequest =
    QStringLiteral("Arrêt demandé par le système (%1) : le travail en cours est interrompu");
// %1 is the temporary folder, %2 and %3 the free and the needed space in megabytes.
inline const QString TempFolderFull = QStringLiteral(
    "Espace insuffisant dans le dossier temporaire \"%1\" : %2 Mo libres pour %3 Mo à copier");
// ScheduledStart puts this prefix, which already ends its line, before the settings' problems,
// which it joins with CRLF.
inline const QString TagIniGet = QStringLiteral("INI_GETExecute\r\n");
// %1 is the exclusions file and %2 the error's message, as ScheduledRequest fills them; the
// request then keeps no exclusions.
inline const QString ReadErrorText =
    QStringLiteral("Impossible de lire la liste des exclusions \"%1\" : %2");
// %1 is the number of the signal that ended 7-Zip.
inline const QString ArchiveSignalled = QStringLiteral("7-Zip arrêté par le signal %1");
// %1 is the size to archive in megabytes and %2 the target; FAT32 keeps no file of 4 GiB or more.
inline const QString TooLargeForTarget = QStringLiteral(
    "Attention : %1 Mo à archiver, or la cible \"%2\" (FAT) ne peut pas garder un fichier de "
    "plus de 4 Go : si l'archive compressée les dépasse, 7-Zip échouera");

} // namespace RunTexts
