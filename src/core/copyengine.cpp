#include "core/copyengine.h"

#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace
{

qsizetype LastDelimiter(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(PathDelimiter());
#ifdef Q_OS_WIN
    return std::max(cut, path.lastIndexOf(u':'));
#else
    return cut;
#endif
}

struct CopyOutcome {
    QString message; // the whole text of the error, empty when the copy was made
    QString reason;  // why, in the system's words where it has them
};

// Copies and tells why it could not. targetExists is what a query of the target has just found.
CopyOutcome CopyFailure(const QString &source, const platform::NativeString &nativeSource,
                        const QString &target, bool targetExists,
                        const std::function<void(std::int64_t)> &progress)
{
    const platform::CopyResult result =
        platform::CopyFileReplacing(nativeSource, PathToNative(target), targetExists, progress);
    switch (result.status) {
    case platform::CopyStatus::Done:
        return {};
    case platform::CopyStatus::SameFile:
        return {QStringLiteral("Copie refusée : \"%1\" et \"%2\" sont le même fichier")
                    .arg(DisplayPath(source), DisplayPath(target)),
                QStringLiteral("même fichier que la cible \"%1\"").arg(DisplayPath(target))};
    case platform::CopyStatus::NotRegularFile:
        return {QStringLiteral("Copie refusée : \"%1\" n'est pas un fichier ordinaire")
                    .arg(DisplayPath(source)),
                QStringLiteral("pas un fichier ordinaire")};
    case platform::CopyStatus::SourceChanged:
        return {QStringLiteral("Copie abandonnée : \"%1\" a changé pendant sa copie, \"%2\" est "
                               "resté tel qu'il était")
                    .arg(DisplayPath(source), DisplayPath(target)),
                QStringLiteral("a changé pendant sa copie")};
    case platform::CopyStatus::Failed:
        break;
    }
    const QString reason = SystemErrorText(result.error);
    return {QStringLiteral("Echec de la copie de \"%1\" vers \"%2\" : %3")
                .arg(DisplayPath(source), DisplayPath(target), reason),
            reason};
}

} // namespace

QString FolderPart(const QString &path)
{
    return path.left(LastDelimiter(path) + 1);
}

QString NamePart(const QString &path)
{
    return path.mid(LastDelimiter(path) + 1);
}

QString TargetFolderFor(const QString &path, int sourceLength, const QString &targetText)
{
    return targetText + FolderPart(path).mid(sourceLength);
}

bool ForceDirectories(const QString &folder)
{
    return platform::CreateFolders(PathToNative(folder)) == 0;
}

qint64 FileLastWriteTime(const QString &path)
{
    const platform::PathInfo info = platform::QueryPath(PathToNative(path));
    return info.kind == platform::PathKind::Missing ? 0 : UtcToLocalMsecs(info.lastWriteUtcMsecs);
}

bool IsLater(qint64 source, qint64 target)
{
    return source > target;
}

bool SameFolder(const QString &a, const QString &b)
{
    return a == b || platform::SameEntry(PathToNative(a), PathToNative(b));
}

void CopyFileReplacing(const QString &source, const QString &target)
{
    const bool targetExists =
        platform::QueryPath(PathToNative(target)).kind != platform::PathKind::Missing;
    const CopyOutcome failure = CopyFailure(source, PathToNative(source), target, targetExists, {});
    if (!failure.message.isEmpty())
        throw TarselError(failure.message);
}

CopySummary RunCopy(const QStringList &paths, const QString &sourceText, const QString &targetText,
                    bool force, CopySink &sink, CopyMode mode)
{
    const int sourceLength = int(sourceText.size());
    const int rows = int(paths.size());

    // Target folders known to be there, those of them this run made (empty at first: a target
    // inside one that this run has not tried yet is known to be missing without asking), and
    // those that could not be made. A folder that was there already loses the temporary files
    // an interrupted copy left in it.
    QSet<QString> readyFolders;
    QSet<QString> createdFolders;
    QHash<QString, int> failedFolders; // with the system's reason
    enum class Prepared { Ready, Created, Failed };
    const auto prepareFolder = [&](const QString &folder) {
        if (readyFolders.contains(folder))
            return Prepared::Ready;
        if (failedFolders.contains(folder))
            return Prepared::Failed;
        const platform::NativeString nativeFolder = PathToNative(folder);
        if (platform::QueryPath(nativeFolder).kind == platform::PathKind::Folder) {
            platform::RemoveCopyTemporaries(nativeFolder);
            readyFolders.insert(folder);
            return Prepared::Ready;
        }
        const int error = platform::CreateFolders(nativeFolder);
        if (error == 0) {
            readyFolders.insert(folder);
            createdFolders.insert(folder);
            return Prepared::Created;
        }
        failedFolders.insert(folder, error);
        sink.message(QStringLiteral("Echec: Création de dossier\r") + DisplayPath(folder));
        return Prepared::Failed;
    };

    // First pass: the target folders, except those of hidden files.
    for (int row = 0; row < rows; ++row) {
        const QString &path = paths[row];
        if (platform::IsHiddenEntry(PathToNative(path)))
            continue;
        if (prepareFolder(TargetFolderFor(path, sourceLength, targetText)) == Prepared::Created)
            sink.setRowWord(row, CopyWords::Created, true);
    }

    // Second pass: the files, strictly in row order. A file whose folder the first pass did not
    // make (a hidden file alone in its folder) gets it made now.
    CopySummary summary;
    QSet<QString> tried;
    const std::function<void(std::int64_t)> progress = [&sink](std::int64_t bytes) {
        sink.bytesCopied(bytes);
    };
    for (int row = 0; row < rows; ++row) {
        const QString &path = paths[row];
        sink.setRowWord(row, QString(), false);
        sink.fileStarted(row, path);
        const platform::NativeString nativePath = PathToNative(path);
        const platform::PathInfo source = platform::QueryPath(nativePath);
        if (source.kind != platform::PathKind::File) {
            // Gone, or no longer a file, since the walk selected it.
            ++summary.failed;
            sink.setRowWord(row, CopyWords::Failed, false);
            sink.fileFailed(row, path,
                            source.kind == platform::PathKind::Missing
                                ? SystemErrorText(source.error)
                                : QStringLiteral("n'est plus un fichier"));
            continue;
        }
        const QString folder = TargetFolderFor(path, sourceLength, targetText);
        const QString target = folder + NamePart(path);
        const bool knownMissing = (createdFolders.contains(folder) && !tried.contains(target)) ||
                                  failedFolders.contains(folder);
        const platform::PathInfo existing =
            knownMissing ? platform::PathInfo{} : platform::QueryPath(PathToNative(target));
        const bool replacing = existing.kind == platform::PathKind::File;
        // Both times are UTC here: the local offset would be added to both alike. A missing
        // target makes any source later.
        if (!force && replacing && !IsLater(source.lastWriteUtcMsecs, existing.lastWriteUtcMsecs)) {
            sink.setRowWord(row, CopyWords::Kept, false);
            continue;
        }
        sink.setRowWord(row, replacing ? CopyWords::Replaced : CopyWords::Created, false);
        if (knownMissing)
            tried.insert(target);
        try {
            if (sink.isExcluded(path)) {
                sink.setRowWord(row, CopyWords::Ignored, false);
            } else if (prepareFolder(folder) == Prepared::Failed) {
                ++summary.failed;
                sink.setRowWord(row, CopyWords::Failed, false);
                sink.fileFailed(row, path, SystemErrorText(failedFolders.value(folder)));
            } else if (mode == CopyMode::Stage && existing.kind == platform::PathKind::Missing &&
                       platform::ShareFile(nativePath, PathToNative(target)) !=
                           platform::Shared::No) {
                sink.bytesCopied(source.size);
            } else if (const CopyOutcome failure =
                           CopyFailure(path, nativePath, target,
                                       existing.kind != platform::PathKind::Missing, progress);
                       !failure.message.isEmpty()) {
                ++summary.failed;
                sink.setRowWord(row, CopyWords::Failed, false);
                sink.fileFailed(row, path, failure.reason);
            }
        } catch (const std::exception &e) {
            sink.message(QStringLiteral("ERR:Copy_File =>") + errorMessage(e));
        }
    }
    return summary;
}
