#include "core/copyengine.h"

#include "core/coretexts.h"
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
    QString warning; // what the user should know of a copy that was made all the same
};

// What a copy of source to target came to.
CopyOutcome Describe(const QString &source, const QString &target,
                     const platform::CopyResult &result)
{
    switch (result.status) {
    case platform::CopyStatus::Done:
        if (result.timeError == 0)
            return {};
        return {{},
                {},
                CoreTexts::TimeNotKept.arg(DisplayPath(target), SystemErrorText(result.timeError))};
    case platform::CopyStatus::SameFile:
        return {CoreTexts::SameFileRefused.arg(DisplayPath(source), DisplayPath(target)),
                CoreTexts::SameFileReason.arg(DisplayPath(target)),
                {}};
    case platform::CopyStatus::NotRegularFile:
        return {
            CoreTexts::NotRegularRefused.arg(DisplayPath(source)), CoreTexts::NotRegularReason, {}};
    case platform::CopyStatus::SourceChanged:
        return {CoreTexts::ChangedAbandoned.arg(DisplayPath(source), DisplayPath(target)),
                CoreTexts::ChangedReason,
                {}};
    case platform::CopyStatus::Failed:
        break;
    }
    const QString system = SystemErrorText(result.error);
    return {CoreTexts::CopyFailed.arg(DisplayPath(source), DisplayPath(target), system),
            result.nameRefused ? CoreTexts::TargetRefused.arg(DisplayPath(target), system) : system,
            {}};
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
bool IsHiddenPath(platform::NativeStringView path, [[maybe_unused]] std::size_t nameStart)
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
    enum class Step { NotAFile, Kept, SinkFailed, Excluded, Failed, Copy };

    int row = 0;
    Step step = Step::Copy;
    bool replacing = false;
    QString path;
    QString target;
    QString pendingKey;   // the target as pendingTargets holds it
    QString reason;       // why the row failed before any copy
    QString sinkError;    // what the sink threw while the row was decided
    QStringList messages; // said in the row's turn: its folder could not be made
    std::unique_ptr<platform::SourceFile> source;
    std::shared_ptr<const platform::TargetFolder> folder;
    platform::NativeString name;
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
    row.outcome = Describe(
        row.path, row.target,
        platform::CopyFileReplacing(*row.source, *row.folder, row.name, row.existing, progress));
}

// The open folders from the target's own folder down to the one in use. Rows come folder after
// folder in walk order, so moving to the next row's folder mostly opens one folder or two; the
// folders that rows still being copied write to stay open with those rows.
class TargetFolders
{
public:
    struct Entered {
        std::shared_ptr<const platform::TargetFolder> folder; // null when not entered
        int error = 0;
        bool missing = false; // not there, and not to be made
        bool link = false;    // a link stands where a folder should be
        bool created = false; // this call made the folder
    };

    explicit TargetFolders(platform::NativeString root) : m_root(std::move(root)) {}

    // relative: the folder below the target's own folder, each name followed by the delimiter
    // (empty: the target's own folder). Made, with its missing parents, when create is set.
    Entered enter(platform::NativeStringView relative, bool create)
    {
        bool created = false;
        if (m_open.empty()) {
            auto root = std::make_shared<platform::TargetFolder>(m_root, create);
            if (root->error() != 0)
                return failure(*root);
            created = root->created();
            m_open.emplace_back(platform::NativeString(), std::move(root));
        }
        std::size_t depth = 1;
        for (std::size_t start = 0; start < relative.size();) {
            std::size_t end = relative.find(platform::Delimiter, start);
            if (end == platform::NativeStringView::npos)
                end = relative.size();
            const platform::NativeStringView name = relative.substr(start, end - start);
            start = end + 1;
            if (name.empty())
                continue;
            if (depth < m_open.size() && m_open[depth].first == name) {
                created = false;
                ++depth;
                continue;
            }
            m_open.resize(depth);
            auto folder =
                std::make_shared<platform::TargetFolder>(*m_open[depth - 1].second, name, create);
            if (folder->error() != 0)
                return failure(*folder);
            created = folder->created();
            m_open.emplace_back(platform::NativeString(name), std::move(folder));
            ++depth;
        }
        return {m_open[depth - 1].second, 0, false, false, created};
    }

private:
    static Entered failure(const platform::TargetFolder &folder)
    {
        return {nullptr, folder.error(), folder.missing(), folder.isLink(), false};
    }

    const platform::NativeString m_root;
    std::vector<std::pair<platform::NativeString, std::shared_ptr<platform::TargetFolder>>> m_open;
};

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

bool IsLater(qint64 source, qint64 target, qint64 stepMsecs)
{
    return source - target >= std::max<qint64>(stepMsecs, 1);
}

void TargetNames::add(const QString &name)
{
    m_names.insert(name);
    m_folded.insert(name.toCaseFolded(), name);
}

QString TargetNames::clashWith(const QString &name, bool found) const
{
    if (!found || m_names.contains(name))
        return {};
    return m_folded.value(name.toCaseFolded(), name);
}

bool SameFolder(const QString &a, const QString &b)
{
    return a == b || platform::SameEntry(PathToNative(a), PathToNative(b));
}

void CopyFileReplacing(const QString &source, const QString &target)
{
    const CopyOutcome failure =
        Describe(source, target,
                 platform::CopyFileReplacing(PathToNative(source), PathToNative(target), true, {}));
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
    TargetFolders tree(PathToNative(targetText));

    // What the file systems of the target keep, asked once per volume.
    QHash<std::uint64_t, platform::TargetTraits> traitsByVolume;
    const auto traitsOf = [&](const platform::TargetFolder &folder) {
        auto found = traitsByVolume.constFind(folder.volume());
        if (found == traitsByVolume.cend())
            found = traitsByVolume.insert(folder.volume(), platform::ProbeTarget(folder));
        return *found;
    };

    // The target folders prepared so far: there already, made by this run (empty at first: a
    // target inside one that this run has not tried yet is known to be missing without asking),
    // or not made, with the system's reason. A folder that was there already loses the
    // temporary files an interrupted copy left in it once the run writes into it (that copy
    // was writing there, so its file is written again): a run that keeps every file reads no
    // target folder.
    enum class Prepared { Unknown, Ready, Created, Failed };
    struct Folder {
        Prepared state = Prepared::Unknown;
        int error = 0;
        bool link = false;
        bool tidied = false;
        // On a target that ignores letter case: the names the folder holds.
        std::shared_ptr<TargetNames> names;
    };
    QHash<QString, Folder> folders;
    // Enters the folder (relative: below the target's own folder), made when create is set.
    // Created only when this call made the folder, Ready for one there or made before, Unknown
    // when it is missing and not to be made. messages receives the failure to make the folder,
    // to be said in its row's turn; without it the sink hears it at once.
    struct Prepare {
        Prepared state;
        std::shared_ptr<const platform::TargetFolder> folder;
    };
    const auto prepareFolder = [&](const QString &folder, platform::NativeStringView relative,
                                   bool create, QStringList *messages) -> Prepare {
        Folder &known = folders[folder];
        if (known.state == Prepared::Failed)
            return {Prepared::Failed, nullptr};
        const TargetFolders::Entered entered = tree.enter(relative, create);
        if (entered.folder) {
            const bool first = known.state == Prepared::Unknown;
            if (first) {
                known.state = entered.created ? Prepared::Created : Prepared::Ready;
                known.tidied = entered.created;
                if (traitsOf(*entered.folder).caseInsensitive) {
                    known.names = std::make_shared<TargetNames>();
                    if (!entered.created) {
                        std::vector<platform::NativeString> names;
                        platform::TidyTargetFolder(*entered.folder, &names);
                        for (const platform::NativeString &name : names)
                            known.names->add(PathFromNative(name));
                        known.tidied = true;
                    }
                }
            }
            return {first && entered.created ? Prepared::Created : Prepared::Ready, entered.folder};
        }
        if (entered.missing && !create)
            return {Prepared::Unknown, nullptr};
        known = {Prepared::Failed, entered.error, entered.link, false, nullptr};
        const QString text = CoreTexts::FolderNotMade + DisplayPath(folder);
        if (messages)
            *messages << text;
        else
            sink.message(text);
        return {Prepared::Failed, nullptr};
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
        const QString relative = PathFromNative(folder).mid(sourceLength);
        const QString targetFolder = targetText + relative;
        if (const auto known = folders.constFind(targetFolder);
            known != folders.cend() && known->state != Prepared::Unknown)
            continue;
        if (prepareFolder(targetFolder, PathToNative(relative), true, nullptr).state ==
            Prepared::Created)
            sink.setRowResult(row, RowResult::Created, true);
    }

    // Second pass: the files. Each row is decided in row order: kept or not from the time the
    // walk read and its target asked once, relative to its open folder, unless it is known to
    // be missing; only a source to be copied is opened, and asked once. Its folder is made when
    // the first pass did not (a hidden file alone in its folder). Small files are then copied by
    // the workers while the next rows are decided; every word, failure and message reaches the
    // sink from this thread, strictly in row order, once the row's copy is done.
    CopySummary summary;
    // The hashes of the targets already decided in folders this run made: a target whose hash
    // is there (the same target twice, or another with the same hash) is asked again.
    QSet<std::size_t> tried;
    // The targets that rows under way write; case-folded where the target ignores letter case.
    QSet<QString> pendingTargets;
    // The folders of the row decided last, which the next rows share as a rule, and what is
    // known of its target folder: open, or null when it is missing or could not be made.
    QString targetFolder;
    platform::NativeString relativeFolder;
    platform::NativeString nativeSourceFolder;
    Folder target;
    std::shared_ptr<const platform::TargetFolder> targetHandle;
    platform::TargetTraits traits;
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
            for (const QString &text : std::as_const(row.messages))
                sink.message(text);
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
                if (row.outcome.message.isEmpty()) {
                    if (!row.outcome.warning.isEmpty())
                        sink.warning(row.outcome.warning);
                    return;
                }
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
        pendingTargets.remove(row->pendingKey);
        say(*row);
    };
    // The row's folder, entered (or made, with create) when it is not open yet.
    const auto enterFolder = [&](PendingRow &row, bool create) {
        const Prepare entered = prepareFolder(targetFolder, relativeFolder, create, &row.messages);
        target = folders.value(targetFolder);
        targetHandle = entered.folder;
        if (targetHandle)
            traits = traitsOf(*targetHandle);
    };

    const auto decide = [&](PendingRow &row) {
        const platform::NativeStringView native = rows.nativePath(row.row);
        const std::size_t nativeNameStart = NativeNameStart(native);
        row.path = rows.path(row.row);
        const QString &path = row.path;
        qint64 sourceTime = rows.lastWriteUtcMsecs(row.row);
        if (sourceTime == SelectionRows::UnknownTime) {
            const platform::PathInfo source = platform::QueryPath(platform::NativeString(native));
            if (source.kind != platform::PathKind::File) {
                row.step = PendingRow::Step::NotAFile;
                row.reason = source.kind == platform::PathKind::Missing
                                 ? SystemErrorText(source.error)
                                 : CoreTexts::NoLongerAFile;
                return;
            }
            sourceTime = source.lastWriteUtcMsecs;
        }
        const qsizetype nameStart = LastDelimiter(path) + 1;
        if (native.substr(0, nativeNameStart) != nativeSourceFolder) {
            nativeSourceFolder = native.substr(0, nativeNameStart);
            const QString relative = FolderPart(path).mid(sourceLength);
            targetFolder = targetText + relative;
            relativeFolder = PathToNative(relative);
            targetHandle.reset();
            traits = {};
            target = folders.value(targetFolder);
            if (target.state != Prepared::Failed)
                enterFolder(row, false);
        }
        const platform::NativeStringView nativeName = native.substr(nativeNameStart);
        // The target's text and its key in pendingTargets, made only when needed: a row kept
        // needs neither.
        const auto makeTarget = [&] {
            if (row.target.isEmpty()) {
                row.target = targetFolder + path.mid(nameStart);
                row.pendingKey = traits.caseInsensitive ? row.target.toCaseFolded() : row.target;
            }
        };
        // A target that a row still under way writes is asked once that row is done.
        if (!pendingTargets.isEmpty()) {
            makeTarget();
            if (pendingTargets.contains(row.pendingKey))
                while (!pending.empty())
                    sayFirst();
        }
        const bool inMadeFolder =
            targetHandle && target.state == Prepared::Created && !traits.caseInsensitive;
        if (inMadeFolder)
            makeTarget();
        const bool knownMissing =
            !targetHandle || (inMadeFolder && !tried.contains(qHash(row.target)));
        if (!knownMissing)
            row.existing = platform::QueryEntry(*targetHandle, nativeName);
        const bool found = row.existing.kind != platform::PathKind::Missing;
        // A link in place of the file is replaced by the copy, whatever its time.
        row.replacing = row.existing.kind == platform::PathKind::File;
        const QString clash =
            target.names ? target.names->clashWith(path.mid(nameStart), found) : QString();
        // Both times are UTC here: the local offset would be added to both alike. A missing
        // target makes any source later.
        if (!force && clash.isEmpty() && row.replacing && !row.existing.isLink &&
            !IsLater(sourceTime, row.existing.lastWriteUtcMsecs, traits.timeStepMsecs)) {
            row.step = PendingRow::Step::Kept;
            return;
        }
        makeTarget();
        if (knownMissing)
            tried.insert(qHash(row.target));
        try {
            if (sink.isExcluded(path)) {
                row.step = PendingRow::Step::Excluded;
            } else if (!clash.isEmpty()) {
                row.step = PendingRow::Step::Failed;
                row.replacing = false;
                row.reason = CoreTexts::NameClash.arg(DisplayPath(clash));
            } else {
                if (!targetHandle && target.state != Prepared::Failed)
                    enterFolder(row, true);
                if (target.state == Prepared::Failed) {
                    row.step = PendingRow::Step::Failed;
                    row.reason =
                        target.link ? CoreTexts::LinkInTarget : SystemErrorText(target.error);
                }
            }
        } catch (const std::exception &e) {
            row.step = PendingRow::Step::SinkFailed;
            row.sinkError = errorMessage(e);
        }
        if (row.step != PendingRow::Step::Copy)
            return;
        row.source = std::make_unique<platform::SourceFile>(platform::NativeString(native));
        const platform::PathInfo &source = row.source->info();
        if (source.kind != platform::PathKind::File) {
            row.step = PendingRow::Step::NotAFile;
            row.reason = source.kind == platform::PathKind::Missing ? SystemErrorText(source.error)
                                                                    : CoreTexts::NoLongerAFile;
            row.source.reset();
            return;
        }
        if (target.names)
            target.names->add(path.mid(nameStart));
        if (!target.tidied) {
            platform::TidyTargetFolder(*targetHandle, nullptr);
            target.tidied = folders[targetFolder].tidied = true;
        }
        row.folder = targetHandle;
        row.name = platform::NativeString(nativeName);
        // A staged file is linked (or cloned) here: that costs less than handing it to a worker,
        // which then only copies what could not be shared.
        if (mode == CopyMode::Stage && !found &&
            platform::ShareFile(*row.source, *row.folder, row.name) != platform::Shared::No) {
            row.shared = true;
            row.bytes = source.size;
            row.source.reset();
            return;
        }
        pendingTargets.insert(row.pendingKey);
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
