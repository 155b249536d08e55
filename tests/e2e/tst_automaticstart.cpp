// The way back from automatic starts. A start on a desktop whose settings run and close by
// themselves shows the window and counts the settings' delay down first: Escape then, or during
// the walk, keeps the window open and attended, with the settings as they were. A start that
// fails before any work stays open and says why, without opening the target. A scheduler's start,
// without any display, never waits.

#include "damagedmedium.h"
#include "portable.h"
#include "virtualdesktop.h"

#include "../support.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace
{

// The program on the virtual desktop, dialogs as they are but recorded (TARSEL_TEST_DIALOGS).
void OnDesktop(PortableCopy &program, const VirtualDesktop &desktop)
{
    program.environment.insert(QStringLiteral("DISPLAY"), desktop.display());
    program.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

// Still running after this many milliseconds.
bool StillRunning(QProcess &process, int ms)
{
    return !process.waitForFinished(ms);
}

// Ends the program as the session's end would; its exit code and error output.
bool EndByRequest(QProcess &process, int &exitCode, QString &errors)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    return PortableCopy::waitForEnd(process, exitCode, errors, 30000);
}

} // namespace

// The virtual desktop of the test, started, or the test ends with the reason it could not be.
#define START_DESKTOP()                                                                            \
    do {                                                                                           \
        if (!startDesktop())                                                                       \
            CANNOT_SET_UP(qPrintable(m_desktop->error()));                                         \
    } while (false)

class TestAutomaticStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void countdownThenRun();
    void ticksThenQuitThenScheduledStart();
    void escapeKeepsTheWindow_data();
    void escapeKeepsTheWindow();
    void failedStartStaysOpen_data();
    void failedStartStaysOpen();
    void schedulerNeverWaits();

private:
    bool startDesktop();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VirtualDesktop> m_desktop;
    std::unique_ptr<PortableCopy> m_program;
    QString m_source;
    QString m_target;
};

void TestAutomaticStart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->filePath(QStringLiteral("source/"));
    m_target = m_dir->filePath(QStringLiteral("cible/"));
    QVERIFY(QDir().mkpath(m_target));
    QVERIFY(
        WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", QDateTime::currentDateTime()));
    m_program = std::make_unique<PortableCopy>(m_dir->filePath(QStringLiteral("programme")));
    m_program->setUnattendedRun(m_source, m_target, false);
}

void TestAutomaticStart::cleanup()
{
    m_program.reset();
    m_desktop.reset();
    m_dir.reset();
}

bool TestAutomaticStart::startDesktop()
{
    m_desktop = std::make_unique<VirtualDesktop>();
    if (!m_desktop->start())
        return false;
    OnDesktop(*m_program, *m_desktop);
    return true;
}

void TestAutomaticStart::countdownThenRun()
{
    START_DESKTOP();
    m_program->set(SettingsKeys::Delay.section, SettingsKeys::Delay.name, QStringLiteral("1"));
    int exitCode = -1;
    QString errors;
    QVERIFY2(m_program->run(exitCode, errors, 60000), "the automatic run did not end by itself");
    QCOMPARE(exitCode, 0);
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a"));
}

// A person ticks both automatic items in the Options menu, by keyboard, and leaves by Fichier ▸
// Quitter, which saves nothing else: the next scheduler's start runs the backup.
void TestAutomaticStart::ticksThenQuitThenScheduledStart()
{
    START_DESKTOP();
    m_program->setOption("chk_AutoRun", false);
    m_program->setOption("chk_AutoClose", false);
    QProcess process;
    m_program->start(process);
    QVERIFY(process.waitForStarted());
    // The items' places in the menu: "Lancer la copie automatiquement à l'ouverture" fourth,
    // "Fermer automatiquement à la fin de la copie" eighth.
    const QStringList tickAutoRun{QStringLiteral("alt+o"), QStringLiteral("Down"),
                                  QStringLiteral("Down"), QStringLiteral("Down"),
                                  QStringLiteral("Return")};
    const QStringList tickAutoClose = QStringList{QStringLiteral("alt+o")} +
                                      QStringList(7, QStringLiteral("Down")) +
                                      QStringList{QStringLiteral("Return")};
    const QStringList quit{QStringLiteral("alt+f"), QStringLiteral("q")};
    QCOMPARE(m_desktop->typeInto(process.processId(), tickAutoRun + tickAutoClose + quit), 0);
    int exitCode = -1;
    QString errors;
    QVERIFY2(PortableCopy::waitForEnd(process, exitCode, errors, 30000), "Quitter did not end");
    QCOMPARE(exitCode, 0);
    QVERIFY(QDir(m_target).isEmpty());

    m_program->scheduled = true;
    m_program->environment.insert(QStringLiteral("DISPLAY"), QString());
    m_program->environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
    QVERIFY(m_program->run(exitCode, errors));
    QCOMPARE(exitCode, 0);
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a"));
}

void TestAutomaticStart::escapeKeepsTheWindow_data()
{
    QTest::addColumn<QString>("held");
    QTest::newRow("in the countdown") << QString();
    QTest::newRow("in the walk") << "attente/b.txt";
    QTest::newRow("in the copy") << "attente.txt";
}

void TestAutomaticStart::escapeKeepsTheWindow()
{
    QFETCH(QString, held);
    const bool onMedium = !held.isEmpty();
    START_DESKTOP();
    std::unique_ptr<DamagedMedium> medium;
    const QString gate = m_dir->filePath(QStringLiteral("porte"));
    QString source = m_source;
    if (onMedium) {
        // The walk waits in the folder "attente" of a medium, the copy at the file
        // "attente.txt", until the gate opens.
        medium = std::make_unique<DamagedMedium>(m_dir->filePath(QStringLiteral("support")));
        medium->setGate(gate);
        QVERIFY(WriteStampedFile(medium->backing() + held, "b", QDateTime::currentDateTime()));
        QVERIFY(QFile::copy(m_source + QStringLiteral("a.txt"),
                            medium->backing() + QStringLiteral("a.txt")));
        QVERIFY(WriteStampedFile(gate, "", QDateTime::currentDateTime()));
        if (!medium->mount()) {
            CANNOT_SET_UP(qPrintable(medium->error()));
        }
        source = medium->root();
        m_program->setUnattendedRun(source, m_target, false);
    }
    const int delay = onMedium ? 1 : 3;
    m_program->set(SettingsKeys::Delay.section, SettingsKeys::Delay.name, QString::number(delay));

    QProcess process;
    // Whatever the test's end, the walk is let go and the program ends before the medium goes.
    const auto release = qScopeGuard([&] {
        QFile::remove(gate);
        process.kill();
        process.waitForFinished();
    });
    m_program->start(process);
    QVERIFY(process.waitForStarted());
    if (onMedium) {
        for (int waited = 0; waited < 600 && !QFile::exists(gate + QStringLiteral(".atteint"));
             ++waited)
            QThread::msleep(50);
        QVERIFY2(QFile::exists(gate + QStringLiteral(".atteint")),
                 "the walk never reached the gate");
    }
    QCOMPARE(m_desktop->typeInto(process.processId(), {QStringLiteral("Escape")}), 0);
    if (onMedium)
        QVERIFY(QFile::remove(gate));

    // Long after the delay, the window is still there; stopped before the copy, nothing was
    // copied.
    QVERIFY2(StillRunning(process, delay * 1000 + 3000), "the window closed by itself");
    if (!held.endsWith(QLatin1String(".txt")))
        QVERIFY(QDir(m_target).isEmpty());
    int exitCode = -1;
    QString errors;
    QVERIFY(EndByRequest(process, exitCode, errors));
    QCOMPARE(exitCode, 0);
    // The next scheduled start runs as before.
    IniDocument ini(m_program->settingsFile());
    QVERIFY(ini.readBool(SettingsKeys::OptionsSection, QStringLiteral("chk_AutoRun"), false));
    QVERIFY(ini.readBool(SettingsKeys::OptionsSection, QStringLiteral("chk_AutoClose"), false));
}

void TestAutomaticStart::failedStartStaysOpen_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no password") << "no password"
                                 << "Mot de passe : la variable TARSEL_ZIP_PASSWORD n'est pas "
                                    "définie, archive non créée";
    QTest::newRow("missing source") << "missing source"
                                    << "Le dossier SOURCE n'existe pas !";
}

void TestAutomaticStart::failedStartStaysOpen()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    START_DESKTOP();
    m_program->set(SettingsKeys::Delay.section, SettingsKeys::Delay.name, QStringLiteral("1"));
    // The desktop's opener leaves a mark when anything is opened.
    const QString opened = m_dir->filePath(QStringLiteral("ouvert"));
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    ShellScript(bin + QStringLiteral("/xdg-open"), "touch '" + QFile::encodeName(opened) + "'\n");
    m_program->environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
    m_program->environment.insert(QStringLiteral("TARSEL_TEST_DIALOGS"), QStringLiteral("1"));
    m_program->setOption("chk_OPEN", true);
    if (fault == "no password") {
        m_program->setOption("chk_ZIP", true);
        m_program->setOption("chk_Zip_PW", true);
        m_program->environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), QString());
    } else {
        m_program->setUnattendedRun(m_source + QStringLiteral("absent/"), m_target, false);
        m_program->setOption("chk_OPEN", true);
    }

    QProcess process;
    m_program->start(process);
    QVERIFY(process.waitForStarted());
    QVERIFY2(StillRunning(process, 5000), "the window closed by itself");
    int exitCode = -1;
    QString errors;
    QVERIFY(EndByRequest(process, exitCode, errors));
    QVERIFY2(errors.contains(QStringLiteral("MessageBox: La sauvegarde automatique n'a pas pu "
                                            "commencer : ") +
                             reason),
             qPrintable(errors));
    QVERIFY(!QFile::exists(opened));
    QVERIFY(QDir(m_target).isEmpty());
}

void TestAutomaticStart::schedulerNeverWaits()
{
    m_program->scheduled = true;
    m_program->set(SettingsKeys::Delay.section, SettingsKeys::Delay.name, QStringLiteral("600"));
    int exitCode = -1;
    QString errors;
    QVERIFY2(m_program->run(exitCode, errors, 120000), "the scheduled run waited");
    QCOMPARE(exitCode, 0);
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a"));
}

QTEST_GUILESS_MAIN(TestAutomaticStart)
#include "tst_automaticstart.moc"
