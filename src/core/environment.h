#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

#include <cstddef>

// What the program learns about its surroundings: user, computer, where the executable lies,
// the special folders, the version and date texts, and where its settings, lists and log live.
// Nothing is cached: every call asks the system again; only a folder a test program sets is kept.

// Case conversions that change only the ASCII letters; accented letters keep their case.
QString AsciiUpper(const QString &s);
QString AsciiLower(const QString &s);

bool FileNamesIgnoreCase();
QChar PathDelimiter();
// Appends the path delimiter when the text does not end with it ("" gives the delimiter alone).
QString IncludeTrailingDelimiter(const QString &path);

QString ExePath();
// Account name of the effective user; "Inconnu" when the system can't tell.
QString CurrentUserName();
// "COMPUTERNAME" when set, else the host name.
QString ComputerName();
// User, "-", computer: the part of every settings and list file name that keeps users apart.
QString UserComputerTag();
// Folder of the executable, ending with the delimiter; lower-cased where file names ignore case.
QString ExeFolder();
// File name of the executable without folder and extension.
QString ExeBaseName(bool upper);
QString DesktopFolder();
// The home folder followed by one delimiter, appended whether or not it already ends with one.
QString UserProfileFolder();
QString MyDocumentsFolder();

QString ShortVersion();
QString FullVersion();

// The application's name, which names its configuration folder.
inline const QString ApplicationName = QStringLiteral("Tarsel");
// Sets up what every start has, with a window or without: the application's name and version,
// and the French locale whatever the system's language, for dates and numbers.
void SetUpCoreApplication();
// Regional short date, a blank and the long time; a time of exactly midnight is left out.
QString DateTimeText(const QDateTime &dateTime);
QString ExeDateTimeText();
// The executable's last-write day as day/month/year with the regional separator ("dd/mm/yyyy").
QString ExeDateText();
QString VersionAndDate();
// "TARSEL 1.0 | Norvane ***{:- <free text> | <ExeDateText>", the main window's title.
QString WindowTitleText(const QString &freeText);

// A folder of the user's own for the instance lock and socket, without a final delimiter:
// XDG_RUNTIME_DIR when it is the user's private folder, else the session's /run/user/<number>
// when it is (so that a start without the variable, a scheduler's, finds the desktop's
// instance), else "tarsel-" and the user's number in
// the temporary folder, else the same in the user's cache folder, else the same in /tmp; each
// made private to the user when missing, and taken only when it is a real folder that the user
// owns and no other account may enter, and short enough for a socket named in it (a name of up to
// PrivateRuntimeNameRoom bytes after the folder, within the system's limit on socket names: 107
// bytes on Linux). Windows: the temporary folder, which is the user's own. Empty when none can be
// had.
QString PrivateRuntimeFolder();
// The longest name after the folder that a file in it takes: "/tarsel-", a SHA-1 in hex and
// ".socket", the single instance's socket.
inline constexpr std::size_t PrivateRuntimeNameRoom = 55;

// Where settings, lists and log live, ending with the delimiter: the executable's folder when
// it is writable (a portable copy), else the user's configuration folder, created on demand.
// A folder set with SetTestConfigFolder() comes before both.
QString ConfigFolder();
// Test programs only (the program never calls it): settings, lists and log of this process go
// to this folder instead of beside the test program, so that test programs that run at the same
// time keep apart. An empty folder gives the choice back to ConfigFolder().
void SetTestConfigFolder(const QString &folder);
// A portable copy keeps its files beside the program: in a writable folder, or in one that holds
// the user's settings file already (a read-only medium), outside the system's program folders.
QString ConfigFolderFor(const QString &exeFolder, bool exeFolderWritable, bool holdsSettings);
QString UserIniFileName();
QString DefaultIniFileName();
QString ListFileName(const QString &prefix);
QString LogFileName();
// The notes file "_TARSEL_NOTES.TXT", beside the settings.
QString NotesFileName();
// Makes an empty file where none is; an existing file is left as it is. Throws TarselError
// when the file cannot be made.
void CreateEmptyFileIfMissing(const QString &path);
// Whether the path names an existing folder (a link to a folder counts).
bool FolderExists(const QString &path);
