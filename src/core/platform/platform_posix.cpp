#include "platform.h"
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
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

std::string FolderOf(const std::string &path)
{
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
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

int WriteAll(int out, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(out, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        length -= std::size_t(written);
    }
    return 0;
}

// Copies the size bytes the source held when it was opened, from the current offsets: the copy
// is the content of that moment, which matches the times it is given. Pseudo file systems may
// report sizes that are not their content's: when the kernel copies nothing, the plain loop
// reads to the end.
int CopyData(int in, int out, std::int64_t size, const std::function<void(std::int64_t)> &progress)
{
#ifdef __linux__
    // The kernel copies without a trip through user memory; file systems that cannot do it
    // for this pair answer at once and the plain loop below takes over from the same offsets.
    constexpr std::int64_t Chunk = 8 * 1024 * 1024;
    std::int64_t copied = 0;
    while (copied < size) {
        const ssize_t done = ::copy_file_range(in, nullptr, out, nullptr,
                                               std::size_t(std::min(Chunk, size - copied)), 0);
        if (done > 0) {
            copied += done;
            if (progress)
                progress(done);
            continue;
        }
        if (done == 0) {
            if (copied > 0) // the source shrank meanwhile
                return 0;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return errno;
    }
    if (size > 0 && copied == size)
        return 0;
#else
    (void)size;
#endif
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (const int error = WriteAll(out, buffer, std::size_t(got)))
            return error;
        if (progress)
            progress(got);
    }
}

// The process's file-creation mask. Reading it means setting it and putting it back, which is
// safe only while nothing else creates files: it is read as the program loads, before any
// thread starts (copies may run outside the main thread).
const mode_t CreationMask = [] {
    const mode_t current = ::umask(0);
    ::umask(current);
    return current;
}();

// Writes the content, then the permission bits when the new file did not get them at its
// creation (createdMode), then the times, which must come after the last write.
int Fill(int in, int out, const struct stat &from, mode_t createdMode,
         const std::function<void(std::int64_t)> &progress)
{
    if (const int error = CopyData(in, out, from.st_size, progress))
        return error;
    const mode_t mode = from.st_mode & 0777;
    if (mode != createdMode && ::fchmod(out, mode) != 0)
        return errno;
    const timespec times[2] = {from.st_atim, from.st_mtim};
    return ::futimens(out, times) == 0 ? 0 : errno;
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

// Gives the open file one more name (a file opened with O_TMPFILE its first); fails with EEXIST
// when the name is taken. A process with the right capability links the open file directly,
// which spares the system a look-up in /proc; others name it through /proc.
int LinkOpenFile(int fd, const std::string &path)
{
    if (!EmptyPathLinkRefused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT && errno != EPERM)
            return errno;
        EmptyPathLinkRefused.store(true, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                            : errno;
}

#ifdef O_TMPFILE

// Gives the unnamed file a temporary name in folder that no other file has; path receives it.
int NameTemporary(int fd, const std::string &folder, std::string &path)
{
    static constexpr char Characters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Characters - 2);
    for (;;) {
        path = folder;
        path.append(CopyTemporaryPrefix);
        for (std::size_t i = CopyTemporaryPrefix.size(); i < TemporaryNameLength; ++i)
            path.push_back(Characters[pick(random)]);
        const int error = LinkOpenFile(fd, path);
        if (error != EEXIST)
            return error;
    }
}

// The copy through a file without a name. False when the file system has none, or when the
// file cannot be given a name (no /proc): result then holds nothing, and the source is read
// again from its start by the copy through a named file.
bool CopyUnnamed(int in, const std::string &source, const struct stat &from,
                 const std::string &target, bool targetExists,
                 const std::function<void(std::int64_t)> &progress, CopyResult &result)
{
    const auto failed = [&result](int error) {
        result = CopyResult{CopyStatus::Failed, error};
        return true;
    };
    const auto unnamable = [in, &failed] {
        return ::lseek(in, 0, SEEK_SET) == 0 ? false : failed(errno);
    };
    const std::string folder = FolderOf(target);
    const mode_t mode = from.st_mode & 0777;
    FileDescriptor out(
        ::open(folder.empty() ? "." : folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode));
    if (out.get() < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? false : failed(errno);
    if (const int error = Fill(in, out.get(), from, mode & ~CreationMask, progress))
        return failed(error);
    if (!SourceUnchanged(source, from)) {
        result = CopyResult{CopyStatus::SourceChanged, 0};
        return true;
    }
    // A new target takes its name at once; one that appeared meanwhile is replaced.
    if (!targetExists) {
        const int error = LinkOpenFile(out.get(), target);
        if (error == 0) {
            if (const int closeError = out.close()) {
                ::unlink(target.c_str());
                return failed(closeError);
            }
            result = CopyResult{};
            return true;
        }
        if (error != EEXIST)
            return unnamable();
    }
    // A name is needed to replace the target in one move; it lives only until that move.
    std::string temporary;
    if (NameTemporary(out.get(), folder, temporary) != 0)
        return unnamable();
    int error = out.close();
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return failed(error);
    }
    result = CopyResult{};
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
struct stat StatOf(const PathInfo &info, unsigned mode, const std::int64_t (&times)[4])
{
    struct stat st {
    };
    st.st_dev = dev_t(info.volume);
    st.st_ino = ino_t(info.fileNumber);
    st.st_size = off_t(info.size);
    st.st_mode = mode_t(mode);
    st.st_atim = timespec{time_t(times[0]), long(times[1])};
    st.st_mtim = timespec{time_t(times[2]), long(times[3])};
    return st;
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
}

SourceFile::~SourceFile()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

CopyResult CopyFileReplacing(const NativeString &source, const NativeString &target,
                             bool targetExists, const std::function<void(std::int64_t)> &progress)
{
    const SourceFile opened(source);
    return CopyFileReplacing(opened, target, targetExists ? QueryPath(target) : PathInfo{},
                             progress);
}

CopyResult CopyFileReplacing(const SourceFile &source, const NativeString &target,
                             const PathInfo &existingTarget,
                             const std::function<void(std::int64_t)> &progress)
{
    const auto failed = [](int error) { return CopyResult{CopyStatus::Failed, error}; };
    if (source.m_handle < 0)
        return failed(source.m_openError);
    const int in = int(source.m_handle);
    const struct stat from = StatOf(source.m_info, source.m_mode, source.m_times);
    if (!S_ISREG(from.st_mode))
        return CopyResult{CopyStatus::NotRegularFile, 0};
    const bool targetExists = existingTarget.kind != PathKind::Missing;
    if (targetExists && existingTarget.volume == source.m_info.volume &&
        existingTarget.fileNumber == source.m_info.fileNumber)
        return CopyResult{CopyStatus::SameFile, 0};

#ifdef O_TMPFILE
    if (CopyResult result;
        CopyUnnamed(in, source.path(), from, target, targetExists, progress, result))
        return result;
#endif
    std::string temporary = FolderOf(target);
    temporary.append(CopyTemporaryPrefix)
        .append(TemporaryNameLength - CopyTemporaryPrefix.size(), 'X');
    FileDescriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        return failed(errno);
    int error = Fill(in, out.get(), from, 0600, progress);
    if (const int closeError = out.close(); !error)
        error = closeError;
    CopyResult result;
    if (error)
        result = failed(error);
    else if (!SourceUnchanged(source.path(), from))
        result = CopyResult{CopyStatus::SourceChanged, 0};
    else if (::rename(temporary.c_str(), target.c_str()) != 0)
        result = failed(errno);
    else
        return result;
    ::unlink(temporary.c_str());
    return result;
}

Shared ShareFile(const SourceFile &source, const NativeString &target)
{
    if (source.m_handle < 0 || !S_ISREG(source.m_mode))
        return Shared::No;
    const int in = int(source.m_handle);
    // The link names the very file that was opened, even if another took its name since.
    if (LinkOpenFile(in, target) == 0)
        return Shared::Linked;
#ifdef FICLONE
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return Shared::No;
    const struct stat from = StatOf(source.m_info, source.m_mode, source.m_times);
    const timespec times[2] = {from.st_atim, from.st_mtim};
    if (::ioctl(out.get(), FICLONE, in) == 0 && ::fchmod(out.get(), from.st_mode & 0777) == 0 &&
        ::futimens(out.get(), times) == 0 && out.close() == 0 &&
        SourceUnchanged(source.path(), from))
        return Shared::Cloned;
    ::unlink(target.c_str());
#endif
    return Shared::No;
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
    StartThreads(helpers, std::min<int>(threads, int(subfolders.size())) - 1, removeSubfolders);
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

void RemoveCopyTemporaries(const NativeString &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *found = ::readdir(dir)) {
        struct stat st;
        if (IsCopyTemporaryName(found->d_name) &&
            ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(fd, found->d_name, 0);
    }
    ::closedir(dir);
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

int ReplaceFile(const NativeString &from, const NativeString &to)
{
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveOwnFiles(const NativeString &folder,
                    const std::function<bool(NativeStringView)> &matches)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *found = ::readdir(dir)) {
        struct stat st;
        if (matches(found->d_name) && ::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && st.st_uid == ::geteuid())
            ::unlinkat(fd, found->d_name, 0);
    }
    ::closedir(dir);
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

int WatchStopRequests()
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

std::string TakeStopRequests(int watched)
{
    std::string first;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = ::read(watched, bytes, sizeof bytes);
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

} // namespace platform
