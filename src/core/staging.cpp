#include "core/staging.h"

#include "core/copyengine.h"
#include "core/error.h"
#include "core/nativepath.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace
{

// What 7-Zip adds to the name of an archive it updates, for its own temporary file.
const QString SevenZipTemporarySuffix = QStringLiteral(".tmp");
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
    platform::ReleaseFolderLock(m_lock);
}

void StagingFolder::create(const QString &tempFolder, const QString &archiveName)
{
    remove();
    platform::NativeString created;
    const int error =
        platform::CreateUniquePrivateFolder(PathToNative(tempFolder + archiveName + u'.'), created);
    if (error != 0)
        throw TarselError(QStringLiteral("%1 : %2").arg(DisplayPath(tempFolder + archiveName),
                                                        SystemErrorText(error)));
    m_path = PathFromNative(created);
    m_lock = platform::LockOwnFolder(created);
}

bool StagingFolder::onVolumeOf(const QString &folder) const
{
    return !m_path.isEmpty() && platform::SameVolume(PathToNative(m_path), PathToNative(folder));
}

void StagingFolder::remove()
{
    if (m_path.isEmpty())
        return;
    platform::ReleaseFolderLock(m_lock);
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
        const platform::FolderLock lock = platform::LockOwnFolder(PathToNative(folder));
        if (lock == platform::NoFolderLock)
            continue;
        platform::ReleaseFolderLock(lock);
        platform::RemoveTree(PathToNative(folder));
    }
}

qint64 FreeSpace(const QString &folder)
{
    return platform::FreeBytes(PathToNative(folder));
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
    const QRegularExpression leftover(
        QStringLiteral("^%1%2[A-Za-z0-9]{6}(%3)?$")
            .arg(QRegularExpression::escape(name), QRegularExpression::escape(WorkingMarker),
                 QRegularExpression::escape(SevenZipTemporarySuffix)));
    platform::DirectoryListing listing;
    if (listing.read(PathToNative(folder)))
        for (std::size_t i = 0; i < listing.size(); ++i)
            if (listing.entry(i).kind != platform::EntryKind::Folder &&
                leftover.match(PathFromNative(listing.name(i))).hasMatch())
                QFile::remove(folder + PathFromNative(listing.name(i)));

    do {
        m_working = finalPath + WorkingMarker + RandomSuffix();
    } while (platform::QueryPath(PathToNative(m_working)).kind != platform::PathKind::Missing);
    m_existed = platform::QueryPath(PathToNative(finalPath)).kind == platform::PathKind::File;
    if (m_existed)
        CopyFileReplacing(finalPath, m_working);
}

void ArchiveWork::commit()
{
    if (m_working.isEmpty())
        return;
    if (!m_existed)
        QFile::setPermissions(m_working, QFile::ReadOwner | QFile::WriteOwner);
    const int error = platform::ReplaceFile(PathToNative(m_working), PathToNative(m_final));
    if (error != 0)
        throw TarselError(SystemErrorText(error));
    m_working.clear();
}

void ArchiveWork::abandon()
{
    if (m_working.isEmpty())
        return;
    QFile::remove(m_working);
    QFile::remove(m_working + SevenZipTemporarySuffix);
    m_working.clear();
}
