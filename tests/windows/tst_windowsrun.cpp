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
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <tlhelp32.h>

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
                             QStringLiteral("qt.conf"), QStringLiteral("*.qm"),
                             QStringLiteral("*.cmd")};
    QDirIterator it(built.path(), wanted, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder + u'/' + built.relativeFilePath(from);
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
            return false;
    }
    return QFileInfo::exists(folder + QStringLiteral("/tarsel.exe"));
}

// The ids of the running processes whose program file is named name.
QList<DWORD> ProcessesNamed(const wchar_t *name)
{
    QList<DWORD> found;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (bool more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry))
        if (::_wcsicmp(entry.szExeFile, name) == 0)
            found.append(entry.th32ProcessID);
    ::CloseHandle(snapshot);
    return found;
}

// The command line of the README's scheduled task: the text of schtasks' /TR, unescaped.
QString ReadmeTaskLine()
{
    const QString readme = QString::fromUtf8(ContentOf(WinePath(TARSEL_SOURCE_DIR) + "/README.md"));
    const QRegularExpressionMatch task = QRegularExpression(QStringLiteral("/TR \"(.*)\"[ \t]*$"),
                                                            QRegularExpression::MultilineOption)
                                             .match(readme);
    return task.hasMatch() ? task.captured(1).replace(QStringLiteral("\\\""), QStringLiteral("\""))
                           : QString();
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
    void scheduledTask();
    void endRequests_data();
    void endRequests();
    void hiddenWindowStation_data();
    void hiddenWindowStation();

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
    // 7-Zip protects a ZIP archive only under a printable ASCII password: refused before
    // anything is staged.
    QTest::newRow("accented password")
        << "accented password" << true << 2 << "Bilan : "
        << QStringList{"^Mot de passe refusé : 7-Zip ne protège une archive ZIP qu'avec les "
                       "caractères ASCII imprimables \\(lettres sans accents, chiffres, signes, "
                       "espace\\), pas « é », archive non créée$"};
    QTest::newRow("missing source")
        << "missing source" << false << 2 << "Bilan : "
        << QStringList{"^Le dossier SOURCE n'existe pas ! .*\\\\absent\\\\ Veuillez choisir un "
                       "dossier SOURCE$"};
    // Started with the session's own window system, whose windows nobody sees under wine without
    // a display: the run still ends by itself.
    QTest::newRow("window system of the session")
        << "window system" << false << 0
        << "Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec" << QStringList();
    // Installed in "Program Files", the program keeps its settings in the user's application
    // data, also where it could write beside itself (wine's folders, an administrator).
    QTest::newRow("installed") << "installed" << false << 0
                               << "Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec"
                               << QStringList();
    // 7-Zip installed by its own installer only: found in the 64-bit Program Files.
    QTest::newRow("7-Zip in Program Files")
        << "7-Zip in Program Files" << true << 0 << "Bilan : 2 Créé, 0 Remplacé"
        << QStringList{"^Compression OK$"};
    QTest::newRow("no 7-Zip anywhere")
        << "no 7-Zip" << true << 2 << "Bilan : "
        << QStringList{
               "^ERR:btn_SELExecute =>7-Zip est introuvable : 7z n'existe pas\\. Lieux "
               "essayés : .*\\\\ProgramData\\\\7-Zip\\\\7z\\.exe, .*\\\\tarsel\\\\7z\\.exe, "
               "C:\\\\Program Files\\\\7-Zip\\\\7z\\.exe, C:\\\\Program Files \\(x86\\)"
               "\\\\7-Zip\\\\7z\\.exe, puis 7zz, 7z et 7za dans les dossiers du PATH\\.$",
               // The dialog that would ask for 7-Zip, which an unattended run names instead.
               "^Localisez le fichier 7z\\.exe$"};
    // A file whose path passes 300 characters; staged, its path grows by some 50 more.
    QTest::newRow("long path copied")
        << "long path" << false << 0 << "Bilan : 3 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec"
        << QStringList();
    QTest::newRow("long path archived") << "long path" << true << 0 << "Bilan : 3 Créé, 0 Remplacé"
                                        << QStringList{"^Compression OK$"};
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
    const QString installed7Zip =
        qEnvironmentVariable("ProgramW6432") + QStringLiteral("\\7-Zip\\7z.exe");
    auto remove7Zip =
        qScopeGuard([&] { QDir(QFileInfo(installed7Zip).path()).removeRecursively(); });
    if (fault == "7-Zip in Program Files") {
        QVERIFY(!QFileInfo::exists(installed7Zip));
        QVERIFY(QDir().mkpath(QFileInfo(installed7Zip).path()));
        QVERIFY(QFile::copy(SevenZipForTests(), installed7Zip));
    } else {
        remove7Zip.dismiss();
    }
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

    // The long path's part below the source.
    QString longName;
    if (fault == "long path") {
        while (longName.size() < 280 - m_source.size())
            longName += QString(40, u'd') + u'\\';
        longName += QStringLiteral("long-") + QString(20, u'l') + QStringLiteral(".txt");
        QVERIFY((m_source + longName).size() > 300);
        QVERIFY(WriteStampedFile(m_source + longName, "long", Today()));
    }

    QProcessEnvironment environment = runEnvironment();
    const QString tag = UserComputerTag();
    QVERIFY(tag.endsWith(QStringLiteral("-POSTE-ESSAI")));

    if (fault == "keep newer" || fault == "replace always") {
        QVERIFY(WriteStampedFile(m_target + QStringLiteral("a.txt"), "newer", Today().addSecs(60)));
    } else if (fault == "password" || fault == "no password" || fault == "accented password") {
        settings().setOption("chk_Zip_PW", true);
        if (fault == "password")
            environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), QStringLiteral("s3cret mot"));
        if (fault == "accented password")
            environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), QStringLiteral("clé été"));
    } else if (fault == "missing source") {
        settings().set(SettingsKeys::Source.section, SettingsKeys::Source.name,
                       m_source + QStringLiteral("absent\\"));
    } else if (fault == "window system") {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    } else if (fault == "7-Zip in Program Files" || fault == "no 7-Zip") {
        QVERIFY(QFile::remove(m_programData + QStringLiteral("7-Zip\\7z.exe")));
    } else if (fault == "folder in the way") {
        QVERIFY(QDir().mkpath(m_target + QStringLiteral("a.txt")));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(m_program);
    program.start(m_program + QStringLiteral("/tarsel.exe"), {});
    // Wine at times fails to start a process: the reason tells that from a run that hangs.
    QVERIFY2(program.waitForFinished(120000),
             qPrintable(QStringLiteral("the unattended run did not end by itself: ") +
                        program.errorString()));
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
        check.start(SevenZipForTests(), {QStringLiteral("t"), password, archive});
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 0);
        if (fault == "password") {
            check.start(SevenZipForTests(),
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
    if (!longName.isEmpty() && !zip)
        QCOMPARE(ContentOf(m_target + longName), QByteArray("long"));
    if (!longName.isEmpty() && zip)
        QVERIFY2(ArchivedFiles(archive).contains(longName),
                 qPrintable(ArchivedFiles(archive).join(u'\n')));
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

// The README's scheduled task started as the Task Scheduler starts it, the program where the
// README puts it: the run happens and its report is added to the file the README names.
void TestWindowsRun::scheduledTask()
{
    const QString line = ReadmeTaskLine();
    QVERIFY2(line.contains(QStringLiteral("C:\\Outils\\Tarsel\\")),
             qPrintable(QStringLiteral("no task line in the README: ") + line));
    m_program = m_settings = QStringLiteral("C:/Outils/Tarsel");
    auto removeProgram = qScopeGuard([this] { QDir(m_program).removeRecursively(); });
    QVERIFY(!QFileInfo::exists(m_program));
    QVERIFY2(UnpackPortable(m_program), "the built program could not be unpacked");
    settings().setUnattendedRun(m_source, m_target, false);
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    const QString profile = QDir::toNativeSeparators(m_dir->path());
    const QString report = profile + QStringLiteral("\\tarsel-bilan.txt");
    // An earlier run's report stays above the new one.
    QVERIFY(WriteStampedFile(report, "avant\r\n", Today()));

    QProcessEnvironment environment = runEnvironment();
    environment.insert(QStringLiteral("USERPROFILE"), profile);
    QProcess scheduler;
    scheduler.setProcessEnvironment(environment);
    scheduler.setProgram(WinePath(TARSEL_START_TASK));
    scheduler.setNativeArguments(line);
    scheduler.start();
    QVERIFY2(scheduler.waitForFinished(120000), "the scheduled task did not end by itself");
    const QStringList lines =
        QString::fromLocal8Bit(ContentOf(report)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 2 && lines.first() == QStringLiteral("avant") &&
                 lines.last().startsWith(QStringLiteral("Bilan : 1 Créé, 0 Remplacé")) &&
                 lines.last().endsWith(QStringLiteral(" ; code 0")),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(scheduler.exitCode(), 0);
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a"));
}

void TestWindowsRun::endRequests_data()
{
    QTest::addColumn<bool>("zip");
    QTest::addColumn<QStringList>("request"); // the command that asks; "%1": the program's id
    QTest::addColumn<QString>("name");        // the request as the run names it; "": killed

    // A "taskkill" without /F posts WM_CLOSE to every top-level window of the program, hidden ones
    // included: the polite end a user or a script asks for.
    const QStringList close{"taskkill", "/PID", "%1"};
    QTest::newRow("close during a copy with a failed file") << false << close << "WM_CLOSE";
    QTest::newRow("close while 7-Zip works") << true << close << "WM_CLOSE";
    // Wine's end of the session asks every top-level window, as Windows does at a log-off.
    QTest::newRow("session end during a copy with a failed file")
        << false << QStringList{"wineboot", "--end-session"} << "WM_QUERYENDSESSION";
    // With /F the program is killed at once: the 7-Zip it started must not outlive it.
    QTest::newRow("kill while 7-Zip works")
        << true << QStringList{"taskkill", "/F", "/PID", "%1"} << "";
}

// An unattended run asked by the system to end while it works: the work stops, the run says why
// and ends with its "Bilan" and exit code 1; a killed run leaves no 7-Zip at work.
void TestWindowsRun::endRequests()
{
    QFETCH(bool, zip);
    QFETCH(QStringList, request);
    QFETCH(QString, name);
    const bool force = name.isEmpty();

    settings().setUnattendedRun(m_source, m_target, zip);
    // Enough files that the run is still at work when the request arrives; a first one that
    // fails, since its target name is taken by a folder; for 7-Zip a large file it takes a while
    // to pack.
    const int count = zip ? 10 : 5000;
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    QVERIFY(QDir().mkpath(m_target + QStringLiteral("a.txt")));
    for (int i = 0; i < count; ++i)
        QVERIFY(
            WriteStampedFile(m_source + QStringLiteral("lot\\f%1.txt").arg(i, 4, 10, QChar(u'0')),
                             QByteArray::number(i), Today()));
    if (zip) {
        QByteArray noise(96 << 20, Qt::Uninitialized);
        QRandomGenerator(29).fillRange(reinterpret_cast<quint32 *>(noise.data()),
                                       noise.size() / int(sizeof(quint32)));
        QVERIFY(WriteStampedFile(m_source + QStringLiteral("gros.bin"), noise, Today()));
    }

    QProcess program;
    program.setProcessEnvironment(runEnvironment());
    program.setWorkingDirectory(m_program);
    program.start(m_program + QStringLiteral("/tarsel.exe"), {});
    QVERIFY(program.waitForStarted(60000));
    if (zip)
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessesNamed(L"7z.exe").isEmpty(), 120000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_target + QStringLiteral("lot")), 120000);
    const QString command = request.takeFirst();
    request.replaceInStrings(QStringLiteral("%1"), QString::number(program.processId()));
    QVERIFY2(QProcess::execute(command, request) == 0 || command == QStringLiteral("wineboot"),
             "taskkill found no program to end: the run ended before it could be asked to");
    QVERIFY2(program.waitForFinished(120000), "the program did not end after the request");
    QTRY_VERIFY_WITH_TIMEOUT(ProcessesNamed(L"7z.exe").isEmpty(), 120000);
    const QString archive =
        m_target + ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
    if (force) {
        // What 7-Zip had written is no whole archive.
        QVERIFY(!QFileInfo::exists(archive) || RunSevenZip({QStringLiteral("t"), archive}) != 0);
        return;
    }
    const QStringList lines = QString::fromLocal8Bit(program.readAllStandardError())
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(QStringLiteral("Arrêt demandé par le système (%1) : le travail en "
                                           "cours est interrompu")
                                .arg(name)),
             qPrintable(lines.join(u'\n')));
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith(QStringLiteral("Bilan : ")) &&
                 lines.last().endsWith(QStringLiteral(" ; code 1")),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(program.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(archive));
    QCOMPARE(QDir(m_temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    if (!zip)
        QVERIFY(QDir(m_target + QStringLiteral("lot")).entryList(QDir::Files).size() < count);
}

void TestWindowsRun::hiddenWindowStation_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("report"); // how the error output begins

    QTest::newRow("automatic options")
        << true << 0 << "Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 0 Echec";
    QTest::newRow("no automatic options") << false << 2 << CoreTexts::NothingAsked;
}

// Started in a window station of its own, which nobody sees, as a task run whether the user is
// logged on or not and a service are: the program has no display there, as on Linux without
// one. It runs the settings' run, or says that nothing was asked and ends, instead of waiting
// for a window nobody can see; and it uses no window system.
void TestWindowsRun::hiddenWindowStation()
{
    QFETCH(bool, automatic);
    QFETCH(int, exitCode);
    QFETCH(QString, report);

    settings().setUnattendedRun(m_source, m_target, false);
    settings().setOption("chk_AutoRun", automatic);
    settings().setOption("chk_AutoClose", automatic);
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));

    const HWINSTA own = ::GetProcessWindowStation();
    const HWINSTA station = ::CreateWindowStationW(L"TarselEssai", 0, WINSTA_ALL_ACCESS, nullptr);
    QVERIFY(station);
    USEROBJECTFLAGS flags{};
    QVERIFY(::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr));
    QVERIFY2((flags.dwFlags & WSF_VISIBLE) == 0, "the new window station is visible");
    QVERIFY(::SetProcessWindowStation(station));
    const HDESK desktop = ::CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    QVERIFY(::SetProcessWindowStation(own));
    QVERIFY(desktop);

    // The error output goes to a file; the environment is the runs' own, without the toolkit's
    // platform the other tests give.
    const QString errors =
        QDir::toNativeSeparators(m_dir->path()) + QStringLiteral("\\erreurs.txt");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE errorFile =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(errors.utf16()), GENERIC_WRITE,
                      FILE_SHARE_READ, &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(errorFile != INVALID_HANDLE_VALUE);
    QProcessEnvironment environment = runEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    std::wstring block;
    for (const QString &name : environment.keys())
        block += (name + u'=' + environment.value(name)).toStdWString() + L'\0';
    block += L'\0';
    std::wstring desktopName = L"TarselEssai\\Default";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktopName.data();
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errorFile;
    std::wstring command =
        L"\"" + QDir::toNativeSeparators(m_program).toStdWString() + L"\\tarsel.exe\"";
    PROCESS_INFORMATION started{};
    const std::wstring folder = QDir::toNativeSeparators(m_program).toStdWString();
    const bool ok = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                     CREATE_UNICODE_ENVIRONMENT, block.data(), folder.c_str(),
                                     &startup, &started);
    ::CloseHandle(errorFile);
    QVERIFY(ok);
    const DWORD waited = ::WaitForSingleObject(started.hProcess, 120000);
    if (waited != WAIT_OBJECT_0)
        ::TerminateProcess(started.hProcess, 255);
    DWORD code = 255;
    ::GetExitCodeProcess(started.hProcess, &code);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    ::CloseDesktop(desktop);
    ::CloseWindowStation(station);
    QVERIFY2(waited == WAIT_OBJECT_0, "the start without a visible desktop did not end by itself");
    const QString lines = QString::fromLocal8Bit(ContentOf(errors)).trimmed();
    QVERIFY2(lines.startsWith(report), qPrintable(lines));
    QCOMPARE(int(code), exitCode);
    QCOMPARE(QFileInfo::exists(m_target + QStringLiteral("a.txt")), automatic);
}

QTEST_GUILESS_MAIN(TestWindowsRun)
#include "tst_windowsrun.moc"
