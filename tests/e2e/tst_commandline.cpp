// "--version" and "--help" answer on the standard output and end at once, without a display and
// without touching any setting; every other argument, the toolkit's own included, is ignored.

#include "portable.h"

#include "core/commandline.h"

#include <QTemporaryDir>

namespace
{

// The program's environment without any display. QT_QPA_PLATFORM=xcb makes a start that reaches
// the window system end in failure instead of falling back to the offscreen platform.
QProcessEnvironment WithoutDisplay(const QString &platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("TARSEL_TEST_DIALOGS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}

} // namespace

class TestCommandLineRun : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void otherArgumentsAreIgnored();
};

void TestCommandLineRun::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("version") << QStringList{"--version"} << VersionText();
    QTest::newRow("help") << QStringList{"--help"} << HelpText();
    QTest::newRow("after an ignored argument")
        << QStringList{"--quiet", "--version"} << VersionText();
}

void TestCommandLineRun::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const PortableCopy app(dir.path() + QStringLiteral("/programme"));
    QProcess process;
    process.setProcessEnvironment(WithoutDisplay(QStringLiteral("xcb")));
    process.setWorkingDirectory(app.folder());
    process.start(app.exe(), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), output);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    // Nothing was loaded or saved: the portable copy's folder holds the program alone.
    QCOMPARE(QDir(app.folder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("tarsel")});
}

void TestCommandLineRun::otherArgumentsAreIgnored()
{
    // An unattended start whose source is missing ends with 2 and says so; were "-platform xcb"
    // taken by the toolkit, the start would fail for want of a display instead.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.set(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), dir.path() + "/absent");
    app.set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), dir.path());
    app.setOption("chk_AutoRun", true);
    app.setOption("chk_AutoClose", true);
    QProcess process;
    process.setProcessEnvironment(WithoutDisplay(QStringLiteral("offscreen")));
    process.setWorkingDirectory(app.folder());
    process.start(app.exe(), {QStringLiteral("-platform"), QStringLiteral("xcb"),
                              QStringLiteral("/un/dossier")});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("code 2")));
}

QTEST_GUILESS_MAIN(TestCommandLineRun)
#include "tst_commandline.moc"
