#pragma once

// What one run is asked to do: everything it reads, so that nothing of it lives in a window or
// a global.

#include "core/criterion.h"

#include <QString>
#include <QStringList>

// Where an archive's password comes from.
enum class PasswordSource {
    None,        // the archive is not protected
    Given,       // RunRequest::password, typed by the user
    Environment, // TARSEL_ZIP_PASSWORD, for a run nobody attends; without it no archive is made
};

struct RunRequest {
    QString source; // the folders as the user typed them; the run adds the final delimiter
    QString target;
    QString mask = QStringLiteral("*.*");
    DayCriterion criterion;
    // false: no walk; the run transfers the rows it is given, a selection made before.
    bool walk = true;
    // Only the selection: no transfer follows it ("Lancer la copie automatiquement après la
    // sélection" unticked).
    bool transfer = true;
    bool archive = false; // pack into the day's ZIP archive rather than copy
    // The copy's target is the staging folder of an archive its caller makes: files are linked
    // where the system allows it.
    bool stage = false;
    bool force = true; // replace existing files; false: keep the target's newer ones
    // "Vérifier les fichiers écrits": every written file is read back and compared.
    bool verify = false;
    QStringList exclusions;
    PasswordSource passwordSource = PasswordSource::None;
    QString password;
    bool aes = false;   // "Chiffrement AES-256" rather than the ZIP's own encryption
    QString sevenZip;   // the 7-Zip console program
    QString tempFolder; // where the archive's files are staged, ending with the delimiter
    QString logFile;    // the selection's log
    // "Depuis la dernière sauvegarde réussie": a successful run is recorded for the next one.
    bool sinceLastSuccess = false;
};
