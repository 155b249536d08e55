/*
 * Tests the archive helpers through data-driven rows. The rows cover the last folder and archive
 * name of a source, the 7-Zip command line with its password kept out of the arguments, and the
 * cutting of raw 7-Zip output into displayed lines. They also cover the texts of exit codes, the
 * temporary folder taken from the environment, and the 7-Zip program looked up in the current
 * folder and on PATH. Two scoped helpers set an environment variable or the current folder for one
 * test and restore it when they go.
 */
#include "core/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment
{
public:
    // m_had is read before qputenv, so a variable that was unset before the test is removed again
    // rather than left set.
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Sets the process's current folder for one test and puts the old one back when it goes.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const QString &folder) : m_old(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(m_old); }
    ScopedCurrentFolder(const ScopedCurrentFolder &) = delete;
    ScopedCurrentFolder &operator=(const ScopedCurrentFolder &) = delete;

private:
    QString m_old;
};

// Gives the file a one-line script body and the given permissions. The result is true only when
// opening, writing and setting the permissions all succeed, so callers can QVERIFY it.
bool writeFile(const QString &path, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0 &&
           file.setPermissions(permissions);
}

} // namespace

// QtTest calls each _data slot before the slot of the same name and runs that slot once per row.
class TestArchive : public QObject
{
    Q_OBJECT
private slots:
    void lastDirAndArchiveName_data();
    void lastDirAndArchiveName();
    void commandLine_data();
    void commandLine();
    void outputCutter_data();
    void outputCutter();
    void exitTexts_data();
    void exitTexts();
    void tempFolder_data();
    void tempFolder();
    void defaultSevenZipExe_data();
    void defaultSevenZipExe();
};

void TestArchive::lastDirAndArchiveName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("lastDir");
    QTest::addColumn<QString>("archiveName");

    // Every archive name below writes this fixed day as year-month-day: 2022-03-14.
    const QDate day(2022, 3, 14);
    // The sources are written with "/" and given to the program with the system's separator.
    const auto row = [](const char *name, const char *source) -> QTestData & {
        return QTest::newRow(name) << QDir::toNativeSeparators(QString::fromUtf8(source));
    };
    // Each row gives the source, the day, what ExtractLastDir returns and the archive name. With a
    // trailing separator the last folder is the last name. Without one it is the folder before it
    // ("/home/u/Site" gives "u"), while the archive name still takes the last name.
    row("folder with delimiter", "/home/u/Site/") << day << "Site"
                                                  << "utilisateur-POSTE1@Site_2022-03-14.ZIP";
    row("folder without delimiter", "/home/u/Site") << day << "u"
                                                    << "utilisateur-POSTE1@Site_2022-03-14.ZIP";
    // Dots in a folder name are kept whole and are not read as an extension, with or without a
    // trailing separator.
    row("dotted name with delimiter", "/a/web.site/")
        << day << "web.site"
        << "utilisateur-POSTE1@web.site_2022-03-14.ZIP";
    row("dotted name without delimiter", "/a/web.site")
        << day << "a"
        << "utilisateur-POSTE1@web.site_2022-03-14.ZIP";
    row("several dots", "/a/b.tar.gz/") << day << "b.tar.gz"
                                        << "utilisateur-POSTE1@b.tar.gz_2022-03-14.ZIP";
    row("hidden folder", "/home/u/.config/") << day << ".config"
                                             << "utilisateur-POSTE1@.config_2022-03-14.ZIP";
#ifdef Q_OS_WIN
    // A drive root has no folder name, so ".~" stands in both as the last folder and in the
    // archive name.
    row("drive root", "C:/") << day << ".~"
                             << "utilisateur-POSTE1@.~_2022-03-14.ZIP";
    // "C:Site" gives the drive letter as the last folder but Site in the archive name.
    row("name after the drive", "C:Site") << day << "C"
                                          << "utilisateur-POSTE1@Site_2022-03-14.ZIP";
#else
    // Blanks and a colon pass into the name unchanged on systems other than Windows.
    row("blank and colon in the name", "/m/Mon Site: 2/")
        << day << "Mon Site: 2"
        << "utilisateur-POSTE1@Mon Site: 2_2022-03-14.ZIP";
#endif
    row("root", "/") << day << ".~"
                     << "utilisateur-POSTE1@.~_2022-03-14.ZIP";
    // A bare name has no separator: there is no last folder (".~"), yet the name itself still goes
    // into the archive name.
    row("bare name", "Site") << day << ".~"
                             << "utilisateur-POSTE1@Site_2022-03-14.ZIP";
    // Month 1 and day 5 are padded to two digits: 2021-01-05.
    row("day and month padded", "/s/Site/") << QDate(2021, 1, 5) << "Site"
                                            << "utilisateur-POSTE1@Site_2021-01-05.ZIP";
}

void TestArchive::lastDirAndArchiveName()
{
    QFETCH(QString, source);
    QFETCH(QDate, today);
    QFETCH(QString, lastDir);
    QFETCH(QString, archiveName);

    QCOMPARE(ExtractLastDir(source), lastDir);
    QCOMPARE(ArchiveName(QStringLiteral("utilisateur-POSTE1"), source, today), archiveName);
}

void TestArchive::commandLine_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("passwordSwitch");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    const QString archive = QStringLiteral("/home/u/Sauvegarde/u-P@Site_2022-03-14.ZIP");
    const QString files = QStringLiteral("/tmp/u-P@Site_2022-03-14.ZIP/*");
    // The text quotes the archive and the files argument, which is the staging folder followed by
    // "*".
    const QString quoted = u'"' + archive + QStringLiteral("\" \"") + files + u'"';
    const QStringList protectedArguments{"a", "-r", "-tZIP", "-p", archive, files};

    // Without a password the text keeps two blanks where the switch would stand, and the arguments
    // carry no -p at all.
    QTest::newRow("no password") << "/usr/bin/7zz"
                                 << ""
                                 << "/usr/bin/7zz a -r -tZIP  " + quoted
                                 << QStringList{"a", "-r", "-tZIP", archive, files} << QByteArray();
    // With a password the text shows one asterisk per character (six for "secret") and the
    // arguments carry only a bare -p. The password itself reaches 7-Zip on its standard input,
    // ended by a newline.
    QTest::newRow("password masked, read from the input")
        << "/usr/bin/7zz"
        << "-psecret"
        << "/usr/bin/7zz a -r -tZIP -p****** " + quoted << protectedArguments
        << QByteArray("secret\n");
    // An empty password still gives a bare -p, and the input is a lone newline.
    QTest::newRow("empty password is an empty line")
        << "/usr/bin/7zz"
        << "-p"
        << "/usr/bin/7zz a -r -tZIP -p " + quoted << protectedArguments << QByteArray("\n");
    // 7-Zip for Windows reads its input in the system's code page, 7-Zip elsewhere in UTF-8.
#ifdef Q_OS_WIN
    const QByteArray wideInput = QString::fromUtf8("é😀 x\n").toLocal8Bit();
#else
    const QByteArray wideInput = QString::fromUtf8("é😀 x\n").toUtf8();
#endif
    // "é😀 x" shows four asterisks for é, the emoji, the blank and x, so a character outside the
    // basic plane counts once.
    QTest::newRow("one asterisk per character")
        << "7z" << QString::fromUtf8("-pé😀 x") << "7z a -r -tZIP -p**** " + quoted
        << protectedArguments << wideInput;
    // "-r -tZIP" is eight characters and shows eight asterisks. It reaches 7-Zip on the input, so
    // it never stands among the switches.
    QTest::newRow("password that looks like a switch")
        << "7z"
        << "-p-r -tZIP"
        << "7z a -r -tZIP -p******** " + quoted << protectedArguments << QByteArray("-r -tZIP\n");
    // The text shows the program path unquoted even when it has blanks.
    QTest::newRow("program path with blanks")
        << "/opt/Seven Zip/7zz"
        << ""
        << "/opt/Seven Zip/7zz a -r -tZIP  " + quoted
        << QStringList{"a", "-r", "-tZIP", archive, files} << QByteArray();
}

void TestArchive::commandLine()
{
    QFETCH(QString, exe);
    QFETCH(QString, passwordSwitch);
    QFETCH(QString, text);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);

    const QString archive = QStringLiteral("/home/u/Sauvegarde/u-P@Site_2022-03-14.ZIP");
    // The trailing "/" of the staging folder is what the expected files argument extends with "*".
    const QString staging = QStringLiteral("/tmp/u-P@Site_2022-03-14.ZIP/");
    QCOMPARE(SevenZipCommandLineText(exe, passwordSwitch, archive, staging), text);
    QCOMPARE(SevenZipArguments(passwordSwitch, archive, staging), arguments);
    QCOMPARE(SevenZipStandardInput(passwordSwitch), input);
}

void TestArchive::outputCutter_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("pieces");

    // Each feed reports every line it ends plus the line in progress as it now reads. A trailing
    // line feed therefore leaves an empty piece: "one\ntwo\n" gives one, two and "".
    QTest::newRow("whole lines") << QByteArrayList{"one\ntwo\n"} << QStringList{"one", "two", ""};
    QTest::newRow("unfinished line") << QByteArrayList{"one\ntw"} << QStringList{"one", "tw"};
    // A partial line is reported again as it grows: "tw" after the first chunk, "two" after the
    // second.
    QTest::newRow("line cut between chunks")
        << QByteArrayList{"tw", "o\n", "x"} << QStringList{"tw", "two", "", "x"};
    // A carriage return moves back to the start and the following characters overwrite:
    // "abcdef\rXY" reads "XYcdef".
    QTest::newRow("carriage return overwrites")
        << QByteArrayList{"abcdef\rXY\n"} << QStringList{"XYcdef", ""};
    QTest::newRow("carriage return and line feed")
        << QByteArrayList{"done\r\n"} << QStringList{"done", ""};
    // Progress rewritten with carriage returns gives one piece per chunk, each the line as it then
    // reads.
    QTest::newRow("progress rewritten in place")
        << QByteArrayList{"  5%\r", " 50%\r", "100%\n"} << QStringList{"  5%", " 50%", "100%", ""};
    // Backspaces at the start are ignored. "ab" then a backspace and X gives "aX". Three more
    // backspaces stop at the start, and Y overwrites a, giving "YX".
    QTest::newRow("backspace, never before the start")
        << QByteArrayList{"\b\bab\bX\b\b\bY\n"} << QStringList{"YX", ""};
    // 7-Zip for Windows writes in the system's code page: one byte is one character.
#ifndef Q_OS_WIN
    QTest::newRow("backspace over a wide character")
        << QByteArrayList{"a\xF0\x9F\x98\x80\bb\n"} << QStringList{"ab", ""};
#endif
    // A tab always adds eight blanks rather than moving to a tab stop: after "a" it still adds
    // eight.
    QTest::newRow("tab is eight blanks")
        << QByteArrayList{"a\tb\n"} << QStringList{"a        b", ""};
    // NUL and BEL each become one blank. The array is built with its length of 6 so that the NUL
    // is kept.
    QTest::newRow("NUL and BEL are blanks")
        << QByteArrayList{QByteArray("a\0b\ac\n", 6)} << QStringList{"a b c", ""};
#ifndef Q_OS_WIN
    // A UTF-8 sequence split across chunks is held back until complete: the first feed shows
    // "caf", the second "café".
    QTest::newRow("character cut between chunks")
        << QByteArrayList{"caf\xC3", "\xA9\n"} << QStringList{"caf", QString::fromUtf8("café"), ""};
    // An emoji cut into three chunks leaves the line empty until its last byte arrives.
    QTest::newRow("wide character cut twice") << QByteArrayList{"\xF0\x9F", "\x98", "\x80!\n"}
                                              << QStringList{"", "", QString::fromUtf8("😀!"), ""};
    // A sequence still unfinished when finish is called becomes U+FFFD.
    QTest::newRow("cut character left at the end")
        << QByteArrayList{"caf\xC3"} << QStringList{"caf", QStringLiteral("caf\uFFFD")};
#endif
}

void TestArchive::outputCutter()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, pieces);

    OutputCutter cutter;
    QStringList reported;
    // The pieces of every feed, then those of finish, are compared as one list in order.
    for (const QByteArray &chunk : chunks)
        reported << cutter.feed(chunk);
    reported << cutter.finish();
    QCOMPARE(reported, pieces);

    // The next child's output starts on a fresh line.
    QCOMPARE(cutter.feed("next\n"), (QStringList{"next", ""}));
}

void TestArchive::exitTexts_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("exitText");
    QTest::addColumn<QString>("doneText");

    const QString target = QStringLiteral("/home/u/Sauvegarde/");
    // Each row gives the exit code, SevenZipExitText's words for it, and ArchiveDoneText, which
    // quotes the target and those words after the code.
    QTest::newRow("0") << target << 0 << "Succès"
                       << "Archive \"/home/u/Sauvegarde/\" créée | Code 0 : \"Succès\"";
    QTest::newRow("1") << target << 1
                       << "Avertissement(s): Vérifiez qu'aucun fichier n'est en cours "
                          "d'utilisation)"
                       << "Archive \"/home/u/Sauvegarde/\" créée | Code 1 : \"Avertissement(s): "
                          "Vérifiez qu'aucun fichier n'est en cours d'utilisation)\"";
    QTest::newRow("2") << target << 2 << "Erreur fatale !"
                       << "Archive \"/home/u/Sauvegarde/\" créée | Code 2 : \"Erreur fatale !\"";
    QTest::newRow("7") << target << 7 << "Erreur : Ligne de commande"
                       << "Archive \"/home/u/Sauvegarde/\" créée | Code 7 : \"Erreur : Ligne de "
                          "commande\"";
    QTest::newRow("8") << target << 8 << "Mémoire insuffisante"
                       << "Archive \"/home/u/Sauvegarde/\" créée | Code 8 : \"Mémoire "
                          "insuffisante\"";
    QTest::newRow("255") << target << 255 << "Arrêt utilisateur"
                         << "Archive \"/home/u/Sauvegarde/\" créée | Code 255 : \"Arrêt "
                            "utilisateur\"";
    // Codes with no text, here 3, -1 and 256, give an empty string, and the done text keeps empty
    // quotes.
    QTest::newRow("unknown") << target << 3 << ""
                             << "Archive \"/home/u/Sauvegarde/\" créée | Code 3 : \"\"";
    QTest::newRow("negative") << target << -1 << ""
                              << "Archive \"/home/u/Sauvegarde/\" créée | Code -1 : \"\"";
    QTest::newRow("256") << target << 256 << ""
                         << "Archive \"/home/u/Sauvegarde/\" créée | Code 256 : \"\"";
    // %1, %2 and %3 in the target come out unchanged; they are not replaced by the code or its
    // words.
    QTest::newRow("placeholders in the target")
        << "/t/%1 %2 %3/" << 2 << "Erreur fatale !"
        << "Archive \"/t/%1 %2 %3/\" créée | Code 2 : \"Erreur fatale !\"";
}

void TestArchive::exitTexts()
{
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(QString, exitText);
    QFETCH(QString, doneText);

    QCOMPARE(SevenZipExitText(exitCode), exitText);
    QCOMPARE(ArchiveDoneText(target, exitCode), doneText);
}

void TestArchive::tempFolder_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("usable");

    // A usable TMPDIR (TMP on Windows) comes back as its canonical path with a trailing separator,
    // in the system's form.
    QTest::newRow("existing folder") << "temp dir" << true;
    // Windows has no /var/tmp to fall back on.
#ifndef Q_OS_WIN
    QTest::newRow("missing folder") << "missing/temp" << false;
    // A missing folder, or a file in its place, makes TempFolder fall back on /var/tmp/.
    QTest::newRow("file in the way") << "file" << false;
#endif
}

void TestArchive::tempFolder()
{
    QFETCH(QString, entry);
    QFETCH(bool, usable);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("temp dir")));
    QVERIFY(writeFile(root.filePath(QStringLiteral("file")), QFile::ReadOwner | QFile::WriteOwner));
    const QString entryPath = root.filePath(entry);
#ifdef Q_OS_WIN
    // The variable holds the entry only for this row and is put back when tmpdir goes.
    const ScopedEnvironment tmpdir("TMP", QFile::encodeName(entryPath));
#else
    const ScopedEnvironment tmpdir("TMPDIR", QFile::encodeName(entryPath));
#endif

    const QString folder = TempFolder();
    // The expected folder is compared with links resolved, plus a trailing "/", in the system's
    // separators.
    QCOMPARE(folder, usable
                         ? QDir::toNativeSeparators(QFileInfo(entryPath).canonicalFilePath() + u'/')
                         : QStringLiteral("/var/tmp/"));
    // Whatever TempFolder chose must exist as a folder.
    QVERIFY(QFileInfo(folder).isDir());
}

void TestArchive::defaultSevenZipExe_data()
{
    // Whether a 7z program is put in the folder that the test makes current.
    QTest::addColumn<bool>("inCurrentFolder");
    // Programs in the two folders of PATH, "first" then "second".
    QTest::addColumn<QStringList>("onPath");
    // The program found on PATH, or the bare name when none is.
    QTest::addColumn<QString>("expected");

    // On Windows the program looks beside itself, not in the current folder.
#ifndef Q_OS_WIN
    QTest::newRow("current folder first") << true << QStringList{"first/7z", "first/7zz"} << "./7z";
#endif
    // Within one PATH folder, 7zz is chosen over 7z and 7za whatever order they are written in.
    QTest::newRow("7zz before 7z and 7za")
        << false << QStringList{"first/7za", "first/7z", "first/7zz"} << "first/7zz";
    // The maintained 7-Zip wins over an older 7z that comes first on PATH.
    QTest::newRow("7zz later on PATH")
        << false << QStringList{"first/7z", "second/7zz"} << "second/7zz";
    // Without 7zz, 7z is chosen over 7za even when 7za comes first on PATH.
    QTest::newRow("7z before 7za") << false << QStringList{"first/7za", "second/7z"} << "second/7z";
    QTest::newRow("7za") << false << QStringList{"second/7za"} << "second/7za";
    // With no program found, the bare name 7z is returned.
    QTest::newRow("none") << false << QStringList{} << "7z";
}

void TestArchive::defaultSevenZipExe()
{
    QFETCH(bool, inCurrentFolder);
    QFETCH(QStringList, onPath);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir folders(root.path());
    // The test makes "current" the current folder, and "first" and "second" become PATH, in that
    // order.
    for (const char *folder : {"current", "first", "second"})
        QVERIFY(folders.mkdir(QString::fromLatin1(folder)));
    // Owner read, write and execute, so the files count as programs where the execute bit matters.
    const QFileDevice::Permissions executable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    if (inCurrentFolder)
        QVERIFY(writeFile(root.filePath(QStringLiteral("current/7z")), executable));
    for (const QString &program : onPath)
        QVERIFY(writeFile(root.filePath(program + suffix), executable));

    const ScopedCurrentFolder current(root.filePath(QStringLiteral("current")));
    // PATH is replaced for this test by the two folders, joined with the system's list separator.
    const ScopedEnvironment path(
        "PATH", QFile::encodeName(root.filePath(QStringLiteral("first")) + QDir::listSeparator() +
                                  root.filePath(QStringLiteral("second"))));
    // An expected value with a folder that does not start with a dot is relative to root and gets
    // the .exe suffix on Windows. "./7z" and "7z" are compared as written.
    const bool fromPath = expected.contains(u'/') && !expected.startsWith(u'.');
    QCOMPARE(DefaultSevenZipExe(), fromPath ? root.filePath(expected + suffix) : expected);
    // Only a program that is there counts as found; otherwise the archive job offers to locate it.
    QCOMPARE(SevenZipFound(DefaultSevenZipExe()), inCurrentFolder || fromPath);
    // A path to no file is never counted as found.
    QVERIFY(!SevenZipFound(root.filePath(QStringLiteral("first/absent"))));
}

// The tests run under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestArchive)
#include "tst_archive.moc"
