#include "core/copyengine.h"

#include "core/coretexts.h"
#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "core/platform/threads.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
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
    QString message;      // the whole text of the error, empty when the copy was made
    QString reason;       // why (ErrorReason)
    QString warning;      // what the user should know of a copy that was made all the same
    bool stopped = false; // the copy was asked to stop under way: nothing was written
};

// What a copy of source to target came to. intoTarget: the backup's target, not the staging
// folder of an archive, which is the program's own.
CopyOutcome Describe(const QString &source, const QString &target,
                     const platform::CopyResult &result, bool intoTarget)
{
    const ErrorSite site = intoTarget ? ErrorSite::Target : ErrorSite::Any;
    switch (result.status) {
    case platform::CopyStatus::Done:
        if (result.timeError == 0)
            return {};
        return {
            {},
            {},
            CoreTexts::TimeNotKept.arg(DisplayPath(target), ErrorReason(result.timeError, site))};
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
    case platform::CopyStatus::ReadBackDiffers:
        return {CoreTexts::CopyFailed.arg(DisplayPath(source), DisplayPath(target),
                                          CoreTexts::ReadBackReason),
                CoreTexts::ReadBackReason,
                {}};
    case platform::CopyStatus::Stopped:
        return {{}, {}, {}, true};
    case platform::CopyStatus::Failed:
        break;
    }
    // The name the target refused is the file's own: the folders above it were made before.
    const QString reason = result.nameRefused && intoTarget
                               ? ErrorReason(result.error, ErrorSite::TargetName,
                                             target.mid(LastDelimiter(target) + 1))
                               : ErrorReason(result.error, site);
    return {CoreTexts::CopyFailed.arg(DisplayPath(source), DisplayPath(target), reason),
            result.nameRefused ? CoreTexts::TargetRefused.arg(DisplayPath(target), reason) : reason,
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

// The path names an entry right in folder, which ends with the delimiter (or is empty).
bool LiesRightIn(platform::NativeStringView path, platform::NativeStringView folder)
{
    if (path.size() < folder.size() || path.substr(0, folder.size()) != folder)
        return false;
#ifdef Q_OS_WIN
    return path.find_first_of(L"\\:", folder.size()) == platform::NativeStringView::npos;
#else
    return path.find(platform::Delimiter, folder.size()) == platform::NativeStringView::npos;
#endif
}

// NativeNameStart, found faster when the path lies right in folder, as most rows lie in the
// folder of the row before them.
std::size_t NativeNameStartIn(platform::NativeStringView path, platform::NativeStringView folder)
{
    return LiesRightIn(path, folder) ? folder.size() : NativeNameStart(path);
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
    bool shared = false;    // staged without a copy: linked or cloned by the deciding thread
    bool verify = false;    // read back before it takes its name
    bool intoTarget = true; // not into the staging folder of an archive
    // Written by whoever copies; read by the calling thread once the copy is done.
    CopyOutcome outcome;
    qint64 bytes = 0;
    bool done = false;
    bool dropped = false; // its copy never began: the copy stopped first
};

// What a checked copy read of the source, to compare with what it reads back of its file: the
// check then costs one read of the copy, and none more of the source. BLAKE2b is the fastest of
// Qt's sound hashes here, as fast as MD5 and several times faster than SHA-256.
class ReadBackDigest final : public platform::ContentDigest
{
public:
    void add(const char *data, std::size_t length) override
    {
        m_hash.addData(QByteArrayView(data, qsizetype(length)));
    }
    std::string result() override { return m_hash.result().toStdString(); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Blake2b_256};
};

void CopyRow(PendingRow &row, const std::function<void(std::int64_t)> &progress,
             const std::function<bool()> &stopped = {})
{
    static const platform::DigestMaker Checked = [] {
        return std::unique_ptr<platform::ContentDigest>(std::make_unique<ReadBackDigest>());
    };
    static const platform::DigestMaker Unchecked;
    row.outcome =
        Describe(row.path, row.target,
                 platform::CopyFileReplacing(*row.source, *row.folder, row.name, row.existing,
                                             progress, stopped, row.verify ? Checked : Unchecked),
                 row.intoTarget);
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

// The targets of one folder's rows, asked ahead by a worker while the rows before them are
// decided: a run that keeps most files then waits on the system for its decisions alone.
struct TargetBatch {
    int begin = 0; // the rows of one source folder, in a row
    int end = 0;
    std::size_t nameStart = 0; // where the rows' names begin in their paths
    QString targetFolder;
    platform::NativeString relative; // below the target's own folder
    std::shared_ptr<const platform::TargetFolder> folder;
    std::vector<platform::PathInfo> entries; // by row from begin, once asked
    // Under the workers' lock: begun by a worker or by the deciding thread, and asked.
    bool taken = false;
    bool done = false;
};

void AskTargets(const SelectionRows &rows, TargetBatch &batch)
{
    batch.entries.reserve(std::size_t(batch.end - batch.begin));
    for (int row = batch.begin; row < batch.end; ++row) {
        const platform::NativeStringView native = rows.nativePath(row);
        batch.entries.push_back(
            platform::QueryEntry(*batch.folder, native.substr(batch.nameStart)));
    }
}

// Threads that copy small files, and ask the targets of the folders ahead, while the calling
// thread decides the next rows and gives the words of the finished ones. They only copy and ask:
// the sink is never called from them. Each task posted to the pool takes the first row (or
// batch) still waiting, so that what no worker has begun the caller may do itself.
class CopyWorkers
{
public:
    CopyWorkers(const SelectionRows &rows, int count) : m_rows(rows), m_pool(count, "tarsel-copy")
    {
    }

    CopyWorkers(const CopyWorkers &) = delete;
    CopyWorkers &operator=(const CopyWorkers &) = delete;

    // A row that no worker takes (none could start: the user's limit on processes) is copied by
    // the caller in its turn.
    void submit(PendingRow &row)
    {
        {
            const std::lock_guard lock(m_mutex);
            row.onWorker = true;
            m_queue.push_back(&row);
        }
        if (!m_pool.post([this] { copyNext(); })) {
            const std::lock_guard lock(m_mutex);
            m_queue.pop_back();
            row.onWorker = false;
        }
    }

    // False when no worker can ask it: the caller asks its targets itself.
    bool ask(TargetBatch &batch)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(&batch);
        }
        if (m_pool.post([this] { askNext(); }))
            return true;
        const std::lock_guard lock(m_mutex);
        m_batches.pop_back();
        return false;
    }

    // Once the batch's targets are asked: by a worker, or here when none has begun.
    void take(TargetBatch &batch)
    {
        std::unique_lock lock(m_mutex);
        if (!batch.taken) {
            m_batches.erase(std::find(m_batches.begin(), m_batches.end(), &batch));
            batch.taken = true;
            lock.unlock();
            AskTargets(m_rows, batch);
            return;
        }
        waitUntil(lock, batch.done);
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
        waitUntil(lock, row.done);
    }

private:
    void waitUntil(std::unique_lock<std::mutex> &lock, const bool &done)
    {
        if (done)
            return;
        m_awaited = &done;
        m_done.wait(lock, [&done] { return done; });
        m_awaited = nullptr;
    }

    // Under the lock.
    void finish(bool &done)
    {
        done = true;
        if (m_awaited == &done)
            m_done.notify_one();
    }

    void copyNext()
    {
        std::unique_lock lock(m_mutex);
        if (m_queue.empty())
            return;
        PendingRow &row = *m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        // A small file is copied whole: the sink, which tells a stop, is not asked from here.
        CopyRow(row, [&row](std::int64_t bytes) { row.bytes += bytes; });
        lock.lock();
        finish(row.done);
    }

    void askNext()
    {
        std::unique_lock lock(m_mutex);
        if (m_batches.empty())
            return;
        TargetBatch &batch = *m_batches.front();
        m_batches.pop_front();
        batch.taken = true;
        lock.unlock();
        AskTargets(m_rows, batch);
        lock.lock();
        finish(batch.done);
    }

    const SelectionRows &m_rows;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<PendingRow *> m_queue;
    std::deque<TargetBatch *> m_batches;
    const bool *m_awaited = nullptr;
    // Last: its threads end before the queues go.
    platform::ThreadPool m_pool;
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

KeepNewer WeighTarget(qint64 source, qint64 target, const platform::TargetTraits &traits)
{
    const qint64 step = std::max<qint64>(traits.timeStepMsecs, 1);
    const qint64 later = source - (target - traits.shiftMsecs);
    // Unknown shift: only the same time and size tell an unchanged file.
    if (!traits.timesTrusted)
        return std::abs(later) < step ? KeepNewer::KeepWhenSameSize : KeepNewer::Copy;
    if (std::abs(later) < step)
        return KeepNewer::Keep;
    if (!traits.localTimes)
        return later > 0 ? KeepNewer::Copy : KeepNewer::Keep;
    // Local times: a clock change since the target was written moves it by an hour either way.
    // Exactly an hour off is that change, unless the size tells an edit; a target that looks
    // less than an hour newer may be older in truth, and an edit is never kept out.
    if (std::abs(std::abs(later) - platform::HourMsecs) < step)
        return KeepNewer::KeepWhenSameSize;
    return later > -platform::HourMsecs ? KeepNewer::Copy : KeepNewer::Keep;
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
    const CopyOutcome failure = Describe(
        source, target,
        platform::CopyFileReplacing(PathToNative(source), PathToNative(target), true, {}), true);
    if (!failure.message.isEmpty())
        throw TarselError(failure.message);
}

int CopyWorkerThreads(CopyMode mode)
{
    if (mode == CopyMode::Verify)
        return 8;
    return std::clamp(int(std::thread::hardware_concurrency()), 2, 4);
}

namespace
{

// A folder with fewer rows has its targets asked by the deciding thread itself: handing them to a
// worker would cost more in wake-ups than it saves.
constexpr int BatchRowsAtLeast = 8;
// Folders whose targets are asked ahead of the row being decided, each held open meanwhile, and
// the rows looked at ahead to find them, at most.
constexpr std::size_t BatchesAhead = 8;
constexpr int RowsLookedAhead = 4096;

// What tells a target apart from the others, for the targets this run writes.
std::size_t WrittenKey(platform::NativeStringView folder, platform::NativeStringView name)
{
    const std::hash<platform::NativeStringView> hash;
    return hash(folder) * 31 + hash(name);
}

// One copy of the rows' files into the target tree: the first pass prepares the target folders,
// the second decides each row and gives its words (see RunCopy).
class CopyRun
{
public:
    CopyRun(const SelectionRows &rows, const QString &sourceText, const QString &targetText,
            bool force, CopySink &sink, CopyMode mode, int workers)
        : m_rows(rows), m_rowCount(rows.size()), m_sourceLength(int(sourceText.size())),
          m_targetText(targetText), m_force(force), m_sink(sink), m_mode(mode), m_workers(workers),
          m_asking(workers > 0), m_tree(PathToNative(targetText)),
          m_progress([&sink](std::int64_t bytes) { sink.bytesCopied(bytes); }),
          m_stopped([&sink] { return sink.stopRequested(); }), m_copyWorkers(rows, workers)
    {
    }

    CopySummary run();

private:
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
    struct Prepare {
        Prepared state;
        std::shared_ptr<const platform::TargetFolder> folder;
    };

    platform::TargetTraits traitsOf(const platform::TargetFolder &folder);
    Prepare prepareFolder(const QString &folder, platform::NativeStringView relative, bool create,
                          QStringList *messages);
    bool prepareFolders();
    void say(PendingRow &row);
    void sayFirst();
    void enterFolder(PendingRow &row, bool create);
    void enterSourceFolder(PendingRow &row, platform::NativeStringView folder, const QString &path);
    void askAhead(int row);
    platform::PathInfo queryTarget(const PendingRow &row, platform::NativeStringView name) const;
    void decide(PendingRow &row);

    const SelectionRows &m_rows;
    const int m_rowCount;
    const int m_sourceLength;
    const QString m_targetText;
    const bool m_force;
    CopySink &m_sink;
    const CopyMode m_mode;
    const int m_workers;
    bool m_asking; // the targets of the folders ahead are asked by the workers
    TargetFolders m_tree;
    const std::function<void(std::int64_t)> m_progress;
    // Asked by the copies of this thread between their chunks.
    const std::function<bool()> m_stopped;
    // What the file systems of the target keep, asked once per volume.
    QHash<std::uint64_t, platform::TargetTraits> m_traitsByVolume;
    QHash<QString, Folder> m_folders;
    CopySummary m_summary;
    // The hashes of the targets already decided in folders this run made: a target whose hash
    // is there (the same target twice, or another with the same hash) is asked again.
    QSet<std::size_t> m_tried;
    // The targets that rows under way write; case-folded where the target ignores letter case.
    QSet<QString> m_pendingTargets;
    // The targets this run has written or is writing (WrittenKey): one of them asked ahead is
    // asked again.
    std::unordered_set<std::size_t> m_written;
    // The folders of the row decided last, which the next rows share as a rule, and what is
    // known of its target folder: open, or null when it is missing or could not be made.
    QString m_targetFolder;
    platform::NativeString m_relativeFolder;
    platform::NativeString m_nativeSourceFolder;
    Folder m_target;
    std::shared_ptr<const platform::TargetFolder> m_targetHandle;
    platform::TargetTraits m_traits;
    // The batch of the folder being decided, the batches asked ahead, and the first row not
    // looked at for them yet.
    std::unique_ptr<TargetBatch> m_batch;
    std::deque<std::unique_ptr<TargetBatch>> m_batches;
    int m_aheadRow = 0;
    std::deque<std::unique_ptr<PendingRow>> m_pending;
    // Last: its threads end before the rows and batches they work on go.
    CopyWorkers m_copyWorkers;
};

platform::TargetTraits CopyRun::traitsOf(const platform::TargetFolder &folder)
{
    auto found = m_traitsByVolume.constFind(folder.volume());
    if (found == m_traitsByVolume.cend())
        found = m_traitsByVolume.insert(folder.volume(), platform::ProbeTarget(folder));
    return *found;
}

// Enters the folder (relative: below the target's own folder), made when create is set. Created
// only when this call made the folder, Ready for one there or made before, Unknown when it is
// missing and not to be made. messages receives the failure to make the folder, to be said in its
// row's turn; without it the sink hears it at once.
CopyRun::Prepare CopyRun::prepareFolder(const QString &folder, platform::NativeStringView relative,
                                        bool create, QStringList *messages)
{
    Folder &known = m_folders[folder];
    if (known.state == Prepared::Failed)
        return {Prepared::Failed, nullptr};
    const TargetFolders::Entered entered = m_tree.enter(relative, create);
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
        m_sink.message(text);
    return {Prepared::Failed, nullptr};
}

// First pass: the target folders, except those of hidden files. A row in the folder of the row
// before it has nothing to prepare; a path is converted once per folder. False when the copy is
// to stop.
bool CopyRun::prepareFolders()
{
    platform::NativeStringView lastFolder;
    bool anyFolder = false;
    for (int row = 0; row < m_rowCount; ++row) {
        const platform::NativeStringView native = m_rows.nativePath(row);
        const std::size_t nameStart = NativeNameStartIn(native, lastFolder);
        if (IsHiddenPath(native, nameStart))
            continue;
        const platform::NativeStringView folder = native.substr(0, nameStart);
        if (anyFolder && folder == lastFolder)
            continue;
        anyFolder = true;
        lastFolder = folder;
        if (m_sink.stopRequested())
            return false;
        const QString relative = PathFromNative(folder).mid(m_sourceLength);
        const QString targetFolder = m_targetText + relative;
        if (const auto known = m_folders.constFind(targetFolder);
            known != m_folders.cend() && known->state != Prepared::Unknown)
            continue;
        if (prepareFolder(targetFolder, PathToNative(relative), true, nullptr).state ==
            Prepared::Created)
            m_sink.setRowResult(row, RowResult::Created, true);
    }
    return true;
}

void CopyRun::say(PendingRow &row)
{
    // A row whose copy had not begun when the copy was asked to stop gets no word.
    if (row.dropped || (row.step == PendingRow::Step::Copy && !row.onWorker && !row.shared &&
                        m_sink.stopRequested()))
        return;
    const int index = row.row;
    m_sink.setRowResult(index, RowResult::NotTransferred, false);
    m_sink.fileStarted(index, row.path);
    if (row.step == PendingRow::Step::NotAFile) {
        // Gone, or no longer a file, since the walk selected it.
        ++m_summary.failed;
        m_sink.setRowResult(index, RowResult::Failed, false);
        for (const QString &text : std::as_const(row.messages))
            m_sink.message(text);
        m_sink.fileFailed(index, row.path, row.reason);
        return;
    }
    if (row.step == PendingRow::Step::Kept) {
        m_sink.setRowResult(index, RowResult::Kept, false);
        return;
    }
    m_sink.setRowResult(index, row.replacing ? RowResult::Replaced : RowResult::Created, false);
    if (row.step == PendingRow::Step::SinkFailed) {
        m_sink.message(QStringLiteral("ERR:Copy_File =>") + row.sinkError);
        return;
    }
    try {
        for (const QString &text : std::as_const(row.messages))
            m_sink.message(text);
        if (row.step == PendingRow::Step::Excluded) {
            m_sink.setRowResult(index, RowResult::Ignored, false);
            return;
        }
        if (row.step == PendingRow::Step::Copy) {
            if (!row.onWorker && !row.shared)
                CopyRow(row, m_progress, m_stopped);
            else if (row.bytes > 0)
                m_sink.bytesCopied(row.bytes);
            // Stopped under way: not transferred, as the rows not begun.
            if (row.outcome.stopped) {
                m_sink.setRowResult(index, RowResult::NotTransferred, false);
                return;
            }
            if (row.outcome.message.isEmpty()) {
                if (!row.outcome.warning.isEmpty())
                    m_sink.warning(row.outcome.warning);
                return;
            }
            row.reason = row.outcome.reason;
        }
        ++m_summary.failed;
        m_sink.setRowResult(index, RowResult::Failed, false);
        m_sink.fileFailed(index, row.path, row.reason);
    } catch (const std::exception &e) {
        m_sink.message(QStringLiteral("ERR:Copy_File =>") + errorMessage(e));
    }
}

void CopyRun::sayFirst()
{
    const std::unique_ptr<PendingRow> row = std::move(m_pending.front());
    m_pending.pop_front();
    if (row->onWorker) {
        if (m_sink.stopRequested())
            m_copyWorkers.dropWaiting();
        m_copyWorkers.waitFor(*row);
    }
    m_pendingTargets.remove(row->pendingKey);
    say(*row);
}

// The row's folder, entered (or made, with create) when it is not open yet.
void CopyRun::enterFolder(PendingRow &row, bool create)
{
    const Prepare entered = prepareFolder(m_targetFolder, m_relativeFolder, create, &row.messages);
    m_target = m_folders.value(m_targetFolder);
    m_targetHandle = entered.folder;
    if (m_targetHandle)
        m_traits = traitsOf(*m_targetHandle);
}

// The row is the first decided in its source folder: its target folder becomes the one in use,
// its targets asked ahead when a batch holds them.
void CopyRun::enterSourceFolder(PendingRow &row, platform::NativeStringView folder,
                                const QString &path)
{
    m_nativeSourceFolder = folder;
    m_targetHandle.reset();
    m_traits = {};
    askAhead(row.row);
    // A batch that ends before this row holds no row to decide: its folder's rows failed before
    // their folder was looked at.
    while (!m_batches.empty() && m_batches.front()->end <= row.row) {
        m_copyWorkers.take(*m_batches.front());
        m_batches.pop_front();
    }
    if (m_batch)
        m_batch.reset();
    if (!m_batches.empty() && m_batches.front()->begin <= row.row) {
        m_batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_copyWorkers.take(*m_batch);
        m_targetFolder = m_batch->targetFolder;
        m_relativeFolder = m_batch->relative;
        m_target = m_folders.value(m_targetFolder);
        m_targetHandle = m_batch->folder;
        m_traits = traitsOf(*m_targetHandle);
        return;
    }
    const QString relative = FolderPart(path).mid(m_sourceLength);
    m_targetFolder = m_targetText + relative;
    m_relativeFolder = PathToNative(relative);
    m_target = m_folders.value(m_targetFolder);
    if (m_target.state != Prepared::Failed)
        enterFolder(row, false);
}

// Hands the targets of the next folders, from row on, to the workers: those of a folder that was
// there before the run, holds enough rows and takes names in one letter case only.
void CopyRun::askAhead(int row)
{
    if (!m_asking)
        return;
    m_aheadRow = std::max(m_aheadRow, row);
    while (m_batches.size() < BatchesAhead && m_aheadRow < m_rowCount &&
           m_aheadRow - row < RowsLookedAhead) {
        const int begin = m_aheadRow;
        const platform::NativeStringView native = m_rows.nativePath(begin);
        const platform::NativeStringView folder = native.substr(0, NativeNameStart(native));
        int end = begin + 1;
        while (end < m_rowCount && LiesRightIn(m_rows.nativePath(end), folder))
            ++end;
        m_aheadRow = end;
        if (end - begin < BatchRowsAtLeast)
            continue;
        const QString relative = PathFromNative(folder).mid(m_sourceLength);
        auto batch = std::make_unique<TargetBatch>();
        batch->targetFolder = m_targetText + relative;
        if (const auto known = m_folders.constFind(batch->targetFolder);
            known == m_folders.cend() || known->state != Prepared::Ready)
            continue;
        batch->relative = PathToNative(relative);
        batch->folder = m_tree.enter(batch->relative, false).folder;
        if (!batch->folder || traitsOf(*batch->folder).caseInsensitive)
            continue;
        batch->begin = begin;
        batch->end = end;
        batch->nameStart = folder.size();
        if (!m_copyWorkers.ask(*batch)) {
            m_asking = false;
            return;
        }
        m_batches.push_back(std::move(batch));
    }
}

// What the row's target is, asked once: ahead by a worker unless this run has written it since.
platform::PathInfo CopyRun::queryTarget(const PendingRow &row,
                                        platform::NativeStringView name) const
{
    if (m_batch && row.row >= m_batch->begin && row.row < m_batch->end &&
        (m_written.empty() || m_written.count(WrittenKey(m_relativeFolder, name)) == 0))
        return m_batch->entries[std::size_t(row.row - m_batch->begin)];
    return platform::QueryEntry(*m_targetHandle, name);
}

// Decides the row: kept or not from the time the walk read and its target asked once, relative
// to its open folder, unless it is known to be missing; only a source to be copied is opened,
// and asked once. Its folder is made when the first pass did not (a hidden file alone in its
// folder). A small file is handed to the workers.
void CopyRun::decide(PendingRow &row)
{
    const platform::NativeStringView native = m_rows.nativePath(row.row);
    const std::size_t nativeNameStart = NativeNameStartIn(native, m_nativeSourceFolder);
    row.path = m_rows.path(row.row);
    const QString &path = row.path;
    qint64 sourceTime = m_rows.lastWriteUtcMsecs(row.row);
    if (sourceTime == SelectionRows::UnknownTime) {
        const platform::PathInfo source = platform::QueryPath(platform::NativeString(native));
        if (source.kind != platform::PathKind::File) {
            row.step = PendingRow::Step::NotAFile;
            row.reason = source.kind == platform::PathKind::Missing ? ErrorReason(source.error)
                                                                    : CoreTexts::NoLongerAFile;
            return;
        }
        sourceTime = source.lastWriteUtcMsecs;
    }
    // The file's name as the path text spells it, cut only when needed: a row kept needs none.
    const auto nameText = [&path] { return path.mid(LastDelimiter(path) + 1); };
    if (native.substr(0, nativeNameStart) != m_nativeSourceFolder)
        enterSourceFolder(row, native.substr(0, nativeNameStart), path);
    const platform::NativeStringView nativeName = native.substr(nativeNameStart);
    // The target's text and its key in pendingTargets, made only when needed: a row kept needs
    // neither.
    const auto makeTarget = [&] {
        if (row.target.isEmpty()) {
            row.target = m_targetFolder + nameText();
            row.pendingKey = m_traits.caseInsensitive ? row.target.toCaseFolded() : row.target;
        }
    };
    // A target that a row still under way writes is asked once that row is done.
    if (!m_pendingTargets.isEmpty()) {
        makeTarget();
        if (m_pendingTargets.contains(row.pendingKey))
            while (!m_pending.empty())
                sayFirst();
    }
    const bool inMadeFolder =
        m_targetHandle && m_target.state == Prepared::Created && !m_traits.caseInsensitive;
    if (inMadeFolder)
        makeTarget();
    const bool knownMissing =
        !m_targetHandle || (inMadeFolder && !m_tried.contains(qHash(row.target)));
    if (!knownMissing)
        row.existing = queryTarget(row, nativeName);
    const bool found = row.existing.kind != platform::PathKind::Missing;
    // A link in place of the file is replaced by the copy, whatever its time.
    row.replacing = row.existing.kind == platform::PathKind::File;
    const QString clash = m_target.names ? m_target.names->clashWith(nameText(), found) : QString();
    // Both times are UTC here, the target's as its file system gives it back. A missing target
    // makes any source later. The source's size is asked only when it decides.
    if (!m_force && clash.isEmpty() && row.replacing && !row.existing.isLink) {
        const KeepNewer verdict = WeighTarget(sourceTime, row.existing.lastWriteUtcMsecs, m_traits);
        const auto sameSize = [&] {
            const platform::PathInfo source = platform::QueryPath(platform::NativeString(native));
            return source.kind == platform::PathKind::File && source.size == row.existing.size;
        };
        if (verdict == KeepNewer::Keep || (verdict == KeepNewer::KeepWhenSameSize && sameSize())) {
            row.step = PendingRow::Step::Kept;
            return;
        }
    }
    makeTarget();
    if (knownMissing)
        m_tried.insert(qHash(row.target));
    try {
        if (m_sink.isExcluded(path)) {
            row.step = PendingRow::Step::Excluded;
        } else if (!clash.isEmpty()) {
            row.step = PendingRow::Step::Failed;
            row.replacing = false;
            row.reason = CoreTexts::NameClash.arg(DisplayPath(clash));
        } else {
            if (!m_targetHandle && m_target.state != Prepared::Failed)
                enterFolder(row, true);
            if (m_target.state == Prepared::Failed) {
                row.step = PendingRow::Step::Failed;
                // The folder's name below the target, or one above it, was refused or could
                // not be entered.
                row.reason = m_target.link
                                 ? CoreTexts::LinkInTarget
                                 : ErrorReason(m_target.error,
                                               m_mode == CopyMode::Stage ? ErrorSite::Any
                                                                         : ErrorSite::TargetName,
                                               m_targetFolder.mid(m_targetText.size()));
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
        row.reason = source.kind == platform::PathKind::Missing ? ErrorReason(source.error)
                                                                : CoreTexts::NoLongerAFile;
        row.source.reset();
        return;
    }
    // FAT holds no file of 4 GiB: such a file is refused before its copy, which would fill the
    // medium first (the FUSE driver fusefat then only says that it is not permitted).
    if (m_mode != CopyMode::Stage && m_traits.largestFileBytes >= 0 &&
        source.size > m_traits.largestFileBytes) {
        row.step = PendingRow::Step::Failed;
        row.reason = CoreTexts::ReasonTooLargeForTarget;
        row.source.reset();
        return;
    }
    if (m_target.names)
        m_target.names->add(nameText());
    if (!m_target.tidied) {
        platform::TidyTargetFolder(*m_targetHandle, nullptr);
        m_target.tidied = m_folders[m_targetFolder].tidied = true;
    }
    // Only the targets of a folder that was there before the run are asked ahead.
    if (m_asking && m_target.state == Prepared::Ready)
        m_written.insert(WrittenKey(m_relativeFolder, nativeName));
    row.folder = m_targetHandle;
    row.name = platform::NativeString(nativeName);
    // A staged file is linked (or cloned) here: that costs less than handing it to a worker,
    // which then only copies what could not be shared.
    if (m_mode == CopyMode::Stage && !found &&
        platform::ShareFile(*row.source, *row.folder, row.name) != platform::Shared::No) {
        row.shared = true;
        row.bytes = source.size;
        row.source.reset();
        return;
    }
    m_pendingTargets.insert(row.pendingKey);
    row.verify = m_mode == CopyMode::Verify;
    row.intoTarget = m_mode != CopyMode::Stage;
    if (m_workers > 0 && source.size <= SmallFileBytes)
        m_copyWorkers.submit(row);
}

// Second pass: the files, each decided in row order. Small files are copied by the workers while
// the next rows are decided; every word, failure and message reaches the sink from this thread,
// strictly in row order, once the row's copy is done.
CopySummary CopyRun::run()
{
    if (!prepareFolders())
        return {};
    const std::size_t ahead = m_workers > 0 ? RowsAhead : 1;
    for (int index = 0; index < m_rowCount; ++index) {
        if (m_sink.stopRequested()) {
            m_copyWorkers.dropWaiting();
            break;
        }
        if (m_pending.size() >= ahead) {
            // Half of the rows ahead go out at once, after one wait for the last of them.
            const std::size_t batch = std::max<std::size_t>(ahead / 2, 1);
            if (m_pending[batch - 1]->onWorker)
                m_copyWorkers.waitFor(*m_pending[batch - 1]);
            for (std::size_t said = 0; said < batch; ++said)
                sayFirst();
        }
        auto row = std::make_unique<PendingRow>();
        row->row = index;
        decide(*row);
        m_pending.push_back(std::move(row));
    }
    while (!m_pending.empty())
        sayFirst();
    return m_summary;
}

} // namespace

CopySummary RunCopy(const SelectionRows &rows, const QString &sourceText, const QString &targetText,
                    bool force, CopySink &sink, CopyMode mode, int workers)
{
    return CopyRun(rows, sourceText, targetText, force, sink, mode, workers).run();
}
