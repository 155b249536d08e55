#pragma once

#include "core/platform/platform.h"
#include "core/selectionrows.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The staging folder of one archive run: created new in the temporary folder for each run, private
// to the user, under a name that begins with the archive's name and ends with six random
// characters, so that no other account can predict or take it first. The program holds a lock on
// it while it exists, so that a later start tells it from the leftovers of an interrupted run.
class StagingFolder
{
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    // Makes a new one (an earlier one is removed first). Throws TarselError with the system's
    // reason when it cannot.
    void create(const QString &tempFolder, const QString &archiveName);
    // Its path, ending with the delimiter; empty when there is none.
    QString path() const { return m_path; }
    // It lies on the volume of folder: files staged from there are linked where the system
    // allows it, and need no free space.
    bool onVolumeOf(const QString &folder) const;
    // Deletes it with everything in it.
    void remove();

private:
    QString m_path;
    platform::FolderLock m_lock = platform::NoFolderLock;
};

// Deletes the staging folders that this user's interrupted runs left in the temporary folder
// (userComputerTag is the beginning of their names) and that no running program holds.
void RemoveStaleStagingFolders(const QString &tempFolder, const QString &userComputerTag);

// What each selected file was, its size and last-write time, when its staging began. A staged file
// is mostly the source itself under a second name, which 7-Zip reads while the source may still be
// written: a file that is no longer as recorded once 7-Zip has ended changed while it was staged
// or archived, and the archive may hold it half-written.
class StagingRecord
{
public:
    // Records the file of every row, links followed.
    void record(const SelectionRows &rows);
    // The recorded rows, among those staged says were staged, whose file now has another size or
    // last-write time, or is gone; in row order.
    QList<int> changedFiles(const SelectionRows &rows,
                            const std::function<bool(int)> &staged) const;
    void clear();

private:
    struct FileState {
        qint64 size = -1; // -1: the file could not be asked
        qint64 lastWriteUtcMsecs = 0;
    };
    static FileState stateOf(const SelectionRows &rows, int row);

    std::vector<FileState> m_states;
};

// Bytes that may still be written in the folder's volume; -1 when unknown.
qint64 FreeSpace(const QString &folder);
// The largest file the folder's file system holds (4 GiB less one byte on FAT); -1 when it sets
// no such limit or cannot be asked.
qint64 LargestFile(const QString &folder);

// A new archive is written under a temporary name beside its final one and takes that name only
// when it is complete. An existing archive is first copied to the temporary name, so that an
// update killed half-way leaves the old archive whole.
class ArchiveWork
{
public:
    ArchiveWork() = default;
    ~ArchiveWork();
    ArchiveWork(const ArchiveWork &) = delete;
    ArchiveWork &operator=(const ArchiveWork &) = delete;

    // Prepares the temporary archive for the final path, removing what this user's interrupted
    // runs left for the same archive; another account's files stay. Throws TarselError when the
    // existing archive cannot be copied.
    void begin(const QString &finalPath);
    // The path 7-Zip writes.
    QString workingPath() const { return m_working; }
    QString finalPath() const { return m_final; }
    // 7-Zip succeeded: the archive takes its final name, with the permissions of the archive it
    // replaces, or private to the user when it is new. Throws TarselError with the system's
    // reason when the rename fails.
    void commit();
    // 7-Zip failed or never ran: the temporary files go, the final archive stays as it was.
    void abandon();

private:
    QString m_final;
    QString m_working;
};
