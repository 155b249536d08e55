#pragma once

// The archive job: the staging folder of the selected files, 7-Zip writing the archive from it,
// and the archive's end. It shows nothing: its console lines go out through a signal, and its end
// is a value the window shows.

#include "core/runreport.h"
#include "core/staging.h"
#include "run/runresult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ProcessRunner;
class SelectionRows;

// Why an archive run stops before its staging copy: the text of the message box that says so.
struct StagingStop {
    QString text;         // empty: the staging folder is ready
    bool warning = false; // a warning rather than a plain message
};

// What the staging folder holds once the selection was staged into it.
struct StagedFiles {
    bool folderGone = false; // the staging folder is no longer there: nothing is archived
    int staged = 0;          // the files put into it
    int missing = 0;         // the files that could not be: the archive lacks them
    // When the archive lacks files or would have none: the console's and panel 2's text.
    QString text;
    // The archive's failure when it lacks files: each of them failed already, and the archive's
    // line says what follows from it.
    std::optional<RunFailure> failure;
};

// How 7-Zip writes the archive.
struct ArchiveSettings {
    QString passwordSwitch; // empty, or "-p" followed by the password
    bool aes = false;       // "Chiffrement AES-256" rather than the ZIP's own encryption
    bool verify = false;    // "Vérifier les fichiers écrits": 7-Zip tests the archive it wrote
};

// What an archive run ended with, once 7-Zip has ended.
struct ArchiveEnd {
    RunResult result; // failures: the archive's and the files that changed while 7-Zip read them
    QList<RunFailure> failures; // the same, each with its path and reason
    int exitCode = 0;           // 7-Zip's; the signal that ended it when signalled
    bool signalled = false;
    QStringList sevenZipErrors; // 7-Zip's own error lines when it failed
    bool named = false;         // the archive took its final name
    int missing = 0;            // files the archive lacks: they could not be staged
    QList<int> changed;         // rows whose file changed while it was staged or archived
    // Rows staged for an archive that was not made: none of their files is in an archive.
    QList<int> unarchived;
};

class ArchiveJob : public QObject
{
    Q_OBJECT
public:
    // process runs 7-Zip; its output and end reach whoever connects to it. The archive's failures
    // are in the values the job returns, for whoever runs it to report.
    explicit ArchiveJob(ProcessRunner *process, QObject *parent = nullptr);

    // The staging of rows, size bytes from sourceFolder, for the archive's name: a new staging
    // folder in tempFolder with room enough, and the record of what the files are now. When
    // the folder cannot be made or lacks room, nothing is staged and the stop says why.
    StagingStop beginStaging(const QString &tempFolder, const QString &archiveName,
                             const SelectionRows &rows, qint64 size, const QString &sourceFolder);
    // The staging copy has ended: the console's notices, and what the staging folder holds for
    // the archive at archivePath.
    StagedFiles stagedFiles(const SelectionRows &rows, const QString &archivePath);

    // A new staging folder in tempFolder for the archive's name. Throws TarselError.
    void createStaging(const QString &tempFolder, const QString &archiveName);
    // Empty without a staging folder.
    QString stagingPath() const;
    // The free bytes of the staging folder's volume when they are fewer than size, the bytes of
    // the selected files, and the sources are on another volume (on theirs, files are linked
    // rather than copied); -1 otherwise.
    qint64 stagingShortOfRoom(qint64 size, const QString &sourceFolder) const;
    // What the selected files are when their staging begins: once 7-Zip has ended, a file that
    // is no longer so changed meanwhile.
    void recordStaging(const SelectionRows &rows);
    // The staging folder and the record go: nothing is archived from them.
    void dropStaging();

    // Nobody types the password of a scheduled run: its switch comes from the environment, and
    // without it no archive is made rather than an unprotected one.
    static std::optional<QString> unattendedPasswordSwitch();

    // 7-Zip writes a temporary archive from the staging folder, which takes the day's archive's
    // name once complete; missing files could not be staged. The day's archive is archivePath
    // unless that one is protected otherwise (without password, under another password or
    // with the other encryption): then the first archive beside it, named with a suffix, that
    // is protected alike or does not exist yet, which the console names. The password reaches
    // 7-Zip on its standard input, never on its command line nor in its environment. Throws
    // TarselError when 7-Zip cannot start.
    void start(const QString &sevenZip, const ArchiveSettings &settings, const QString &archivePath,
               int missing);
    // The archive the running or last job writes.
    QString archivePath() const { return m_archive.finalPath(); }
    // 7-Zip has ended with exitCode. When it wrote the archive and the archive is to be
    // verified, 7-Zip now tests the working archive, and its end is the end of the job: true.
    // False when the job has ended, and finish follows.
    bool testAfterPacking(int exitCode);

    // 7-Zip has ended with exitCode: the archive takes its name or goes, the staging folder goes.
    // An archive to be verified takes its name only once 7-Zip's test has passed.
    // With closing (the window is closing) nothing more is asked nor reported; otherwise the
    // rows put into the staging folder whose file changed since its record are found, and every
    // failure is in the end.
    ArchiveEnd finish(int exitCode, const SelectionRows &rows, bool closing);

signals:
    void consoleLine(const QString &line);

private:
    // The day's archive for a run protected as settings say: archivePath or one beside it.
    QString dayArchive(const QString &archivePath) const;
    // Whether the existing archive at path may take this run's files: protected alike, under
    // the same password.
    bool protectedAlike(const QString &path) const;

    ProcessRunner *m_process;
    QString m_sevenZip;
    ArchiveSettings m_settings;
    bool m_testing = false;  // 7-Zip tests the working archive
    QString m_testFailure;   // why the test could not start
    StagingFolder m_staging; // the staging folder of the running or last archive run
    ArchiveWork m_archive;   // the temporary archive 7-Zip writes
    StagingRecord m_record;  // what the selected files were when their staging began
    int m_missing = 0;       // files the running archive lacks
    QStringList m_output;    // 7-Zip's output, for its own words of a failure
};
