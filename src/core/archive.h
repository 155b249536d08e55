#pragma once

#include <QByteArray>
#include <QDate>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

// The name of the last folder of a path that ends with the path delimiter ("/" on
// Linux; "\\" or ":" on Windows): "/home/u/Site/" gives "Site", "/a/web.site/" gives
// "web.site", the root "/" gives ".~".
QString ExtractLastDir(const QString &path);

// "user-COMPUTER@Site_2022-03-14.ZIP": the tag, "@", the source folder's own name and
// the day of the run.
QString ArchiveName(const QString &userComputerTag, const QString &sourceText, const QDate &today);

// The temporary folder, ending with the path delimiter. Throws TarselError with the
// system's text when none exists or can be made.
QString TempFolder();

// Where 7-Zip's console program is looked for before PATH, in order: on Linux "./7z" (the
// current folder); on Windows "ProgramData\\7-Zip\\7z.exe", 7z.exe beside the program, then
// where 7-Zip's installer puts it: the 64-bit and the 32-bit "Program Files\\7-Zip\\7z.exe" and
// the folder its registry key names.
QStringList SevenZipPlaces();

// The 7-Zip console program to use when the settings name none: the first of SevenZipPlaces()
// that exists, else the first of 7zz (the maintained 7-Zip), 7z and 7za found on PATH, else the
// bare name "7z".
QString DefaultSevenZipExe();

// Whether the stored 7-Zip names an existing file, or a bare name found on PATH.
bool SevenZipFound(const QString &program);

// The arguments that pack the whole staging folder, with its sub-folders, into one ZIP
// archive. passwordSwitch is empty or "-p" followed by the password. The password never goes
// on the command line, where other accounts can read it: the arguments carry "-p" alone, which
// makes 7-Zip read the password from its standard input (SevenZipStandardInput). With aes, a
// protected archive is encrypted with AES-256 rather than the ZIP's own encryption (ZipCrypto).
QStringList SevenZipArguments(const QString &passwordSwitch, const QString &archivePath,
                              const QString &stagingFolder, bool aes = false);

// The arguments that test every entry of an archive. 7-Zip asks for the password of a protected
// archive and reads it from its standard input (SevenZipStandardInput): with "-p" alone a test
// would take the empty password.
QStringList SevenZipTestArguments(const QString &archivePath);
// The test's command line as shown in the console.
QString SevenZipTestCommandLineText(const QString &exe, const QString &archivePath);

// How the entries of a ZIP archive are protected.
enum class ZipProtection {
    NoEntry,   // the archive holds no file
    None,      // no entry is encrypted
    ZipCrypto, // every entry is encrypted with the ZIP's own encryption
    Aes,       // every entry is encrypted with AES
    Mixed,     // entries differ
};

// What a ZIP archive's technical listing (7-Zip's "l -slt") tells of its protection.
struct ZipListing {
    ZipProtection protection = ZipProtection::NoEntry;
    // The smallest encrypted file with content, on which a password is tried cheaply; empty when
    // there is none.
    QString smallestEncrypted;
};
ZipListing ReadZipListing(const QString &listing);
// The arguments of the technical listing.
QStringList SevenZipListArguments(const QString &archivePath);
// The arguments that test one entry, named as the listing names it, without wildcards.
QStringList SevenZipEntryTestArguments(const QString &archivePath, const QString &entry);

// The protection a run gives its archive: none without password switch, else the encryption.
ZipProtection RunProtection(const QString &passwordSwitch, bool aes);

// The variable that holds the password of an unattended protected run.
inline constexpr char ZipPasswordVariable[] = "TARSEL_ZIP_PASSWORD";

// The environment 7-Zip runs in: the program's own without the password variable. The password
// reaches 7-Zip on its standard input only, and nothing 7-Zip starts inherits it.
QProcessEnvironment SevenZipEnvironment();

// What 7-Zip reads on its standard input for the password switch: the password and a line feed
// (an empty password is an empty line, and protects with the empty password); nothing without
// a password, and 7-Zip's input is then empty.
QByteArray SevenZipStandardInput(const QString &passwordSwitch);

// The command line as shown in the console; the password is masked with one "*" per
// character.
QString SevenZipCommandLineText(const QString &exe, const QString &passwordSwitch,
                                const QString &archivePath, const QString &stagingFolder,
                                bool aes = false);

// The French text of a 7-Zip exit code; empty for a code 7-Zip does not define.
QString SevenZipExitText(int exitCode);

// The status text shown when 7-Zip has ended.
QString ArchiveDoneText(const QString &targetText, int exitCode);

// Cuts a console child's output bytes into the pieces the console shows. A line feed
// ends the current line; a carriage return goes back to the line's start so that later
// characters overwrite it; a backspace goes back one character (never before the
// start); a tab is eight blanks; NUL and BEL are blanks. Bytes are UTF-8 (the system
// code page on Windows); a character split between two chunks is decoded whole.
class OutputCutter
{
public:
    // Every line the chunk ends, then the unfinished current line (even empty).
    QStringList feed(const QByteArray &chunk);
    // Once the child has ended: the current line when undecoded bytes remained, which
    // then show as replacement characters. The cutter then starts afresh.
    QStringList finish();

private:
    QStringList cut(const QString &text);
    void put(char32_t c);
    QString currentLine() const;

    QByteArray m_pending;
    std::u32string m_line;
    std::size_t m_column = 0;
};

// Why 7-Zip cannot protect a ZIP archive with this password, or "" when it can. 7-Zip encrypts a
// ZIP archive, with either encryption, only under a password of printable ASCII characters
// (U+0020 to U+007F): it refuses any other with an invalid argument. AES takes at most 99 of
// them.
QString SevenZipPasswordRefusal(const QString &password, bool aes);

// The error of a 7-Zip that names no program: the program as stored and every place 7-Zip was
// looked for.
QString SevenZipMissingText(const QString &program);
