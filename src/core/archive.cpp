/*
 * Prepares what a 7-Zip run needs to zip a selection and reads back what 7-Zip says. It builds the
 * archive's name, finds the executable, and gives the argument lists, the masked command line
 * shown to the user, and the exit-code texts. The password goes to 7-Zip on standard input, and
 * the password variable is taken out of the child's environment. ReadZipListing reads a technical
 * listing to tell which protection the entries carry. OutputCutter turns chunked console bytes
 * into lines, keeping pending bytes, the current line and its cursor column between feed calls;
 * finish flushes and resets them.
 */
#include "core/archive.h"

#include "core/coretexts.h"
#include "core/environment.h"
#include "core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{

#ifdef Q_OS_WIN
// On Windows a drive colon also ends a component, so "C:name" splits after the colon.
constexpr QChar PathDelimiter = u'\\';
bool isDelimiter(QChar c)
{
    return c == u'\\' || c == u':';
}
#else
constexpr QChar PathDelimiter = u'/';
bool isDelimiter(QChar c)
{
    return c == u'/';
}
#endif

// Scans from the end; -1 when the text has no delimiter.
qsizetype lastDelimiter(const QString &text)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (isDelimiter(text.at(i)))
            return i;
    }
    return -1;
}

QString withDelimiter(const QString &folder)
{
    return folder.endsWith(PathDelimiter) ? folder : folder + PathDelimiter;
}

// True when the folder exists, or could be made below an existing parent; otherwise
// error holds the system's reason.
bool folderAvailable(const QString &folder, std::error_code &error)
{
    // An empty folder fails without touching error, which keeps any reason set before.
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    // Makes only the last level, so the parent must already exist; the second isDir check confirms
    // a folder now stands there.
    std::filesystem::create_directory(std::filesystem::path(folder.toStdU16String()), error);
    return !error && QFileInfo(folder).isDir();
}

QString maskedPasswordSwitch(const QString &passwordSwitch)
{
    if (passwordSwitch.isEmpty())
        return passwordSwitch;
    // Counts code points after the two-character prefix, so a character outside the BMP still
    // gives one star: "-pab" becomes "-p**".
    const qsizetype characters = QStringView(passwordSwitch).mid(2).toUcs4().size();
    return passwordSwitch.left(2) + QString(characters, u'*');
}

// The length of the leading bytes that hold whole characters: a character cut by the
// end of a chunk waits for the rest of its bytes.
qsizetype wholeCharactersLength(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    return bytes.size();
#else
    // Looks back over at most four bytes for a lead byte. Ending in E2 82 (two bytes of a
    // three-byte character): 82 is skipped, E2 needs 3 > 2, so size-2 is returned. Ending in E2 82
    // AC returns the whole size.
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(size, 4); ++back) {
        const auto byte = static_cast<unsigned char>(bytes.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
#endif
}

// Matches the encoding the bytes were cut by: whole chunks as local 8-bit on Windows, UTF-8
// elsewhere.
QString decode(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(bytes);
#else
    return QString::fromUtf8(bytes);
#endif
}

const QString AesSwitch = QStringLiteral("-mem=AES256");

// The most characters 7-Zip's AES encryption of a ZIP archive takes.
constexpr int AesPasswordMaximum = 99;

// A character as the user sees it; one that shows nothing as its code.
QString CharacterText(char32_t c)
{
    // C0 and C1 controls, DEL and any space show as their code, e.g. a tab as "U+0009".
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || QChar::isSpace(c))
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return QString::fromUcs4(&c, 1);
}

} // namespace

// Takes the component before the last delimiter. "/home/a/b.c/" gives "/home/a/b.c.~", then name
// "b.c.~", cut at its last dot to "b.c". Root "/" gives ".~", whose dot at 0 is not cut. A path
// without a trailing delimiter yields its parent: "/home/x" gives "home".
QString ExtractLastDir(const QString &path)
{
    // The ".~" mark takes the place of an extension, so that a dotted folder name stays
    // whole; a root, which has no name, keeps the mark.
    const QString marked =
        path.left(std::max<qsizetype>(lastDelimiter(path), 0)) + QStringLiteral(".~");
    const QString name = marked.mid(lastDelimiter(marked) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString ArchiveName(const QString &userComputerTag, const QString &sourceText, const QDate &today)
{
    // The source gets a trailing delimiter first, so its last folder is the one named:
    // tag@folder_yyyy-MM-dd.ZIP.
    return userComputerTag + u'@' + ExtractLastDir(withDelimiter(sourceText)) +
           today.toString(QStringLiteral("_yyyy-MM-dd")) + QStringLiteral(".ZIP");
}

// Tries the system temporary folder, then /var/tmp; when both fail it throws with the last one's
// reason.
QString TempFolder()
{
    std::error_code error;
    for (const QString &folder : {QDir::toNativeSeparators(QDir::tempPath()),
                                  QDir::toNativeSeparators(QStringLiteral("/var/tmp"))}) {
        if (folderAvailable(folder, error))
            return withDelimiter(folder);
    }
    throw TarselError(QString::fromLocal8Bit(error.message()));
}

// The order matters: DefaultSevenZipExe takes the first place that exists, and removeDuplicates
// keeps each first occurrence.
QStringList SevenZipPlaces()
{
#ifdef Q_OS_WIN
    QStringList places;
    const auto inFolder = [&places](const QString &folder) {
        if (!folder.isEmpty())
            places.append(IncludeTrailingDelimiter(QDir::toNativeSeparators(folder)) +
                          QStringLiteral("7z.exe"));
    };
    // Where 7-Zip's console program is put for every user, then beside this program.
    const QString programData = qEnvironmentVariable("ProgramData");
    if (!programData.isEmpty())
        inFolder(IncludeTrailingDelimiter(programData) + QStringLiteral("7-Zip"));
    places.append(ExeFolder() + QStringLiteral("7z.exe"));
    // Where 7-Zip's own installer puts it: the 64-bit Program Files (which a 64-bit program
    // also finds as ProgramFiles), the 32-bit one, and the folder its key names.
    for (const char *programFiles : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)"}) {
        const QString folder = qEnvironmentVariable(programFiles);
        if (!folder.isEmpty())
            inFolder(IncludeTrailingDelimiter(folder) + QStringLiteral("7-Zip"));
    }
    // Both registry views are read, so a 32-bit or 64-bit install is found whichever this build
    // is.
    for (const auto format : {QSettings::Registry64Format, QSettings::Registry32Format}) {
        const QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\7-Zip"), format);
        inFolder(key.value(QStringLiteral("Path64")).toString());
        inFolder(key.value(QStringLiteral("Path")).toString());
    }
    places.removeDuplicates();
    return places;
#else
    // QProcess looks for a bare name on PATH only: the current folder must be named.
    return {QStringLiteral("./7z")};
#endif
}

// After the known places come PATH searches for three names, then bare "7z", which SevenZipFound
// can still reject.
QString DefaultSevenZipExe()
{
    for (const QString &place : SevenZipPlaces())
        if (QFileInfo(place).isFile())
            return place;
    for (const char *name : {"7zz", "7z", "7za"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QStringLiteral("7z");
}

// Only the switch's first two characters are passed; the password itself goes on standard input
// (SevenZipStandardInput). The AES switch needs a password. The staging folder must end with its
// delimiter for the "*" to mean its contents.
QStringList SevenZipArguments(const QString &passwordSwitch, const QString &archivePath,
                              const QString &stagingFolder, bool aes)
{
    QStringList arguments{QStringLiteral("a"), QStringLiteral("-r"), QStringLiteral("-tZIP")};
    if (!passwordSwitch.isEmpty()) {
        arguments << passwordSwitch.left(2);
        if (aes)
            arguments << AesSwitch;
    }
    arguments << archivePath << stagingFolder + u'*';
    return arguments;
}

QStringList SevenZipTestArguments(const QString &archivePath)
{
    return {QStringLiteral("t"), archivePath};
}

QString SevenZipTestCommandLineText(const QString &exe, const QString &archivePath)
{
    return exe + QStringLiteral(" t \"") + archivePath + u'"';
}

// An entry ends at the next "Path = " line or at a blank line after a path. Folders and pathless
// blocks count for nothing. The smallest encrypted entry of nonzero size is kept by path.
ZipListing ReadZipListing(const QString &listing)
{
    ZipListing read;
    bool none = false;
    bool zipCrypto = false;
    bool aes = false;
    qint64 smallest = -1;
    // The archive's own block comes first; each entry's block follows the dashed line.
    const qsizetype entries = listing.indexOf(QStringLiteral("\n----------"));
    if (entries < 0)
        return read;
    QString path;
    qint64 size = 0;
    bool folder = false;
    bool encrypted = false;
    QString method;
    const auto entryEnded = [&] {
        if (path.isEmpty() || folder)
            return;
        if (!encrypted)
            none = true;
        else if (method.startsWith(QLatin1String("AES")))
            aes = true;
        else
            zipCrypto = true;
        if (encrypted && size > 0 && (smallest < 0 || size < smallest)) {
            smallest = size;
            read.smallestEncrypted = path;
        }
    };
    const QStringList lines = listing.mid(entries).split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(QLatin1String(" = "));
        // Clearing path on a blank line keeps further blank lines from ending the same entry
        // twice.
        if (line.startsWith(QLatin1String("Path = ")) || (line.isEmpty() && !path.isEmpty())) {
            entryEnded();
            path = line.isEmpty() ? QString() : line.mid(7);
            size = 0;
            folder = false;
            encrypted = false;
            method.clear();
            continue;
        }
        if (equals < 0)
            continue;
        const QStringView key = QStringView(line).left(equals);
        const QString value = line.mid(equals + 3);
        if (key == QLatin1String("Size"))
            size = value.toLongLong();
        else if (key == QLatin1String("Folder"))
            folder = value == QLatin1String("+");
        else if (key == QLatin1String("Encrypted"))
            encrypted = value == QLatin1String("+");
        else if (key == QLatin1String("Method"))
            method = value;
    }
    // Closes the last entry when the listing ends without a blank line.
    entryEnded();
    // One AES entry and one unencrypted entry give Mixed; no file entry at all gives NoEntry.
    const int kinds = int(none) + int(zipCrypto) + int(aes);
    read.protection = kinds > 1   ? ZipProtection::Mixed
                      : none      ? ZipProtection::None
                      : zipCrypto ? ZipProtection::ZipCrypto
                      : aes       ? ZipProtection::Aes
                                  : ZipProtection::NoEntry;
    return read;
}

QStringList SevenZipListArguments(const QString &archivePath)
{
    return {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("--"), archivePath};
}

QStringList SevenZipEntryTestArguments(const QString &archivePath, const QString &entry)
{
    // "--" ends the switches so an entry starting with "-" is a name, and -spd keeps 7-Zip from
    // reading wildcards in it.
    return {QStringLiteral("t"), QStringLiteral("-spd"), QStringLiteral("--"), archivePath, entry};
}

ZipProtection RunProtection(const QString &passwordSwitch, bool aes)
{
    if (passwordSwitch.isEmpty())
        return ZipProtection::None;
    return aes ? ZipProtection::Aes : ZipProtection::ZipCrypto;
}

QProcessEnvironment SevenZipEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child process does not inherit the password variable.
    environment.remove(QString::fromLatin1(ZipPasswordVariable));
    return environment;
}

QByteArray SevenZipStandardInput(const QString &passwordSwitch)
{
    // Without a password nothing is written to 7-Zip's input.
    if (passwordSwitch.isEmpty())
        return QByteArray();
        // 7-Zip reads the password as a line in the system's encoding.
#ifdef Q_OS_WIN
    return passwordSwitch.mid(2).toLocal8Bit() + '\n';
#else
    return passwordSwitch.mid(2).toUtf8() + '\n';
#endif
}

QString SevenZipCommandLineText(const QString &exe, const QString &passwordSwitch,
                                const QString &archivePath, const QString &stagingFolder, bool aes)
{
    const QString encryption =
        aes && !passwordSwitch.isEmpty() ? QStringLiteral(" ") + AesSwitch : QString();
    // Paths are quoted for display, and the password shows as one star per character.
    return exe + QStringLiteral(" a -r -tZIP ") + maskedPasswordSwitch(passwordSwitch) +
           encryption + QStringLiteral(" \"") + archivePath + QStringLiteral("\" \"") +
           stagingFolder + QStringLiteral("*\"");
}

// Codes without a text, such as 3, give an empty string.
QString SevenZipExitText(int exitCode)
{
    switch (exitCode) {
    case 0:
        return CoreTexts::SevenZipSuccess;
    case 1:
        return CoreTexts::SevenZipWarning;
    case 2:
        return CoreTexts::SevenZipFatalError;
    case 7:
        return CoreTexts::SevenZipCommandLineError;
    case 8:
        return CoreTexts::SevenZipOutOfMemory;
    case 255:
        return CoreTexts::SevenZipUserStop;
    default:
        return QString();
    }
}

QString ArchiveDoneText(const QString &targetText, int exitCode)
{
    return CoreTexts::ArchiveDone.arg(targetText, QString::number(exitCode),
                                      SevenZipExitText(exitCode));
}

// Bytes of a character cut by the chunk's end wait for the next feed. The unfinished current line
// always comes last, so a progress line rewritten with "\r" shows at once.
QStringList OutputCutter::feed(const QByteArray &chunk)
{
    m_pending += chunk;
    const qsizetype whole = wholeCharactersLength(m_pending);
    QStringList pieces = cut(decode(m_pending.first(whole)));
    m_pending.remove(0, whole);
    pieces << currentLine();
    return pieces;
}

// The leftover is decoded even if incomplete. With nothing pending, the current line is not
// returned again, since the last feed already returned it.
QStringList OutputCutter::finish()
{
    QStringList pieces;
    if (!m_pending.isEmpty()) {
        pieces = cut(decode(m_pending));
        pieces << currentLine();
    }
    m_pending.clear();
    m_line.clear();
    m_column = 0;
    return pieces;
}

// Works like a terminal. "\r" moves the cursor to column 0 without clearing, so "50%\r7" reads
// "70%". "\b" steps back once and never below 0. A tab is eight spaces with no tab stops. NUL and
// BEL become a space.
QStringList OutputCutter::cut(const QString &text)
{
    QStringList lines;
    for (const uint code : text.toUcs4()) {
        switch (const auto c = static_cast<char32_t>(code)) {
        case U'\n':
            lines << currentLine();
            m_line.clear();
            m_column = 0;
            break;
        case U'\r':
            m_column = 0;
            break;
        case U'\b':
            if (m_column > 0)
                --m_column;
            break;
        case U'\t':
            for (int i = 0; i < 8; ++i)
                put(U' ');
            break;
        case U'\0':
        case U'\a':
            put(U' ');
            break;
        default:
            put(c);
        }
    }
    return lines;
}

// Overwrites at the cursor when it is inside the line, otherwise appends.
void OutputCutter::put(char32_t c)
{
    if (m_column < m_line.size())
        m_line[m_column] = c;
    else
        m_line.push_back(c);
    ++m_column;
}

QString OutputCutter::currentLine() const
{
    return QString::fromUcs4(m_line.data(), static_cast<qsizetype>(m_line.size()));
}

bool SevenZipFound(const QString &program)
{
    if (program.isEmpty())
        return false;
    if (QFileInfo(program).isFile())
        return true;
    // A bare name is looked up on PATH; a name with any slash counts only as an existing file.
    return !program.contains(u'/') && !program.contains(u'\\') &&
           !QStandardPaths::findExecutable(program).isEmpty();
}

QString SevenZipPasswordRefusal(const QString &password, bool aes)
{
    // On Windows 7-Zip would also read any other character in the console's code page rather
    // than the one the program writes.
    for (const char32_t c : password.toUcs4())
        if (c < 0x20 || c > 0x7F)
            return CoreTexts::PasswordNotAscii.arg(CharacterText(c));
    // By now the password is ASCII, so its UTF-16 size is its count of characters: 100 is refused.
    if (aes && password.size() > AesPasswordMaximum)
        return CoreTexts::PasswordTooLongForAes.arg(AesPasswordMaximum).arg(password.size());
    return {};
}

QString SevenZipMissingText(const QString &program)
{
    // The message names every place searched, in search order.
    return CoreTexts::SevenZipMissing.arg(program, SevenZipPlaces().join(QStringLiteral(", ")));
}
