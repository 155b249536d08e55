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
    for (const char *needed :
         {"--version", "--help", "[OPTIONS]", "chk_AutoRun", "chk_AutoClose", "chk_ZIP",
          "TARSEL_ZIP_PASSWORD", "~/.config/Tarsel/", "  0  ", "  1  ", "  2  "})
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
