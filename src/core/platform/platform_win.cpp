#include "platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winsock2.h>
// The layer's own ReplaceFile, not the Win32 macro for ReplaceFileW.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace platform
{

namespace
{

bool IsPrefixedOrDevice(const NativeString &path)
{
    return path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0;
}

} // namespace

NativeString LongPath(const NativeString &path)
{
    if (path.empty() || IsPrefixedOrDevice(path))
        return path;
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    NativeString full(size, L'\0');
    size = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size())
        return path;
    full.resize(size);
    // A device name ("NUL", "COM1") comes back as a device path.
    if (IsPrefixedOrDevice(full))
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace
{

// 100-nanosecond ticks from 1601-01-01 to 1970-01-01.
constexpr std::int64_t TicksTo1970 = 116444736000000000LL;
constexpr std::int64_t TicksPerMsec = 10000;

std::int64_t MsecsOf(const FILETIME &time)
{
    const std::int64_t ticks =
        ((std::int64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) - TicksTo1970;
    // Rounds towards the past for times before 1970 too.
    return ticks >= 0 ? ticks / TicksPerMsec : -((-ticks + TicksPerMsec - 1) / TicksPerMsec);
}

std::int64_t SizeOf(DWORD high, DWORD low)
{
    return (std::int64_t(high) << 32) | low;
}

std::size_t LastDelimiter(const std::wstring &path)
{
    return path.find_last_of(L"\\/:");
}

std::wstring FolderOf(const std::wstring &path)
{
    const std::size_t cut = LastDelimiter(path);
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

class Handle
{
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Opens a file or a folder to read its attributes only, links followed.
HANDLE OpenForQuery(const std::wstring &path)
{
    return ::CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IdentityOf(const std::wstring &path, BY_HANDLE_FILE_INFORMATION &info)
{
    const Handle handle(OpenForQuery(path));
    return handle.valid() && ::GetFileInformationByHandle(handle.get(), &info);
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool IsFolder(const std::wstring &path)
{
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

struct ProgressState {
    const std::function<void(std::int64_t)> &progress;
    const std::function<bool()> &stopped;
    std::int64_t reported = 0;
};

// Called by CopyFileExW after each chunk it wrote: a copy asked to stop is cancelled there, and
// CopyFileExW then deletes what it wrote.
DWORD CALLBACK OnCopyProgress(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER,
                              LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID data)
{
    auto *state = static_cast<ProgressState *>(data);
    if (state->progress && transferred.QuadPart > state->reported) {
        state->progress(transferred.QuadPart - state->reported);
        state->reported = transferred.QuadPart;
    }
    return state->stopped && state->stopped() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

// A name in the target's folder that no other copy of this process uses: the prefix, the
// process number, "-", a counter and ".tmp".
std::wstring TemporaryName(const std::wstring &folder)
{
    static std::atomic<unsigned> counter{0};
    return folder + std::wstring(CopyTemporaryPrefix) + std::to_wstring(::GetCurrentProcessId()) +
           L"-" + std::to_wstring(++counter) + L".tmp";
}

// At least one decimal digit from position start; gives the position after the last one.
std::size_t DigitsEnd(std::wstring_view text, std::size_t start)
{
    std::size_t end = start;
    while (end < text.size() && text[end] >= L'0' && text[end] <= L'9')
        ++end;
    return end > start ? end : std::wstring_view::npos;
}

// The source still is the file that was opened, with the size and last-write time it had then.
bool SourceUnchanged(const std::wstring &source, const BY_HANDLE_FILE_INFORMATION &from)
{
    BY_HANDLE_FILE_INFORMATION now;
    return IdentityOf(source, now) && SameIdentity(now, from) &&
           now.nFileSizeHigh == from.nFileSizeHigh && now.nFileSizeLow == from.nFileSizeLow &&
           ::CompareFileTime(&now.ftLastWriteTime, &from.ftLastWriteTime) == 0;
}

// Reads the file at path whole into digest, asking stopped between its chunks: 0,
// ERROR_REQUEST_ABORTED when stopped, or the system's error code. Unbuffered, the bytes come from
// the medium, past the system's cache (which the system first writes out): such reads take a
// buffer aligned on the volume's sectors and whole sectors, which whole pages are.
DWORD DigestFile(const std::wstring &path, bool unbuffered, ContentDigest &digest,
                 const std::function<bool()> &stopped)
{
    const Handle file(::CreateFileW(
        LongPath(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | (unbuffered ? FILE_FLAG_NO_BUFFERING : 0), nullptr));
    if (!file.valid())
        return ::GetLastError();
    constexpr DWORD Chunk = 1 << 20;
    const std::unique_ptr<void, void (*)(void *)> buffer(
        ::VirtualAlloc(nullptr, Chunk, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
        [](void *pages) { ::VirtualFree(pages, 0, MEM_RELEASE); });
    if (!buffer)
        return ::GetLastError();
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.get(), Chunk, &got, nullptr))
            return ::GetLastError();
        if (got == 0)
            return 0;
        digest.add(static_cast<const char *>(buffer.get()), got);
        if (stopped && stopped())
            return ERROR_REQUEST_ABORTED;
    }
}

// The copy at temporary, read back from the medium, against the source: CopyFileExW shows no
// byte it copies, so the source is read too (mostly from the cache, where the copy left it).
// ERROR_SUCCESS when alike, ERROR_FILE_CORRUPT when not, otherwise why they could not be read.
DWORD ReadBack(const std::wstring &source, const std::wstring &temporary, const DigestMaker &check,
               const std::function<bool()> &stopped)
{
    const std::unique_ptr<ContentDigest> original = check();
    const std::unique_ptr<ContentDigest> copy = check();
    if (const DWORD error = DigestFile(source, false, *original, stopped))
        return error;
    if (const DWORD error = DigestFile(temporary, true, *copy, stopped))
        return error;
    return original->result() == copy->result() ? ERROR_SUCCESS : ERROR_FILE_CORRUPT;
}

CopyResult CopyThroughTemporary(const NativeString &source, const NativeString &target,
                                bool targetExists,
                                const std::function<void(std::int64_t)> &progress,
                                const std::function<bool()> &stopped, const DigestMaker &check);

} // namespace

bool DirectoryListing::read(const NativeString &folder)
{
    m_entries.clear();
    m_names.clear();
    m_error = 0;
    WIN32_FIND_DATAW found;
    const std::wstring pattern = folder + L"*";
    const HANDLE search =
        ::FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        m_error = int(::GetLastError());
        return false;
    }
    do {
        const DWORD attributes = found.dwFileAttributes;
        const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        DirectoryEntry entry;
        entry.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
        entry.isHidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        entry.lastWriteUtcMsecs = MsecsOf(found.ftLastWriteTime);
        entry.size = SizeOf(found.nFileSizeHigh, found.nFileSizeLow);
        if (link) {
            // A link is what it leads to; a link to a file gives its target's time and size.
            const PathInfo target = QueryPath(folder + found.cFileName);
            switch (target.kind) {
            case PathKind::Missing:
                entry.kind = EntryKind::DanglingLink;
                break;
            case PathKind::Folder:
                entry.kind = EntryKind::FolderLink;
                break;
            case PathKind::File:
                entry.kind = EntryKind::File;
                entry.lastWriteUtcMsecs = target.lastWriteUtcMsecs;
                entry.size = target.size;
                break;
            }
        }
        add(found.cFileName, entry);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
}

PathInfo QueryPath(const NativeString &path)
{
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) {
        info.error = int(::GetLastError());
        return info;
    }
    DWORD attributes = data.dwFileAttributes;
    FILETIME lastWrite = data.ftLastWriteTime;
    std::int64_t size = SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link: what it leads to, or nothing when it leads nowhere.
        BY_HANDLE_FILE_INFORMATION target;
        if (!IdentityOf(path, target)) {
            info.error = int(::GetLastError());
            return info;
        }
        attributes = target.dwFileAttributes;
        lastWrite = target.ftLastWriteTime;
        size = SizeOf(target.nFileSizeHigh, target.nFileSizeLow);
    }
    info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    info.lastWriteUtcMsecs = MsecsOf(lastWrite);
    info.size = size;
    return info;
}

bool IsHiddenEntry(const NativeString &path)
{
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool SameEntry(const NativeString &a, const NativeString &b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return IdentityOf(a, first) && IdentityOf(b, second) && SameIdentity(first, second);
}

int CreateFolders(const NativeString &folder)
{
    std::wstring path = folder;
    // Trailing delimiters go, except the one of a drive root ("C:\").
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') &&
           path[path.size() - 2] != L':')
        path.pop_back();
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    if (::CreateDirectoryW(LongPath(path).c_str(), nullptr))
        return 0;
    DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
        return IsFolder(path) ? 0 : int(error);
    if (error != ERROR_PATH_NOT_FOUND)
        return int(error);
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0)
        return int(error);
    if (const int parentError = CreateFolders(path.substr(0, cut + 1)))
        return parentError;
    if (::CreateDirectoryW(LongPath(path).c_str(), nullptr))
        return 0;
    error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS && IsFolder(path) ? 0 : int(error);
}

CopyResult CopyFileReplacing(const NativeString &source, const NativeString &target,
                             bool targetExists, const std::function<void(std::int64_t)> &progress,
                             const std::function<bool()> &stopped)
{
    return CopyThroughTemporary(source, target, targetExists, progress, stopped, {});
}

namespace
{

CopyResult CopyThroughTemporary(const NativeString &source, const NativeString &target,
                                bool targetExists,
                                const std::function<void(std::int64_t)> &progress,
                                const std::function<bool()> &stopped, const DigestMaker &check)
{
    const auto failed = [](DWORD error) { return CopyResult{CopyStatus::Failed, int(error)}; };
    BY_HANDLE_FILE_INFORMATION from;
    if (!IdentityOf(source, from))
        return failed(::GetLastError());
    if (from.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return CopyResult{CopyStatus::NotRegularFile, 0};
    BY_HANDLE_FILE_INFORMATION existing;
    if (targetExists && IdentityOf(target, existing) && SameIdentity(from, existing))
        return CopyResult{CopyStatus::SameFile, 0};

    // CopyFileExW copies the content, the attributes and the last-write time into a new file
    // beside the target, which then takes the target's place in one move. A checked copy writes
    // past the system's cache, and is read back before it takes the name.
    const std::wstring folder = FolderOf(target);
    ProgressState state{progress, stopped};
    std::wstring temporary;
    const DWORD flags = COPY_FILE_FAIL_IF_EXISTS | (check ? COPY_FILE_NO_BUFFERING : 0);
    for (;;) {
        temporary = TemporaryName(folder);
        if (::CopyFileExW(LongPath(source).c_str(), LongPath(temporary).c_str(), OnCopyProgress,
                          &state, nullptr, flags))
            break;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS) {
            ::DeleteFileW(LongPath(temporary).c_str());
            return error == ERROR_REQUEST_ABORTED ? CopyResult{CopyStatus::Stopped, 0}
                                                  : failed(error);
        }
    }
    CopyResult result;
    const DWORD readBack = check ? ReadBack(source, temporary, check, stopped) : ERROR_SUCCESS;
    if (!SourceUnchanged(source, from)) {
        result = CopyResult{CopyStatus::SourceChanged, 0};
    } else if (readBack == ERROR_FILE_CORRUPT) {
        result = CopyResult{CopyStatus::ReadBackDiffers, 0};
    } else if (readBack == ERROR_REQUEST_ABORTED) {
        result = CopyResult{CopyStatus::Stopped, 0};
    } else if (readBack != ERROR_SUCCESS) {
        result = failed(readBack);
    } else if (!::MoveFileExW(LongPath(temporary).c_str(), LongPath(target).c_str(),
                              MOVEFILE_REPLACE_EXISTING)) {
        result = failed(::GetLastError());
        result.nameRefused = true;
    } else {
        // The bytes CopyFileExW did not report (wine, for one, never calls back) are reported
        // now, so the calls add up to the file's size.
        const std::int64_t size = SizeOf(from.nFileSizeHigh, from.nFileSizeLow);
        if (progress && size > state.reported)
            progress(size - state.reported);
        return result;
    }
    ::SetFileAttributesW(LongPath(temporary).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(LongPath(temporary).c_str());
    return result;
}

} // namespace

// Windows copies by path: the source is asked what it is here, and again by the copy.
SourceFile::SourceFile(const NativeString &path) : m_path(path), m_info(QueryPath(path)) {}

SourceFile::~SourceFile() = default;

// The folders are asked by their paths: a link is refused as a folder is entered.
TargetFolder::TargetFolder(const NativeString &path, bool create) : m_path(path)
{
    if (!m_path.empty() && m_path.back() != L'\\' && m_path.back() != L'/')
        m_path.push_back(L'\\');
    const DWORD attributes = ::GetFileAttributesW(m_path.empty() ? L"." : LongPath(m_path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        if (missing && create) {
            m_error = CreateFolders(m_path);
            m_created = m_error == 0;
            return;
        }
        m_error = int(error);
        m_missing = missing;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        m_error = ERROR_DIRECTORY;
    }
}

TargetFolder::TargetFolder(const TargetFolder &parent, NativeStringView name, bool create)
    : m_path(parent.m_path)
{
    m_path.append(name).push_back(L'\\');
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"\\/") != NativeStringView::npos) {
        m_error = ERROR_INVALID_NAME;
        return;
    }
    const std::wstring folder = parent.m_path + std::wstring(name);
    const DWORD attributes = ::GetFileAttributesW(LongPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND && create) {
            if (::CreateDirectoryW(LongPath(folder).c_str(), nullptr))
                m_created = true;
            else if (::GetLastError() != ERROR_ALREADY_EXISTS || !IsFolder(folder))
                m_error = int(::GetLastError());
            return;
        }
        m_error = int(error);
        m_missing = error == ERROR_FILE_NOT_FOUND;
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        m_error = ERROR_CANT_ACCESS_FILE;
        m_link = true;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        m_error = ERROR_DIRECTORY;
    }
}

TargetFolder::~TargetFolder() = default;

PathInfo QueryEntry(const TargetFolder &folder, NativeStringView name)
{
    PathInfo info;
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::wstring path = folder.path() + std::wstring(name);
    if (!::GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) {
        info.error = int(::GetLastError());
        return info;
    }
    info.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !info.isLink
                    ? PathKind::Folder
                    : PathKind::File;
    info.lastWriteUtcMsecs = MsecsOf(data.ftLastWriteTime);
    info.size = SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
    return info;
}

CopyResult CopyFileReplacing(const SourceFile &source, const TargetFolder &folder,
                             NativeStringView name, const PathInfo &existingTarget,
                             const std::function<void(std::int64_t)> &progress,
                             const std::function<bool()> &stopped, const DigestMaker &check)
{
    return CopyThroughTemporary(source.path(), folder.path() + std::wstring(name),
                                existingTarget.kind != PathKind::Missing, progress, stopped, check);
}

TargetTraits ProbeTarget(const TargetFolder &folder)
{
    std::wstring name;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        name = TemporaryName(folder.path());
        file = ::CreateFileW(LongPath(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        // No file can be made there: the step of FAT file systems, which removable drives have.
        wchar_t type[MAX_PATH + 1] = {};
        wchar_t root[MAX_PATH + 1] = {};
        const bool fat =
            ::GetVolumePathNameW(folder.path().c_str(), root, MAX_PATH) &&
            ::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, type, MAX_PATH) &&
            (std::wstring_view(type).substr(0, 3) == L"FAT" || std::wstring_view(type) == L"exFAT");
        TargetTraits guessed;
        guessed.timeStepMsecs = fat ? 2000 : 1;
        guessed.timesTrusted = false;
        guessed.caseInsensitive = true;
        guessed.largestFileBytes = LargestFileBytes(folder.path());
        return guessed;
    }
    // Windows gives FAT's local times back converted with the offset in force now: the probe
    // finds no shift there, and a clock change since a file was written moves its time by an
    // hour, which the 2 s step tells.
    TargetTraits traits;
    traits.timesTrusted = false;
    constexpr std::int64_t NsecsPerTick = 100;
    const std::int64_t ticks = ProbeTimeNsecs / NsecsPerTick + TicksTo1970;
    const FILETIME given{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
    FILETIME kept;
    if (::SetFileTime(file, nullptr, nullptr, &given) &&
        ::GetFileTime(file, nullptr, nullptr, &kept))
        traits = TimesKept(
            (((std::int64_t(kept.dwHighDateTime) << 32) | kept.dwLowDateTime) - TicksTo1970) *
            NsecsPerTick);
    ::CloseHandle(file);
    std::wstring other = name.substr(folder.path().size());
    for (wchar_t &c : other)
        c = std::iswupper(c) ? wchar_t(std::towlower(c)) : wchar_t(std::towupper(c));
    traits.caseInsensitive =
        ::GetFileAttributesW(LongPath(folder.path() + other).c_str()) != INVALID_FILE_ATTRIBUTES;
    ::DeleteFileW(LongPath(name).c_str());
    traits.largestFileBytes = LargestFileBytes(folder.path());
    return traits;
}

void TidyTargetFolder(const TargetFolder &folder, std::vector<NativeString> *names)
{
    WIN32_FIND_DATAW found;
    const std::wstring pattern = folder.path() + L"*";
    const HANDLE search = ::FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const DWORD attributes = found.dwFileAttributes;
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            IsCopyTemporaryName(name)) {
            const std::wstring path = folder.path() + found.cFileName;
            ::SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
            if (::DeleteFileW(LongPath(path).c_str()))
                continue;
        }
        if (names)
            names->emplace_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

Shared ShareFile(const SourceFile &opened, const TargetFolder &folder, NativeStringView name)
{
    const NativeString &source = opened.path();
    const NativeString target = folder.path() + std::wstring(name);
    // A read-only file is not linked: the attribute belongs to the file, not to the name, and
    // the staged name could only be removed by clearing it on the source too. A link is not
    // linked either: the new name would lead where the link leads, or nowhere.
    const DWORD attributes = ::GetFileAttributesW(LongPath(source).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)) != 0)
        return Shared::No;
    return ::CreateHardLinkW(LongPath(target).c_str(), LongPath(source).c_str(), nullptr)
               ? Shared::Linked
               : Shared::No;
}

bool SameVolume(const NativeString &a, const NativeString &b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return IdentityOf(a, first) && IdentityOf(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber;
}

int RemoveTree(const NativeString &folder)
{
    std::wstring path = folder;
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return int(::GetLastError());
    const auto removeFile = [](const std::wstring &file) {
        if (::DeleteFileW(LongPath(file).c_str()))
            return 0;
        // A copied file may be read-only; a linked one never is.
        if (::SetFileAttributesW(LongPath(file).c_str(), FILE_ATTRIBUTE_NORMAL) &&
            ::DeleteFileW(LongPath(file).c_str()))
            return 0;
        return int(::GetLastError());
    };
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return removeFile(path);
    int firstError = 0;
    const auto keep = [&firstError](int error) {
        if (error != 0 && firstError == 0)
            firstError = error;
    };
    // A link to a folder is removed itself, never walked.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found;
        const std::wstring pattern = path + L"\\*";
        const HANDLE search =
            ::FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoBasic, &found,
                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring_view name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring entry = path + L'\\' + found.cFileName;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    keep(removeFile(entry));
                else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                    keep(::RemoveDirectoryW(LongPath(entry).c_str()) ? 0 : int(::GetLastError()));
                else
                    keep(RemoveTree(entry));
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
    }
    keep(::RemoveDirectoryW(LongPath(path).c_str()) ? 0 : int(::GetLastError()));
    return firstError;
}

bool IsCopyTemporaryName(NativeStringView name)
{
    if (name.substr(0, CopyTemporaryPrefix.size()) != CopyTemporaryPrefix)
        return false;
    const std::size_t process = DigitsEnd(name, CopyTemporaryPrefix.size());
    if (process == std::wstring_view::npos || process >= name.size() || name[process] != L'-')
        return false;
    const std::size_t counter = DigitsEnd(name, process + 1);
    return counter != std::wstring_view::npos && name.substr(counter) == L".tmp";
}

int CreateUniquePrivateFolder(const NativeString &prefix, NativeString &created)
{
    // The temporary folder of a Windows profile is the user's own already.
    static const wchar_t letters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        NativeString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += letters[random() % (sizeof(letters) / sizeof(letters[0]) - 1)];
        if (::CreateDirectoryW(LongPath(name).c_str(), nullptr)) {
            created = name + L'\\';
            return 0;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            return int(::GetLastError());
    }
    return int(ERROR_ALREADY_EXISTS);
}

FolderLock LockOwnFolder(const NativeString &folder)
{
    const DWORD attributes = ::GetFileAttributesW(LongPath(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return NoFolderLock;
    // A removal, and a second lock, ask for removal: the lock shares everything but that, so that
    // 7-Zip still lists and reads the folder. The lock cannot ask for removal itself without
    // keeping 7-Zip out, so whether another lock holds the folder is asked first.
    const HANDLE probe = ::CreateFileW(LongPath(folder).c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return NoFolderLock;
    ::CloseHandle(probe);
    const HANDLE handle =
        ::CreateFileW(LongPath(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE ? NoFolderLock : FolderLock(handle);
}

void ReleaseFolderLock(FolderLock lock)
{
    if (lock != NoFolderLock)
        ::CloseHandle(HANDLE(lock));
}

std::int64_t FreeBytes(const NativeString &path)
{
    ULARGE_INTEGER available;
    if (!::GetDiskFreeSpaceExW(LongPath(path).c_str(), &available, nullptr, nullptr))
        return -1;
    return std::int64_t(available.QuadPart);
}

std::int64_t LargestFileBytes(const NativeString &path)
{
    wchar_t root[MAX_PATH + 1];
    wchar_t fileSystem[MAX_PATH + 1];
    if (!::GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) ||
        !::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                                 MAX_PATH + 1))
        return -1;
    // "FAT" and "FAT32"; exFAT holds larger files.
    return std::wstring_view(fileSystem).substr(0, 3) == L"FAT" ? FatLargestFileBytes : -1;
}

int ReplaceFile(const NativeString &from, const NativeString &to)
{
    return ::MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? 0
               : int(::GetLastError());
}

void RemoveOwnFiles(const NativeString &folder,
                    const std::function<bool(NativeStringView)> &matches)
{
    WIN32_FIND_DATAW found;
    const std::wstring pattern = folder + L"*";
    const HANDLE search = ::FindFirstFileExW(LongPath(pattern).c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                0 &&
            matches(found.cFileName))
            ::DeleteFileW(LongPath(folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

ReadStatus ReadPlainFile(const NativeString &path, std::int64_t maxSize,
                         const std::function<void(const char *, std::size_t)> &sink, int &error)
{
    error = 0;
    // Opening waits for nothing here (a pipe without a free instance fails at once); what was
    // opened is asked what it is before a byte is read.
    const Handle file(::CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        error = int(::GetLastError());
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadStatus::Missing
                                                                              : ReadStatus::Failed;
    }
    // A device (a console, a printer port) or a pipe is no file on a disk.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return ReadStatus::NotPlainFile;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(file.get(), &info)) {
        error = int(::GetLastError());
        return ReadStatus::Failed;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ReadStatus::NotPlainFile;
    if (SizeOf(info.nFileSizeHigh, info.nFileSizeLow) > maxSize)
        return ReadStatus::TooLarge;
    std::string buffer(std::size_t(1) << 16, '\0');
    std::int64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), DWORD(buffer.size()), &got, nullptr)) {
            error = int(::GetLastError());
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
    wchar_t buffer[256];
    DWORD count = 256;
    // The count includes the terminating zero.
    if (::GetUserNameW(buffer, &count) && count > 0)
        return NativeString(buffer, count - 1);
    return {};
}

NativeString CurrentUserId()
{
    return CurrentUserName();
}

bool IsPrivateFolder(const NativeString &folder)
{
    const DWORD attributes = ::GetFileAttributesW(LongPath(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

int CreatePrivateFolder(const NativeString &folder)
{
    if (::CreateDirectoryW(LongPath(folder).c_str(), nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS ? 0 : int(error);
}

namespace
{

// Set when a request to end arrives; the name of the first one that was not yet taken.
HANDLE stopEvent = nullptr;
std::atomic<const char *> stopName{nullptr};

void RecordStop(const char *name)
{
    const char *none = nullptr;
    stopName.compare_exchange_strong(none, name);
    ::SetEvent(stopEvent);
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        RecordStop("CTRL_C_EVENT");
        return TRUE;
    case CTRL_BREAK_EVENT:
        RecordStop("CTRL_BREAK_EVENT");
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        RecordStop(event == CTRL_CLOSE_EVENT    ? "CTRL_CLOSE_EVENT"
                   : event == CTRL_LOGOFF_EVENT ? "CTRL_LOGOFF_EVENT"
                                                : "CTRL_SHUTDOWN_EVENT");
        // The system ends the process as soon as this handler returns: it waits here while the
        // program stops its work and writes its report; the program's own end (EndProcess), or
        // the system once its time is up, ends the process.
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

// Every message the thread takes from its queue passes here first: a posted close, which
// "taskkill" without /F sends to each top-level window of the program, is recorded and made a
// message that does nothing, so that no window of the toolkit closes or is destroyed by it.
LRESULT CALLBACK OnQueuedMessage(int code, WPARAM removal, LPARAM message)
{
    auto *queued = reinterpret_cast<MSG *>(message);
    if (code == HC_ACTION && removal == PM_REMOVE && queued->message == WM_CLOSE) {
        RecordStop("WM_CLOSE");
        queued->message = WM_NULL;
    }
    return ::CallNextHookEx(nullptr, code, removal, message);
}

LRESULT CALLBACK StopWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        RecordStop("WM_CLOSE");
        return 0;
    case WM_QUERYENDSESSION:
        // The session waits, showing why, until the program has stopped its work and ended.
        RecordStop("WM_QUERYENDSESSION");
        ::ShutdownBlockReasonCreate(
            window, L"Tarsel arr\u00eate la sauvegarde en cours et \u00e9crit son bilan.");
        return FALSE;
    case WM_ENDSESSION:
        if (wParam)
            RecordStop("WM_ENDSESSION");
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

std::intptr_t WatchStopRequests()
{
    static const std::intptr_t watched = [] {
        stopEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stopEvent)
            return std::intptr_t(-1);
        ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
        ::SetWindowsHookExW(WH_GETMESSAGE, OnQueuedMessage, nullptr, ::GetCurrentThreadId());
        // A top-level window, never shown, receives what the system sends to every top-level
        // window (the session's end), and is there for a "taskkill" without /F to find when the
        // toolkit has no top-level window.
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = StopWindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TarselStopRequests";
        if (::RegisterClassW(&windowClass))
            ::CreateWindowExW(0, windowClass.lpszClassName, L"Tarsel", WS_OVERLAPPED, 0, 0, 0, 0,
                              nullptr, nullptr, windowClass.hInstance, nullptr);
        return reinterpret_cast<std::intptr_t>(stopEvent);
    }();
    return watched;
}

std::string TakeStopRequests(std::intptr_t watched)
{
    ::ResetEvent(reinterpret_cast<HANDLE>(watched));
    const char *name = stopName.exchange(nullptr);
    return name ? name : std::string();
}

int EndWithThisProcess(std::int64_t processId)
{
    struct Job {
        HANDLE handle = nullptr;
        DWORD error = 0;
    };
    // Made once and never closed.
    static const Job job = [] {
        Job made;
        made.handle = ::CreateJobObjectW(nullptr, nullptr);
        if (!made.handle) {
            made.error = ::GetLastError();
            return made;
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(made.handle, JobObjectExtendedLimitInformation, &limits,
                                       sizeof limits)) {
            made.error = ::GetLastError();
            ::CloseHandle(made.handle);
            made.handle = nullptr;
        }
        return made;
    }();
    if (!job.handle)
        return int(job.error);
    const HANDLE process =
        ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(processId));
    if (!process)
        return int(::GetLastError());
    const DWORD error = ::AssignProcessToJobObject(job.handle, process) ? 0 : ::GetLastError();
    ::CloseHandle(process);
    return int(error);
}

bool WindowStationVisible()
{
    USEROBJECTFLAGS flags{};
    const HWINSTA station = ::GetProcessWindowStation();
    if (!station || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

namespace
{

// The standard output or error output (which: STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) of the
// process; for a window program started from a command prompt, which gives it none, the
// prompt's console.
HANDLE OutputOf(DWORD which)
{
    const HANDLE own = ::GetStdHandle(which);
    if (own != nullptr && own != INVALID_HANDLE_VALUE)
        return own;
    // Attached already, for the other output: the console is there to open.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

// A redirected output is a file in the ANSI code page: Notepad and the command prompt's tools
// read it so, and a report that several runs add to (2>>) keeps one encoding, which a byte-order
// mark at its head could not announce for every part. A character the code page has not is
// written as "[U+XXXX]": "?" would make names unreadable, and two names one.
std::string InCodePage(const std::wstring &text)
{
    const bool utf8 = ::GetACP() == CP_UTF8;
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length =
            IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2
                                                                                               : 1;
        char converted[8];
        BOOL defaulted = FALSE;
        const int size = ::WideCharToMultiByte(
            CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data() + i, int(length), converted,
            int(sizeof converted), nullptr, utf8 ? nullptr : &defaulted);
        if (size > 0 && !defaulted) {
            bytes.append(converted, std::size_t(size));
        } else {
            const unsigned code = length == 2 ? 0x10000u + ((unsigned(text[i]) - 0xD800u) << 10) +
                                                    (unsigned(text[i + 1]) - 0xDC00u)
                                              : unsigned(text[i]);
            char escape[16];
            std::snprintf(escape, sizeof escape, "[U+%04X]", code);
            bytes += escape;
        }
        i += length;
    }
    return bytes;
}

void WriteText(HANDLE output, const std::wstring &text)
{
    if (output == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(output, &mode)) {
        ::WriteConsoleW(output, text.c_str(), DWORD(text.size()), &written, nullptr);
        return;
    }
    const std::string bytes = InCodePage(text);
    ::WriteFile(output, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

void WriteErrorLine(const NativeString &line)
{
    static const HANDLE output = OutputOf(STD_ERROR_HANDLE);
    WriteText(output, line + L"\r\n");
}

ErrorKind KindOfError(int error)
{
    switch (DWORD(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ErrorKind::Missing;
    case ERROR_DIRECTORY:
        return ErrorKind::NotAFolder;
    case ERROR_ACCESS_DENIED:
        return ErrorKind::Denied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ErrorKind::Full;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ErrorKind::BadName;
    case ERROR_INVALID_PARAMETER:
        return ErrorKind::Invalid;
    case ERROR_FILE_TOO_LARGE:
        return ErrorKind::TooLarge;
    case ERROR_WRITE_PROTECT:
        return ErrorKind::ReadOnly;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ErrorKind::Link;
    default:
        return ErrorKind::Other;
    }
}

int LastError()
{
    return int(::GetLastError());
}

bool StandardInputIsTerminal()
{
    // A console's input: a redirected one (a file, a pipe) or none has no console mode.
    DWORD mode = 0;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    return input != nullptr && input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode);
}

void WriteOutputText(const NativeString &text)
{
    static const HANDLE output = OutputOf(STD_OUTPUT_HANDLE);
    std::wstring lines;
    for (const wchar_t c : text) {
        if (c == L'\n' && (lines.empty() || lines.back() != L'\r'))
            lines += L'\r';
        lines += c;
    }
    WriteText(output, lines);
}

int EndProcess(int exitCode)
{
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), UINT(exitCode));
    return exitCode;
}

LockFileState TakeLockFile(const NativeString &path, int &lock)
{
    // Opened without sharing: no other process opens the file while this one holds it, and the
    // system closes the handle when the process ends, however it ends.
    const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION ? LockFileState::HeldElsewhere
                                                : LockFileState::Unavailable;
    }
    // Kernel handles keep their meaning in 32 bits.
    lock = int(::HandleToLong(file));
    return LockFileState::Taken;
}

void ReleaseLockFile(int lock, const NativeString &path)
{
    // A start that took the lock in between keeps the file: it is open without sharing, so the
    // removal fails.
    ::CloseHandle(::LongToHandle(lock));
    ::DeleteFileW(LongPath(path).c_str());
}

namespace
{

bool StartSockets()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// A stream socket that programs started from this one do not inherit.
SOCKET StreamSocket()
{
    return StartSockets() ? ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                         WSA_FLAG_NO_HANDLE_INHERIT)
                          : INVALID_SOCKET;
}

sockaddr_in LoopbackAddress(unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port);
    return address;
}

int SocketDescriptor(SOCKET socket)
{
    return socket == INVALID_SOCKET ? -1 : int(socket);
}

bool MakeNonBlocking(SOCKET socket)
{
    u_long on = 1;
    return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

} // namespace

std::size_t MaxLocalSocketPath()
{
    return 32767;
}

int ListenLocalSocket(const NativeString &path)
{
    // Stream sockets named by a path are not there on every Windows (nor under wine): the
    // socket listens on the loopback interface and the file at path, in the user's own folder,
    // holds its port.
    const SOCKET listener = StreamSocket();
    if (listener == INVALID_SOCKET)
        return -1;
    const int descriptor = SocketDescriptor(listener);
    sockaddr_in address = LoopbackAddress(0);
    int size = sizeof(address);
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::listen(listener, SOMAXCONN) != 0 || !MakeNonBlocking(listener) ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        ::closesocket(listener);
        return -1;
    }
    const std::string port = std::to_string(::ntohs(address.sin_port));
    const HANDLE file = ::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool named = file != INVALID_HANDLE_VALUE &&
                       ::WriteFile(file, port.data(), DWORD(port.size()), &written, nullptr) &&
                       written == port.size();
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (!named) {
        CloseLocalSocket(descriptor, path);
        return -1;
    }
    return descriptor;
}

int AcceptLocalConnection(int listener)
{
    const SOCKET connection = ::accept(SOCKET(listener), nullptr, nullptr);
    if (connection != INVALID_SOCKET && !MakeNonBlocking(connection)) {
        ::closesocket(connection);
        return -1;
    }
    return SocketDescriptor(connection);
}

long ReadLocalConnection(int connection, char *buffer, std::size_t size)
{
    const int got = ::recv(SOCKET(connection), buffer, int(std::min<std::size_t>(size, 65536)), 0);
    if (got >= 0)
        return got;
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? -1 : 0;
}

bool SendToLocalSocket(const NativeString &path, std::string_view message, int timeoutMs)
{
    std::string text;
    int error = 0;
    if (ReadPlainFile(
            path, 16, [&text](const char *data, std::size_t size) { text.append(data, size); },
            error) != ReadStatus::Done)
        return false;
    char *end = nullptr;
    const unsigned long port = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || port == 0 || port > 65535)
        return false;
    const SOCKET socket = StreamSocket();
    if (socket == INVALID_SOCKET)
        return false;
    const sockaddr_in address = LoopbackAddress((unsigned short)port);
    const DWORD limit = DWORD(timeoutMs);
    bool sent =
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&limit),
                     sizeof(limit)) == 0 &&
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    while (sent && !message.empty()) {
        const int written =
            ::send(socket, message.data(), int(std::min<std::size_t>(message.size(), 65536)), 0);
        if (written > 0)
            message.remove_prefix(std::size_t(written));
        else
            sent = false;
    }
    ::closesocket(socket);
    return sent;
}

void CloseLocalSocket(int socket, const NativeString &path)
{
    if (!path.empty())
        ::DeleteFileW(LongPath(path).c_str());
    ::closesocket(SOCKET(socket));
}

bool LocalSocketAccepts(const std::string &)
{
    return true;
}

bool TcpPortAccepts(const std::string &, int, int)
{
    return true;
}

} // namespace platform
