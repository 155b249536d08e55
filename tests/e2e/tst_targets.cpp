// The built program, started unattended, backs up onto the targets users back up to: FAT32 and
// exFAT USB sticks through their FUSE drivers (no permission bits, times in steps, names without
// letter case, names they refuse), a target tree holding a link to elsewhere, and a sparse disk
// image. Content and last-write time are the backup; nothing is written outside the target.

#include "portable.h"

#include "core/criterion.h"

#include "../support.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Runs a tool to its end; false, with what it said, when it fails.
bool RunTool(const QString &program, const QStringList &arguments, QString &said,
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool ended = process.waitForFinished(60000);
    said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        said = program + u' ' + arguments.join(u' ') + QStringLiteral(" : ") + said;
        return false;
    }
    return true;
}

enum class Volume { Fat32, Exfat };

// A file system image of its own, made by the system's tool and mounted through its FUSE driver
// while the object lives. The exFAT driver mounts block devices only: its image goes through a
// loop device.
class FuseVolume
{
public:
    FuseVolume(Volume kind, const QString &folder)
        : m_kind(kind), m_image(folder + QStringLiteral("/volume.img")),
          m_root(folder + QStringLiteral("/cle"))
    {
    }
    ~FuseVolume()
    {
        unmount();
        QString said;
        if (!m_device.isEmpty())
            RunTool(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device}, said);
    }
    FuseVolume(const FuseVolume &) = delete;
    FuseVolume &operator=(const FuseVolume &) = delete;

    QString root() const { return m_root; }
    QString error() const { return m_error; }
    // The driver's environment from its next mount on: its time zone and clock.
    QProcessEnvironment driverEnvironment = QProcessEnvironment::systemEnvironment();

    // Makes the file system, then mounts it.
    bool make()
    {
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(64) << 20)) {
            m_error = QStringLiteral("no image file: ") + image.errorString();
            return false;
        }
        image.close();
        if (!QDir().mkpath(m_root)) {
            m_error = QStringLiteral("no mount point");
            return false;
        }
        const bool made =
            m_kind == Volume::Fat32
                ? RunTool(QStringLiteral("mkfs.vfat"),
                          {QStringLiteral("-F"), QStringLiteral("32"), m_image}, m_error)
                : RunTool(QStringLiteral("mkfs.exfat"), {m_image}, m_error);
        if (made && m_kind == Volume::Exfat &&
            RunTool(QStringLiteral("losetup"),
                    {QStringLiteral("-f"), QStringLiteral("--show"), m_image}, m_device))
            return mount(false);
        if (m_kind == Volume::Exfat) {
            m_error = m_device;
            m_device.clear();
            return false;
        }
        return made && mount(false);
    }

    bool mount(bool readOnly)
    {
        QStringList arguments;
        if (m_kind == Volume::Fat32) {
            arguments << QStringLiteral("-o")
                      << (readOnly ? QStringLiteral("ro") : QStringLiteral("rw+")) << m_image
                      << m_root;
        } else {
            if (readOnly)
                arguments << QStringLiteral("-o") << QStringLiteral("ro");
            arguments << m_device << m_root;
        }
        m_mounted = RunTool(m_kind == Volume::Fat32 ? QStringLiteral("fusefat")
                                                    : QStringLiteral("mount.exfat-fuse"),
                            arguments, m_error, driverEnvironment);
        return m_mounted;
    }

    bool unmount()
    {
        // The driver may still be busy with the last files for a moment.
        for (int attempt = 0; m_mounted && attempt < 50; ++attempt) {
            if (RunTool(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_root}, m_error))
                m_mounted = false;
            else
                QThread::msleep(100);
        }
        return !m_mounted;
    }

private:
    const Volume m_kind;
    const QString m_image;
    const QString m_root;
    QString m_device;
    QString m_error;
    bool m_mounted = false;
};

// Writes a file with its mode and last-write time.
void WriteFile(const QString &path, const QByteArray &content, int mode, const QDateTime &stamp)
{
    QVERIFY2(WriteStampedFile(path, content, stamp), qPrintable(path));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

struct stat StatOf(const QString &path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

qint64 MsecsOf(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Runs the program to its end: its exit code, its summary line and the lines before it.
void RunProgram(const PortableCopy &app, int &exitCode, QString &summary, QStringList &lines)
{
    PortableCopy::Report report;
    QVERIFY2(app.runReport(exitCode, report),
             "the unattended run did not end by itself with a summary");
    lines = report.lines;
    summary = report.summary;
}

// libfaketime, which gives a process the clock it is told; empty when it is not installed.
QString FakeTimeLibrary()
{
    for (const char *folder :
         {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        const QString path =
            QString::fromLatin1(folder) + QStringLiteral("/faketime/libfaketime.so.1");
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// A process's time zone, and its clock started at start (local to the zone) and running on; the
// times of files stay as they are.
QMap<QString, QString> ClockOf(const QString &zone, const QString &start, const QString &library)
{
    return {{QStringLiteral("TZ"), zone},
            {QStringLiteral("LD_PRELOAD"), library},
            {QStringLiteral("FAKETIME"), u'@' + start},
            {QStringLiteral("DONT_FAKE_MONOTONIC"), QStringLiteral("1")},
            {QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1")}};
}

QProcessEnvironment DriverClock(const QString &zone, const QString &start, const QString &library)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QMap<QString, QString> clock = ClockOf(zone, start, library);
    for (auto it = clock.begin(); it != clock.end(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

// Gives the file the last-write time utcMsecs, through whatever holds it.
bool SetTime(const QString &path, qint64 utcMsecs)
{
    const timespec time{time_t(utcMsecs / 1000), long(utcMsecs % 1000) * 1000000};
    const timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Volume)

class TestTargets : public QObject
{
    Q_OBJECT

private slots:
    void usbStick_data();
    void usbStick();
    void keepNewerAcrossClocks_data();
    void keepNewerAcrossClocks();
    void linkInTargetNeverFollowed();
    void sparseFileStaysSparse();
    void fileTooLargeForFat();
    void archiveTooLargeForFat_data();
    void archiveTooLargeForFat();
};

void TestTargets::usbStick_data()
{
    QTest::addColumn<Volume>("kind");
    QTest::newRow("FAT32") << Volume::Fat32;
    QTest::newRow("exFAT") << Volume::Exfat;
}

void TestTargets::usbStick()
{
    QFETCH(Volume, kind);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // exFAT goes through a loop device; FAT32's FUSE mount may be open to ordinary accounts.
    if (kind == Volume::Exfat)
        REQUIRE_SUPERUSER("only the superuser attaches a loop device");
    FuseVolume volume(kind, dir.path());
    if (!volume.make()) {
        REQUIRE_SUPERUSER("FUSE mounts are not open to ordinary accounts here");
        QFAIL(qPrintable(volume.error()));
    }
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = volume.root() + QStringLiteral("/sauvegarde/");
    QVERIFY(QDir().mkpath(target));

    // Files of the usual modes in folders and sub-folders, written today at an odd second and
    // milliseconds: neither file system keeps that time exactly.
    AwayFromMidnight();
    const QDateTime stamp(QDate::currentDate(), QTime(9, 30, 1, 789));
    const QList<QPair<QString, int>> files{{QStringLiteral("lisezmoi.txt"), 0644},
                                           {QStringLiteral("prive/cles.txt"), 0600},
                                           {QStringLiteral("outils/lancer.sh"), 0755},
                                           {QStringLiteral("outils/profond/donnees.bin"), 0644}};
    for (const auto &[name, mode] : files)
        WriteFile(source + name, "contenu de " + name.toUtf8(), mode, stamp);
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, false);
    app.setOption("chk_FORCE", false);
    // A scheduler's locale: the drivers' refusals read in French all the same.
    app.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));

    int exitCode = -1;
    QString summary;
    QStringList lines;
    RunProgram(app, exitCode, summary, lines);
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : 4 Créé, 0 Remplacé, 0 Conservé")),
             qPrintable(summary + u'\n' + lines.join(u'\n')));
    QCOMPARE(exitCode, 0);
    for (const auto &[name, mode] : files) {
        QCOMPARE(ContentOf(target + name), ContentOf(source + name));
        const qint64 kept = MsecsOf(StatOf(target + name));
        QVERIFY2(qAbs(kept - stamp.toMSecsSinceEpoch()) < 2000,
                 qPrintable(name + QStringLiteral(" kept %1").arg(kept)));
    }
    // FAT has no permission bits: the copies above did without them.
    if (kind == Volume::Fat32)
        QVERIFY2(::chmod(QFile::encodeName(target + QStringLiteral("lisezmoi.txt")), 0600) != 0,
                 "this FAT driver takes permission bits");

    // "Keep newer" again: the times the stick kept are the sources' within its step.
    RunProgram(app, exitCode, summary, lines);
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : 0 Créé, 0 Remplacé, 4 Conservé, 0 Ignoré, "
                                               "0 Echec")),
             qPrintable(summary + u'\n' + lines.join(u'\n')));
    QCOMPARE(exitCode, 0);

    // Names the stick takes for one, within a run and against what it holds, and a name it
    // refuses. Which of the two new photos comes first is the listing's order.
    WriteFile(source + QStringLiteral("prive/CLES.txt"), "autre", 0644, stamp);
    WriteFile(source + QStringLiteral("neuf/Photo.jpg"), "Photo", 0644, stamp);
    WriteFile(source + QStringLiteral("neuf/photo.jpg"), "photo", 0644, stamp);
    WriteFile(source + QStringLiteral("notes:juin.txt"), "notes", 0644, stamp);
    RunProgram(app, exitCode, summary, lines);
    const QString clash = QStringLiteral(" : la cible, qui ne distingue pas majuscules et "
                                         "minuscules, a déjà \"%1\"$");
    CheckErrorLines(
        lines,
        {"^Echec : .*/source/prive/CLES\\.txt" + clash.arg(QStringLiteral("cles\\.txt")),
         "^Echec : .*/source/neuf/(P|p)hoto\\.jpg" + clash.arg(QStringLiteral(".hoto\\.jpg")),
         "^Echec : .*/source/notes:juin\\.txt : cible \".*/sauvegarde/notes:juin\\.txt\" : nom "
         "refusé par le système de fichiers de la cible \\((Invalid argument|Operation not "
         "permitted|No such file or directory)\\)$"});
    QCOMPARE(lines.size(), 3);
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 4 Conservé, 0 Ignoré, "
                                               "3 Echec")),
             qPrintable(summary));
    QCOMPARE(exitCode, 1);
    QCOMPARE(ContentOf(target + QStringLiteral("prive/cles.txt")),
             QByteArray("contenu de prive/cles.txt"));
    const QStringList photos = QDir(target + QStringLiteral("neuf")).entryList(QDir::Files);
    QCOMPARE(photos.size(), 1);
    QCOMPARE(ContentOf(target + QStringLiteral("neuf/") + photos.first()),
             photos.first().left(5).toUtf8());

    // A stick mounted read-only: no file can be made there to ask what it keeps.
    QVERIFY(QDir(source + QStringLiteral("neuf")).removeRecursively());
    QVERIFY(QFile::remove(source + QStringLiteral("prive/CLES.txt")));
    QVERIFY(QFile::remove(source + QStringLiteral("notes:juin.txt")));
    QVERIFY2(volume.unmount() && volume.mount(true), qPrintable(volume.error()));
    RunProgram(app, exitCode, summary, lines);
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : 0 Créé, 0 Remplacé, 4 Conservé, 0 Ignoré, "
                                               "0 Echec")),
             qPrintable(summary + u'\n' + lines.join(u'\n')));
    QCOMPARE(exitCode, 0);
}

void TestTargets::keepNewerAcrossClocks_data()
{
    QTest::addColumn<Volume>("kind");
    // The zones of the program and of the stick's driver.
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("driverZone");
    // The clocks of both at the backup and at the later runs, local to their zones.
    QTest::addColumn<QString>("backupClock");
    QTest::addColumn<QString>("laterClock");
    // How far a clock change since the backup moves the stick's times (seconds).
    QTest::addColumn<int>("clockChange");
    const QString winter = QStringLiteral("2026-01-15 12:00:00");
    const QString winterLater = QStringLiteral("2026-01-15 15:00:00");
    const QString ny = QStringLiteral("America/New_York");
    const QString paris = QStringLiteral("Europe/Paris");
    QTest::newRow("FAT32 west of UTC") << Volume::Fat32 << ny << ny << winter << winterLater << 0;
    QTest::newRow("FAT32 east of UTC")
        << Volume::Fat32 << paris << paris << winter << winterLater << 0;
    // A zone a quarter hour off whole hours: no clock change stands for its shift.
    QTest::newRow("FAT32 5:45 east of UTC")
        << Volume::Fat32 << QStringLiteral("Asia/Kathmandu") << QStringLiteral("Asia/Kathmandu")
        << winter << winterLater << 0;
    QTest::newRow("FAT32, driver and program in other zones")
        << Volume::Fat32 << paris << ny << winter << winterLater << 0;
    QTest::newRow("exFAT east of UTC")
        << Volume::Exfat << paris << paris << winter << winterLater << 0;
    // The autumn change, 25 October 2026 in Paris, under the clocks of both. The FUSE driver
    // converts FAT's times with its zone's standard offset whatever the date, so its times
    // never move; drivers that convert with the offset in force (Windows) give the summer's
    // files back an hour later after the change. Both are checked.
    const QString summer = QStringLiteral("2026-10-24 12:00:00");
    const QString autumn = QStringLiteral("2026-10-26 12:00:00");
    QTest::newRow("FAT32 across the autumn clock change")
        << Volume::Fat32 << paris << paris << summer << autumn << 0;
    QTest::newRow("FAT32 across the autumn clock change, times moved")
        << Volume::Fat32 << paris << paris << summer << autumn << 3600;
    QTest::newRow("FAT32 across the spring clock change, times moved")
        << Volume::Fat32 << paris << paris << QStringLiteral("2026-03-28 12:00:00")
        << QStringLiteral("2026-03-30 12:00:00") << -3600;
}

// "Keep newer" onto a stick whose driver gives its times back shifted by a time zone, or an hour
// off after a clock change: an edit made after the backup is copied, and the unchanged files are
// kept, run after run.
void TestTargets::keepNewerAcrossClocks()
{
    QFETCH(Volume, kind);
    QFETCH(QString, zone);
    QFETCH(QString, driverZone);
    QFETCH(QString, backupClock);
    QFETCH(QString, laterClock);
    QFETCH(int, clockChange);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (kind == Volume::Exfat)
        REQUIRE_SUPERUSER("only the superuser attaches a loop device");
    const QString library = FakeTimeLibrary();
    if (library.isEmpty())
        CANNOT_SET_UP("libfaketime is not installed");
    FuseVolume volume(kind, dir.path());
    volume.driverEnvironment = DriverClock(driverZone, backupClock, library);
    if (!volume.make()) {
        REQUIRE_SUPERUSER("FUSE mounts are not open to ordinary accounts here");
        QFAIL(qPrintable(volume.error()));
    }
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = volume.root() + QStringLiteral("/sauvegarde/");
    QVERIFY(QDir().mkpath(target));

    // Written on the backup's day at an odd second and milliseconds, in the program's zone.
    const QTimeZone timeZone(zone.toLatin1());
    QVERIFY(timeZone.isValid());
    const QDateTime written(QDate::fromString(backupClock.left(10), Qt::ISODate),
                            QTime(9, 30, 1, 789), timeZone);
    const QStringList names{QStringLiteral("lisezmoi.txt"), QStringLiteral("notes/juin.txt"),
                            QStringLiteral("notes/juillet.txt")};
    for (const QString &name : names)
        QVERIFY(WriteStampedFile(source + name, "version 1 de " + name.toUtf8(), written));
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, false);
    app.setOption("chk_FORCE", false);
    app.setOption("chk_SinceLast", true);
    app.environment = ClockOf(zone, backupClock, library);

    int exitCode = -1;
    QString summary;
    QStringList lines;
    RunProgram(app, exitCode, summary, lines);
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : 3 Créé, 0 Remplacé, 0 Conservé")),
             qPrintable(summary + u'\n' + lines.join(u'\n')));
    QCOMPARE(exitCode, 0);
    // The FAT driver gives times back shifted by its zone's standard offset; exFAT's keeps UTC.
    const qint64 shift =
        kind == Volume::Fat32
            ? -1000LL * QTimeZone(driverZone.toLatin1()).standardTimeOffset(written)
            : 0;
    const qint64 kept = MsecsOf(StatOf(target + names.first()));
    QVERIFY2(qAbs(kept - shift - written.toMSecsSinceEpoch()) < 2000,
             qPrintable(QStringLiteral("kept %1").arg(kept)));

    // Later, the driver started again under the later clock.
    QVERIFY2(volume.unmount(), qPrintable(volume.error()));
    volume.driverEnvironment = DriverClock(driverZone, laterClock, library);
    QVERIFY2(volume.mount(false), qPrintable(volume.error()));
    // A driver converting with the offset in force gives the backup's times back an hour off.
    if (clockChange != 0)
        for (const QString &name : names)
            QVERIFY(SetTime(target + name, written.toMSecsSinceEpoch() + clockChange * 1000LL));
    app.environment = ClockOf(zone, laterClock, library);
    // Each later run selects what was written since the backup's day.
    const auto runLater = [&](const QString &expected) {
        app.set(SettingsKeys::LastSuccess.section, SettingsKeys::LastSuccess.name,
                LastSuccessText(written.date()));
        RunProgram(app, exitCode, summary, lines);
        QVERIFY2(summary.startsWith(expected), qPrintable(summary + u'\n' + lines.join(u'\n')));
        QCOMPARE(exitCode, 0);
    };
    const QString unchanged = QStringLiteral("Bilan : 0 Créé, 0 Remplacé, 3 Conservé, 0 Ignoré, "
                                             "0 Echec, 0 non traité");
    runLater(unchanged);
    // An edit twenty minutes after the backup, of the same size: only its time tells it.
    const QString edited = names.at(1);
    QVERIFY(WriteStampedFile(source + edited, "version 2 de " + edited.toUtf8(),
                             written.addSecs(20 * 60)));
    runLater(QStringLiteral("Bilan : 0 Créé, 1 Remplacé, 2 Conservé, 0 Ignoré, 0 Echec, "
                            "0 non traité"));
    QCOMPARE(ContentOf(target + edited), ContentOf(source + edited));
    runLater(unchanged);
}

// A link where a target folder should be is never followed: the files of that folder fail and
// nothing is written where it leads. A link in place of a target file is replaced by the copy,
// and what it led to stays as it was.
void TestTargets::linkInTargetNeverFollowed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = dir.path() + QStringLiteral("/cible/");
    const QString elsewhere = dir.path() + QStringLiteral("/ailleurs/");
    AwayFromMidnight();
    const QDateTime stamp(QDate::currentDate(), QTime(9, 30));
    for (const char *name : {"a.txt", "sous/b.txt", "sous/plus/c.txt", "autre/d/e.txt"})
        WriteFile(source + QString::fromLatin1(name), name, 0644, stamp);
    QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("d")));
    QVERIFY(QDir().mkpath(target + QStringLiteral("autre")));
    WriteFile(elsewhere + QStringLiteral("victime.txt"), "intacte", 0644, stamp);
    QVERIFY(QFile::link(elsewhere, target + QStringLiteral("sous")));
    QVERIFY(QFile::link(elsewhere + QStringLiteral("d"), target + QStringLiteral("autre/d")));
    QVERIFY(
        QFile::link(elsewhere + QStringLiteral("victime.txt"), target + QStringLiteral("a.txt")));
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, false);

    int exitCode = -1;
    QString summary;
    QStringList lines;
    RunProgram(app, exitCode, summary, lines);
    const QString link = QStringLiteral(" : lien symbolique dans la cible, non suivi$");
    CheckErrorLines(lines,
                    {"^Echec : .*/source/sous/b\\.txt" + link,
                     "^Echec : .*/source/sous/plus/c\\.txt" + link,
                     "^Echec : .*/source/autre/d/e\\.txt" + link,
                     "^Echec: Création de dossier\\s*.*/cible/(sous/|sous/plus/|autre/d/)$"});
    QCOMPARE(exitCode, 1);
    QVERIFY2(summary.contains(QStringLiteral(" ; 3 échec(s) ; ")), qPrintable(summary));
    QDir outside(elsewhere);
    QCOMPARE(outside.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("d"), QStringLiteral("victime.txt")}));
    QVERIFY(QDir(elsewhere + QStringLiteral("d"))
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    QCOMPARE(ContentOf(elsewhere + QStringLiteral("victime.txt")), QByteArray("intacte"));
    QVERIFY(S_ISREG(StatOf(target + QStringLiteral("a.txt")).st_mode));
    QCOMPARE(ContentOf(target + QStringLiteral("a.txt")), QByteArray("a.txt"));
}

// A disk image of a gibibyte that holds a few bytes keeps its holes in the copy.
void TestTargets::sparseFileStaysSparse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = dir.path() + QStringLiteral("/cible/");
    QVERIFY(QDir().mkpath(target));
    AwayFromMidnight();
    const qint64 size = qint64(1) << 30;
    QVERIFY(QDir().mkpath(source));
    QFile image(source + QStringLiteral("disque.img"));
    QVERIFY(image.open(QIODevice::WriteOnly) && image.resize(size));
    QVERIFY(image.seek(size / 2) && image.write("milieu") == 6);
    QVERIFY(image.seek(size - 3) && image.write("fin") == 3);
    image.close();
    QFile stamped(image.fileName());
    QVERIFY(stamped.open(QIODevice::ReadWrite));
    QVERIFY(stamped.setFileTime(QDateTime(QDate::currentDate(), QTime(9, 30)),
                                QFileDevice::FileModificationTime));
    stamped.close();
    const struct stat original = StatOf(image.fileName());
    QVERIFY2(qint64(original.st_blocks) * 512 < (qint64(1) << 20),
             "this file system does not keep the image sparse");
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, false);

    int exitCode = -1;
    QString summary;
    QStringList lines;
    RunProgram(app, exitCode, summary, lines);
    QCOMPARE(lines, QStringList());
    QCOMPARE(exitCode, 0);
    const QString copy = target + QStringLiteral("disque.img");
    const struct stat copied = StatOf(copy);
    QCOMPARE(qint64(copied.st_size), size);
    QVERIFY2(copied.st_blocks <= original.st_blocks + 64,
             qPrintable(QStringLiteral("%1 blocks for %2 in the source")
                            .arg(copied.st_blocks)
                            .arg(original.st_blocks)));
    QCOMPARE(MsecsOf(copied), MsecsOf(original));
    QFile copyFile(copy);
    QVERIFY(copyFile.open(QIODevice::ReadOnly));
    QVERIFY(copyFile.seek(size / 2));
    QCOMPARE(copyFile.read(6), QByteArray("milieu"));
    QVERIFY(copyFile.seek(size - 3));
    QCOMPARE(copyFile.read(3), QByteArray("fin"));
    QVERIFY(copyFile.seek(12345));
    QCOMPARE(copyFile.read(4), QByteArray(4, '\0'));
}

// A file of 4 GiB on a FAT32 stick: refused at once with the reason, before a byte of it is
// written (fusefat would fill the stick, then say only "Operation not permitted"); the other files
// are copied.
void TestTargets::fileTooLargeForFat()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FuseVolume volume(Volume::Fat32, dir.path());
    if (!volume.make()) {
        REQUIRE_SUPERUSER("FUSE mounts are not open to ordinary accounts here");
        QFAIL(qPrintable(volume.error()));
    }
    const QString source = dir.path() + QStringLiteral("/source/");
    AwayFromMidnight();
    const QDateTime stamp(QDate::currentDate(), QTime(9, 30));
    WriteFile(source + QStringLiteral("petit.txt"), "petit", 0644, stamp);
    // Sparse: it takes no room on the source's volume.
    QFile huge(source + QStringLiteral("disque.img"));
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(4) << 30));
    QVERIFY(huge.setFileTime(stamp, QFileDevice::FileModificationTime));
    huge.close();
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, volume.root() + u'/', false);

    int exitCode = -1;
    QString summary;
    QStringList lines;
    RunProgram(app, exitCode, summary, lines);
    QCOMPARE(lines, QStringList{QStringLiteral("Echec : ") + source +
                                QStringLiteral("disque.img : fichier trop grand pour le système "
                                               "de fichiers de la cible")});
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, "
                                               "1 Echec")),
             qPrintable(summary));
    QCOMPARE(exitCode, 1);
    QCOMPARE(QDir(volume.root()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("petit.txt")});
}

QTEST_GUILESS_MAIN(TestTargets)
#include "tst_targets.moc"

void TestTargets::archiveTooLargeForFat_data()
{
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("scheduler") << true;
    QTest::newRow("window") << false;
}

// More than 4 GiB staged for an archive on a FAT32 stick: the run says so before 7-Zip writes
// (compressed, the archive may still fit, so 7-Zip runs all the same), and 7-Zip's failure is the
// run's.
void TestTargets::archiveTooLargeForFat()
{
    QFETCH(bool, scheduled);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FuseVolume volume(Volume::Fat32, dir.path());
    if (!volume.make()) {
        REQUIRE_SUPERUSER("FUSE mounts are not open to ordinary accounts here");
        QFAIL(qPrintable(volume.error()));
    }
    AwayFromMidnight();
    const QString source = dir.path() + QStringLiteral("/source/");
    const QString target = volume.root() + u'/';
    // A sparse file written now: staged by a link in the temporary folder of the same disk, it
    // costs no room.
    QVERIFY(QDir().mkpath(source));
    {
        QFile big(source + QStringLiteral("image.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize((qint64(4) << 30) + 1));
    }
    const QString temp = dir.path() + QStringLiteral("/temp");
    QVERIFY(QDir().mkpath(temp));
    const QString sevenZip = ShellScript(dir.path() + QStringLiteral("/7z-standin"),
                                         "echo 'ERROR: File too large'\nexit 2");
    QVERIFY(!sevenZip.isEmpty());
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.scheduled = scheduled;
    app.environment.insert(QStringLiteral("TMPDIR"), temp);
    app.setUnattendedRun(source, target, true);
    app.set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), sevenZip);

    int exitCode = -1;
    QString summary;
    QStringList lines;
    RunProgram(app, exitCode, summary, lines);
    QCOMPARE(exitCode, 1);
    const qsizetype warning = lines.indexOf(QRegularExpression(
        QStringLiteral("^Attention : \\d+,\\d Mo à archiver, or la cible .*\\(FAT\\) .*")));
    const qsizetype failure = lines.indexOf(
        QRegularExpression(QStringLiteral("^Echec : .*: 7-Zip code 2 .*File too large$")));
    QVERIFY2(warning >= 0 && failure > warning, qPrintable(lines.join(u'\n')));
}
