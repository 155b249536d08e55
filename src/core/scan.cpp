#include "core/scan.h"

#include "core/criterion.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/filemask.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"
#include "core/platform/threads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

bool IsDotOrDotDot(platform::NativeStringView name)
{
    return (name.size() == 1 && name[0] == '.') ||
           (name.size() == 2 && name[0] == '.' && name[1] == '.');
}

// Folders listed by the readers and not yet taken by the walk, at most: enough to keep the
// disk busy, little enough to keep the memory of the listings small.
constexpr int ReadAheadFolders = 128;

// A folder of the walk. Whoever lists it (a reader or the walk) also makes its subfolders to
// walk, in listing order; the walk frees a folder once it has walked it whole.
struct Folder {
    enum class State { Waiting, Reading, Ready };

    platform::NativeString path; // ends with the delimiter
    platform::NativeString name; // as listed; empty for the folder the walk starts from
    platform::DirectoryListing listing;
    bool listed = false;
    std::vector<std::unique_ptr<Folder>> subfolders;
    State state = State::Waiting;

    void read()
    {
        listed = listing.read(path);
        for (std::size_t i = 0; i < listing.size(); ++i) {
            const platform::DirectoryEntry &entry = listing.entry(i);
            const platform::NativeStringView entryName = listing.name(i);
            if (entry.kind != platform::EntryKind::Folder || entry.isHidden ||
                IsDotOrDotDot(entryName))
                continue;
            auto subfolder = std::make_unique<Folder>();
            subfolder->name = entryName;
            subfolder->path.reserve(path.size() + entryName.size() + 1);
            subfolder->path.append(path).append(entryName).push_back(platform::Delimiter);
            subfolders.push_back(std::move(subfolder));
        }
    }
};

// A listing waits on the disk when it takes longer than a cached one could: over a millisecond,
// and over 50 microseconds an entry (a cached listing takes one or two).
constexpr auto SlowListing = std::chrono::milliseconds(1);
constexpr auto SlowListingEntry = std::chrono::microseconds(50);
// Listings that waited before the readers start: one alone may be the walk put off by the
// system.
constexpr int SlowListingsToStart = 3;

// Reads folders ahead of the walk on a few threads, once listings wait on the disk: from the
// cache the walk lists each folder faster than it could hand it to another thread. The waiting
// folders form a stack whose top is the next in walk order, so the readers go through the tree
// in the walk's own order, a little ahead of it. The walk takes each folder in its turn: ready,
// being read (it waits), or not started yet (it reads it itself). A reader takes folders from the
// stack until it is empty or the readers are far enough ahead; the walk is woken only when the
// folder it waits for is ready.
class ReadAhead
{
public:
    ReadAhead(int readers, ReadAheadStart start)
        : m_readers(readers), m_reading(readers > 0 && start == ReadAheadStart::AtOnce),
          m_pool(readers, "tarsel-reader")
    {
    }

    // A walk that stopped leaves the folders waiting: the readers end after the folder they are
    // listing.
    ~ReadAhead()
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }

    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Returns the folder listed, with its subfolders made.
    void take(Folder &folder)
    {
        std::unique_lock lock(m_mutex);
        if (folder.state == Folder::State::Waiting) {
            if (const auto found = std::find(m_waiting.rbegin(), m_waiting.rend(), &folder);
                found != m_waiting.rend())
                m_waiting.erase(std::next(found).base());
            folder.state = Folder::State::Reading;
            lock.unlock();
            const auto started = std::chrono::steady_clock::now();
            folder.read();
            const auto took = std::chrono::steady_clock::now() - started;
            lock.lock();
            if (!m_reading && m_readers > 0 && took > SlowListing &&
                took > SlowListingEntry * (folder.listing.size() + 1) &&
                ++m_slowListings >= SlowListingsToStart)
                m_reading = true;
            publish(folder);
            return;
        }
        m_awaited = &folder;
        m_folderReady.wait(lock, [&folder] { return folder.state == Folder::State::Ready; });
        m_awaited = nullptr;
        --m_ahead;
        // Readers that stopped because they were far enough ahead go on.
        startReaders();
    }

private:
    // Under the lock: the folder's subfolders wait for a reader, the first on top.
    void publish(Folder &folder)
    {
        folder.state = Folder::State::Ready;
        if (!m_reading || folder.subfolders.empty())
            return;
        for (auto it = folder.subfolders.rbegin(); it != folder.subfolders.rend(); ++it)
            m_waiting.push_back(it->get());
        startReaders();
    }

    // Under the lock: one more reader while folders wait and some reader is idle. Readers that
    // cannot start leave their folders to the walk, which lists each one itself in its turn.
    void startReaders()
    {
        while (m_reading && m_busy<m_readers &&int(m_waiting.size())> m_busy &&
               m_ahead < ReadAheadFolders) {
            if (!m_pool.post([this] { readAll(); })) {
                m_reading = false;
                return;
            }
            ++m_busy;
        }
    }

    // A reader's task: folders from the top of the stack, one after another.
    void readAll()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping && !m_waiting.empty() && m_ahead < ReadAheadFolders) {
            Folder &folder = *m_waiting.back();
            m_waiting.pop_back();
            folder.state = Folder::State::Reading;
            ++m_ahead;
            lock.unlock();
            folder.read();
            lock.lock();
            publish(folder);
            if (m_awaited == &folder)
                m_folderReady.notify_one();
        }
        --m_busy;
    }

    const int m_readers;
    std::mutex m_mutex;
    std::condition_variable m_folderReady;
    std::vector<Folder *> m_waiting;
    Folder *m_awaited = nullptr; // the folder the walk waits for
    int m_ahead = 0;             // listed or being listed by the readers, not yet taken by the walk
    int m_busy = 0;              // readers with a task posted or under way
    int m_slowListings = 0;      // listings of the walk that waited on the disk
    bool m_reading;              // reading ahead, with readers the pool could start
    bool m_stopping = false;
    // Last: its threads end before what they work on goes.
    platform::ThreadPool m_pool;
};

// Runs both passes over each folder's single listing. Texts are made only for what is reported:
// the entries that are not selected cost no conversion. Every call to the sink is made here, on
// the thread that called ScanFolder.
class Walker
{
public:
    Walker(const ScanContext &context, ScanSink &sink, ReadAhead &readAhead)
        : m_context(context), m_sink(sink), m_mask(context.mask), m_readAhead(readAhead)
    {
    }

    bool walk(Folder &folder, const QString &folderText)
    {
        m_sink.folderEntered(folderText);
        m_readAhead.take(folder);
        if (!folder.listed) // a folder that cannot be listed reads as empty
            m_sink.folderUnreadable(folderText, ErrorReason(folder.listing.error()));
        selectFiles(folder.listing, folderText);
        folder.listing = platform::DirectoryListing();
        if (!m_sink.folderFilesDone())
            return false;

        for (std::unique_ptr<Folder> &subfolder : folder.subfolders) {
            // A walk that stops leaves the rest in place: a reader may still be listing it.
            if (!walk(*subfolder, folderText + PathFromNative(subfolder->name) + PathDelimiter()))
                return false;
            subfolder.reset();
        }
        return true;
    }

private:
    void selectFiles(const platform::DirectoryListing &listing, const QString &folder)
    {
        const int mode = m_context.dateMode();
        const QDate day = m_context.calendarDay();
        const bool everyName = m_mask.matchesEveryName();
        int position = 0;
        bool folderReported = false;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            const platform::NativeStringView name = listing.name(i);
            const platform::DirectoryEntry &entry = listing.entry(i);
            // A link to a hidden folder leads where the walk would not go anyway.
            if (entry.kind == platform::EntryKind::DanglingLink ||
                (entry.kind == platform::EntryKind::FolderLink && !entry.isHidden))
                m_sink.linkNotFollowed(folder + PathFromNative(name));
            if (!everyName && !m_mask.matchesNative(name))
                continue;
            ++position;
            // Folders, links not followed and entries gone meanwhile are never selected.
            if (entry.kind != platform::EntryKind::File &&
                entry.kind != platform::EntryKind::Special)
                continue;
            const qint64 localMsecs = UtcToLocalMsecs(entry.lastWriteUtcMsecs);
            if (CompareDay(localMsecs, day) != mode)
                continue;
            if (entry.kind == platform::EntryKind::Special) {
                m_sink.specialSkipped(folder + PathFromNative(name));
                continue;
            }
            // A copy's temporary file is never selected.
            if (platform::IsCopyTemporaryName(name))
                continue;
            ++m_selected;
            if (!folderReported) {
                folderReported = true;
                m_sink.folderFound(QString(folder).remove(m_context.sourceText));
            }
            m_sink.fileSelected(folder + PathFromNative(name), localMsecs, entry.lastWriteUtcMsecs,
                                entry.size, m_selected, position);
        }
    }

    const ScanContext &m_context;
    ScanSink &m_sink;
    const FileMask m_mask;
    ReadAhead &m_readAhead;
    int m_selected = 0;
};

} // namespace

bool ScanFolder(const QString &folder, const ScanContext &context, ScanSink &sink, int readers,
                ReadAheadStart start)
{
    // The folders outlive the readers, which may still be listing one when the walk stops.
    Folder root;
    root.path = PathToNative(folder);
    ReadAhead readAhead(readers, start);
    Walker walker(context, sink, readAhead);
    return walker.walk(root, folder);
}
