/*
 * Checks the core environment helpers under Qt Test. It covers ASCII-only case folding, trailing
 * path delimiters, user and computer names, where settings, list and log files lie next to the
 * test executable, which config folder is picked, the user profile folder, and date and version
 * texts. Environment variables are changed only through ScopedEnv, whose destructor restores them
 * when the test's scope ends. The default locale is set to French before the tests and again after
 * each one, because numericDateText switches it. QStandardPaths test mode points the writable
 * config location at a test-only folder instead of the real user's.
 */
#include "core/criterion.h"
#include "core/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

#include <optional>

namespace
{

// The test program is the executable these routines look at.
const QString BaseName = QStringLiteral("core_tst_environment");

// Sets or unsets an environment variable for the scope of one test, then puts it back.
class ScopedEnv
{
public:
    // Records whether the variable was set, and its value, before applying the new state. The
    // destructor can then tell an unset variable from an empty one and restore exactly what was
    // there.
    ScopedEnv(const char *name, const std::optional<QString> &value)
        : m_name(name), m_saved(qEnvironmentVariableIsSet(name)
                                    ? std::optional<QString>(qEnvironmentVariable(name))
                                    : std::nullopt)
    {
        set(value);
    }
    // Restores the recorded state. In userComputerTag the inner scope unwinds first, so the outer
    // variable change starts from the original value.
    ~ScopedEnv() { set(m_saved); }

private:
    // nullopt unsets the variable. Any other value, even an empty string, sets it, encoded in the
    // local 8-bit codec that qEnvironmentVariable decodes back.
    void set(const std::optional<QString> &value)
    {
        if (value)
            qputenv(m_name, value->toLocal8Bit());
        else
            qunsetenv(m_name);
    }

    // Only the pointer is kept, so the name must outlive the object. Every caller here passes a
    // string literal.
    const char *m_name;
    // nullopt means the variable was absent before the constructor ran.
    std::optional<QString> m_saved;
};

QString Native(QString path)
{
    return path.replace(QLatin1Char('/'), PathDelimiter());
}

} // namespace

class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void asciiCase_data();
    void asciiCase();
    void trailingDelimiter_data();
    void trailingDelimiter();
    void currentUserName();
    void userComputerTag();
    void settingsFileNames();
    void configFolderFor();
    void userProfileFolder_data();
    void userProfileFolder();
    void numericDateText_data();
    void numericDateText();
    void dateTimeText_data();
    void dateTimeText();
    void versionAndTitleTexts();
};

// The French default locale is the baseline that the dateTimeText and versionAndTitleTexts
// expectations are written for.
void TestEnvironment::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

// Runs after every row. numericDateText calls QLocale::setDefault with other locales, and without
// this reset they would leak into later tests.
void TestEnvironment::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

void TestEnvironment::asciiCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");

    QTest::newRow("ASCII") << "Tarsel.exe"
                           << "TARSEL.EXE"
                           << "tarsel.exe";
    // Only a to z and A to Z change case. "Été à Noël" gives "ÉTé à NOëL" in upper case: t, o and
    // l change, while É, é, à and ë stay as they are.
    QTest::newRow("accented letters kept") << "\u00c9t\u00e9 \u00e0 No\u00ebl"
                                           << "\u00c9T\u00e9 \u00e0 NO\u00ebL"
                                           << "\u00c9t\u00e9 \u00e0 no\u00ebl";
    // The Greek letters and ß are outside ASCII and stay untouched; only z becomes Z.
    QTest::newRow("other scripts kept") << "\u03b1\u0392 z\u00df"
                                        << "\u03b1\u0392 Z\u00df"
                                        << "\u03b1\u0392 z\u00df";
}

void TestEnvironment::asciiCase()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QFETCH(QString, lower);

    QCOMPARE(AsciiUpper(text), upper);
    QCOMPARE(AsciiLower(text), lower);
}

void TestEnvironment::trailingDelimiter_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // An empty path gives a lone delimiter, and a path that already ends in one is returned
    // unchanged, so the root never doubles.
    QTest::newRow("empty") << "" << Native("/");
    QTest::newRow("missing") << Native("/home/u") << Native("/home/u/");
    QTest::newRow("present") << Native("/home/u/") << Native("/home/u/");
    QTest::newRow("root") << Native("/") << Native("/");
}

void TestEnvironment::trailingDelimiter()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);

    QCOMPARE(IncludeTrailingDelimiter(path), expected);
}

void TestEnvironment::currentUserName()
{
#ifdef Q_OS_WIN
    // Windows gives each session the name of its account in USERNAME.
    QCOMPARE(CurrentUserName(), qEnvironmentVariable("USERNAME"));
#else
    // Outside Windows the expected name comes from `id -un`. waitForFinished fails the test if the
    // command cannot run, and trimmed drops the trailing newline.
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    QVERIFY(id.waitForFinished());
    QCOMPARE(CurrentUserName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
#endif
}

void TestEnvironment::userComputerTag()
{
    {
        // With COMPUTERNAME unset, the computer name falls back to the host name, and the tag
        // joins user and computer with a hyphen.
        const ScopedEnv computer("COMPUTERNAME", std::nullopt);
        QCOMPARE(ComputerName(), QSysInfo::machineHostName());
        QCOMPARE(UserComputerTag(), CurrentUserName() + "-" + QSysInfo::machineHostName());
    }
    // Once COMPUTERNAME is set, its value is used in place of the host name.
    const ScopedEnv computer("COMPUTERNAME", QStringLiteral("POSTE7"));
    QCOMPARE(UserComputerTag(), CurrentUserName() + "-POSTE7");
}

void TestEnvironment::settingsFileNames()
{
    // Fixing the computer name makes every per-user file name predictable. A user "u" gets the tag
    // "u-POSTE7".
    const ScopedEnv computer("COMPUTERNAME", QStringLiteral("POSTE7"));
    // Where names ignore case, the program writes them in lower case.
    const QString exeFolder = IncludeTrailingDelimiter(QDir::toNativeSeparators(
        QFileInfo(QCoreApplication::applicationFilePath()).absolutePath()));
    // Where file names ignore case, the expected folder is lowered to match how the program writes
    // it.
    const QString folder = FileNamesIgnoreCase() ? exeFolder.toLower() : exeFolder;
    const QString tag = CurrentUserName() + "-POSTE7";

    // The test program's folder is writable, so everything lies beside it.
    QCOMPARE(ExeFolder(), folder);
    QCOMPARE(ConfigFolder(), folder);
    QCOMPARE(ExeBaseName(false), BaseName);
    // ExeBaseName(true) returns the base name in upper case; false keeps it as on disk.
    QCOMPARE(ExeBaseName(true), BaseName.toUpper());
    // The per-user settings file is base name, "@", tag and ".INI". For user u this is
    // core_tst_environment@u-POSTE7.INI next to the executable.
    QCOMPARE(UserIniFileName(), folder + BaseName + "@" + tag + ".INI");
    QCOMPARE(DefaultIniFileName(), folder + BaseName + ".INI");
    // ListFileName appends the tag and ".txt" to the prefix it is given, here keeping the prefix's
    // own trailing "@".
    QCOMPARE(ListFileName(QStringLiteral("dossiers_source@")),
             folder + "dossiers_source@" + tag + ".txt");
    QCOMPARE(LogFileName(), folder + "LISTE_FICHIERS.LOG");
}

void TestEnvironment::configFolderFor()
{
    const QString exeFolder = Native("/opt/tarsel/");
    // With either flag true, an ordinary folder keeps the settings. Going by the existing comment,
    // the flags are writability and whether settings are already there.
    QCOMPARE(ConfigFolderFor(exeFolder, true, false), exeFolder);
    // A read-only folder that carries the settings keeps them.
    QCOMPARE(ConfigFolderFor(exeFolder, false, true), exeFolder);

    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Guards against a false pass, since an empty location would otherwise compare as a lone
    // delimiter.
    QVERIFY(!config.isEmpty());
    // With both flags false, the settings go to the writable AppConfigLocation, in native
    // separators with a trailing delimiter.
    QCOMPARE(ConfigFolderFor(exeFolder, false, false),
             IncludeTrailingDelimiter(QDir::toNativeSeparators(config)));
    // An installed program keeps its settings in the user's folder, even when run by root or by
    // an administrator.
#ifdef Q_OS_WIN
    const QString programs = QDir::toNativeSeparators(qEnvironmentVariable("ProgramFiles"));
    QVERIFY(!programs.isEmpty());
    // The upper-case variant checks that Program Files is recognised regardless of case.
    const QStringList installedFolders{programs + QStringLiteral("\\Tarsel\\"),
                                       programs.toUpper() + QStringLiteral("\\TARSEL\\")};
#else
    const QStringList installedFolders{"/usr/bin/", "/usr/local/bin/", "/bin/"};
#endif
    // Each listed system folder sends the settings to the config location, even with both flags
    // true.
    for (const QString &installed : installedFolders)
        QCOMPARE(ConfigFolderFor(installed, true, true),
                 IncludeTrailingDelimiter(QDir::toNativeSeparators(config)));
}

void TestEnvironment::userProfileFolder_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << true << Native("/home/u") << Native("/home/u/");
    // UserProfileFolder appends a delimiter without checking for one, so a home that already ends
    // in one gets two.
    QTest::newRow("ending with the delimiter") << true << Native("/home/u/") << Native("/home/u//");
    // An unset variable leaves an empty folder, which becomes a lone delimiter.
    QTest::newRow("unset") << false << QString() << Native("/");
}

void TestEnvironment::userProfileFolder()
{
    QFETCH(bool, set);
    QFETCH(QString, home);
    QFETCH(QString, expected);

    // A false flag maps to nullopt, so ScopedEnv unsets the variable instead of setting it to an
    // empty value.
    const std::optional<QString> value = set ? std::optional<QString>(home) : std::nullopt;
#ifdef Q_OS_WIN
    const ScopedEnv profile("USERPROFILE", value);
#else
    const ScopedEnv profile("HOME", value);
#endif
    QCOMPARE(UserProfileFolder(), expected);
}

void TestEnvironment::numericDateText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // Day and month are zero-padded and come in day, month, year order. Only the separator follows
    // the locale: German gives dots, while the C locale falls back to a slash.
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "04/03/2022";
    QTest::newRow("regional date separator")
        << QLocale(QLocale::German, QLocale::Germany) << "04.03.2022";
    QTest::newRow("C locale, blanks only") << QLocale::c() << "04/03/2022";
}

void TestEnvironment::numericDateText()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);

    // This change is undone by cleanup after the row.
    QLocale::setDefault(locale);
    QCOMPARE(NumericDateText(QDate(2022, 3, 4)), expected);
}

void TestEnvironment::dateTimeText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("day time") << QTime(10, 23, 45) << "14/03/2022 10:23:45";
    // DateTimeText drops the time only at exactly midnight. One millisecond later it prints
    // "00:00:00", and milliseconds are never shown, so 23:59:59.999 prints as 23:59:59.
    QTest::newRow("exactly midnight") << QTime(0, 0) << "14/03/2022";
    QTest::newRow("a millisecond after midnight") << QTime(0, 0, 0, 1) << "14/03/2022 00:00:00";
    QTest::newRow("last second") << QTime(23, 59, 59, 999) << "14/03/2022 23:59:59";
}

void TestEnvironment::dateTimeText()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);

    QCOMPARE(DateTimeText(QDateTime(QDate(2022, 3, 14), time)), expected);
}

void TestEnvironment::versionAndTitleTexts()
{
    // The short version is built from the major and minor version macros.
    const QString version =
        QStringLiteral("%1.%2").arg(TARSEL_VERSION_MAJOR).arg(TARSEL_VERSION_MINOR);
    // The expected dates come from the executable's last-modified time, as the program itself
    // reads them.
    const QDateTime modified = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    const QString day = modified.toString(QStringLiteral("dd/MM/yyyy"));

    QCOMPARE(ShortVersion(), version);
    // FullVersion must be four dot-separated numbers whose first two are the short version.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                .match(FullVersion())
                .hasMatch());
    QVERIFY(FullVersion().startsWith(version + "."));
    // The day of ExeDateText is the executable's modification date as dd/MM/yyyy.
    QCOMPARE(ExeDateText(), day);
    QCOMPARE(ExeDateTimeText(), DateTimeText(modified));
    QCOMPARE(VersionAndDate(), FullVersion() + " du " + DateTimeText(modified));
    // The title is the upper-case base name, the short version, a fixed separator text, the given
    // text and the day. An empty text leaves two spaces between the separators.
    QCOMPARE(WindowTitleText(QString()),
             BaseName.toUpper() + " " + version + " | Norvane ***{:-  | " + day);
    // The given text comes through verbatim, so its "%" and "%1" are not taken as arg()
    // placeholders.
    QCOMPARE(WindowTitleText(QStringLiteral("100 % %1")),
             BaseName.toUpper() + " " + version + " | Norvane ***{:- 100 % %1 | " + day);
}

QTEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
