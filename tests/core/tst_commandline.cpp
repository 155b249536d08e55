#include "core/commandline.h"
#include "core/environment.h"

#include <QTest>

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
};

void TestCommandLine::requestOfArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineRequest>("request");
    QTest::newRow("none") << QStringList() << CommandLineRequest::Run;
    QTest::newRow("version") << QStringList{"--version"} << CommandLineRequest::Version;
    QTest::newRow("help") << QStringList{"--help"} << CommandLineRequest::Help;
    QTest::newRow("unknown ignored")
        << QStringList{"--verbose", "/home"} << CommandLineRequest::Run;
    QTest::newRow("toolkit option ignored")
        << QStringList{"-platform", "xcb"} << CommandLineRequest::Run;
    QTest::newRow("after an ignored one")
        << QStringList{"-x", "--version"} << CommandLineRequest::Version;
    QTest::newRow("first decides")
        << QStringList{"--help", "--version"} << CommandLineRequest::Help;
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
    for (const char *needed :
         {"--version", "--help", "[OPTIONS]", "chk_AutoRun", "chk_AutoClose", "chk_ZIP",
          "chk_SinceLast", "TARSEL_ZIP_PASSWORD", configFolder, "  0  ", "  1  ", "  2  "})
        QVERIFY2(help.contains(QString::fromUtf8(needed)), needed);
    QVERIFY(help.endsWith(u'\n'));
}

void TestCommandLine::versionIsNameAndFullVersion()
{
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

    QTest::newRow("display, both") << true << true << true << StartMode::Unattended;
    QTest::newRow("display, run only") << true << false << true << StartMode::Interactive;
    QTest::newRow("display, close only") << false << true << true << StartMode::Interactive;
    QTest::newRow("display, neither") << false << false << true << StartMode::Interactive;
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
