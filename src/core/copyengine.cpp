#include "core/copyengine.h"

#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "core/platform/threads.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Copies and tells why it could not. existing is what a query of the target has just found.
CopyOutcome CopyFailure(const QString &source, const platform::SourceFile &opened,
                        const QString &target, const platform::NativeString &nativeTarget,
                        const platform::PathInfo &existing,
                        const std::function<void(std::int64_t)> &progress)
{
    const platform::CopyResult result =
        platform::CopyFileReplacing(opened, nativeTarget, existing, progress);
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

// Where the name begins in a path as the system spells it.
std::size_t NativeNameStart(platform::NativeStringView path)
{
#ifdef Q_OS_WIN
    const std::size_t cut = path.find_last_of(L"\\:");
#else
    const std::size_t cut = path.rfind(platform::Delimiter);
#endif
    return cut == platform::NativeStringView::npos ? 0 : cut + 1;
}

// Only a name that begins with a dot can be hidden on POSIX: the other paths are not asked.
bool IsHiddenPath(platform::NativeStringView path, std::size_t nameStart)
{
#ifndef Q_OS_WIN
    if (nameStart >= path.size() || path[nameStart] != '.')
        return false;
#endif
    return platform::IsHiddenEntry(platform::NativeString(path));
}

// A file up to this size is copied by the workers, a few files at a time; a bigger one by the
// calling thread in its turn, its progress told as it goes.
constexpr qint64 SmallFileBytes = 1024 * 1024;
// Rows decided, and their copies handed to the workers, ahead of the row whose words go out.
constexpr std::size_t RowsAhead = 64;

// One row of the second pass, from its decision to its words.
struct PendingRow {
    enum class Step { NotAFile, Kept, SinkFailed, Excluded, FolderFailed, Copy };

    int row = 0;
    Step step = Step::Copy;
    bool replacing = false;
    QString path;
    QString target;
    QString reason;       // why the row failed before any copy
    QString sinkError;    // what the sink threw while the row was decided
    QStringList messages; // said after the row's word: its folder could not be made
    std::unique_ptr<platform::SourceFile> source;
    platform::NativeString nativeTarget;
    platform::PathInfo existing;
    bool onWorker = false;
    bool shared = false; // staged without a copy: linked or cloned by the deciding thread
    // Written by whoever copies; read by the calling thread once the copy is done.
    CopyOutcome outcome;
    qint64 bytes = 0;
    bool done = false;
    bool dropped = false; // its copy never began: the copy stopped first
};

void CopyRow(PendingRow &row, const std::function<void(std::int64_t)> &progress)
{
    row.outcome =
        CopyFailure(row.path, *row.source, row.target, row.nativeTarget, row.existing, progress);
}

// Threads that copy small files while the calling thread decides the next rows and gives the
// words of the finished ones. They only copy: the sink is never called from them.
class CopyWorkers
{
public:
    explicit CopyWorkers(int count) : m_count(count) {}

    ~CopyWorkers()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_work.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    CopyWorkers(const CopyWorkers &) = delete;
    CopyWorkers &operator=(const CopyWorkers &) = delete;

    // A row that no worker takes (none could start: the user's limit on processes) is copied by
    // the caller in its turn.
    void submit(PendingRow &row)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_started) {
                m_started = true;
                platform::StartThreads(m_threads, m_count, [this] { work(); });
            }
            if (m_threads.empty())
                return;
            row.onWorker = true;
            m_queue.push_back(&row);
        }
        m_work.notify_one();
    }

    // The rows no worker has taken yet are not copied: they are done at once, dropped.
    void dropWaiting()
    {
        const std::lock_guard lock(m_mutex);
        for (PendingRow *row : m_queue) {
            row->dropped = true;
            row->done = true;
        }
        m_queue.clear();
    }

    // Wakes only when this row is done: the caller waits for a row some way ahead of the first
    // and then says all the rows before it, one wake-up for many rows.
    void waitFor(const PendingRow &row)
    {
        std::unique_lock lock(m_mutex);
        if (row.done)
            return;
        m_awaited = &row;
        m_done.wait(lock, [&row] { return row.done; });
        m_awaited = nullptr;
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            PendingRow &row = *m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            CopyRow(row, [&row](std::int64_t bytes) { row.bytes += bytes; });
            lock.lock();
            row.done = true;
            if (m_awaited == &row)
                m_done.notify_one();
        }
    }

    const int m_count;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::deque<PendingRow *> m_queue;
    std::vector<std::thread> m_threads;
    const PendingRow *m_awaited = nullptr;
    bool m_started = false;
    bool m_stopping = false;
};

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
    const platform::NativeString nativeTarget = PathToNative(target);
    const platform::PathInfo existing = platform::QueryPath(nativeTarget);
    const platform::SourceFile opened(PathToNative(source));
    const CopyOutcome failure = CopyFailure(source, opened, target, nativeTarget, existing, {});
    if (!failure.message.isEmpty())
        throw TarselError(failure.message);
}

int CopyWorkerThreads()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 2, 4);
}

CopySummary RunCopy(const SelectionRows &rows, const QString &sourceText, const QString &targetText,
                    bool force, CopySink &sink, CopyMode mode, int workers)
{
    const int sourceLength = int(sourceText.size());
    const int rowCount = rows.size();

    // The target folders prepared so far: there already, made by this run (empty at first: a
    // target inside one that this run has not tried yet is known to be missing without asking),
    // or not made, with the system's reason. A folder that was there already loses the
    // temporary files an interrupted copy left in it.
    enum class Prepared { Unknown, Ready, Created, Failed };
    struct Folder {
        Prepared state = Prepared::Unknown;
        int error = 0;
    };
    QHash<QString, Folder> folders;
    // Returns Created only when this call made the folder, Ready for one made before. messages
    // receives the failure to make the folder, to be said in its row's turn; without it the
    // sink hears it at once.
    const auto prepareFolder = [&](const QString &folder, QStringList *messages) {
        if (const auto found = folders.constFind(folder); found != folders.cend())
            return found->state == Prepared::Failed ? Prepared::Failed : Prepared::Ready;
        const platform::NativeString nativeFolder = PathToNative(folder);
        if (platform::QueryPath(nativeFolder).kind == platform::PathKind::Folder) {
            platform::RemoveCopyTemporaries(nativeFolder);
            folders.insert(folder, {Prepared::Ready});
            return Prepared::Ready;
        }
        const int error = platform::CreateFolders(nativeFolder);
        if (error == 0) {
            folders.insert(folder, {Prepared::Created});
            return Prepared::Created;
        }
        folders.insert(folder, {Prepared::Failed, error});
        const QString text = QStringLiteral("Echec: Création de dossier\r") + DisplayPath(folder);
        if (messages)
            *messages << text;
        else
            sink.message(text);
        return Prepared::Failed;
    };

    // First pass: the target folders, except those of hidden files. A row in the folder of the
    // row before it has nothing to prepare; a path is converted once per folder.
    platform::NativeStringView lastFolder;
    bool anyFolder = false;
    for (int row = 0; row < rowCount; ++row) {
        const platform::NativeStringView native = rows.nativePath(row);
        const std::size_t nameStart = NativeNameStart(native);
        if (IsHiddenPath(native, nameStart))
            continue;
        const platform::NativeStringView folder = native.substr(0, nameStart);
        if (anyFolder && folder == lastFolder)
            continue;
        anyFolder = true;
        lastFolder = folder;
        if (sink.stopRequested())
            return {};
        if (prepareFolder(TargetFolderFor(PathFromNative(folder), sourceLength, targetText),
                          nullptr) == Prepared::Created)
            sink.setRowResult(row, RowResult::Created, true);
    }

    // Second pass: the files. Each row is decided in row order: its source opened and asked
    // once, its target asked once unless it is known to be missing, its folder made when the
    // first pass did not (a hidden file alone in its folder). Small files are then copied by
    // the workers while the next rows are decided; every word, failure and message reaches the
    // sink from this thread, strictly in row order, once the row's copy is done.
    CopySummary summary;
    // The hashes of the targets already decided in folders this run made: a target whose hash
    // is there (the same target twice, or another with the same hash) is asked again.
    QSet<std::size_t> tried;
    QSet<QString> pendingTargets;
    // The folders of the row decided last, which the next rows share as a rule, and what is
    // known of its target folder.
    QString targetFolder;
    Folder target;
    platform::NativeString nativeSourceFolder;
    platform::NativeString nativeTargetFolder;
    std::deque<std::unique_ptr<PendingRow>> pending;
    // Declared after the rows it copies: its threads end before the rows go.
    CopyWorkers copyWorkers(workers);
    const std::size_t ahead = workers > 0 ? RowsAhead : 1;
    const std::function<void(std::int64_t)> progress = [&sink](std::int64_t bytes) {
        sink.bytesCopied(bytes);
    };

    const auto say = [&](PendingRow &row) {
        // A row whose copy had not begun when the copy was asked to stop gets no word.
        if (row.dropped || (row.step == PendingRow::Step::Copy && !row.onWorker && !row.shared &&
                            sink.stopRequested()))
            return;
        const int index = row.row;
        sink.setRowResult(index, RowResult::NotTransferred, false);
        sink.fileStarted(index, row.path);
        if (row.step == PendingRow::Step::NotAFile) {
            // Gone, or no longer a file, since the walk selected it.
            ++summary.failed;
            sink.setRowResult(index, RowResult::Failed, false);
            sink.fileFailed(index, row.path, row.reason);
            return;
        }
        if (row.step == PendingRow::Step::Kept) {
            sink.setRowResult(index, RowResult::Kept, false);
            return;
        }
        sink.setRowResult(index, row.replacing ? RowResult::Replaced : RowResult::Created, false);
        if (row.step == PendingRow::Step::SinkFailed) {
            sink.message(QStringLiteral("ERR:Copy_File =>") + row.sinkError);
            return;
        }
        try {
            for (const QString &text : std::as_const(row.messages))
                sink.message(text);
            if (row.step == PendingRow::Step::Excluded) {
                sink.setRowResult(index, RowResult::Ignored, false);
                return;
            }
            if (row.step == PendingRow::Step::Copy) {
                if (!row.onWorker && !row.shared)
                    CopyRow(row, progress);
                else if (row.bytes > 0)
                    sink.bytesCopied(row.bytes);
                if (row.outcome.message.isEmpty())
                    return;
                row.reason = row.outcome.reason;
            }
            ++summary.failed;
            sink.setRowResult(index, RowResult::Failed, false);
            sink.fileFailed(index, row.path, row.reason);
        } catch (const std::exception &e) {
            sink.message(QStringLiteral("ERR:Copy_File =>") + errorMessage(e));
        }
    };
    const auto sayFirst = [&] {
        const std::unique_ptr<PendingRow> row = std::move(pending.front());
        pending.pop_front();
        if (row->onWorker) {
            if (sink.stopRequested())
                copyWorkers.dropWaiting();
            copyWorkers.waitFor(*row);
        }
        pendingTargets.remove(row->target);
        say(*row);
    };

    const auto decide = [&](PendingRow &row) {
        const platform::NativeStringView native = rows.nativePath(row.row);
        const std::size_t nativeNameStart = NativeNameStart(native);
        row.path = rows.path(row.row);
        const QString &path = row.path;
        const qsizetype nameStart = LastDelimiter(path) + 1;
        if (native.substr(0, nativeNameStart) != nativeSourceFolder) {
            nativeSourceFolder = native.substr(0, nativeNameStart);
            targetFolder = TargetFolderFor(path, sourceLength, targetText);
            nativeTargetFolder = PathToNative(targetFolder);
            target = folders.value(targetFolder);
        }
        const QString name = path.mid(nameStart);
        const platform::NativeStringView nativeName = native.substr(nativeNameStart);
        row.source = std::make_unique<platform::SourceFile>(platform::NativeString(native));
        const platform::PathInfo &source = row.source->info();
        if (source.kind != platform::PathKind::File) {
            row.step = PendingRow::Step::NotAFile;
            row.reason = source.kind == platform::PathKind::Missing
                             ? SystemErrorText(source.error)
                             : QStringLiteral("n'est plus un fichier");
            row.source.reset();
            return;
        }
        row.target = targetFolder + name;
        // A target that a row still under way writes is asked once that row is done.
        if (pendingTargets.contains(row.target))
            while (!pending.empty())
                sayFirst();
        const std::size_t targetHash = qHash(row.target);
        const bool knownMissing =
            (target.state == Prepared::Created && !tried.contains(targetHash)) ||
            target.state == Prepared::Failed;
        row.nativeTarget = nativeTargetFolder;
        row.nativeTarget.append(nativeName);
        if (!knownMissing)
            row.existing = platform::QueryPath(row.nativeTarget);
        row.replacing = row.existing.kind == platform::PathKind::File;
        // Both times are UTC here: the local offset would be added to both alike. A missing
        // target makes any source later.
        if (!force && row.replacing &&
            !IsLater(source.lastWriteUtcMsecs, row.existing.lastWriteUtcMsecs)) {
            row.step = PendingRow::Step::Kept;
            row.source.reset();
            return;
        }
        if (knownMissing)
            tried.insert(targetHash);
        try {
            if (sink.isExcluded(path)) {
                row.step = PendingRow::Step::Excluded;
            } else {
                if (target.state == Prepared::Unknown) {
                    prepareFolder(targetFolder, &row.messages);
                    target = folders.value(targetFolder);
                }
                if (target.state == Prepared::Failed) {
                    row.step = PendingRow::Step::FolderFailed;
                    row.reason = SystemErrorText(target.error);
                }
            }
        } catch (const std::exception &e) {
            row.step = PendingRow::Step::SinkFailed;
            row.sinkError = errorMessage(e);
        }
        if (row.step != PendingRow::Step::Copy) {
            row.source.reset();
            return;
        }
        // A staged file is linked (or cloned) here: that costs less than handing it to a worker,
        // which then only copies what could not be shared.
        if (mode == CopyMode::Stage && row.existing.kind == platform::PathKind::Missing &&
            platform::ShareFile(*row.source, row.nativeTarget) != platform::Shared::No) {
            row.shared = true;
            row.bytes = source.size;
            row.source.reset();
            return;
        }
        pendingTargets.insert(row.target);
        if (workers > 0 && source.size <= SmallFileBytes)
            copyWorkers.submit(row);
    };

    for (int index = 0; index < rowCount; ++index) {
        if (sink.stopRequested()) {
            copyWorkers.dropWaiting();
            break;
        }
        if (pending.size() >= ahead) {
            // Half of the rows ahead go out at once, after one wait for the last of them.
            const std::size_t batch = std::max<std::size_t>(ahead / 2, 1);
            if (pending[batch - 1]->onWorker)
                copyWorkers.waitFor(*pending[batch - 1]);
            for (std::size_t said = 0; said < batch; ++said)
                sayFirst();
        }
        auto row = std::make_unique<PendingRow>();
        row->row = index;
        decide(*row);
        pending.push_back(std::move(row));
    }
    while (!pending.empty())
        sayFirst();
    return summary;
}
