/*
 * Manages the files of an archive run. StagingFolder creates a private, uniquely named folder in
 * the temporary folder and holds a lock on it until remove. RemoveStaleStagingFolders deletes
 * matching folders it can lock. StagingRecord notes each row's file size and last-write time so
 * that changedFiles can list staged rows whose files differ later. ArchiveWork gives 7-Zip a
 * randomly named working file beside the final archive, which commit renames into place with the
 * old permissions and abandon deletes together with 7-Zip's temporary file.
 */
#include "core/staging.h"

#include "core/copyengine.h"
#include "core/error.h"
#include "core/nativepath.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

// What 7-Zip adds to the name of an archive it updates, for its own temporary file.
const QString SevenZipTemporarySuffix = QStringLiteral(".tmp");
// Placed between the archive's name and the random suffix of a working file; the leftover pattern
// in begin depends on it.
const QString WorkingMarker = QStringLiteral(".tarsel-");

QString RandomSuffix()
{
    static const QString letters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += letters.at(int(QRandomGenerator::system()->bounded(quint32(letters.size()))));
    return suffix;
}

} // namespace

StagingFolder::~StagingFolder()
{
    // Only the lock is released; the folder itself stays on disk unless remove ran first.
    platform::ReleaseFolderLock(m_lock);
}

void StagingFolder::create(const QString &tempFolder, const QString &archiveName)
{
    remove();
    platform::NativeString created;
    // The name passed is a prefix ending in a dot; the platform call adds the rest and reports the
    // folder it made in created.
    const int error =
        platform::CreateUniquePrivateFolder(PathToNative(tempFolder + archiveName + u'.'), created);
    if (error != 0)
        throw TarselError(QStringLiteral("%1 : %2").arg(DisplayPath(tempFolder + archiveName),
                                                        ErrorReason(error)));
    m_path = PathFromNative(created);
    // The lock marks the folder as held by this run, so RemoveStaleStagingFolders skips it.
    m_lock = platform::LockOwnFolder(created);
}

bool StagingFolder::onVolumeOf(const QString &folder) const
{
    // With no folder the answer is false, without asking the system.
    return !m_path.isEmpty() && platform::SameVolume(PathToNative(m_path), PathToNative(folder));
}

void StagingFolder::remove()
{
    if (m_path.isEmpty())
        return;
    platform::ReleaseFolderLock(m_lock);
    // Reset so that the destructor does not release the same lock again.
    m_lock = platform::NoFolderLock;
    platform::RemoveTree(PathToNative(m_path));
    m_path.clear();
}

void RemoveStaleStagingFolders(const QString &tempFolder, const QString &userComputerTag)
{
    // "user-COMPUTER@Site_2026-12-11.ZIP." and six random characters.
    const QRegularExpression staging(
        QStringLiteral("^%1@.*_\\d{4}-\\d{2}-\\d{2}\\.ZIP\\.[A-Za-z0-9]{6}$")
            .arg(QRegularExpression::escape(userComputerTag)));
    platform::DirectoryListing listing;
    if (!listing.read(PathToNative(tempFolder)))
        return;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing.entry(i).kind != platform::EntryKind::Folder)
            continue;
        const QString name = PathFromNative(listing.name(i));
        if (!staging.match(name).hasMatch())
            continue;
        // Only a folder of the user's own that no running program holds.
        const QString folder = tempFolder + name;
        // Taking the lock tests that no running program holds the folder; it is released just
        // before the tree is deleted.
        const platform::FolderLock lock = platform::LockOwnFolder(PathToNative(folder));
        if (lock == platform::NoFolderLock)
            continue;
        platform::ReleaseFolderLock(lock);
        platform::RemoveTree(PathToNative(folder));
    }
}

StagingRecord::FileState StagingRecord::stateOf(const SelectionRows &rows, int row)
{
    const platform::PathInfo info =
        platform::QueryPath(platform::NativeString(rows.nativePath(row)));
    // Anything that is not a file now, a missing path included, gives the default state with size
    // -1.
    if (info.kind != platform::PathKind::File)
        return {};
    return {info.size, info.lastWriteUtcMsecs};
}

void StagingRecord::record(const SelectionRows &rows)
{
    m_states.clear();
    m_states.reserve(std::size_t(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        m_states.push_back(stateOf(rows, row));
}

QList<int> StagingRecord::changedFiles(const SelectionRows &rows,
                                       const std::function<bool(int)> &staged) const
{
    QList<int> changed;
    // Rows added after record have no state and are never reported.
    const int recorded = std::min(rows.size(), int(m_states.size()));
    for (int row = 0; row < recorded; ++row) {
        if (!staged(row))
            continue;
        const FileState now = stateOf(rows, row);
        const FileState &then = m_states[std::size_t(row)];
        // A file that cannot be queried now counts as changed even if it also could not be queried
        // at recording, since size -1 is tested first.
        if (now.size < 0 || now.size != then.size ||
            now.lastWriteUtcMsecs != then.lastWriteUtcMsecs)
            changed << row;
    }
    return changed;
}

void StagingRecord::clear()
{
    m_states.clear();
    // shrink_to_fit gives back the memory of a large selection.
    m_states.shrink_to_fit();
}

qint64 FreeSpace(const QString &folder)
{
    return platform::FreeBytes(PathToNative(folder));
}

qint64 LargestFile(const QString &folder)
{
    return platform::LargestFileBytes(PathToNative(folder));
}

ArchiveWork::~ArchiveWork()
{
    abandon();
}

void ArchiveWork::begin(const QString &finalPath)
{
    abandon();
    m_final = finalPath;
    // Leftovers of interrupted runs for this archive: its temporary names and 7-Zip's own.
    const QString folder = FolderPart(finalPath);
    const QString name = NamePart(finalPath);
    // Matches the archive's name, the marker and six letters or digits, optionally followed by
    // ".tmp"; for "a.zip", both "a.zip.tarsel-Ab12Cd" and "a.zip.tarsel-Ab12Cd.tmp" match.
    const QRegularExpression leftover(
        QStringLiteral("^%1%2[A-Za-z0-9]{6}(%3)?$")
            .arg(QRegularExpression::escape(name), QRegularExpression::escape(WorkingMarker),
                 QRegularExpression::escape(SevenZipTemporarySuffix)));
    platform::RemoveOwnFiles(PathToNative(folder), [&leftover](platform::NativeStringView found) {
        return leftover.match(PathFromNative(found)).hasMatch();
    });

    // A new suffix is drawn until no entry of that name exists.
    do {
        m_working = finalPath + WorkingMarker + RandomSuffix();
    } while (platform::QueryPath(PathToNative(m_working)).kind != platform::PathKind::Missing);
    // Only an existing plain file is copied; 7-Zip then updates the copy, and the final archive
    // stays untouched until commit.
    if (platform::QueryPath(PathToNative(finalPath)).kind == platform::PathKind::File)
        CopyFileReplacing(finalPath, m_working);
}

void ArchiveWork::commit()
{
    if (m_working.isEmpty())
        return;
    // 7-Zip writes an update as a new file, with the permissions any new file gets: the archive
    // keeps those it had, which the user may have narrowed. A target that stores no permissions
    // leaves them as they come.
    namespace fs = std::filesystem;
    std::error_code error;
    // Errors go to error and are ignored: when the old archive cannot be read or is no regular
    // file, the working file gets owner read and write only.
    const fs::file_status old = fs::status(PathToNative(m_final), error);
    fs::permissions(PathToNative(m_working),
                    fs::is_regular_file(old) ? old.permissions()
                                             : fs::perms::owner_read | fs::perms::owner_write,
                    error);
    const int replaced = platform::ReplaceFile(PathToNative(m_working), PathToNative(m_final));
    // On failure m_working is kept, so abandon or the destructor still deletes the working file.
    if (replaced != 0)
        throw TarselError(
            ErrorReason(replaced, ErrorSite::TargetName, QFileInfo(m_final).fileName()));
    m_working.clear();
}

void ArchiveWork::abandon()
{
    if (m_working.isEmpty())
        return;
    std::error_code error;
    std::filesystem::remove(PathToNative(m_working), error);
    // 7-Zip's temporary name is the working name plus ".tmp"; both removals ignore errors such as
    // a missing file.
    std::filesystem::remove(PathToNative(m_working + SevenZipTemporarySuffix), error);
    m_working.clear();
}
