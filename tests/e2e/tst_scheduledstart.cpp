// The built program started as a scheduler starts it (no display, no test seam): it
// never waits for anyone, a second start while one runs is refused at once, and "Depuis la
// dernière sauvegarde réussie" leaves no day out between successful runs.

#include "portable.h"

#include "../core/hostilefile.h"
#include "../support.h"

#include "core/commandline.h"
#include "core/criterion.h"
#include "core/platform/platform.h"
#include "gui/singleinstance.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{

const QString Refusal = QStringLiteral("Tarsel est Déjà lancé (voir la Barre des tâches)");
// A scheduled start that waits longer than this waits for ever.
constexpr int StartLimitMs = 30000;

// Every file below a folder with its size and last-write time, to see that nothing changed.
QStringList StateOf(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath())
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    state.sort();
    return state;
}

bool WaitForLock(const PortableCopy &app)
{
    const QString lock =
        InstanceLockFile(PrivateRuntimeFolder(), InstanceKey(app.exe(), CurrentUserName()));
    QDeadlineTimer deadline(StartLimitMs);
    while (!deadline.hasExpired()) {
        if (QFile::exists(lock))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void Stop(QProcess &process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class TestScheduledStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void startWithoutDisplay_data();
    void startWithoutDisplay();
    void terminalStartSaysWhyNoWindow_data();
    void terminalStartSaysWhyNoWindow();
    void staleDisplayNeverAborts_data();
    void staleDisplayNeverAborts();
    void unreadableSettingsNeverHang_data();
    void unreadableSettingsNeverHang();
    void secondStartIsRefusedAtOnce_data();
    void secondStartIsRefusedAtOnce();
    void sinceLastSuccess_data();
    void sinceLastSuccess();
    void failedRunIsToldAtTheNextWindowStart();
    void failedRunIsPostedOnTheDesktop_data();
    void failedRunIsPostedOnTheDesktop();
    void silentBusNeverHoldsTheEnd();

private:
    QTemporaryDir m_temp;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PortableCopy> m_app;
    QString m_source;
    QString m_target;
};

void TestScheduledStart::initTestCase()
{
    // The test, the window's start and the scheduler's share one temporary folder, as on one
    // machine, and find the instance's folder without XDG_RUNTIME_DIR.
    QVERIFY(m_temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestScheduledStart::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_app = std::make_unique<PortableCopy>(m_dir->filePath(QStringLiteral("app")));
    m_app->scheduled = true;
    m_app->environment.insert(QStringLiteral("TMPDIR"), m_temp.path());
    m_source = m_dir->filePath(QStringLiteral("source")) + u'/';
    m_target = m_dir->filePath(QStringLiteral("target")) + u'/';
    QVERIFY(QDir().mkpath(m_target));
    AwayFromMidnight();
    const QDateTime today(QDate::currentDate(), QTime(9, 30));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", today));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sous/b.txt"), "b", today));
    m_app->setUnattendedRun(m_source, m_target, false);
}

void TestScheduledStart::startWithoutDisplay_data()
{
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<bool>("autoClose");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("both options") << true << true << 0;
    QTest::newRow("automatic start only") << true << false << 0;
    QTest::newRow("automatic close only") << false << true << 2;
    QTest::newRow("neither") << false << false << 2;
}

void TestScheduledStart::startWithoutDisplay()
{
    QFETCH(bool, autoRun);
    QFETCH(bool, autoClose);
    QFETCH(int, exitCode);
    m_app->setOption("chk_AutoRun", autoRun);
    m_app->setOption("chk_AutoClose", autoClose);
    const QStringList before = StateOf(m_dir->path());

    int code = -1;
    QString errors;
    QVERIFY2(m_app->run(code, errors, StartLimitMs * 2), "a start without display waited");
    QCOMPARE(code, exitCode);
    if (exitCode == 2) {
        // Nothing was asked: one line says which option to tick, and no file changed.
        QCOMPARE(errors, NothingAskedLines(false).join(u'\n') + u'\n');
        QCOMPARE(StateOf(m_dir->path()), before);
        return;
    }
    QCOMPARE(ContentOf(m_target + QStringLiteral("sous/b.txt")), QByteArray("b"));
    QVERIFY2(errors.contains(QStringLiteral("Bilan : 2 Créé")), qPrintable(errors));
}

void TestScheduledStart::terminalStartSaysWhyNoWindow_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QStringList>("lines");

    const QString scheduled = QStringLiteral(
        "Tarsel : aucun affichage et rien de demandé ; pour une sauvegarde planifiée, cochez "
        "\"Lancer la copie automatiquement à l'ouverture\" (chk_AutoRun=1 dans [OPTIONS])");
    // ssh without X forwarding, a text console.
    QTest::newRow("typed in a terminal")
        << true
        << QStringList{QStringLiteral("Tarsel : la fenêtre a besoin d'un affichage (session "
                                      "graphique : DISPLAY ou WAYLAND_DISPLAY) et aucun n'est "
                                      "disponible ici"),
                       scheduled};
    // cron: the input is /dev/null.
    QTest::newRow("started by a scheduler") << false << QStringList{scheduled};
}

// A person who types the command where there is no display is told first why no window opens;
// a scheduler's mail only names the option its run needs.
void TestScheduledStart::terminalStartSaysWhyNoWindow()
{
    QFETCH(bool, terminal);
    QFETCH(QStringList, lines);
    m_app->setOption("chk_AutoRun", false);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY2(master >= 0, "no pseudo-terminal");
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QByteArray input = terminal ? QByteArray(::ptsname(master)) : QByteArray("/dev/null");
    // Only the input is the terminal: the error output stays the test's to read.
    m_app->childSetup = [input] {
        ::setsid();
        const int fd = ::open(input.constData(), O_RDWR);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0)
            ::_exit(127);
    };

    int code = -1;
    QString errors;
    QVERIFY2(m_app->run(code, errors, StartLimitMs * 2), "a start without display waited");
    QCOMPARE(code, 2);
    QCOMPARE(errors.split(u'\n', Qt::SkipEmptyParts), lines);
}

void TestScheduledStart::staleDisplayNeverAborts_data()
{
    QTest::addColumn<QStringList>("variables"); // name=value

    // A systemd user timer after the session ended, cron with /etc/environment.
    QTest::newRow("DISPLAY of no server") << QStringList{"DISPLAY=:99"};
    QTest::newRow("WAYLAND_DISPLAY of no compositor") << QStringList{"WAYLAND_DISPLAY=wayland-9"};
    QTest::newRow("QT_QPA_PLATFORM=wayland") << QStringList{"QT_QPA_PLATFORM=wayland"};
    QTest::newRow("QT_QPA_PLATFORM=xcb, DISPLAY of no server")
        << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:99"};
}

// A display named but not there is no display: the scheduled run happens, unattended, and says
// nothing but its summary. The toolkit would have aborted (exit 134) on such a server.
void TestScheduledStart::staleDisplayNeverAborts()
{
    QFETCH(QStringList, variables);
    QVERIFY2(!QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")), "display :99 exists here");
    // The runtime folder holds no compositor's socket.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    m_app->environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString &variable : std::as_const(variables))
        m_app->environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));

    int code = -1;
    PortableCopy::Report report;
    QVERIFY2(m_app->runReport(code, report, StartLimitMs * 2), "the start did not end by itself");
    QCOMPARE(code, 0);
    QCOMPARE(report.lines, QStringList());
    QVERIFY2(report.summary.startsWith(QStringLiteral("Bilan : 2 Créé")),
             qPrintable(report.errors));
    QCOMPARE(ContentOf(m_target + QStringLiteral("sous/b.txt")), QByteArray("b"));
}

void TestScheduledStart::unreadableSettingsNeverHang_data()
{
    AddHostileRows();
}

// What stands in the place of the settings file cannot be read (a named pipe is read by nobody):
// the start cannot know its options, says that the settings file cannot be read, where and why,
// and ends without touching it.
void TestScheduledStart::unreadableSettingsNeverHang()
{
    QFETCH(Hostile, kind);
    QVERIFY(QFile::remove(m_app->settingsFile()));
    MAKE_HOSTILE(kind, m_app->settingsFile());
    const auto remove = qScopeGuard([this] { RemoveHostile(m_app->settingsFile()); });
    int code = -1;
    QString errors;
    QVERIFY2(m_app->run(code, errors, StartLimitMs), "the start waited on its settings");
    QCOMPARE(code, 2);
    QCOMPARE(errors, QStringLiteral("Tarsel : le fichier de réglages ne peut pas être lu, rien "
                                    "n'est lancé : Impossible d'ouvrir le fichier \"%1\". %2\n")
                         .arg(m_app->settingsFile(), HostileReason(kind)));
    QVERIFY(HostileKept(kind, m_app->settingsFile()));
}

void TestScheduledStart::secondStartIsRefusedAtOnce_data()
{
    QTest::addColumn<bool>("firstHasWindow");

    QTest::newRow("a window is open") << true;
    QTest::newRow("an unattended run works") << false;
}

void TestScheduledStart::secondStartIsRefusedAtOnce()
{
    QFETCH(bool, firstHasWindow);
    QProcess first;
    if (firstHasWindow) {
        // A person's window: it transfers at its start and stays open.
        m_app->setOption("chk_AutoClose", false);
        m_app->scheduled = false;
        m_app->start(first);
        m_app->scheduled = true;
    } else {
        // A scheduled archive run whose 7-Zip takes its time.
        const QString slow = m_dir->filePath(QStringLiteral("slow7z"));
        QFile script(slow);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 120\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_app->setOption("chk_ZIP", true);
        m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), slow);
        m_app->start(first);
    }
    QVERIFY(first.waitForStarted());
    QVERIFY(WaitForLock(*m_app));

    int code = -1;
    QString errors;
    QVERIFY2(m_app->run(code, errors, StartLimitMs), "the refused start waited");
    QCOMPARE(code, 2);
    QCOMPARE(errors, Refusal + u'\n');
    QCOMPARE(first.state(), QProcess::Running);
    Stop(first);
}

void TestScheduledStart::sinceLastSuccess_data()
{
    QTest::addColumn<QVariant>("lastSuccessDaysAgo"); // none: no successful run yet
    QTest::addColumn<bool>("runFails");
    QTest::addColumn<QStringList>("copied");

    const QStringList all{"avant-hier-de-D.txt", "D.txt", "veille-de-D.txt", "hier.txt",
                          "aujourdhui.txt"};
    QTest::newRow("first run: everything") << QVariant() << false << all;
    QTest::newRow("since D") << QVariant(3) << false
                             << QStringList{"D.txt", "hier.txt", "aujourdhui.txt"};
    QTest::newRow("since today") << QVariant(0) << false << QStringList{"aujourdhui.txt"};
    QTest::newRow("a failed run keeps D")
        << QVariant(3) << true << QStringList{"D.txt", "hier.txt", "aujourdhui.txt"};
    // The clock was set back since, or the settings come from a machine ahead: damaged.
    QTest::newRow("a day to come: everything") << QVariant(-2) << false << all;
}

void TestScheduledStart::sinceLastSuccess()
{
    QFETCH(QVariant, lastSuccessDaysAgo);
    QFETCH(bool, runFails);
    QFETCH(QStringList, copied);
    const QDate today = QDate::currentDate();
    const QDate d = today.addDays(-3);
    const QMap<QString, QDate> files{{"avant-hier-de-D.txt", d.addDays(-2)},
                                     {"veille-de-D.txt", d.addDays(-1)},
                                     {"D.txt", d},
                                     {"hier.txt", today.addDays(-1)},
                                     {"aujourdhui.txt", today}};
    QDir(m_source).removeRecursively();
    for (auto it = files.begin(); it != files.end(); ++it) {
        // Early and late in their days: the time of day plays no part.
        const QTime time = it.key().size() % 2 ? QTime(0, 0, 1) : QTime(23, 59, 58);
        QVERIFY(WriteStampedFile(m_source + it.key(), "x", QDateTime(it.value(), time)));
    }
    // A folder in the place of one copy makes the run fail.
    if (runFails)
        QVERIFY(QDir().mkpath(m_target + QStringLiteral("hier.txt/occupe")));
    m_app->setOption("chk_SinceLast", true);
    m_app->setOption("chk_FORCE", true);
    const QString stored = lastSuccessDaysAgo.isValid()
                               ? LastSuccessText(today.addDays(-lastSuccessDaysAgo.toInt()))
                               : QString();
    if (!stored.isEmpty())
        m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("LastSuccess"), stored);

    int code = -1;
    QString errors;
    QVERIFY(m_app->run(code, errors));
    QCOMPARE(code, runFails ? 1 : 0);
    // A day to come is told once, as a damaged value.
    const bool damaged = lastSuccessDaysAgo.toInt() < 0;
    QCOMPARE(errors.count(QStringLiteral("Valeur illisible pour OPTIONS/LastSuccess")),
             damaged ? 1 : 0);
    QStringList found = QDir(m_target).entryList(QDir::Files);
    if (runFails)
        found << QStringLiteral("hier.txt"); // a folder in its place made it fail
    found.sort();
    copied.sort();
    QCOMPARE(found, copied);
    // Only a successful run moves the day on, to the day it started.
    const QString after =
        IniDocument(m_app->settingsFile())
            .readString(QStringLiteral("OPTIONS"), QStringLiteral("LastSuccess"), QString());
    QCOMPARE(after, runFails ? stored : LastSuccessText(today));
}

// A scheduled run that fails is kept in the journal beside the settings; the next start with a
// window tells of it once, with its first failure, and the journal records that it was told.
void TestScheduledStart::failedRunIsToldAtTheNextWindowStart()
{
    const QString journal = m_app->settingsFile().chopped(4) + QStringLiteral(".journal.txt");
    m_app->setUnattendedRun(m_source, m_dir->filePath(QStringLiteral("partie")), false);
    int code = -1;
    QString errors;
    QVERIFY(m_app->run(code, errors, StartLimitMs * 2));
    QCOMPARE(code, 2);
    QVERIFY2(QString::fromUtf8(ContentOf(journal)).contains(QStringLiteral(" | non signalé | ")),
             ContentOf(journal).constData());

    m_app->scheduled = false;
    m_app->setOption("chk_AutoRun", false);
    m_app->setOption("chk_AutoClose", false);
    QProcess window;
    m_app->start(window);
    QDeadlineTimer deadline(StartLimitMs);
    while (!QString::fromUtf8(ContentOf(journal)).contains(QStringLiteral(" | signalé | ")) &&
           !deadline.hasExpired())
        QThread::msleep(50);
    QVERIFY2(!deadline.hasExpired(), "the window never told of the failed run");
    window.terminate();
    QVERIFY(PortableCopy::waitForEnd(window, code, errors, StartLimitMs));
    QVERIFY2(errors.contains(QStringLiteral("MessageBox: La sauvegarde automatique du ")),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("a échoué (code 2) : Le dossier CIBLE n'existe pas")),
             qPrintable(errors));
    QCOMPARE(errors.count(QStringLiteral("La sauvegarde automatique")), 1);
}

void TestScheduledStart::failedRunIsPostedOnTheDesktop_data()
{
    QTest::addColumn<QString>("busVariable");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("window");

    // Cron gives no bus address: the run finds the bus in the session's runtime folder.
    QTest::newRow("failed, the bus named") << "DBUS_SESSION_BUS_ADDRESS" << true << false;
    QTest::newRow("failed, the session's folder") << "XDG_RUNTIME_DIR" << true << false;
    QTest::newRow("failed in the window") << "DBUS_SESSION_BUS_ADDRESS" << true << true;
    QTest::newRow("succeeded") << "DBUS_SESSION_BUS_ADDRESS" << false << false;
}

// A scheduled run that fails posts a notification on the user's session bus, a private bus
// here, watched by dbus-monitor; one that succeeds posts nothing.
void TestScheduledStart::failedRunIsPostedOnTheDesktop()
{
    QFETCH(QString, busVariable);
    QFETCH(bool, fails);
    QFETCH(bool, window);
    // With a display the window makes the unattended run.
    m_app->scheduled = !window;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString monitorExe = QStandardPaths::findExecutable(QStringLiteral("dbus-monitor"));
    if (daemon.isEmpty() || monitorExe.isEmpty())
        CANNOT_SET_UP("dbus-daemon and dbus-monitor are not installed");
    const QString runtime = m_dir->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    const QString address = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");

    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--address=") + address, QStringLiteral("--print-address")});
    auto stopBus = qScopeGuard([&bus] { Stop(bus); });
    if (!bus.waitForReadyRead(StartLimitMs))
        CANNOT_SET_UP("a private session bus could not be started");
    QProcess monitor;
    monitor.start(monitorExe, {QStringLiteral("--address"), address,
                               QStringLiteral("interface='org.freedesktop.Notifications'")});
    auto stopMonitor = qScopeGuard([&monitor] { Stop(monitor); });
    // The monitor is watching once it has said so on its output.
    QVERIFY2(monitor.waitForReadyRead(StartLimitMs), "dbus-monitor said nothing");

    m_app->environment.insert(busVariable,
                              busVariable == QLatin1String("XDG_RUNTIME_DIR") ? runtime : address);
    if (fails)
        m_app->setUnattendedRun(m_source, m_dir->filePath(QStringLiteral("partie")), false);
    int code = -1;
    QString errors;
    QVERIFY(m_app->run(code, errors, StartLimitMs * 2));
    QCOMPARE(code, fails ? 2 : 0);

    // The monitor has seen the call once the bus has passed it on; a wait shows its absence.
    QString seen;
    QDeadlineTimer deadline(fails ? StartLimitMs : 1000);
    while (!seen.contains(QStringLiteral("member=Notify")) && !deadline.hasExpired()) {
        monitor.waitForReadyRead(100);
        seen += QString::fromUtf8(monitor.readAllStandardOutput());
    }
    if (!fails) {
        QVERIFY2(!seen.contains(QStringLiteral("member=Notify")), qPrintable(seen));
        return;
    }
    QVERIFY2(seen.contains(QStringLiteral("member=Notify")), qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("Tarsel : échec de la sauvegarde automatique")),
             qPrintable(seen));
    QVERIFY2(seen.contains(QStringLiteral("a échoué (code 2) : Le dossier CIBLE n'existe pas")),
             qPrintable(seen));
}

// A bus that takes the connection and never answers (a hung session) costs the failed run a
// moment, not its end.
void TestScheduledStart::silentBusNeverHoldsTheEnd()
{
    const QString runtime = m_dir->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    // Nothing accepts: the system queues the connection and nothing is ever read or written.
    const platform::NativeString bus =
        QFile::encodeName(runtime + QStringLiteral("/bus")).toStdString();
    const int silent = platform::ListenLocalSocket(bus);
    QVERIFY(silent >= 0);
    auto close = qScopeGuard([&] { platform::CloseLocalSocket(silent, bus); });
    m_app->environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_app->setUnattendedRun(m_source, m_dir->filePath(QStringLiteral("partie")), false);
    int code = -1;
    QString errors;
    QVERIFY2(m_app->run(code, errors, StartLimitMs * 2), "the run waited for a silent bus");
    QCOMPARE(code, 2);
}

QTEST_GUILESS_MAIN(TestScheduledStart)
#include "tst_scheduledstart.moc"
