/*
 * Checks the command-line front end: which request a list of arguments makes, what the help and
 * version texts hold, and which start mode the automatic-run and automatic-close options lead to,
 * with or without a display. Each data function fills a QTest table that its namesake slot reads
 * row by row with QFETCH, so column names and types must match between the two. The settings-based
 * cases write or spoil a settings file in a fresh temporary folder, so each row starts from
 * nothing and leaves nothing behind.
 */
#include "core/commandline.h"
#include "core/environment.h"
#include "core/inifile.h"
#include "hostilefile.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Registers the request enum with the meta-type system so QTest can store it in a data column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(CommandLineRequest)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void requestOfArguments_data();
    void requestOfArguments();
    void helpNamesWhatAnUnattendedRunNeeds();
    void versionIsNameAndFullVersion();
    void startMode_data();
    void startMode();
    void unreadableSettingsSaySo_data();
    void unreadableSettingsSaySo();
    void readableSettingsDecide_data();
    void readableSettingsDecide();
};

void TestCommandLine::requestOfArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineRequest>("request");
    QTest::newRow("none") << QStringList() << CommandLineRequest::Run;
    QTest::newRow("version") << QStringList{"--version"} << CommandLineRequest::Version;
    QTest::newRow("help") << QStringList{"--help"} << CommandLineRequest::Help;
    // Arguments that are not one of the two known options, plain paths included, change nothing:
    // the request stays Run.
    QTest::newRow("unknown ignored")
        << QStringList{"--verbose", "/home"} << CommandLineRequest::Run;
    // A toolkit option and its value are passed over like any other unknown word.
    QTest::newRow("toolkit option ignored")
        << QStringList{"-platform", "xcb"} << CommandLineRequest::Run;
    // An ignored word before a known option does not hide it, so the scan goes on past unknown
    // arguments.
    QTest::newRow("after an ignored one")
        << QStringList{"-x", "--version"} << CommandLineRequest::Version;
    // When both known options appear, the one listed first wins: here help, though version
    // follows.
    QTest::newRow("first decides")
        << QStringList{"--help", "--version"} << CommandLineRequest::Help;
    // Matching is exact and case-sensitive: a single dash, other letter case, a short form or an
    // attached value all fall back to Run.
    QTest::newRow("exact spelling only")
        << QStringList{"-version", "--Help", "-h", "--help=1"} << CommandLineRequest::Run;
}

void TestCommandLine::requestOfArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineRequest, request);
    QCOMPARE(CommandLineRequestOf(arguments), request);
}

void TestCommandLine::helpNamesWhatAnUnattendedRunNeeds()
{
    const QString help = HelpText();
#ifdef Q_OS_WIN
    const char *configFolder = "%LOCALAPPDATA%\\Tarsel\\";
#else
    const char *configFolder = "~/.config/Tarsel/";
#endif
    // The help must name both options, the settings section, each option key, the password
    // variable, the settings folder of the build's platform and the digits 0, 1 and 2 each padded
    // by two spaces; QVERIFY2 names the missing piece when a check fails.
    for (const char *needed :
         {"--version", "--help", "[OPTIONS]", "chk_AutoRun", "chk_AutoClose", "chk_ZIP",
          "chk_SinceLast", "TARSEL_ZIP_PASSWORD", configFolder, "  0  ", "  1  ", "  2  "})
        QVERIFY2(help.contains(QString::fromUtf8(needed)), needed);
    // A trailing newline is part of the expected text, as with the version line.
    QVERIFY(help.endsWith(u'\n'));
}

void TestCommandLine::versionIsNameAndFullVersion()
{
    // The version line is the program's name, a space, FullVersion() and a newline, and nothing
    // more.
    QCOMPARE(VersionText(), QStringLiteral("Tarsel ") + FullVersion() + u'\n');
    QVERIFY(QRegularExpression(QStringLiteral("^Tarsel \\d+\\.\\d+\\.\\d+\\.\\d+\\n$"))
                .match(VersionText())
                .hasMatch());
}

void TestCommandLine::startMode_data()
{
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<bool>("autoClose");
    QTest::addColumn<bool>("display");
    QTest::addColumn<StartMode>("mode");

    // With a display, only both options together give an unattended start; every other mix opens
    // the window.
    QTest::newRow("display, both") << true << true << true << StartMode::Unattended;
    QTest::newRow("display, run only") << true << false << true << StartMode::Interactive;
    QTest::newRow("display, close only") << false << true << true << StartMode::Interactive;
    QTest::newRow("display, neither") << false << false << true << StartMode::Interactive;
    // Without a display, automatic run decides alone: set gives Unattended whatever automatic
    // close says, unset gives NothingAsked.
    QTest::newRow("no display, both") << true << true << false << StartMode::Unattended;
    QTest::newRow("no display, run only") << true << false << false << StartMode::Unattended;
    QTest::newRow("no display, close only") << false << true << false << StartMode::NothingAsked;
    QTest::newRow("no display, neither") << false << false << false << StartMode::NothingAsked;
}

void TestCommandLine::startMode()
{
    QFETCH(bool, autoRun);
    QFETCH(bool, autoClose);
    QFETCH(bool, display);
    QFETCH(StartMode, mode);
    QCOMPARE(StartModeOf(autoRun, autoClose, display), mode);
}

void TestCommandLine::unreadableSettingsSaySo_data()
{
    // The rows come from the shared hostile-file helper, one per kind of unreadable file, in a
    // column named kind.
    AddHostileRows();
}

// Without a display, settings that cannot be read leave the options unknown: the start says that
// the settings file cannot be read, where and why, never that an option is to be ticked. With a
// display, the window opens and its load tells why.
void TestCommandLine::unreadableSettingsSaySo()
{
    QFETCH(Hostile, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("tarsel@moi-poste.INI"));
    // MAKE_HOSTILE turns the path into a file of the row's kind; the scope guard undoes it even
    // when a failed QCOMPARE returns early.
    MAKE_HOSTILE(kind, settings);
    const auto remove = qScopeGuard([&settings] { RemoveHostile(settings); });

    const StartDecision withoutDisplay = StartModeOf(settings, false);
    QCOMPARE(withoutDisplay.mode, StartMode::SettingsUnreadable);
    // The single end line names the settings path and the reason HostileReason gives for this
    // kind, so the expected text changes with each row.
    QCOMPARE(withoutDisplay.endLines,
             QStringList{
                 QStringLiteral("Tarsel : le fichier de réglages ne peut pas être lu, rien n'est "
                                "lancé : Impossible d'ouvrir le fichier \"%1\". %2")
                     .arg(settings, HostileReason(kind))});
    const StartDecision withDisplay = StartModeOf(settings, true);
    // With a display the same unreadable file gives Interactive and no end lines.
    QCOMPARE(withDisplay.mode, StartMode::Interactive);
    QCOMPARE(withDisplay.endLines, QStringList());
}

void TestCommandLine::readableSettingsDecide_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<bool>("display");
    QTest::addColumn<StartMode>("mode");

    // A missing file counts as options unset: NothingAsked without a display, Interactive with
    // one.
    QTest::newRow("missing, no display") << false << false << false << StartMode::NothingAsked;
    QTest::newRow("missing, display") << false << false << true << StartMode::Interactive;
    QTest::newRow("without automatic start") << true << false << false << StartMode::NothingAsked;
    QTest::newRow("automatic start") << true << true << false << StartMode::Unattended;
}

// A missing file, or one that asks nothing, is the plain case that names the option to tick.
void TestCommandLine::readableSettingsDecide()
{
    QFETCH(bool, exists);
    QFETCH(bool, autoRun);
    QFETCH(bool, display);
    QFETCH(StartMode, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("tarsel@moi-poste.INI"));
    // Only chk_AutoRun is written; when exists is false no file is made, so StartModeOf finds none
    // at all.
    if (exists)
        IniWriteBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_AutoRun"), autoRun, settings);

    const StartDecision start = StartModeOf(settings, display);
    QCOMPARE(start.mode, mode);
    // Only NothingAsked carries end lines, and they must equal what NothingAskedLines(false)
    // gives.
    QCOMPARE(start.endLines,
             mode == StartMode::NothingAsked ? NothingAskedLines(false) : QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
