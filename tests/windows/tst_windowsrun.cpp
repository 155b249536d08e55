// The Windows program started unattended, as the Task Scheduler starts it, from a portable folder
// of its own (the Qt libraries and plugins beside it, as in the zip): copies, "keep newer", an
// archive made by the real 7-Zip for Windows found where its installer puts it, the password
// from the environment, a missing source; its exit code, its failures and its "Bilan" line on
// the error output. Runs under wine, which stands in for Windows.

#include "../portablesettings.h"
#include "../support.h"

#include "core/archive.h"
#include "core/coretexts.h"
#include "core/environment.h"
#include "core/settingskeys.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{

QDateTime Today()
{
    return QDateTime(QDate::currentDate(), QTime(9, 30));
}

// Copies the program's folder (the program, its libraries, plugins and texts) into folder, as a
// user unpacks the zip.
bool UnpackPortable(const QString &folder)
{
    const QDir built = QFileInfo(WinePath(TARSEL_EXE)).absoluteDir();
    const QStringList wanted{QStringLiteral("tarsel.exe"), QStringLiteral("*.dll"),
                             QStringLiteral("qt.conf"), QStringLiteral("*.qm")};
    QDirIterator it(built.path(), wanted, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder + u'/' + built.relativeFilePath(from);
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
            return false;
    }
    return QFileInfo::exists(folder + QStringLiteral("/tarsel.exe"));
}

} // namespace

class TestWindowsRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unattendedRuns_data();
    void unattendedRuns();
    void secondStartIsRefused();

private:
    QProcessEnvironment runEnvironment() const;
    PortableSettings settings() const { return PortableSettings(m_settings); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;     // the portable folder
    QString m_settings;    // the folder of the settings: the portable folder unless installed
    QString m_source;      // with "\" at the end, as the settings hold it
    QString m_target;      // the same
    QString m_temp;        // the temporary folder of the run
    QString m_programData; // the run's ProgramData, where 7-Zip is
};

void TestWindowsRun::initTestCase()
{
    // The computer's name, which names the settings file and the archive, as the run sees it.
    qputenv("COMPUTERNAME", "POSTE-ESSAI");
}

void TestWindowsRun::init()
{
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString root = QDir::toNativeSeparators(m_dir->path()) + u'\\';
    m_source = root + QStringLiteral("source\\");
    m_target = root + QStringLiteral("cible\\");
    m_temp = root + QStringLiteral("temp\\");
    m_programData = root + QStringLiteral("ProgramData\\");
    m_program = m_dir->path() + QStringLiteral("/Tarsel");
    m_settings = m_program;
    for (const QString &folder : {m_source, m_target, m_temp, m_programData + "7-Zip\\"})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY2(UnpackPortable(m_program), "the built program could not be unpacked");
    QVERIFY(QFile::copy(SevenZipForTests(), m_programData + "7-Zip\\7z.exe"));
}

// The environment of the program's starts: its own temporary folder and ProgramData, no display,
// dialogs that answer as cancelled, no password.
QProcessEnvironment TestWindowsRun::runEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMP"), m_temp);
    environment.insert(QStringLiteral("TEMP"), m_temp);
    environment.insert(QStringLiteral("ProgramData"), m_programData);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TARSEL_TEST_DIALOGS"), QStringLiteral("1"));
    environment.remove(QStringLiteral("TARSEL_ZIP_PASSWORD"));
    return environment;
}

void TestWindowsRun::unattendedRuns_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("zip");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary"); // how the "Bilan" line begins
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("copy") << "" << false << 0
                          << "Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec"
                          << QStringList();
    QTest::newRow("keep newer") << "keep newer" << false << 0
                                << "Bilan : 1 Créé, 0 Remplacé, 1 Conservé, 0 Ignoré, 0 Echec"
                                << QStringList();
    QTest::newRow("replace always")
        << "replace always" << false << 0
        << "Bilan : 1 Créé, 1 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec" << QStringList();
    QTest::newRow("archive with 7-Zip")
        << "" << true << 0 << "Bilan : 2 Créé, 0 Remplacé" << QStringList{"^Compression OK$"};
    QTest::newRow("password from the environment")
        << "password" << true << 0 << "Bilan : 2 Créé, 0 Remplacé"
        << QStringList{"^Compression OK$"};
    QTest::newRow("no password") << "no password" << true << 2 << "Bilan : "
                                 << QStringList{"^Mot de passe : la variable TARSEL_ZIP_PASSWORD "
                                                "n'est pas définie, archive non créée$"};
    QTest::newRow("missing source")
        << "missing source" << false << 2 << "Bilan : "
        << QStringList{"^Le dossier SOURCE n'existe pas ! .*\\\\absent\\\\ Veuillez choisir un "
                       "dossier SOURCE$"};
    // Started with the session's own window system, which under wine without a display makes no
    // window at all: the run still ends by itself.
    QTest::newRow("window system of the session")
        << "window system" << false << 0
        << "Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec" << QStringList();
    // Installed in "Program Files", the program keeps its settings in the user's application
    // data, also where it could write beside itself (wine's folders, an administrator).
    QTest::newRow("installed") << "installed" << false << 0
                               << "Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec"
                               << QStringList();
    QTest::newRow("target file blocked by a folder")
        << "folder in the way" << false << 1
        << "Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 1 Echec"
        << QStringList{"^Echec : .*\\\\source\\\\a\\.txt : .*"};
}

void TestWindowsRun::unattendedRuns()
{
    QFETCH(QString, fault);
    QFETCH(bool, zip);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    QFETCH(QStringList, lines);

    auto removeInstalled = qScopeGuard([this] {
        if (m_program.startsWith(m_dir->path()))
            return;
        QDir(m_program).removeRecursively();
        QDir(m_settings).removeRecursively();
    });
    if (fault == "installed") {
        m_program = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles")) +
                    QStringLiteral("/Tarsel");
        m_settings =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Tarsel";
        QVERIFY(!QFileInfo::exists(m_program) && !QFileInfo::exists(m_settings));
        QVERIFY(QDir().mkpath(m_settings));
        QVERIFY2(UnpackPortable(m_program), "the built program could not be installed");
    }
    settings().setUnattendedRun(m_source, m_target, zip);
    settings().setOption("chk_FORCE", fault != "keep newer");
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sous\\b.txt"), "b", Today()));

    QProcessEnvironment environment = runEnvironment();
    const QString tag = UserComputerTag();
    QVERIFY(tag.endsWith(QStringLiteral("-POSTE-ESSAI")));

    if (fault == "keep newer" || fault == "replace always") {
        QVERIFY(WriteStampedFile(m_target + QStringLiteral("a.txt"), "newer", Today().addSecs(60)));
    } else if (fault == "password" || fault == "no password") {
        settings().setOption("chk_Zip_PW", true);
        if (fault == "password")
            environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), QStringLiteral("s3cret mot"));
    } else if (fault == "missing source") {
        settings().set(SettingsKeys::Source.section, SettingsKeys::Source.name,
                       m_source + QStringLiteral("absent\\"));
    } else if (fault == "window system") {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    } else if (fault == "folder in the way") {
        QVERIFY(QDir().mkpath(m_target + QStringLiteral("a.txt")));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_program);
    program.start(m_program + QStringLiteral("/tarsel.exe"), {});
    QVERIFY2(program.waitForFinished(120000), "the unattended run did not end by itself");
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QStringList errorLines;
    for (const QString &line : errors.split(u'\n', Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("MessageBox: ")))
            errorLines << line.trimmed();
    QVERIFY2(!errorLines.isEmpty(), "nothing on the error output");
    const QString last = errorLines.takeLast();
    QVERIFY2(last.startsWith(summary) && last.endsWith(QStringLiteral(" ; code %1").arg(exitCode)),
             qPrintable(errors));
    CheckErrorLines(errorLines, lines);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(program.exitCode(), exitCode);

    // Nothing of the run is left in the temporary folder: the staging folder is gone.
    QCOMPARE(QDir(m_temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());

    const QString archive = m_target + ArchiveName(tag, m_source, QDate::currentDate());
    if (zip)
        QCOMPARE(QFileInfo::exists(archive), exitCode == 0);
    if (zip && exitCode == 0) {
        // The real 7-Zip reads the archive back: with the password when it has one.
        QProcess check;
        const QString password =
            fault == "password" ? QStringLiteral("-ps3cret mot") : QStringLiteral("-pnone");
        check.start(m_programData + QStringLiteral("7-Zip\\7z.exe"),
                    {QStringLiteral("t"), password, archive});
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 0);
        if (fault == "password") {
            check.start(m_programData + QStringLiteral("7-Zip\\7z.exe"),
                        {QStringLiteral("t"), QStringLiteral("-pfaux"), archive});
            check.closeWriteChannel();
            QVERIFY(check.waitForFinished(60000));
            QCOMPARE(check.exitCode(), 2);
        }
    }
    if (fault == "installed") {
        QCOMPARE(QDir(m_program).entryList({QStringLiteral("*.INI"), QStringLiteral("*.txt")},
                                           QDir::Files),
                 QStringList());
        // The run's folder histories and log went there too.
        const QStringList written = QDir(m_settings).entryList(QDir::Files);
        QVERIFY2(
            written.contains(QStringLiteral("dossiers_source@") + UserComputerTag() + ".txt") &&
                written.contains(QStringLiteral("LISTE_FICHIERS.LOG")),
            qPrintable(written.join(u' ')));
    }
    if (!zip && exitCode != 2) {
        QCOMPARE(ContentOf(m_target + QStringLiteral("sous\\b.txt")), QByteArray("b"));
        const QByteArray expected = fault == "keep newer" ? "newer" : "a";
        if (fault != "folder in the way")
            QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), expected);
    }
}

// A scheduled start while the program's window is open is refused: it says so on the error output
// and ends with 2, having changed nothing.
void TestWindowsRun::secondStartIsRefused()
{
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    // The first start has a scheduled run's settings, but only selects and stays open: its log
    // says it has read them.
    settings().setUnattendedRun(m_source, m_target, false);
    settings().setOption("chk_AutoCopy", false);
    settings().setOption("chk_AutoClose", false);
    const QString log = m_settings + QStringLiteral("/LISTE_FICHIERS.LOG");

    QProcess first;
    first.setProcessEnvironment(runEnvironment());
    first.setWorkingDirectory(m_program);
    first.start(m_program + QStringLiteral("/tarsel.exe"), {});
    auto stopFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(30000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(log).size() > 0, 60000);

    // The scheduler's start: the same settings, with the automatic close that makes it
    // unattended.
    try {
        settings().setOption("chk_AutoCopy", true);
        settings().setOption("chk_AutoClose", true);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QProcess second;
    second.setProcessEnvironment(runEnvironment());
    second.setWorkingDirectory(m_program);
    second.start(m_program + QStringLiteral("/tarsel.exe"), {});
    QVERIFY2(second.waitForFinished(120000), "the refused start did not end");
    QCOMPARE(QString::fromLocal8Bit(second.readAllStandardError()).trimmed(),
             CoreTexts::AlreadyRunning);
    QCOMPARE(second.exitCode(), 2);
    QVERIFY(!QFileInfo::exists(m_target + QStringLiteral("a.txt")));
    QCOMPARE(first.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestWindowsRun)
#include "tst_windowsrun.moc"
