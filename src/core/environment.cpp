/*
 * Answers questions about the process's surroundings from the system, Qt and environment
 * variables: user and computer names, the executable's folder, name and date, the home, desktop
 * and documents folders, and the version texts. The names of the settings, list, log and notes
 * files all start from ConfigFolder(). A folder set by SetTestConfigFolder() takes precedence
 * there. Otherwise ConfigFolderFor() chooses once per run, from whether the executable's folder is
 * writable, already holds this user's settings file, or lies among the system's program folders.
 * PrivateRuntimeFolder() separately picks a folder that only the user can enter, for the instance
 * lock and socket.
 */
#include "core/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QTime>

#include "core/coretexts.h"
#include "core/criterion.h"
#include "core/error.h"
#include "core/nativepath.h"
#include "core/platform/platform.h"

namespace
{

const QString UnknownUser = QStringLiteral("Inconnu");

char16_t AsciiLowerChar(char16_t c)
{
    // Only 'A' to 'Z' are shifted, by the fixed ASCII distance of 32 ('A' 65 to 'a' 97); every
    // other code unit passes unchanged, accented or not.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

QString AsciiUpper(const QString &s)
{
    QString result = s;
    for (QChar &c : result) {
        // Each UTF-16 code unit is handled alone, so the halves of a surrogate pair, which lie
        // outside 'a' to 'z', are never changed.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

QString AsciiLower(const QString &s)
{
    QString result = s;
    for (QChar &c : result)
        c = QChar(AsciiLowerChar(c.unicode()));
    return result;
}

bool FileNamesIgnoreCase()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QChar PathDelimiter()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

QString IncludeTrailingDelimiter(const QString &path)
{
    return path.endsWith(PathDelimiter()) ? path : path + PathDelimiter();
}

QString ExePath()
{
    return QCoreApplication::applicationFilePath();
}

QString CurrentUserName()
{
    const platform::NativeString name = platform::CurrentUserName();
    // An empty native name is the only case that gives the fallback text; any other name is
    // converted as it is.
    if (name.empty())
        return UnknownUser;
#ifdef Q_OS_WIN
    return QString::fromStdWString(name);
#else
    // On POSIX the name arrives as bytes in the local 8-bit encoding, hence fromLocal8Bit with an
    // explicit size.
    return QString::fromLocal8Bit(name.data(), qsizetype(name.size()));
#endif
}

QString ComputerName()
{
    const QString name = qEnvironmentVariable("COMPUTERNAME");
    // A variable that is empty, whether set or not, falls back to Qt's host name.
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QString UserComputerTag()
{
    // Example: user "u" on host "h" gives "u-h".
    return CurrentUserName() + QLatin1Char('-') + ComputerName();
}

QString ExeFolder()
{
    const QString folder =
        IncludeTrailingDelimiter(QDir::toNativeSeparators(QFileInfo(ExePath()).absolutePath()));
    // On Windows the whole folder text, drive letter included, is lowered in ASCII, so two
    // spellings of one folder give the same text; elsewhere case is kept because it tells folders
    // apart.
    return FileNamesIgnoreCase() ? AsciiLower(folder) : folder;
}

QString ExeBaseName(bool upper)
{
    const QString name = QFileInfo(ExePath()).completeBaseName();
    return upper ? AsciiUpper(name) : name;
}

QString DesktopFolder()
{
#ifdef Q_OS_WIN
    // The desktop is taken as the "desktop" folder under USERPROFILE, not asked of the shell; an
    // empty USERPROFILE gives "\desktop\".
    return IncludeTrailingDelimiter(qEnvironmentVariable("USERPROFILE")) +
           QStringLiteral("desktop\\");
#else
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Qt returns empty text when it knows no desktop; that is passed on as empty rather than as a
    // lone delimiter.
    return desktop.isEmpty() ? QString() : IncludeTrailingDelimiter(desktop);
#endif
}

QString UserProfileFolder()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("USERPROFILE") + PathDelimiter();
#else
    return qEnvironmentVariable("HOME") + PathDelimiter();
#endif
}

QString MyDocumentsFolder()
{
    // Unlike the other folder functions here, this one adds no trailing delimiter.
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString ShortVersion()
{
    return QStringLiteral("%1.%2").arg(TARSEL_VERSION_MAJOR).arg(TARSEL_VERSION_MINOR);
}

QString FullVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(TARSEL_VERSION_MAJOR)
        .arg(TARSEL_VERSION_MINOR)
        .arg(TARSEL_VERSION_PATCH)
        .arg(TARSEL_VERSION_TWEAK);
}

QString DateTimeText(const QDateTime &dateTime)
{
    QString text = ShortDateText(dateTime.date());
    // Only exactly 00:00:00.000 drops the time; one millisecond past midnight keeps it.
    if (dateTime.time() != QTime(0, 0))
        text += QLatin1Char(' ') + LongTimeText(dateTime.time());
    return text;
}

QString ExeDateTimeText()
{
    const QDateTime modified = QFileInfo(ExePath()).lastModified();
    // An executable whose date cannot be read gives empty text rather than the text of an invalid
    // date.
    return modified.isValid() ? DateTimeText(modified) : QString();
}

QString ExeDateText()
{
    const QDateTime modified = QFileInfo(ExePath()).lastModified();
    return modified.isValid() ? NumericDateText(modified.date()) : QString();
}

QString VersionAndDate()
{
    return CoreTexts::VersionAndDate.arg(FullVersion(), ExeDateTimeText());
}

QString WindowTitleText(const QString &freeText)
{
    return CoreTexts::WindowTitle.arg(ExeBaseName(true), ShortVersion(), freeText, ExeDateText());
}

namespace
{

// The folder a test program set, with its final delimiter; empty in the program.
QString &TestConfigFolder()
{
    // A function-local static is built on first use, whatever the order of static initialisation.
    static QString folder;
    return folder;
}

// A program in the system's own program folders is installed, even where that folder is
// writable (for root): its settings never go beside it.
bool InSystemProgramFolder(const QString &exeFolder)
{
#ifdef Q_OS_WIN
    // ProgramW6432 is checked too, so the 64-bit program folder is found when a 32-bit process
    // sees ProgramFiles as the x86 folder. Comparing with the trailing delimiter keeps "C:\Program
    // Files Extra\" from counting as inside "C:\Program Files\".
    for (const char *variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const QString programs = qEnvironmentVariable(variable);
        if (!programs.isEmpty() &&
            exeFolder.startsWith(IncludeTrailingDelimiter(QDir::toNativeSeparators(programs)),
                                 Qt::CaseInsensitive))
            return true;
    }
    return false;
#else
    // "/usr/local/bin/" matches through "/usr/", while a folder under "/opt/" or the home folder
    // does not.
    for (const char *prefix : {"/usr/", "/bin/", "/sbin/"})
        if (exeFolder.startsWith(QLatin1String(prefix)))
            return true;
    return false;
#endif
}

// Whether files can be made in folder. Windows gives no answer without making one: its folders'
// read-only mark does not stop writing, and their access rights are not looked at by Qt.
bool FolderWritable(const QString &folder)
{
#ifdef Q_OS_WIN
    // The XXXXXX is replaced by random characters, so simultaneous starts do not collide, and
    // QTemporaryFile removes the probe when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("tarsel-probe-XXXXXX"));
    return probe.open();
#else
    return QFileInfo(folder).isWritable();
#endif
}

} // namespace

QString ConfigFolderFor(const QString &exeFolder, bool exeFolderWritable, bool holdsSettings)
{
    // Example: a writable "E:\tools\" is returned as it is, while the same folder under Program
    // Files goes to the configuration location even when writable.
    if ((exeFolderWritable || holdsSettings) && !InSystemProgramFolder(exeFolder))
        return exeFolder;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Without a Qt configuration location, the executable's folder is the last resort even when it
    // is not writable.
    return location.isEmpty() ? exeFolder
                              : IncludeTrailingDelimiter(QDir::toNativeSeparators(location));
}

void SetTestConfigFolder(const QString &folder)
{
    // Normalised like the computed folder, so file names appended to it get exactly one delimiter.
    TestConfigFolder() =
        folder.isEmpty() ? QString() : IncludeTrailingDelimiter(QDir::toNativeSeparators(folder));
}

QString ConfigFolder()
{
    if (!TestConfigFolder().isEmpty()) {
        // mkpath runs on every call and succeeds when the folder already exists, so a removed test
        // folder is made again.
        QDir().mkpath(TestConfigFolder());
        return TestConfigFolder();
    }
    // Decided once: every file of a run goes to the same folder, and the folder is tried for
    // writing once.
    static const QString folder = [] {
        // The static's lambda runs once, thread-safely under C++11 rules, on the first call made
        // without a test folder.
        const QString exeFolder = ExeFolder();
        // A portable copy on a read-only medium still reads the settings it carries.
        const bool holdsSettings =
            QFileInfo::exists(exeFolder + ExeBaseName(false) + QLatin1Char('@') +
                              UserComputerTag() + QStringLiteral(".INI"));
        // The settings file name is built from the executable's folder as UserIniFileName() builds
        // it, because ConfigFolder() is not decided yet.
        return ConfigFolderFor(exeFolder, FolderWritable(exeFolder), holdsSettings);
    }();
    // Made on every call, since Qt's configuration location need not exist yet.
    QDir().mkpath(folder);
    return folder;
}

QString UserIniFileName()
{
    // Example: executable "tarsel.exe", user "u", host "h" gives "<ConfigFolder>tarsel@u-h.INI".
    return ConfigFolder() + ExeBaseName(false) + QLatin1Char('@') + UserComputerTag() +
           QStringLiteral(".INI");
}

QString DefaultIniFileName()
{
    // Without the user and computer tag: the same name for every user of this folder.
    return ConfigFolder() + ExeBaseName(false) + QStringLiteral(".INI");
}

QString ListFileName(const QString &prefix)
{
    // The prefix is followed directly by the tag: prefix "x_" gives "x_u-h.txt".
    return ConfigFolder() + prefix + UserComputerTag() + QStringLiteral(".txt");
}

QString LogFileName()
{
    return ConfigFolder() + QStringLiteral("LISTE_FICHIERS.LOG");
}

QString NotesFileName()
{
    return ConfigFolder() + QStringLiteral("_TARSEL_NOTES.TXT");
}

void CreateEmptyFileIfMissing(const QString &path)
{
    // An existing path of any kind, folder included, is left alone.
    if (QFileInfo::exists(path))
        return;
    QFile file(path);
    // NewOnly makes the open fail if the file appeared after the check, so an existing file is
    // never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw TarselError(
            CoreTexts::CannotCreateFile.arg(path, FileErrorReason(file.errorString())));
}

bool FolderExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString PrivateRuntimeFolder()
{
#ifdef Q_OS_WIN
    // On Windows no privacy or length check is made.
    return QDir::tempPath();
#else
    const auto isPrivate = [](const QString &folder) {
        // Length is counted in native bytes, as the socket limit is: a folder of 60 bytes needs
        // 115 and is refused where the limit is 107.
        const std::string native = PathToNative(folder);
        return !folder.isEmpty() &&
               native.size() + PrivateRuntimeNameRoom <= platform::MaxLocalSocketPath() &&
               platform::IsPrivateFolder(native);
    };
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored; cleanPath drops any trailing slash so names can be
    // appended after "/".
    if (QDir::isAbsolutePath(runtime) && isPrivate(QDir::cleanPath(runtime)))
        return QDir::cleanPath(runtime);
    // A scheduler's start has no XDG_RUNTIME_DIR, but the session's folder is there while the
    // user is logged in: a start from cron and the window of the desktop meet in it.
    const QString userId = QString::fromStdString(platform::CurrentUserId());
    // Built from the numeric user id, not the account name.
    const QString sessionFolder = QStringLiteral("/run/user/") + userId;
    if (isPrivate(sessionFolder))
        return sessionFolder;
    const QString name = QStringLiteral("/tarsel-") + userId;
    // /tmp comes last, for a temporary and a cache folder too long for a socket named there.
    for (const QString &parent :
         {QDir::tempPath(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
          QStringLiteral("/tmp")}) {
        // A parent that is empty or cannot be made is skipped.
        if (parent.isEmpty() || !QDir().mkpath(parent))
            continue;
        const QString folder = QDir::cleanPath(parent) + name;
        // Its result is not looked at: the isPrivate check that follows decides, whether the
        // folder was just made or was already there.
        platform::CreatePrivateFolder(PathToNative(folder));
        if (isPrivate(folder))
            return folder;
    }
    // Every candidate was refused.
    return QString();
#endif
}

void SetUpCoreApplication()
{
    QCoreApplication::setApplicationName(ApplicationName);
    QCoreApplication::setApplicationVersion(FullVersion());
    // The default locale affects QLocale objects made afterwards, so this runs before any date or
    // number is formatted.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}
