#pragma once

// The few operating-system calls the walk and the copy need fast: a folder listing with kinds,
// times and sizes in one pass, path queries, folder creation and a safe file copy. Paths are in
// the system's own spelling: bytes on POSIX (UTF-8 as a rule, but any byte but "/" and NUL may
// occur), UTF-16 on Windows. core/nativepath.h converts them to texts and back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

#ifdef _WIN32
using NativeChar = wchar_t;
inline constexpr NativeChar Delimiter = L'\\';
#else
using NativeChar = char;
inline constexpr NativeChar Delimiter = '/';
#endif
using NativeString = std::basic_string<NativeChar>;
using NativeStringView = std::basic_string_view<NativeChar>;

// What a listed entry is, links followed.
enum class EntryKind : unsigned char {
    Folder,       // a real folder: a link to a folder is not one
    File,         // a plain file, or a link to one: it can be selected
    Special,      // a pipe, a socket or a device (POSIX), or a link to one
    FolderLink,   // a link to a folder
    DanglingLink, // a link that cannot be followed: it leads nowhere, in a loop, or out of reach
    Unknown,      // gone since it was listed, or in a folder that can be listed but not entered
};

struct DirectoryEntry {
    std::size_t nameOffset = 0;
    std::size_t nameLength = 0;
    EntryKind kind = EntryKind::Unknown;
    bool isHidden = false; // POSIX: the name begins with "."; Windows: hidden or system attribute
    // Files and specials only; links to files give their target's time and size.
    std::int64_t lastWriteUtcMsecs = 0;
    std::int64_t size = 0;
};

// One folder's entries in the order the system lists them, "." and ".." included. An object is
// meant to be refilled folder after folder: the walk then allocates nothing per entry.
class DirectoryListing
{
public:
    // folder ends with the delimiter. False when it cannot be listed; the listing is then empty
    // and error() tells the system's error code.
    bool read(const NativeString &folder);
    int error() const { return m_error; }
    std::size_t size() const { return m_entries.size(); }
    const DirectoryEntry &entry(std::size_t index) const { return m_entries[index]; }
    NativeStringView name(std::size_t index) const
    {
        const DirectoryEntry &e = m_entries[index];
        return NativeStringView(m_names.data() + e.nameOffset, e.nameLength);
    }

private:
    void add(NativeStringView name, const DirectoryEntry &entry)
    {
        DirectoryEntry &added = m_entries.emplace_back(entry);
        added.nameOffset = m_names.size();
        added.nameLength = name.size();
        m_names.append(name);
    }

    std::vector<DirectoryEntry> m_entries;
    NativeString m_names;
    int m_error = 0;
};

enum class PathKind { Missing, File, Folder }; // File: any entry that is not a folder

struct PathInfo {
    PathKind kind = PathKind::Missing;
    std::int64_t lastWriteUtcMsecs = 0;
    std::int64_t size = 0;
    int error = 0; // the system's error code when Missing
    // POSIX: what tells the file apart (device and file number); 0 on Windows.
    std::uint64_t volume = 0;
    std::uint64_t fileNumber = 0;
    // Asked without following links (QueryEntry): the entry is a link itself, of kind File.
    bool isLink = false;
};

// What the path names, links followed: a link that leads nowhere is Missing.
PathInfo QueryPath(const NativeString &path);
// The entry exists (links not followed) and is hidden.
bool IsHiddenEntry(const NativeString &path);
// Both paths exist and name the same file or folder (same device and file number).
bool SameEntry(const NativeString &a, const NativeString &b);
// Creates the folder and its missing parents. Returns 0 on success or when the folder is
// already there, otherwise the system's error code.
int CreateFolders(const NativeString &folder);

// Stopped: the copy was asked to stop before its last chunk was written; nothing of it is left.
// ReadBackDiffers: the checked copy read its file back from the medium and found other bytes than
// it had read from the source; the target was left as it was.
enum class CopyStatus {
    Done,
    SameFile,
    NotRegularFile,
    SourceChanged,
    Failed,
    Stopped,
    ReadBackDiffers
};

struct CopyResult {
    CopyStatus status = CopyStatus::Done;
    int error = 0; // the system's error code when Failed
    // Failed: the error came as the new file took the target's name, which the target refused.
    bool nameRefused = false;
    // Done, but the target did not take the source's last-write time: the system's error code.
    int timeError = 0;
};

// Copies source over target through a temporary file in the target's folder that takes the
// target's name at the end: the old target keeps its content until the new one is complete, and
// a failed copy leaves no temporary file. Where the file system allows it the temporary file has
// no name until it is complete, so a killed copy leaves nothing behind either. Content and
// last-write time are the copy: a target that does not take the time still gets the content
// (timeError tells why), and the permission bits are given where the target takes them, never
// failing the copy. The holes of a sparse source stay holes. targetExists tells what a query of
// the target just found. A target that is the source itself is refused, and so is a source that is
// not a plain file (a folder, a pipe, a device). A source whose size or last-write time changed
// while it was copied, or that another file replaced meanwhile, gives SourceChanged and leaves the
// target as it was. progress receives the bytes written since its last call.
//
// The copy asks stopped, when given, between its chunks (a few MiB at most): once it answers true
// the copy ends at once with Stopped, its temporary file removed and the target as it was, so
// that a stop never waits for the rest of a big file. A copy that has written its whole content
// is finished. stopped is called from the thread that copies.
CopyResult CopyFileReplacing(const NativeString &source, const NativeString &target,
                             bool targetExists, const std::function<void(std::int64_t)> &progress,
                             const std::function<bool()> &stopped = {});

// Both paths exist and lie on the same volume.
bool SameVolume(const NativeString &a, const NativeString &b);
// Deletes the folder (ending with the delimiter) and everything in it in a single walk; a link
// in it is removed itself, what it leads to stays. Returns 0 or the first error met.
int RemoveTree(const NativeString &folder);

// How ShareFile gave the target the source's content.
enum class Shared { Linked, Cloned, No };

// A digest of bytes given to it in order. The caller chooses the hash: this layer only compares
// two results.
class ContentDigest
{
public:
    virtual ~ContentDigest() = default;
    virtual void add(const char *data, std::size_t length) = 0;
    // The digest of every byte added.
    virtual std::string result() = 0;
};
// Makes a new digest; may be called from any thread that copies.
using DigestMaker = std::function<std::unique_ptr<ContentDigest>()>;

class TargetFolder;

// A source opened for its copy: what it is was asked once, of the open file, and the copy reads
// that very file. A source that cannot be opened is asked by its path instead, so that it still
// reads as a file, a folder or missing; its copy then fails with the reason it could not be
// opened.
class SourceFile
{
public:
    explicit SourceFile(const NativeString &path);
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;
    const NativeString &path() const { return m_path; }
    const PathInfo &info() const { return m_info; }

private:
    friend CopyResult CopyFileReplacing(const SourceFile &, const TargetFolder &, NativeStringView,
                                        const PathInfo &, const std::function<void(std::int64_t)> &,
                                        const std::function<bool()> &, const DigestMaker &);
    friend Shared ShareFile(const SourceFile &, const TargetFolder &, NativeStringView);
    NativeString m_path;
    PathInfo m_info;
    std::intptr_t m_handle = -1; // POSIX: the open file
    int m_openError = 0;
    unsigned m_mode = 0;          // POSIX: the file type and permission bits
    std::int64_t m_times[4] = {}; // POSIX: last access and last write, seconds and nanoseconds
    std::int64_t m_allocated = 0; // POSIX: the bytes the file takes on its volume
};

// A folder of a copy's target tree, held open while the copy works in it (POSIX: a descriptor),
// so that what the copy does in it stays in it whatever happens to its path meanwhile. The
// folders below the target's own folder are entered without following links: a link where a
// folder should be is never followed out of the tree.
class TargetFolder
{
public:
    // The target's own folder (empty: the current folder), links followed: the user chose it.
    // Made with its missing parents when create is set.
    TargetFolder(const NativeString &path, bool create);
    // The subfolder name of parent, made when missing and create is set. "." and ".." are
    // refused.
    TargetFolder(const TargetFolder &parent, NativeStringView name, bool create);
    ~TargetFolder();
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;

    // 0 when the folder is open, otherwise the system's error code.
    int error() const { return m_error; }
    // Not open: nothing has its name.
    bool missing() const { return m_missing; }
    // Not open: a link stands where the folder should be.
    bool isLink() const { return m_link; }
    // This object made the folder.
    bool created() const { return m_created; }
    // Its path, ending with the delimiter.
    const NativeString &path() const { return m_path; }
    // What tells its volume apart (POSIX: the device number; 0 on Windows).
    std::uint64_t volume() const { return m_volume; }
    // POSIX: the open folder's descriptor; -1 on Windows.
    std::intptr_t handle() const { return m_handle; }

private:
#ifndef _WIN32
    // Takes the descriptor of the opened folder, or, when it is -1, why the entry name of the
    // folder parent (-1: none) could not be opened.
    void adopt(int fd, int parent, const std::string &name);
#endif
    NativeString m_path;
    std::intptr_t m_handle = -1;
    int m_error = 0;
    std::uint64_t m_volume = 0;
    bool m_missing = false;
    bool m_link = false;
    bool m_created = false;
};

// What the entry name of folder is, asked without following a link (isLink).
PathInfo QueryEntry(const TargetFolder &folder, NativeStringView name);

// CopyFileReplacing above for an opened source, into the entry name of folder; existingTarget
// is what QueryEntry just found (Missing when it is known to be missing without asking). A link
// there is replaced by the copy, never followed.
//
// With check, the copy is read back before it takes the target's name: the content is flushed to
// the medium, the system's cached pages of it dropped (POSIX) or the file opened unbuffered
// (Windows), and what is read back is compared with a digest of what the copy read from the
// source. Bytes that differ give ReadBackDiffers, and the temporary file is removed. The read-back
// asks stopped between its chunks too.
CopyResult CopyFileReplacing(const SourceFile &source, const TargetFolder &folder,
                             NativeStringView name, const PathInfo &existingTarget,
                             const std::function<void(std::int64_t)> &progress,
                             const std::function<bool()> &stopped = {},
                             const DigestMaker &check = {});

// Gives the entry name of folder, which does not exist yet, the content of source without
// copying its bytes: a hard link to the source where the system allows one (same file system),
// otherwise a clone of its content where the file system supports it, with the source's
// last-write time and permission bits. No when neither is possible, or when the source is not a
// plain file: the name is then left free for a copy.
Shared ShareFile(const SourceFile &source, const TargetFolder &folder, NativeStringView name);

// What a target's file system keeps of a file: the step of its last-write times in
// milliseconds (1: every millisecond), how they come back, whether two names that differ only in
// letter case name one file there, and how large a file it holds.
struct TargetTraits {
    std::int64_t timeStepMsecs = 1;
    // What the file system adds to the times it is given: a FAT driver that converts times to
    // local ones one way and not the other (the FUSE driver fusefat reads back with its zone's
    // standard offset what it wrote as UTC). A target's time less this is the time it was given.
    std::int64_t shiftMsecs = 0;
    // Times kept as local ones (FAT): a clock change since a file was written may move its time
    // by one hour.
    bool localTimes = false;
    // Times come back as given, shifted as above. False when no file could be made to ask, or
    // when the time that came back was not the given one shifted by a whole time zone.
    bool timesTrusted = true;
    bool caseInsensitive = false;
    // The largest file it holds (LargestFileBytes): -1 for no such limit.
    std::int64_t largestFileBytes = -1;
};
// Asks the file system of folder through a temporary file made there: given a last-write time
// with nanoseconds and asked it back, then asked under its name in the other letter case. Where
// no file can be made there (a read-only target), its times are not trusted, and the rest is
// guessed from the kind of file system: FAT, exFAT and FUSE ones are taken to keep 2 s and to
// ignore letter case. The largest file comes from the kind of file system too.
TargetTraits ProbeTarget(const TargetFolder &folder);

// The time a probe gives its temporary file: an odd second and nanoseconds, so that no coarser
// step divides it.
inline constexpr std::int64_t ProbeTimeNsecs = 1000000001LL * 1000000000LL + 123456789LL;
inline constexpr std::int64_t NsecsPerMsec = 1000000;
inline constexpr std::int64_t HourMsecs = 3600000;
// The time traits of a file system (case left out), from the time it kept of ProbeTimeNsecs.
// Time zones are whole quarter hours from UTC, at most 14 hours: the kept time less the nearest
// such shift must lie within FAT's 2 s of the given one, else the times are not trusted. The step
// is the longest of 2 s, 1 s, 100 ms and 10 ms that divides the unshifted kept time, else 1
// (milliseconds or finer). A file system that keeps 2 s steps (FAT) or shifts times keeps local
// ones.
inline TargetTraits TimesKept(std::int64_t keptNsecs)
{
    constexpr std::int64_t QuarterNsecs = HourMsecs / 4 * NsecsPerMsec;
    constexpr std::int64_t MaxShiftNsecs = 14 * HourMsecs * NsecsPerMsec;
    constexpr std::int64_t FatStepNsecs = 2000 * NsecsPerMsec;
    TargetTraits traits;
    const std::int64_t drift = keptNsecs - ProbeTimeNsecs;
    const std::int64_t quarters =
        (drift + (drift < 0 ? -QuarterNsecs : QuarterNsecs) / 2) / QuarterNsecs;
    const std::int64_t shift = quarters * QuarterNsecs;
    const std::int64_t rest = drift - shift;
    if (shift < -MaxShiftNsecs || shift > MaxShiftNsecs || rest <= -FatStepNsecs ||
        rest >= FatStepNsecs) {
        traits.timesTrusted = false;
        return traits;
    }
    traits.shiftMsecs = shift / NsecsPerMsec;
    for (const std::int64_t step : {2000, 1000, 100, 10})
        if ((keptNsecs - shift) % (step * NsecsPerMsec) == 0) {
            traits.timeStepMsecs = step;
            break;
        }
    traits.localTimes = traits.timeStepMsecs == 2000 || shift != 0;
    return traits;
}

// The names folder holds ("." and ".." left out) into names when given; the temporary files an
// interrupted copy left there are removed: plain files whose name is exactly a temporary name,
// nothing else.
void TidyTargetFolder(const TargetFolder &folder, std::vector<NativeString> *names);

// The temporary files of a copy are named with this prefix in the target's folder.
#ifdef _WIN32
inline constexpr NativeStringView CopyTemporaryPrefix = L".tarsel-";
#else
inline constexpr NativeStringView CopyTemporaryPrefix = ".tarsel-";
#endif
// The name is exactly one a copy gives its temporary file: the walk never selects such a file.
bool IsCopyTemporaryName(NativeStringView name);

// Creates a new folder that only the user can enter (POSIX mode 0700), named prefix followed by
// six random characters: never a folder or link that was there before. created receives its path,
// ending with the delimiter. Returns 0 or the system's error code.
int CreateUniquePrivateFolder(const NativeString &prefix, NativeString &created);

// A lock held on a folder of the user's own while this process uses it; the system releases it
// when the process ends, however it ends.
using FolderLock = std::intptr_t;
inline constexpr FolderLock NoFolderLock = -1;
// Takes the lock without waiting. NoFolderLock when the path is not a real folder (a link is not
// one) owned by the effective user, or when another process holds its lock.
FolderLock LockOwnFolder(const NativeString &folder);
void ReleaseFolderLock(FolderLock lock);

// Bytes that the user may still write on the volume of the path; -1 when unknown.
std::int64_t FreeBytes(const NativeString &path);
// The largest file the file system of the path holds: 4 GiB less one byte on FAT (the kernel's
// driver, the FUSE driver fusefat, FAT and FAT32 on Windows); -1 when it sets no such limit or
// cannot be asked.
std::int64_t LargestFileBytes(const NativeString &path);
inline constexpr std::int64_t FatLargestFileBytes = 0xFFFFFFFFLL;

// Gives the file at from the name to, replacing what to named, in one step.
int ReplaceFile(const NativeString &from, const NativeString &to);
// Removes the entries of the folder (ending with the delimiter) whose names match and that are
// the effective user's own plain files or links, links not followed. A folder stays, and so does
// what another account owns. Windows: plain files that are not links.
void RemoveOwnFiles(const NativeString &folder,
                    const std::function<bool(NativeStringView)> &matches);

enum class ReadStatus { Done, Missing, NotPlainFile, TooLarge, Failed };

// Reads the plain file at path whole, links followed, handing its bytes to sink piece by piece;
// a file of more than maxSize bytes is TooLarge. Nothing ever waits for a writer: a named pipe, a
// socket, a device or a folder there is NotPlainFile, told before a byte of it is read. error
// receives the system's error code when Missing or Failed.
ReadStatus ReadPlainFile(const NativeString &path, std::int64_t maxSize,
                         const std::function<void(const char *, std::size_t)> &sink, int &error);

// The account name of the effective user; empty when the system cannot tell.
NativeString CurrentUserName();
// What tells the effective user apart in a folder name: the user's number on POSIX, the
// account name on Windows.
NativeString CurrentUserId();

// The folder is the effective user's alone: a real folder, not a link, that the user owns and
// no other account may read, write or enter (POSIX). Windows: a real folder, not a link.
bool IsPrivateFolder(const NativeString &folder);
// Makes the folder, open to its owner only, unless something of that name is there already.
// Returns 0 or the system's error code.
int CreatePrivateFolder(const NativeString &folder);

// Requests to end the program that the system sends, so that the program ends through its own
// close instead of at once. POSIX: SIGTERM, SIGINT and SIGHUP are written, one byte each, on a
// pipe whose reading end (non-blocking) the interface thread watches; SIGXFSZ is ignored from
// then on, so a write beyond the file-size limit fails with EFBIG and is reported like any other
// failed write. Windows: a close (WM_CLOSE) posted to any window of the calling thread, which
// must be the interface thread (the toolkit's hidden windows and a hidden top-level window made
// here for the purpose; the close is taken from the queue before any window sees it, while a
// close the user asks for, which is sent, goes its usual way), the session's end
// (WM_QUERYENDSESSION, WM_ENDSESSION) and the events of a console the program is attached to
// (Ctrl+C, Ctrl+Break, its close, log-off, shut-down) set an event whose handle is the end to
// watch. Returns that end, the same on every call; -1 when it cannot be made.
std::intptr_t WatchStopRequests();
// Takes every request that arrived: the name of the first ("SIGTERM", "WM_CLOSE"), empty when
// none was waiting.
std::string TakeStopRequests(std::intptr_t watched);

// A child process (7-Zip) that ends with this program, however the program ends, a kill
// included: a child left running would go on writing its archive, which no one then removes.
#ifdef _WIN32
// Puts the started child, named by its process id, in a job object of this process that kills
// the processes it holds once its last handle closes: the handle is kept for the program's life,
// so the system closes it, and the child ends, when the program ends. The child runs meanwhile:
// call this right after its start. Returns 0 or the system's error code; the child then runs on
// untied.
int EndWithThisProcess(std::int64_t processId);
#else
// In a child between fork and exec, where only async-signal-safe calls may run: the child is
// killed (SIGKILL) when its parent ends. parent is the parent's process id, read by the parent
// before the fork; a parent that ended before this call ends the child at once. Linux: the signal
// comes when the thread that forked ends, so the fork must come from a thread that lives as long
// as the program. Other systems: nothing.
void EndWithParent(std::int64_t parent);
#endif

#ifdef _WIN32
// The path as every file call of this layer gives it to Windows, so that paths longer than
// MAX_PATH work (with the LongPathsEnabled policy, or without it for "\\?\" paths): made full
// (GetFullPathNameW: "/" becomes "\", "." and ".." are resolved, a relative path joins the
// current folder) with "\\?\" before it, "\\?\UNC\" for a network path "\\server\share".
// A path that has the prefix already, a device path ("\\.\") and "" stay as they are.
NativeString LongPath(const NativeString &path);
#endif

#ifdef _WIN32
// Whether the process runs in the visible window station (WinSta0, the user's desktop): not in
// a task run whether the user is logged on or not, nor in a service. True when it cannot be told.
bool WindowStationVisible();
#endif

// What a system error code (errno on POSIX, GetLastError on Windows) tells a user, for the errors
// a user meets; Other for the rest.
enum class ErrorKind {
    Other,
    Missing,    // ENOENT; ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
    NotAFolder, // ENOTDIR; ERROR_DIRECTORY
    Denied,     // EACCES, EPERM; ERROR_ACCESS_DENIED
    Full,       // ENOSPC, EDQUOT; ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL
    BadName,    // EILSEQ, ENAMETOOLONG; ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE
    Invalid,    // EINVAL; ERROR_INVALID_PARAMETER: a refused name only where a name is given
    TooLarge,   // EFBIG; ERROR_FILE_TOO_LARGE
    ReadOnly,   // EROFS; ERROR_WRITE_PROTECT
    Link,       // ELOOP; ERROR_CANT_RESOLVE_FILENAME
};
ErrorKind KindOfError(int error);
// The calling thread's last system error code: errno on POSIX, GetLastError() on Windows.
int LastError();

// Writes one line of text on the error output, at once. On Windows a console shows it in its
// own characters, and a redirected output takes it in the ANSI code page, a character the code
// page has not written as "[U+XXXX]"; a window program that has no error output of its own writes
// into the console of the program that started it.
void WriteErrorLine(const NativeString &line);
// The standard input is a terminal: a person typed the command (a console, ssh), not a scheduler
// that started it.
bool StandardInputIsTerminal();
// Writes text on the standard output, at once, as WriteErrorLine writes on the error output: on
// Windows "tarsel --help" typed in a command prompt shows its text there.
void WriteOutputText(const NativeString &text);

// The program's last step, once its windows, files and locks are closed: returns exitCode for
// main() to return. On Windows the process ends here instead, without unloading its libraries:
// the unloading of mingw-w64's C++ and threads libraries may wait forever (seen after a copy
// failure in a worker thread), and nothing of the program is left for it to do.
int EndProcess(int exitCode);

// A lock file held while this process runs: the system gives the lock up when the process ends,
// however it ends, so a file that a dead process left behind is free to take.
enum class LockFileState { Taken, HeldElsewhere, Unavailable };
// Takes the lock of the file at path, made if missing, without waiting; lock receives its
// descriptor when Taken. Unavailable: the file cannot be made or opened.
LockFileState TakeLockFile(const NativeString &path, int &lock);
// Removes the file and gives up its lock.
void ReleaseLockFile(int lock, const NativeString &path);

// Local stream sockets named by a path, through which a start of the program speaks to the
// instance already running: AF_UNIX on POSIX; on Windows a socket on the loopback interface
// whose port the file at the path holds. Every descriptor (on Windows the socket's handle)
// never blocks and is not passed to the programs this one starts.

// The longest path, in bytes, a local socket may be named by: POSIX's sun_path less its closing
// zero (107 on Linux); on Windows, where the file holds a port, the longest path.
std::size_t MaxLocalSocketPath();
// Listens at path, in place of any socket that a dead instance left there; the socket is open
// to its owner only. The descriptor, or -1 when the socket cannot be made (a path too long for
// a socket name, a folder that cannot be written).
int ListenLocalSocket(const NativeString &path);
// A connection waiting on the listening socket; -1 when none is waiting.
int AcceptLocalConnection(int listener);
// Bytes that arrived on a connection, at most size: the count, 0 once the other end closed it
// (or on an error), -1 when nothing is waiting now.
long ReadLocalConnection(int connection, char *buffer, std::size_t size);
// Connects to the socket at path, waiting at most timeoutMs for room in its queue, and sends
// message whole. False when no one listens there or the message could not be sent.
bool SendToLocalSocket(const NativeString &path, std::string_view message, int timeoutMs);
// Closes a listening socket or a connection; path, when not empty, is the listening socket's
// name, removed with it.
void CloseLocalSocket(int socket, const NativeString &path = {});

// Whether a server listens at a display's socket: a local stream socket (POSIX: AF_UNIX; on
// Linux a name that begins with "@" is an abstract socket), or a TCP port of a host, the name
// resolved and the connection made within timeoutMs. Nothing is sent: a display server is only
// asked to accept. Windows has no such display sockets: true.
bool LocalSocketAccepts(const std::string &path);
bool TcpPortAccepts(const std::string &host, int port, int timeoutMs);

#ifndef _WIN32
// Whether a server behind the local socket at path (named as above) answers: question is sent
// and any byte that comes back within timeoutMs is an answer. A server that accepts and then says
// nothing (a hung session bus) is no server.
bool LocalSocketAnswers(const std::string &path, std::string_view question, int timeoutMs);
#endif

} // namespace platform
