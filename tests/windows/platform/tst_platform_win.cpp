// The Windows platform layer on a real Windows file system API (under wine in CI): listing with
// kinds, attributes, times and sizes, path queries, folder creation, the safe copy, same-entry
// detection and the user name; and the program's version resource and icon, which this test
// program carries too. Qt-free, like the layer: a failed check prints its line and the program
// ends with 1.

#include "core/platform/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using platform::NativeString;

namespace
{

int failures = 0;

void Check(bool ok, const char *text, int line)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL line %d: %s\n", line, text);
        ++failures;
    }
}
#define CHECK(condition) Check((condition), #condition, __LINE__)

// Milliseconds since 1970 (UTC) as a FILETIME.
FILETIME FileTimeOf(std::int64_t msecs)
{
    const std::int64_t ticks = msecs * 10000 + 116444736000000000LL;
    return FILETIME{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
}

bool WriteTestFile(const NativeString &path, const std::string &content, std::int64_t lastWrite)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const FILETIME time = FileTimeOf(lastWrite);
    const bool ok = ::WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) &&
                    written == content.size() && ::SetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
    return ok;
}

std::string ReadTestFile(const NativeString &path)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<unreadable>";
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    ::CloseHandle(file);
    return content;
}

// The names a listing gives, "." and ".." left out.
std::vector<NativeString> NamesIn(const NativeString &folder)
{
    platform::DirectoryListing listing;
    std::vector<NativeString> names;
    if (listing.read(folder))
        for (std::size_t i = 0; i < listing.size(); ++i)
            if (listing.name(i) != L"." && listing.name(i) != L"..")
                names.emplace_back(listing.name(i));
    return names;
}

const platform::DirectoryEntry *Find(const platform::DirectoryListing &listing,
                                     const NativeString &name)
{
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listing.name(i) == name)
            return &listing.entry(i);
    return nullptr;
}

void RemoveTree(const NativeString &folder)
{
    for (const NativeString &name : NamesIn(folder)) {
        const NativeString path = folder + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::DeleteFileW(path.c_str()))
            RemoveTree(path + L"\\");
    }
    ::RemoveDirectoryW(folder.c_str());
}

// 2021-03-04 05:06:07.891 UTC, and a day in 1969.
constexpr std::int64_t Stamp = 1614834367891LL;
constexpr std::int64_t Before1970 = -86400000LL * 365;

void ListingGivesKindsTimesSizesAndHiddenEntries(const NativeString &root)
{
    const NativeString folder = root + L"listing\\";
    CHECK(platform::CreateFolders(folder) == 0);
    CHECK(WriteTestFile(folder + L"plain.txt", "12345", Stamp));
    CHECK(WriteTestFile(folder + L"old.txt", "", Before1970));
    CHECK(WriteTestFile(folder + L"hidden.txt", "h", Stamp));
    CHECK(WriteTestFile(folder + L"system.txt", "s", Stamp));
    CHECK(platform::CreateFolders(folder + L"sub\\") == 0);
    CHECK(platform::CreateFolders(folder + L"hidden folder\\") == 0);
    CHECK(::SetFileAttributesW((folder + L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    CHECK(::SetFileAttributesW((folder + L"system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
    CHECK(::SetFileAttributesW((folder + L"hidden folder").c_str(),
                               FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));

    platform::DirectoryListing listing;
    CHECK(listing.read(folder));
    CHECK(listing.error() == 0);
    CHECK(listing.size() == 8); // ".", ".." and the six entries

    const platform::DirectoryEntry *plain = Find(listing, L"plain.txt");
    CHECK(plain && plain->kind == platform::EntryKind::File && !plain->isHidden);
    CHECK(plain && plain->size == 5 && plain->lastWriteUtcMsecs == Stamp);
    const platform::DirectoryEntry *old = Find(listing, L"old.txt");
    CHECK(old && old->kind == platform::EntryKind::File && old->size == 0 &&
          old->lastWriteUtcMsecs == Before1970);
    const platform::DirectoryEntry *sub = Find(listing, L"sub");
    CHECK(sub && sub->kind == platform::EntryKind::Folder && !sub->isHidden);
    const platform::DirectoryEntry *hidden = Find(listing, L"hidden.txt");
    CHECK(hidden && hidden->kind == platform::EntryKind::File && hidden->isHidden);
    const platform::DirectoryEntry *system = Find(listing, L"system.txt");
    CHECK(system && system->kind == platform::EntryKind::File && system->isHidden);
    const platform::DirectoryEntry *hiddenFolder = Find(listing, L"hidden folder");
    CHECK(hiddenFolder && hiddenFolder->kind == platform::EntryKind::Folder &&
          hiddenFolder->isHidden);

    CHECK(platform::IsHiddenEntry(folder + L"hidden.txt"));
    CHECK(platform::IsHiddenEntry(folder + L"hidden folder"));
    CHECK(!platform::IsHiddenEntry(folder + L"plain.txt"));
    CHECK(!platform::IsHiddenEntry(folder + L"absent.txt"));

    // A folder that is not there: no entry, and the system's reason.
    CHECK(!listing.read(folder + L"absent\\"));
    CHECK(listing.size() == 0 && listing.error() != 0);
    // A file where a folder is expected.
    CHECK(!listing.read(folder + L"plain.txt\\"));
    CHECK(listing.error() != 0);
}

void QueryTellsKindTimeAndSize(const NativeString &root)
{
    const NativeString file = root + L"query.bin";
    CHECK(WriteTestFile(file, std::string(3000, 'q'), Stamp));
    const platform::PathInfo info = platform::QueryPath(file);
    CHECK(info.kind == platform::PathKind::File);
    CHECK(info.size == 3000 && info.lastWriteUtcMsecs == Stamp);
    CHECK(platform::QueryPath(root).kind == platform::PathKind::Folder);
    const platform::PathInfo missing = platform::QueryPath(root + L"absent.bin");
    CHECK(missing.kind == platform::PathKind::Missing && missing.error == ERROR_FILE_NOT_FOUND);
}

void FoldersAreCreatedWithTheirParents(const NativeString &root)
{
    const NativeString deep = root + L"a\\b\\c\\";
    CHECK(platform::CreateFolders(deep) == 0);
    CHECK(platform::QueryPath(deep).kind == platform::PathKind::Folder);
    // Already there, with or without the delimiter, or with a "/".
    CHECK(platform::CreateFolders(deep) == 0);
    CHECK(platform::CreateFolders(root + L"a\\b") == 0);
    CHECK(platform::CreateFolders(root + L"a/b/d/") == 0);
    CHECK(platform::QueryPath(root + L"a\\b\\d").kind == platform::PathKind::Folder);
    // A file in place of a folder, on the way or at the end.
    CHECK(WriteTestFile(root + L"a\\file", "f", Stamp));
    CHECK(platform::CreateFolders(root + L"a\\file\\") != 0);
    CHECK(platform::CreateFolders(root + L"a\\file\\below\\") != 0);
    CHECK(platform::QueryPath(root + L"a\\file").kind == platform::PathKind::File);
}

void CopyKeepsTimesAndReplacesSafely(const NativeString &root)
{
    const NativeString folder = root + L"copy\\";
    CHECK(platform::CreateFolders(folder) == 0);
    const NativeString source = folder + L"source.txt";
    const NativeString target = folder + L"target.txt";
    const std::string content(100000, 'c');
    CHECK(WriteTestFile(source, content, Stamp));

    std::int64_t reported = 0;
    const auto progress = [&reported](std::int64_t bytes) { reported += bytes; };
    platform::CopyResult result = platform::CopyFileReplacing(source, target, false, progress);
    CHECK(result.status == platform::CopyStatus::Done && result.error == 0);
    CHECK(ReadTestFile(target) == content);
    CHECK(platform::QueryPath(target).size == std::int64_t(content.size()));
    CHECK(platform::QueryPath(target).lastWriteUtcMsecs == Stamp);
    CHECK(reported == std::int64_t(content.size()));

    // An existing target takes the new content and time; no temporary file stays behind.
    CHECK(WriteTestFile(source, "new", Stamp + 1000));
    result = platform::CopyFileReplacing(source, target, true, nullptr);
    CHECK(result.status == platform::CopyStatus::Done);
    CHECK(ReadTestFile(target) == "new");
    CHECK(platform::QueryPath(target).lastWriteUtcMsecs == Stamp + 1000);
    CHECK((NamesIn(folder) == std::vector<NativeString>{L"source.txt", L"target.txt"} ||
           NamesIn(folder) == std::vector<NativeString>{L"target.txt", L"source.txt"}));

    // The source itself, under another spelling, is not copied over itself.
    result = platform::CopyFileReplacing(source, folder + L"SOURCE.TXT", true, nullptr);
    CHECK(result.status == platform::CopyStatus::SameFile);
    CHECK(ReadTestFile(source) == "new");
    // A folder is not a file to copy; a missing source fails with the system's reason and
    // leaves nothing.
    CHECK(platform::CopyFileReplacing(root, target, true, nullptr).status ==
          platform::CopyStatus::NotRegularFile);
    result =
        platform::CopyFileReplacing(folder + L"absent.txt", folder + L"out.txt", false, nullptr);
    CHECK(result.status == platform::CopyStatus::Failed && result.error == ERROR_FILE_NOT_FOUND);
    // A target folder that is not there: failed, and nothing is left.
    result = platform::CopyFileReplacing(source, folder + L"absent\\out.txt", false, nullptr);
    CHECK(result.status == platform::CopyStatus::Failed && result.error != 0);
    CHECK(NamesIn(folder).size() == 2);
}

// Every file call takes its path through LongPath: full, with the "\\?\" prefix that lifts
// MAX_PATH; a path of 300 characters is made, copied, read and listed.
void LongPathsCarryThePrefix(const NativeString &root)
{
    wchar_t current[MAX_PATH];
    const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, current);
    NativeString here(current, length);
    if (!here.empty() && here.back() != L'\\')
        here += L'\\';
    const struct {
        NativeString path;
        NativeString expected;
    } cases[] = {
        {L"C:\\dossier\\a.txt", L"\\\\?\\C:\\dossier\\a.txt"},
        {L"C:/dossier/./b/../a.txt", L"\\\\?\\C:\\dossier\\a.txt"},
        {L"C:\\dossier\\*", L"\\\\?\\C:\\dossier\\*"},
        {L"C:\\dossier\\", L"\\\\?\\C:\\dossier\\"},
        {L"\\\\serveur\\partage\\a.txt", L"\\\\?\\UNC\\serveur\\partage\\a.txt"},
        {L"relatif.txt", L"\\\\?\\" + here + L"relatif.txt"},
        {L"\\\\?\\C:\\a.txt", L"\\\\?\\C:\\a.txt"},
        {L"\\\\.\\NUL", L"\\\\.\\NUL"},
        {L"NUL", L"\\\\.\\NUL"},
        {L"", L""},
    };
    for (const auto &one : cases)
        CHECK(platform::LongPath(one.path) == one.expected);

    NativeString folder = root + L"long\\";
    while (folder.size() < 280)
        folder += NativeString(40, L'd') + L"\\";
    CHECK(platform::CreateFolders(folder) == 0);
    const NativeString source = folder + L"source-" + NativeString(20, L's') + L".txt";
    const NativeString target = folder + L"cible-" + NativeString(20, L'c') + L".txt";
    CHECK(source.size() > 300);
    CHECK(WriteTestFile(source, "long", Stamp));
    CHECK(platform::CopyFileReplacing(source, target, false, nullptr).status ==
          platform::CopyStatus::Done);
    CHECK(ReadTestFile(target) == "long");
    CHECK(platform::QueryPath(target).lastWriteUtcMsecs == Stamp);
    CHECK(NamesIn(folder).size() == 2);
}

// A settings or list file is read whole; a folder, a device or a file over the cap is refused
// before a byte of it is read.
void PlainFilesAreReadWhole(const NativeString &root)
{
    const NativeString file = root + L"plain.ini";
    const std::string content(200000, 'p');
    CHECK(WriteTestFile(file, content, Stamp));
    std::string read;
    const auto sink = [&read](const char *bytes, std::size_t size) { read.append(bytes, size); };
    int error = -1;
    CHECK(platform::ReadPlainFile(file, 200000, sink, error) == platform::ReadStatus::Done);
    CHECK(error == 0 && read == content);
    read.clear();
    CHECK(platform::ReadPlainFile(file, 199999, sink, error) == platform::ReadStatus::TooLarge);
    CHECK(platform::ReadPlainFile(root, 1000, sink, error) == platform::ReadStatus::NotPlainFile);
    CHECK(platform::ReadPlainFile(L"NUL", 1000, sink, error) == platform::ReadStatus::NotPlainFile);
    CHECK(read.empty());
    CHECK(platform::ReadPlainFile(root + L"absent.ini", 1000, sink, error) ==
          platform::ReadStatus::Missing);
    CHECK(error == ERROR_FILE_NOT_FOUND);
}

// The copy's folders of a target: made and entered by name, a file where a folder should be
// refused, the traits of the file system asked through a temporary file that does not stay, the
// leftovers of an interrupted copy removed, and the copy into a folder.
void TargetFoldersAndTheirTraits(const NativeString &root)
{
    const platform::TargetFolder base(root + L"cible", true);
    CHECK(base.error() == 0 && base.created());
    const platform::TargetFolder missing(base, L"sous", false);
    CHECK(missing.error() != 0 && missing.missing() && !missing.isLink());
    const platform::TargetFolder made(base, L"sous", true);
    CHECK(made.error() == 0 && made.created() && made.path() == root + L"cible\\sous\\");
    CHECK(platform::QueryPath(made.path()).kind == platform::PathKind::Folder);
    CHECK(WriteTestFile(base.path() + L"fichier", "f", Stamp));
    const platform::TargetFolder blocked(base, L"fichier", true);
    CHECK(blocked.error() != 0 && !blocked.missing());
    CHECK(platform::TargetFolder(base, L"..", false).error() != 0);

    const platform::TargetTraits traits = platform::ProbeTarget(made);
    CHECK(traits.timeStepMsecs == 1 && traits.caseInsensitive);
    CHECK(traits.timesTrusted && traits.shiftMsecs == 0 && !traits.localTimes);
    CHECK(NamesIn(made.path()).empty());

    CHECK(WriteTestFile(made.path() + L".tarsel-1234-5.tmp", "left", Stamp));
    CHECK(WriteTestFile(made.path() + L"garde.txt", "g", Stamp));
    std::vector<NativeString> names;
    platform::TidyTargetFolder(made, &names);
    CHECK(names == std::vector<NativeString>{L"garde.txt"});
    CHECK(NamesIn(made.path()) == std::vector<NativeString>{L"garde.txt"});

    const platform::SourceFile source(base.path() + L"fichier");
    const platform::PathInfo absent = platform::QueryEntry(made, L"copie.txt");
    CHECK(absent.kind == platform::PathKind::Missing);
    const platform::CopyResult result =
        platform::CopyFileReplacing(source, made, L"copie.txt", absent, nullptr);
    CHECK(result.status == platform::CopyStatus::Done && result.timeError == 0);
    const platform::PathInfo copied = platform::QueryEntry(made, L"copie.txt");
    CHECK(copied.kind == platform::PathKind::File && !copied.isLink &&
          copied.lastWriteUtcMsecs == Stamp);
    CHECK(ReadTestFile(made.path() + L"copie.txt") == "f");
}

// A digest that keeps the bytes themselves; with spoiled, its result is never another's.
class KeptBytes : public platform::ContentDigest
{
public:
    explicit KeptBytes(bool spoiled) : m_spoiled(spoiled) {}
    void add(const char *data, std::size_t length) override { m_bytes.append(data, length); }
    std::string result() override { return m_spoiled ? m_bytes + "!" : m_bytes; }

private:
    std::string m_bytes;
    bool m_spoiled;
};

// A checked copy reads its file back unbuffered, in chunks whatever its size, and takes the
// target's name when it reads back as the source; when not, the target keeps its content and no
// temporary file stays.
void CheckedCopyReadsBack(const NativeString &root)
{
    const platform::TargetFolder folder(root + L"verifiee", true);
    CHECK(folder.error() == 0);
    std::string content;
    for (int i = 0; content.size() < (3u << 20) + 5; ++i)
        content += char(i * 7 + i / 4099);
    CHECK(WriteTestFile(folder.path() + L"source.bin", content, Stamp));
    CHECK(WriteTestFile(folder.path() + L"cible.bin", "ancienne", Stamp - 60000));
    const platform::SourceFile source(folder.path() + L"source.bin");
    int made = 0;
    for (const bool alike : {false, true}) {
        const platform::DigestMaker check = [&made, alike]() {
            return std::unique_ptr<platform::ContentDigest>(
                std::make_unique<KeptBytes>(!alike && ++made % 2 == 0));
        };
        const platform::CopyResult result = platform::CopyFileReplacing(
            source, folder, L"cible.bin", platform::QueryEntry(folder, L"cible.bin"), nullptr, {},
            check);
        CHECK(result.status ==
              (alike ? platform::CopyStatus::Done : platform::CopyStatus::ReadBackDiffers));
        CHECK(ReadTestFile(folder.path() + L"cible.bin") == (alike ? content : "ancienne"));
        std::vector<NativeString> names = NamesIn(folder.path());
        std::sort(names.begin(), names.end());
        CHECK((names == std::vector<NativeString>{L"cible.bin", L"source.bin"}));
    }
}

void SameEntryFollowsIdentityNotSpelling(const NativeString &root)
{
    const NativeString file = root + L"same.txt";
    CHECK(WriteTestFile(file, "s", Stamp));
    CHECK(platform::CreateFolders(root + L"a\\") == 0);
    CHECK(WriteTestFile(root + L"other.txt", "s", Stamp));
    CHECK(platform::SameEntry(file, file));
    CHECK(platform::SameEntry(file, root + L"SAME.TXT"));
    CHECK(platform::SameEntry(file, root + L"a\\..\\same.txt"));
    CHECK(platform::SameEntry(root, root + L"a\\.."));
    CHECK(!platform::SameEntry(file, root + L"other.txt"));
    CHECK(!platform::SameEntry(file, root + L"absent.txt"));
    CHECK(!platform::SameEntry(root + L"absent.txt", root + L"absent.txt"));
}

void UserNameIsTheAccount()
{
    const NativeString name = platform::CurrentUserName();
    CHECK(!name.empty());
    wchar_t variable[256];
    const DWORD length = ::GetEnvironmentVariableW(L"USERNAME", variable, 256);
    CHECK(length == 0 || name == NativeString(variable, length));
}

// The single instance's lock: one holder at a time, free again once given up; a folder that
// does not exist gives no lock at all.
void LockFileHasOneHolder(const NativeString &root)
{
    const NativeString path = root + L"instance.lock";
    int first = -1;
    CHECK(platform::TakeLockFile(path, first) == platform::LockFileState::Taken);
    int second = -1;
    CHECK(platform::TakeLockFile(path, second) == platform::LockFileState::HeldElsewhere);
    platform::ReleaseLockFile(first, path);
    CHECK(::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES);
    CHECK(platform::TakeLockFile(path, second) == platform::LockFileState::Taken);
    platform::ReleaseLockFile(second, path);
    int none = -1;
    CHECK(platform::TakeLockFile(root + L"absent\\instance.lock", none) ==
          platform::LockFileState::Unavailable);
}

// The staging folder's lock: one holder, the folder not removable while it lasts, yet listed and
// read as 7-Zip does.
void FolderLockKeepsTheFolderReadable(const NativeString &root)
{
    const NativeString folder = root + L"staging";
    CHECK(platform::CreateFolders(folder + L"\\") == 0);
    CHECK(WriteTestFile(folder + L"\\a.txt", "a", Stamp));
    const platform::FolderLock lock = platform::LockOwnFolder(folder);
    CHECK(lock != platform::NoFolderLock);
    CHECK(platform::LockOwnFolder(folder) == platform::NoFolderLock);
    CHECK(!::RemoveDirectoryW(folder.c_str()));
    WIN32_FIND_DATAW found;
    const HANDLE listing = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    CHECK(listing != INVALID_HANDLE_VALUE);
    if (listing != INVALID_HANDLE_VALUE)
        ::FindClose(listing);
    CHECK(ReadTestFile(folder + L"\\a.txt") == "a");
    platform::ReleaseFolderLock(lock);
    const platform::FolderLock again = platform::LockOwnFolder(folder);
    CHECK(again != platform::NoFolderLock);
    platform::ReleaseFolderLock(again);
}

// A start speaks to the running instance through a local socket: the message arrives whole,
// then the end of the connection; with no one listening the sending fails.
void LocalSocketCarriesAMessage(const NativeString &root)
{
    const NativeString path = root + L"instance.socket";
    CHECK(!platform::SendToLocalSocket(path, "activate\n", 500));
    const int listener = platform::ListenLocalSocket(path);
    CHECK(listener >= 0);
    if (listener < 0)
        return;
    CHECK(platform::AcceptLocalConnection(listener) == -1);
    CHECK(platform::SendToLocalSocket(path, "activate\n", 2000));
    const int connection = platform::AcceptLocalConnection(listener);
    CHECK(connection >= 0);
    std::string received;
    char buffer[4];
    long got = 0;
    for (int tries = 0; tries < 1000 && (got = platform::ReadLocalConnection(connection, buffer,
                                                                             sizeof buffer)) != 0;
         ++tries) {
        if (got > 0)
            received.append(buffer, std::size_t(got));
        else
            ::Sleep(5);
    }
    CHECK(got == 0);
    CHECK(received == "activate\n");
    platform::CloseLocalSocket(connection);
    platform::CloseLocalSocket(listener, path);
    CHECK(::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES);
    CHECK(!platform::SendToLocalSocket(path, "activate\n", 500));
}

// A report redirected to a file reads back in the ANSI code page, accents intact, and what the
// code page has not as its code. (The console
// side, WriteConsoleW, needs a console window, which wine does not give a test.)
void ErrorLineRedirectedKeepsEveryName(const NativeString &root)
{
    const NativeString path = root + L"bilan.txt";
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(file != INVALID_HANDLE_VALUE);
    const HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, file);
    const NativeString line = L"Bilan : 1 Cr\u00e9\u00e9, 0 Remplac\u00e9 ; 0 \u00e9chec(s)";
    platform::WriteErrorLine(line);
    // Names the code page has not keep each character, as its code.
    platform::WriteErrorLine(L"Echec : C:\\donn\u00e9es\\\u6587\u4ef6 \U0001F600.txt");
    ::SetStdHandle(STD_ERROR_HANDLE, saved);
    ::CloseHandle(file);
    const std::string bytes = ReadTestFile(path);
    wchar_t decoded[256];
    const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                           int(bytes.size()), decoded, 256);
    CHECK(size > 0 &&
          NativeString(decoded, std::size_t(size)) ==
              line + L"\r\nEchec : C:\\donn\u00e9es\\[U+6587][U+4EF6] [U+1F600].txt\r\n");
}

// The version resource gives the program's version; the icon is there.
void VersionResourceAndIcon()
{
    wchar_t exe[MAX_PATH];
    CHECK(::GetModuleFileNameW(nullptr, exe, MAX_PATH) > 0);
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(exe, &handle);
    CHECK(size > 0);
    std::vector<char> data(size);
    CHECK(::GetFileVersionInfoW(exe, 0, size, data.data()));
    void *value = nullptr;
    UINT length = 0;
    CHECK(
        ::VerQueryValueW(data.data(), L"\\StringFileInfo\\040C04B0\\FileVersion", &value, &length));
    CHECK(value && NativeString(static_cast<const wchar_t *>(value)) == TARSEL_VERSION_TEXT);
    VS_FIXEDFILEINFO *fixed = nullptr;
    CHECK(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    CHECK(fixed && fixed->dwSignature == 0xFEEF04BD && fixed->dwFileType == VFT_APP);
    CHECK(::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr);
    // The manifest the system reads at the start: long paths and per-monitor DPI.
    const HRSRC manifest = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    CHECK(manifest != nullptr);
    if (manifest) {
        const std::string text(
            static_cast<const char *>(::LockResource(::LoadResource(nullptr, manifest))),
            ::SizeofResource(nullptr, manifest));
        CHECK(text.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                        "WindowsSettings\">true</longPathAware>") != std::string::npos);
        CHECK(text.find(">PerMonitorV2</dpiAwareness>") != std::string::npos);
        CHECK(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    }
}

} // namespace

int main()
{
    wchar_t temp[MAX_PATH];
    const DWORD length = ::GetTempPathW(MAX_PATH, temp);
    if (length == 0) {
        std::fprintf(stderr, "FAIL: no temporary folder\n");
        return 1;
    }
    const NativeString root = NativeString(temp, length) + L"tarsel-platform-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"\\";
    if (platform::CreateFolders(root) != 0) {
        std::fprintf(stderr, "FAIL: cannot create the test folder\n");
        return 1;
    }
    ListingGivesKindsTimesSizesAndHiddenEntries(root);
    QueryTellsKindTimeAndSize(root);
    FoldersAreCreatedWithTheirParents(root);
    CopyKeepsTimesAndReplacesSafely(root);
    LongPathsCarryThePrefix(root);
    TargetFoldersAndTheirTraits(root);
    CheckedCopyReadsBack(root);
    SameEntryFollowsIdentityNotSpelling(root);
    PlainFilesAreReadWhole(root);
    UserNameIsTheAccount();
    LockFileHasOneHolder(root);
    FolderLockKeepsTheFolderReadable(root);
    LocalSocketCarriesAMessage(root);
    ErrorLineRedirectedKeepsEveryName(root);
    VersionResourceAndIcon();
    RemoveTree(root);
    std::printf("%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
}
