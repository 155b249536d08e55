#include "platform.h"
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/prctl.h>
#endif
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform
{

namespace
{

std::int64_t MsecsOf(const timespec &time)
{
    // tv_nsec is never negative, so this rounds towards the past for times before 1970 too.
    return std::int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    int get() const { return m_fd; }
    // Closes now and reports the error a delayed write may only show here.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

using Progress = std::function<void(std::int64_t)>;

// What a copy tells as it goes, and asks between its chunks; with digest, what it read of the
// source goes there, in order, for the read-back to compare with.
struct Watch {
    const Progress &progress;
    const std::function<bool()> &stopped;
    ContentDigest *digest = nullptr;

    void copied(std::int64_t bytes) const
    {
        if (progress)
            progress(bytes);
    }
    bool stop() const { return stopped && stopped(); }
};

// What the copy's steps return, beside the system's error codes, when the copy was asked to stop
// and when the read-back found other bytes than the source's.
constexpr int CopyStopped = -1;
constexpr int ReadBackDiffers = -2;

CopyResult ResultOf(int error)
{
    switch (error) {
    case CopyStopped:
        return CopyResult{CopyStatus::Stopped, 0};
    case ReadBackDiffers:
        return CopyResult{CopyStatus::ReadBackDiffers, 0};
    default:
        return CopyResult{CopyStatus::Failed, error};
    }
}

int WriteAllAt(int out, const char *data, std::size_t length, off_t offset)
{
    while (length > 0) {
        const ssize_t written = ::pwrite(out, data, length, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        length -= std::size_t(written);
        offset += written;
    }
    return 0;
}

// Copies the bytes of in from start up to end to the same offsets of out. The kernel copies
// without a trip through user memory where the file systems of the pair allow it; where they do
// not, or where it copies nothing at all (pseudo file systems report sizes that are not their
// content's), the plain loop takes over from the same offset and, with toEnd, reads on to the
// end of the file. A source that ends sooner ends the copy: the check after it tells. Before
// each chunk but the first is written, the copy asks whether to stop. A copy that digests what it
// reads takes the plain loop: the kernel's copy (a clone of the blocks, perhaps) shows it no byte.
int CopySpan(int in, int out, off_t start, off_t end, bool toEnd, const Watch &watch)
{
    off_t offset = start;
#ifdef __linux__
    constexpr off_t Chunk = 8 * 1024 * 1024;
    while (!watch.digest && offset < end) {
        if (offset > start && watch.stop())
            return CopyStopped;
        loff_t from = offset;
        loff_t to = offset;
        const ssize_t done =
            ::copy_file_range(in, &from, out, &to, std::size_t(std::min(Chunk, end - offset)), 0);
        if (done > 0) {
            offset += done;
            watch.copied(done);
            continue;
        }
        if (done == 0) {
            if (offset > start) // the source shrank meanwhile
                return 0;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return errno;
    }
    if (end > start && offset == end)
        return 0;
#endif
    char buffer[64 * 1024];
    for (;;) {
        std::size_t wanted = sizeof buffer;
        if (!toEnd) {
            if (offset >= end)
                return 0;
            wanted = std::size_t(std::min<off_t>(off_t(wanted), end - offset));
        }
        const ssize_t got = ::pread(in, buffer, wanted, offset);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (offset > start && watch.stop())
            return CopyStopped;
        if (const int error = WriteAllAt(out, buffer, std::size_t(got), offset))
            return error;
        if (watch.digest)
            watch.digest->add(buffer, std::size_t(got));
        offset += got;
        watch.copied(got);
    }
}

// Adds count zero bytes to the digest: a hole of a sparse file reads as zeros.
void AddZeros(ContentDigest &digest, off_t count)
{
    static constexpr char Zeros[64 * 1024] = {};
    for (; count > 0; count -= off_t(sizeof Zeros))
        digest.add(Zeros, std::size_t(std::min<off_t>(count, off_t(sizeof Zeros))));
}

// Copies only the data of a source that holds holes, so that the holes stay holes in the copy,
// which gets its size at the end; a hole counts as copied for the progress. False when the file
// system cannot tell where the data lies: nothing was written then. error receives the outcome.
bool CopySparse(int in, int out, off_t size, const Watch &watch, int &error)
{
    for (off_t offset = 0; offset < size;) {
        if (offset > 0 && watch.stop()) {
            error = CopyStopped;
            return true;
        }
        off_t data = ::lseek(in, offset, SEEK_DATA);
        if (data < 0) {
            if (errno != ENXIO) {
                if (offset == 0)
                    return false;
                error = errno;
                return true;
            }
            data = size; // only a hole from here
        }
        data = std::min(data, size);
        off_t hole = data < size ? ::lseek(in, data, SEEK_HOLE) : size;
        if (hole < 0) {
            error = errno;
            return true;
        }
        hole = std::min(hole, size);
        if (data > offset) {
            if (watch.digest)
                AddZeros(*watch.digest, data - offset);
            watch.copied(data - offset);
        }
        if (data < hole && (error = CopySpan(in, out, data, hole, false, watch)) != 0)
            return true;
        offset = hole;
    }
    error = ::ftruncate(out, size) == 0 ? 0 : errno;
    return true;
}

// Copies the size bytes the source held when it was opened: the copy is the content of that
// moment, which matches the times it is given. A source with fewer blocks than its size holds
// holes, which stay holes.
int CopyData(int in, int out, const struct stat &from, const Watch &watch)
{
    int error = 0;
    if (from.st_size > 0 && std::int64_t(from.st_blocks) * 512 < std::int64_t(from.st_size) &&
        CopySparse(in, out, from.st_size, watch, error))
        return error;
    return CopySpan(in, out, 0, from.st_size, true, watch);
}

// The process's file-creation mask. Reading it means setting it and putting it back, which is
// safe only while nothing else creates files: it is read as the program loads, before any
// thread starts (copies may run outside the main thread).
const mode_t CreationMask = [] {
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
}();

// Writes the content, then the permission bits where the new file did not get them at its
// creation (createdMode), then the times, which must come after the last write. The content and
// its time are the copy: a target that refuses permission bits (a FAT file system has none)
// still gets the file, and one that refuses the time still gets the content; timeError receives
// why it refused. Without timeError the times are left to the caller.
int Fill(int in, int out, const struct stat &from, mode_t createdMode, const Watch &watch,
         int *timeError)
{
    if (const int error = CopyData(in, out, from, watch))
        return error;
    if (const mode_t mode = from.st_mode & 0777; mode != createdMode)
        static_cast<void>(::fchmod(out, mode));
    if (timeError) {
        const timespec times[2] = {from.st_atim, from.st_mtim};
        *timeError = ::futimens(out, times) == 0 ? 0 : errno;
    }
    return 0;
}

constexpr std::size_t TemporaryNameLength = CopyTemporaryPrefix.size() + 6;

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool SameTimespec(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The source still is the file that was opened, with the size and last-write time it had then.
// Its path is asked: a path that still names the opened file gives that file's own size and
// times, and a file put in its place has another number.
bool SourceUnchanged(const std::string &source, const struct stat &from)
{
    struct stat now;
    return ::stat(source.c_str(), &now) == 0 && now.st_dev == from.st_dev &&
           now.st_ino == from.st_ino && now.st_size == from.st_size &&
           SameTimespec(now.st_mtim, from.st_mtim);
}

// Whether linking by the open file itself was refused once: the process lacks the capability
// it needs, and the links go through /proc from then on.
std::atomic<bool> EmptyPathLinkRefused{false};

// Gives the open file one more name in the folder (a file opened with O_TMPFILE its first);
// fails with EEXIST when the name is taken. A process with the right capability links the open
// file directly, which spares the system a look-up in /proc; others name it through /proc.
int LinkOpenFile(int fd, int folder, const char *name)
{
    if (!EmptyPathLinkRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
        EmptyPathLinkRefused.store(true, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A temporary name: the prefix and random letters and digits.
std::string TemporaryName()
{
    static constexpr char Characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Characters - 2);
    std::string name(CopyTemporaryPrefix);
    while (name.size() < TemporaryNameLength)
        name.push_back(Characters[pick(random)]);
    return name;
}

// Makes a new file of a temporary name in the folder, open to write (access: O_WRONLY or O_RDWR);
// name receives its name. The descriptor, or -1 with errno set.
int CreateTemporary(int folder, std::string &name, int access = O_WRONLY)
{
    for (;;) {
        name = TemporaryName();
        const int fd = ::openat(folder, name.c_str(), access | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

// Reads back the file just written through out, open to read too, from its medium rather than
// from the system's cache: its content is flushed there, then its cached pages, clean by then, are
// dropped. 0 when what is read back has the digest of what the copy read from the source
// (written), otherwise ReadBackDiffers, CopyStopped or the system's error code. The digest spares
// a second read of the source: the check costs one read of the copy.
int ReadBack(int out, ContentDigest &written, const DigestMaker &check, const Watch &watch)
{
    if (::fdatasync(out) != 0)
        return errno;
    // Only advice, which cannot fail for an open plain file: a file system that keeps no pages
    // apart from its medium (tmpfs) has none to drop.
    static_cast<void>(::posix_fadvise(out, 0, 0, POSIX_FADV_DONTNEED));
    const std::unique_ptr<ContentDigest> read = check();
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(out, buffer, sizeof buffer, offset);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        read->add(buffer, std::size_t(got));
        offset += got;
        if (watch.stop())
            return CopyStopped;
    }
    return read->result() == written.result() ? 0 : ReadBackDiffers;
}

#ifdef O_TMPFILE

// Gives the unnamed file a temporary name in the folder that no other file has; name receives it.
int NameTemporary(int fd, int folder, std::string &name)
{
    for (;;) {
        name = TemporaryName();
        const int error = LinkOpenFile(fd, folder, name.c_str());
        if (error != EEXIST)
            return error;
    }
}

// The copy through a file without a name. False when the file system has none, or when the
// file cannot be given a name (no /proc, a name the target refuses): result then holds nothing,
// and the copy through a named file reads the source again from its start.
bool CopyUnnamed(int in, const std::string &source, const struct stat &from, int folder,
                 const char *target, bool targetExists, const Watch &watch,
                 const DigestMaker &check, CopyResult &result)
{
    const auto failed = [&result](int error) {
        result = ResultOf(error);
        return true;
    };
    const mode_t mode = from.st_mode & 0777;
    FileDescriptor out(
        ::openat(folder, ".", (check ? O_RDWR : O_WRONLY) | O_TMPFILE | O_CLOEXEC, mode));
    if (out.get() < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? false : failed(errno);
    int timeError = 0;
    const std::unique_ptr<ContentDigest> digest = check ? check() : nullptr;
    // A stopped copy closes the file, which goes with its last descriptor: it never had a name.
    if (const int error = Fill(in, out.get(), from, mode & ~CreationMask,
                               {watch.progress, watch.stopped, digest.get()}, &timeError))
        return failed(error);
    if (!SourceUnchanged(source, from)) {
        result = CopyResult{CopyStatus::SourceChanged, 0};
        return true;
    }
    // Checked before the file has any name: a copy that reads back wrong goes with it.
    if (digest)
        if (const int error = ReadBack(out.get(), *digest, check, watch))
            return failed(error);
    // A new target takes its name at once; one that appeared meanwhile is replaced.
    if (!targetExists) {
        const int error = LinkOpenFile(out.get(), folder, target);
        if (error == 0) {
            if (const int closeError = out.close()) {
                ::unlinkat(folder, target, 0);
                return failed(closeError);
            }
            result = CopyResult{};
            result.timeError = timeError;
            return true;
        }
        if (error != EEXIST)
            return false;
    }
    // A name is needed to replace the target in one move; it lives only until that move.
    std::string temporary;
    if (NameTemporary(out.get(), folder, temporary) != 0)
        return false;
    int error = out.close();
    bool naming = false;
    if (!error && ::renameat(folder, temporary.c_str(), folder, target) != 0) {
        error = errno;
        naming = true;
    }
    if (error) {
        ::unlinkat(folder, temporary.c_str(), 0);
        failed(error);
        result.nameRefused = naming;
        return true;
    }
    result = CopyResult{};
    result.timeError = timeError;
    return true;
}
#endif

PathInfo InfoOf(const struct stat &st)
{
    PathInfo info;
    info.kind = S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
    info.lastWriteUtcMsecs = MsecsOf(st.st_mtim);
    info.size = st.st_size;
    info.volume = st.st_dev;
    info.fileNumber = st.st_ino;
    return info;
}

// What an entry is, by the type of what it leads to when it is a link.
EntryKind KindOf(mode_t mode, bool link)
{
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return link ? EntryKind::FolderLink : EntryKind::Folder;
    return EntryKind::Special;
}

// What an opened source told of itself, as the system gave it.
struct stat StatOf(const PathInfo &info, unsigned mode, const std::int64_t (&times)[4],
                   std::int64_t allocated)
{
    struct stat st {
    };
    st.st_dev = dev_t(info.volume);
    st.st_ino = ino_t(info.fileNumber);
    st.st_size = off_t(info.size);
    st.st_mode = mode_t(mode);
    st.st_blocks = blkcnt_t(allocated / 512);
    st.st_atim = timespec{time_t(times[0]), long(times[1])};
    st.st_mtim = timespec{time_t(times[2]), long(times[3])};
    return st;
}

// File systems that keep times in steps of 2 s and take names without letter case for one, or
// may (FUSE: a FAT or exFAT driver among others).
bool GuessedCaseInsensitive(int folder)
{
    constexpr unsigned long Msdos = 0x4d44;
    constexpr unsigned long Exfat = 0x2011bab0;
    constexpr unsigned long Fuse = 0x65735546;
    struct statfs volume;
    if (::fstatfs(folder, &volume) != 0)
        return false;
    const auto type = static_cast<unsigned long>(volume.f_type);
    return type == Msdos || type == Exfat || type == Fuse;
}

// The name with the case of its letters turned over.
std::string OtherCase(const std::string &name)
{
    std::string other = name;
    for (char &c : other)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return other;
}

} // namespace

bool DirectoryListing::read(const NativeString &folder)
{
    m_entries.clear();
    m_names.clear();
    m_error = 0;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        m_error = errno;
        ::close(fd);
        return false;
    }
    while (const dirent *found = ::readdir(dir)) {
        DirectoryEntry entry;
        entry.isHidden = found->d_name[0] == '.';
        // The listing tells the type of most entries; only file systems that do not are asked.
        unsigned char type = found->d_type;
        struct stat st;
        bool haveStat = false;
        if (type == DT_UNKNOWN && ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            type = IFTODT(st.st_mode);
            haveStat = type != DT_LNK;
        }
        // A folder is never selected, so its times are not read: this saves one call per
        // folder, "." and ".." included. A link gives what it leads to.
        if (type == DT_DIR) {
            entry.kind = EntryKind::Folder;
        } else if (haveStat || ::fstatat(fd, found->d_name, &st, 0) == 0) {
            entry.kind = KindOf(st.st_mode, type == DT_LNK);
            entry.lastWriteUtcMsecs = MsecsOf(st.st_mtim);
            entry.size = st.st_size;
        } else if (type == DT_LNK && ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISLNK(st.st_mode)) {
            entry.kind = EntryKind::DanglingLink;
        }
        add(found->d_name, entry);
    }
    ::closedir(dir);
    return true;
}

PathInfo QueryPath(const NativeString &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        PathInfo info;
        info.error = errno;
        return info;
    }
    return InfoOf(st);
}

bool IsHiddenEntry(const NativeString &path)
{
    const std::size_t cut = path.rfind('/');
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    struct stat st;
    return nameStart < path.size() && path[nameStart] == '.' && ::lstat(path.c_str(), &st) == 0;
}

bool SameEntry(const NativeString &a, const NativeString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

int CreateFolders(const NativeString &folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return ENOENT;
    const auto isFolder = [&path] {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    if (::mkdir(path.c_str(), 0777) == 0)
        return 0;
    if (errno == EEXIST)
        return isFolder() ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return ENOENT;
    if (const int error = CreateFolders(path.substr(0, cut + 1)))
        return error;
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isFolder()))
        return 0;
    return errno;
}

SourceFile::SourceFile(const NativeString &path) : m_path(path)
{
    // Not blocking: a named pipe must not hang the copy waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        m_openError = errno;
        if (fd >= 0)
            ::close(fd);
        m_info = QueryPath(path);
        return;
    }
    m_handle = fd;
    m_info = InfoOf(st);
    m_mode = st.st_mode;
    m_times[0] = st.st_atim.tv_sec;
    m_times[1] = st.st_atim.tv_nsec;
    m_times[2] = st.st_mtim.tv_sec;
    m_times[3] = st.st_mtim.tv_nsec;
    m_allocated = std::int64_t(st.st_blocks) * 512;
}

SourceFile::~SourceFile()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

TargetFolder::TargetFolder(const NativeString &path, bool create) : m_path(path)
{
    if (!m_path.empty() && m_path.back() != '/')
        m_path.push_back('/');
    const char *opened = path.empty() ? "." : path.c_str();
    int fd = ::open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        if (const int error = CreateFolders(path)) {
            m_error = error;
            return;
        }
        m_created = true;
        fd = ::open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    adopt(fd, -1, {});
}

TargetFolder::TargetFolder(const TargetFolder &parent, NativeStringView name, bool create)
    : m_path(parent.m_path)
{
    m_path.append(name).push_back('/');
    const std::string entry(name);
    if (entry.empty() || entry == "." || entry == ".." || entry.find('/') != std::string::npos) {
        m_error = EINVAL;
        return;
    }
    const int at = int(parent.m_handle);
    const auto enter = [at, &entry] {
        return ::openat(at, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int fd = enter();
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(at, entry.c_str(), 0777) == 0)
            m_created = true;
        else if (errno != EEXIST) {
            m_error = errno;
            return;
        }
        fd = enter();
    }
    adopt(fd, at, entry);
}

void TargetFolder::adopt(int fd, int parent, const std::string &name)
{
    struct stat st;
    if (fd < 0) {
        m_error = errno;
        m_missing = m_error == ENOENT;
        // A link to a folder or to anything else: O_NOFOLLOW refuses the one, O_DIRECTORY the
        // other.
        m_link = parent >= 0 && (m_error == ELOOP || m_error == ENOTDIR) &&
                 ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 S_ISLNK(st.st_mode);
        return;
    }
    m_handle = fd;
    if (::fstat(fd, &st) == 0)
        m_volume = st.st_dev;
}

TargetFolder::~TargetFolder()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

PathInfo QueryEntry(const TargetFolder &folder, NativeStringView name)
{
    const std::string entry(name);
    struct stat st;
    if (::fstatat(int(folder.handle()), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        PathInfo info;
        info.error = errno;
        return info;
    }
    PathInfo info = InfoOf(st);
    info.isLink = S_ISLNK(st.st_mode);
    return info;
}

CopyResult CopyFileReplacing(const NativeString &source, const NativeString &target,
                             bool targetExists, const std::function<void(std::int64_t)> &progress,
                             const std::function<bool()> &stopped)
{
    const std::size_t cut = target.rfind('/');
    const std::size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    const TargetFolder folder(target.substr(0, nameStart), false);
    if (folder.error() != 0)
        return CopyResult{CopyStatus::Failed, folder.error()};
    const NativeStringView name = NativeStringView(target).substr(nameStart);
    const SourceFile opened(source);
    return CopyFileReplacing(opened, folder, name,
                             targetExists ? QueryEntry(folder, name) : PathInfo{}, progress,
                             stopped);
}

CopyResult CopyFileReplacing(const SourceFile &source, const TargetFolder &folder,
                             NativeStringView name, const PathInfo &existingTarget,
                             const std::function<void(std::int64_t)> &progress,
                             const std::function<bool()> &stopped, const DigestMaker &check)
{
    if (source.m_handle < 0)
        return ResultOf(source.m_openError);
    const int in = int(source.m_handle);
    const struct stat from =
        StatOf(source.m_info, source.m_mode, source.m_times, source.m_allocated);
    if (!S_ISREG(from.st_mode))
        return CopyResult{CopyStatus::NotRegularFile, 0};
    const bool targetExists = existingTarget.kind != PathKind::Missing;
    if (targetExists && existingTarget.volume == source.m_info.volume &&
        existingTarget.fileNumber == source.m_info.fileNumber)
        return CopyResult{CopyStatus::SameFile, 0};

    const int at = int(folder.handle());
    const std::string target(name);
    const Watch watch{progress, stopped};
#ifdef O_TMPFILE
    if (CopyResult result; CopyUnnamed(in, source.path(), from, at, target.c_str(), targetExists,
                                       watch, check, result))
        return result;
#endif
    // The times go to the file once it has its name: some file systems (a FAT one through
    // FUSE) give a renamed file the time of its renaming.
    std::string temporary;
    FileDescriptor out(CreateTemporary(at, temporary, check ? O_RDWR : O_WRONLY));
    if (out.get() < 0)
        return ResultOf(errno);
    const std::unique_ptr<ContentDigest> digest = check ? check() : nullptr;
    int error = Fill(in, out.get(), from, 0600, {progress, stopped, digest.get()}, nullptr);
    const bool changed = error == 0 && !SourceUnchanged(source.path(), from);
    // Checked under its temporary name: the target keeps its content when the copy reads back
    // wrong.
    if (error == 0 && !changed && digest)
        error = ReadBack(out.get(), *digest, check, watch);
    if (const int closeError = out.close(); !error)
        error = closeError;
    CopyResult result;
    if (error) {
        result = ResultOf(error);
    } else if (changed) {
        result = CopyResult{CopyStatus::SourceChanged, 0};
    } else if (::renameat(at, temporary.c_str(), at, target.c_str()) != 0) {
        result = ResultOf(errno);
        result.nameRefused = true;
    } else {
        const timespec times[2] = {from.st_atim, from.st_mtim};
        if (::utimensat(at, target.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
            result.timeError = errno;
        return result;
    }
    ::unlinkat(at, temporary.c_str(), 0);
    return result;
}

Shared ShareFile(const SourceFile &source, const TargetFolder &folder, NativeStringView name)
{
    if (source.m_handle < 0 || !S_ISREG(source.m_mode))
        return Shared::No;
    const int in = int(source.m_handle);
    const int at = int(folder.handle());
    const std::string target(name);
    // The link names the very file that was opened, even if another took its name since.
    if (LinkOpenFile(in, at, target.c_str()) == 0)
        return Shared::Linked;
#ifdef FICLONE
    FileDescriptor out(::openat(at, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return Shared::No;
    const struct stat from =
        StatOf(source.m_info, source.m_mode, source.m_times, source.m_allocated);
    const timespec times[2] = {from.st_atim, from.st_mtim};
    if (::ioctl(out.get(), FICLONE, in) == 0) {
        // The permission bits where the target takes them, as for a copy.
        static_cast<void>(::fchmod(out.get(), from.st_mode & 0777));
        if (::futimens(out.get(), times) == 0 && out.close() == 0 &&
            SourceUnchanged(source.path(), from))
            return Shared::Cloned;
    }
    ::unlinkat(at, target.c_str(), 0);
#endif
    return Shared::No;
}

TargetTraits ProbeTarget(const TargetFolder &folder)
{
    const int at = int(folder.handle());
    std::string name;
    const int fd = CreateTemporary(at, name);
    if (fd < 0) {
        TargetTraits guessed;
        guessed.caseInsensitive = GuessedCaseInsensitive(at);
        guessed.timeStepMsecs = guessed.caseInsensitive ? 2000 : 1;
        guessed.timesTrusted = false;
        guessed.largestFileBytes = LargestFileBytes(folder.path());
        return guessed;
    }
    // A file system that refuses the time, or cannot give it back, has times not to trust.
    TargetTraits traits;
    traits.timesTrusted = false;
    const timespec given{time_t(ProbeTimeNsecs / 1000000000), long(ProbeTimeNsecs % 1000000000)};
    const timespec times[2] = {given, given};
    struct stat kept;
    if (::futimens(fd, times) == 0 && ::fstat(fd, &kept) == 0)
        traits = TimesKept(std::int64_t(kept.st_mtim.tv_sec) * 1000000000 + kept.st_mtim.tv_nsec);
    // The name is random: another case of it names the probe itself, or nothing. Inode numbers
    // cannot tell (FUSE file systems give each spelling one of its own).
    struct stat other;
    traits.caseInsensitive =
        ::fstatat(at, OtherCase(name).c_str(), &other, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(fd);
    ::unlinkat(at, name.c_str(), 0);
    traits.largestFileBytes = LargestFileBytes(folder.path());
    return traits;
}

namespace
{

// Calls visit(fd, name) for each entry of the folder open as fd but "." and "..", fd being the
// folder's descriptor for calls relative to it; the descriptor is taken over and closed.
template <typename Visit> void ForEachEntry(int fd, const Visit &visit)
{
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *found = ::readdir(dir)) {
        const std::string_view name = found->d_name;
        if (name != "." && name != "..")
            visit(fd, found->d_name);
    }
    ::closedir(dir);
}

} // namespace

void TidyTargetFolder(const TargetFolder &folder, std::vector<NativeString> *names)
{
    ForEachEntry(::openat(int(folder.handle()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                 [names](int fd, const char *name) {
                     struct stat st;
                     if (IsCopyTemporaryName(name) &&
                         ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(st.st_mode) && ::unlinkat(fd, name, 0) == 0)
                         return;
                     if (names)
                         names->emplace_back(name);
                 });
}

bool SameVolume(const NativeString &a, const NativeString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

namespace
{

// RemoveTree below for path without its last delimiter; threads remove its subfolders at once.
int RemoveTreeAt(const std::string &path, int threads)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOTDIR && errno != ELOOP)
            return errno;
        return ::unlink(path.c_str()) == 0 ? 0 : errno;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // The files go as they are listed; the subfolders once the listing is closed, so that a
    // deep tree holds one open folder at a time.
    int firstError = 0;
    std::vector<std::string> subfolders;
    while (const dirent *found = ::readdir(dir)) {
        const std::string_view name = found->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = found->d_type;
        struct stat st;
        if (type == DT_UNKNOWN && ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            type = IFTODT(st.st_mode);
        if (type == DT_DIR)
            subfolders.emplace_back(name);
        else if (::unlinkat(fd, found->d_name, 0) != 0 && firstError == 0)
            firstError = errno;
    }
    ::closedir(dir);
    std::vector<int> errors(subfolders.size(), 0);
    std::atomic<std::size_t> next = 0;
    const auto removeSubfolders = [&] {
        for (std::size_t i = next++; i < subfolders.size(); i = next++)
            errors[i] = RemoveTreeAt(path + '/' + subfolders[i], 1);
    };
    // Without helpers (none may start), this thread removes every subfolder itself.
    std::vector<std::thread> helpers;
    StartThreads(helpers, std::min<int>(threads, int(subfolders.size())) - 1, "tarsel-remove",
                 removeSubfolders);
    removeSubfolders();
    for (std::thread &helper : helpers)
        helper.join();
    for (const int error : errors)
        if (error != 0 && firstError == 0)
            firstError = error;
    if (::rmdir(path.c_str()) != 0 && firstError == 0)
        firstError = errno;
    return firstError;
}

} // namespace

int RemoveTree(const NativeString &folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Removing a name mostly waits on the file system: a few threads, one subfolder each, end
    // a wide tree sooner.
    return RemoveTreeAt(path, 3);
}

bool IsCopyTemporaryName(NativeStringView name)
{
    return name.size() == TemporaryNameLength &&
           name.substr(0, CopyTemporaryPrefix.size()) == CopyTemporaryPrefix &&
           std::all_of(name.begin() + CopyTemporaryPrefix.size(), name.end(), IsNameCharacter);
}

int CreateUniquePrivateFolder(const NativeString &prefix, NativeString &created)
{
    std::string name = prefix + "XXXXXX";
    if (!::mkdtemp(name.data()))
        return errno;
    created = name + '/';
    return 0;
}

FolderLock LockOwnFolder(const NativeString &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return NoFolderLock;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return NoFolderLock;
    }
    return fd;
}

void ReleaseFolderLock(FolderLock lock)
{
    if (lock != NoFolderLock)
        ::close(int(lock));
}

std::int64_t FreeBytes(const NativeString &path)
{
    struct statvfs volume;
    if (::statvfs(path.c_str(), &volume) != 0)
        return -1;
    return std::int64_t(volume.f_bavail) * std::int64_t(volume.f_frsize);
}

namespace
{

// A mount table's field, whose blanks, tabs, line feeds and backslashes are octal escapes.
std::string UnescapedMountField(const std::string &field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            text += char(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// The type of the file system mounted where the path lies, from the process's mount table:
// "fuse.fusefat" names a FUSE driver and what it serves. Empty when it cannot be told.
std::string MountTypeOf(const NativeString &path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return {};
    const std::string where(resolved);
    std::FILE *table = std::fopen("/proc/self/mountinfo", "re");
    if (table == nullptr)
        return {};
    std::string type;
    std::size_t longest = 0;
    char *line = nullptr;
    std::size_t capacity = 0;
    while (::getline(&line, &capacity, table) > 0) {
        // id parent major:minor root mount-point options [optional fields] - type source ...
        const std::string text(line);
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find_first_of(" \n", start);
            fields.push_back(text.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || dash + 1 == fields.end())
            continue;
        const std::string point = UnescapedMountField(fields[4]);
        const bool inside =
            where == point || point == "/" ||
            (where.size() > point.size() && where.compare(0, point.size(), point) == 0 &&
             where[point.size()] == '/');
        if (inside && point.size() >= longest) {
            longest = point.size();
            type = *(dash + 1);
        }
    }
    std::free(line);
    std::fclose(table);
    return type;
}

} // namespace

std::int64_t LargestFileBytes(const NativeString &path)
{
    constexpr unsigned long Msdos = 0x4d44;
    constexpr unsigned long Fuse = 0x65735546;
    struct statfs volume;
    if (::statfs(path.c_str(), &volume) != 0)
        return -1;
    const auto type = static_cast<unsigned long>(volume.f_type);
    if (type == Msdos)
        return FatLargestFileBytes;
    return type == Fuse && MountTypeOf(path) == "fuse.fusefat" ? FatLargestFileBytes : -1;
}

int ReplaceFile(const NativeString &from, const NativeString &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveOwnFiles(const NativeString &folder,
                    const std::function<bool(NativeStringView)> &matches)
{
    ForEachEntry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                 [&matches](int fd, const char *name) {
                     struct stat st;
                     if (matches(name) && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid())
                         ::unlinkat(fd, name, 0);
                 });
}

ReadStatus ReadPlainFile(const NativeString &path, std::int64_t maxSize,
                         const std::function<void(const char *, std::size_t)> &sink, int &error)
{
    error = 0;
    // What the path names is asked first, so that a device is not even opened; the open file is
    // asked again, as another entry may have taken the name meanwhile. Opening a named pipe for
    // reading waits for a writer unless it does not block.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = errno;
        return error == ENOENT || error == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotPlainFile;
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        error = errno;
        return error == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode))
        return ReadStatus::NotPlainFile;
    if (st.st_size > maxSize)
        return ReadStatus::TooLarge;
    std::vector<char> buffer(std::size_t(1) << 16);
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return ReadStatus::Failed;
        }
        if (got == 0)
            return ReadStatus::Done;
        // The file may grow while it is read.
        total += got;
        if (total > maxSize)
            return ReadStatus::TooLarge;
        sink(buffer.data(), std::size_t(got));
    }
}

NativeString CurrentUserName()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? std::size_t(suggested) : std::size_t(16384));
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name)
        return found->pw_name;
    return {};
}

NativeString CurrentUserId()
{
    return std::to_string(::geteuid());
}

bool IsPrivateFolder(const NativeString &folder)
{
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

int CreatePrivateFolder(const NativeString &folder)
{
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

int EndProcess(int exitCode)
{
    return exitCode;
}

void EndWithParent([[maybe_unused]] std::int64_t parent)
{
#ifdef __linux__
    // The parent may have ended before the request was made: the child was then given to
    // another process, and the signal will never come.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pid_t(parent))
        ::raise(SIGKILL);
#endif
}

void WriteErrorLine(const NativeString &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

ErrorKind KindOfError(int error)
{
    switch (error) {
    case ENOENT:
        return ErrorKind::Missing;
    case ENOTDIR:
        return ErrorKind::NotAFolder;
    case EACCES:
    case EPERM:
        return ErrorKind::Denied;
    case ENOSPC:
    case EDQUOT:
        return ErrorKind::Full;
    case EILSEQ:
    case ENAMETOOLONG:
        return ErrorKind::BadName;
    case EINVAL:
        return ErrorKind::Invalid;
    case EFBIG:
        return ErrorKind::TooLarge;
    case EROFS:
        return ErrorKind::ReadOnly;
    case ELOOP:
        return ErrorKind::Link;
    default:
        return ErrorKind::Other;
    }
}

int LastError()
{
    return errno;
}

bool StandardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

void WriteOutputText(const NativeString &text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

LockFileState TakeLockFile(const NativeString &path, int &lock)
{
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return LockFileState::Unavailable;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? LockFileState::HeldElsewhere : LockFileState::Unavailable;
        }
        // The holder before may have removed the file between its opening here and the lock:
        // the lock is then on a file that no longer has the name, which is tried again.
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) != 0) {
            ::close(fd);
            return LockFileState::Unavailable;
        }
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            lock = fd;
            return LockFileState::Taken;
        }
        ::close(fd);
    }
}

void ReleaseLockFile(int lock, const NativeString &path)
{
    // The name goes while the lock is held: a start that opened the file meanwhile finds its
    // lock on a file without the name and makes a new one.
    ::unlink(path.c_str());
    ::close(lock);
}

namespace
{

// The requests to end the program, and the pipe that carries them: [0] is watched, [1] written.
struct StopSignal {
    int number;
    const char *name;
};
constexpr StopSignal StopSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
int stopPipe[2] = {-1, -1};
pid_t stopPipeOwner = 0;

void OnStopSignal(int number)
{
    // A child of this process that has not started its own program yet ends as it would
    // without the handler.
    if (::getpid() != stopPipeOwner) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe drops the byte: the requests waiting there end the program all the same.
    [[maybe_unused]] const ssize_t written = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

std::intptr_t WatchStopRequests()
{
    static const int watched = [] {
        struct sigaction action = {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &action, nullptr);
        if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        stopPipeOwner = ::getpid();
        // The threads' system calls that a request interrupts carry on.
        action.sa_handler = OnStopSignal;
        action.sa_flags = SA_RESTART;
        for (const StopSignal &stop : StopSignals) {
            // A request ignored at start (nohup ignores SIGHUP) stays ignored.
            struct sigaction current = {};
            if (::sigaction(stop.number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
                ::sigaction(stop.number, &action, nullptr);
        }
        return stopPipe[0];
    }();
    return watched;
}

std::string TakeStopRequests(std::intptr_t watched)
{
    std::string first;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = ::read(int(watched), bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return first;
        for (const StopSignal &stop : StopSignals)
            if (first.empty() && stop.number == bytes[0])
                first = stop.name;
    }
}

namespace
{

// The socket address of path; false when the path does not fit in one.
bool LocalAddress(const NativeString &path, sockaddr_un &address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    return true;
}

} // namespace

std::size_t MaxLocalSocketPath()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}

int ListenLocalSocket(const NativeString &path)
{
    sockaddr_un address;
    if (!LocalAddress(path, address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        CloseLocalSocket(fd, path);
        return -1;
    }
    return fd;
}

int AcceptLocalConnection(int listener)
{
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

long ReadLocalConnection(int connection, char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(connection, buffer, size);
        if (got >= 0)
            return long(got);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        if (errno != EINTR)
            return 0;
    }
}

bool SendToLocalSocket(const NativeString &path, std::string_view message, int timeoutMs)
{
    sockaddr_un address;
    if (!LocalAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The time limit bounds both the wait for room in a full queue and the sending.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    bool sent = ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) == 0 &&
                ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    while (sent && !message.empty()) {
        const ssize_t written = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (written > 0)
            message.remove_prefix(std::size_t(written));
        else
            sent = written < 0 && errno == EINTR;
    }
    ::close(fd);
    return sent;
}

void CloseLocalSocket(int socket, const NativeString &path)
{
    // The name goes first: once the socket is closed, another instance may listen at it.
    if (!path.empty())
        ::unlink(path.c_str());
    ::close(socket);
}

namespace
{

// A connection to the local socket named path; connected tells whether the server took it (a
// full queue still has a server behind it, and leaves connected false).
FileDescriptor ConnectLocalSocket(const std::string &path, bool &accepted, bool &connected)
{
    accepted = connected = false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return FileDescriptor(-1);
    std::copy(path.begin(), path.end(), address.sun_path);
    socklen_t length = sizeof(address);
#ifdef __linux__
    // An abstract name is its bytes after a zero byte, no more: its length is part of it.
    if (path.front() == '@') {
        address.sun_path[0] = '\0';
        length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
    }
#endif
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return fd;
    int result = -1;
    do
        result = ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), length);
    while (result != 0 && errno == EINTR);
    connected = result == 0;
    accepted = connected || errno == EAGAIN;
    return fd;
}

} // namespace

bool LocalSocketAccepts(const std::string &path)
{
    bool accepted = false;
    bool connected = false;
    ConnectLocalSocket(path, accepted, connected);
    return accepted;
}

bool LocalSocketAnswers(const std::string &path, std::string_view question, int timeoutMs)
{
    bool accepted = false;
    bool connected = false;
    const FileDescriptor fd = ConnectLocalSocket(path, accepted, connected);
    if (!connected)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto waitFor = [&](short event) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd watched{fd.get(), event, 0};
            const int ready = ::poll(&watched, 1, int(left.count()));
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    };
    std::size_t sent = 0;
    while (sent < question.size()) {
        if (!waitFor(POLLOUT))
            return false;
        const ssize_t written =
            ::send(fd.get(), question.data() + sent, question.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (written > 0)
            sent += std::size_t(written);
    }
    char answer = 0;
    while (waitFor(POLLIN)) {
        const ssize_t read = ::recv(fd.get(), &answer, 1, 0);
        if (read > 0)
            return true;
        if (read == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
    }
    return false;
}

namespace
{

// The addresses of a host and port, or none when they are not known within the deadline. The
// system's resolver may wait far longer than that on an unreachable name server: it runs in a
// thread of its own, which is left to finish alone when the answer comes too late.
std::vector<sockaddr_storage> ResolveWithin(const std::string &host, int port,
                                            std::chrono::steady_clock::time_point deadline)
{
    struct Answer {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::vector<sockaddr_storage> addresses;
    };
    const auto answer = std::make_shared<Answer>();
    try {
        std::thread([answer, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo *found = nullptr;
            std::vector<sockaddr_storage> addresses;
            if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
                for (const addrinfo *a = found; a; a = a->ai_next) {
                    sockaddr_storage address{};
                    std::memcpy(&address, a->ai_addr,
                                std::min<std::size_t>(a->ai_addrlen, sizeof(address)));
                    addresses.push_back(address);
                }
                ::freeaddrinfo(found);
            }
            const std::lock_guard lock(answer->mutex);
            answer->addresses = std::move(addresses);
            answer->finished = true;
            answer->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return {};
    }
    std::unique_lock lock(answer->mutex);
    if (!answer->done.wait_until(lock, deadline, [&answer] { return answer->finished; }))
        return {};
    return answer->addresses;
}

socklen_t AddressLength(const sockaddr_storage &address)
{
    return address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

} // namespace

bool TcpPortAccepts(const std::string &host, int port, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (const sockaddr_storage &address : ResolveWithin(host, port, deadline)) {
        const FileDescriptor fd(
            ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (fd.get() < 0)
            continue;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address),
                      AddressLength(address)) == 0)
            return true;
        if (errno != EINPROGRESS)
            continue;
        // The connection is made, or refused, when the socket becomes writable.
        pollfd wait{fd.get(), POLLOUT, 0};
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            ready = ::poll(&wait, 1, int(std::max<std::int64_t>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        int error = 0;
        socklen_t size = sizeof(error);
        if (ready > 0 && ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
            error == 0)
            return true;
    }
    return false;
}

} // namespace platform
