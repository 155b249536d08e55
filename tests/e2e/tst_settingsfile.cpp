// The built program and its settings: on a volume that fills up while it saves them at the end of
// an unattended run, the old settings file stays whole and the run says it could not be written;
// a damaged value costs only itself, and so does a list file that is no plain file or too large.

#include "portable.h"

#include "../core/hostilefile.h"
#include "../support.h"

#include <QMap>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void fullVolumeKeepsSettings();
    void damagedPlacementCostsOnlyItself();
    void hostileListCostsOnlyItself_data();
    void hostileListCostsOnlyItself();
};

void TestSettingsFile::fullVolumeKeepsSettings()
{
    AwayFromMidnight();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("cible"));
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(target));
    QFile today(source + QStringLiteral("/aujourdhui.txt"));
    QVERIFY(today.open(QIODevice::WriteOnly) && today.write("petit") == 5);
    today.close();

    PortableCopy copy(dir.filePath(QStringLiteral("programme")));
    copy.scheduled = true;
    {
        // Settings larger than the room left, so that only their rewrite runs out of it.
        QFile settings(copy.settingsFile());
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("; " + QByteArray(6000, 'x') + "\r\n");
    }
    copy.set(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), source);
    copy.set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), target);
    for (const char *option : {"chk_ZIP", "chk_OPEN"})
        copy.setOption(option, false);
    for (const char *option : {"chk_AutoRun", "chk_AutoClose", "chk_AutoCopy"})
        copy.setOption(option, true);
    QFile settings(copy.settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();

    QProcess process;
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(99);
    });
    copy.start(process);
    QVERIFY2(process.waitForFinished(120000), "the unattended run did not end by itself");
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());

    QVERIFY(QFile::exists(target + QStringLiteral("/aujourdhui.txt")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), before);
    QVERIFY2(errors.contains(QStringLiteral("Impossible d'écrire dans ") + copy.settingsFile()),
             qPrintable(errors));
    const QStringList left = QDir(copy.folder()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(!name.startsWith(QFileInfo(copy.settingsFile()).fileName() + u'.'),
                 qPrintable(name));
}

// A placement that is no number is reported once; the options, folders and histories are read
// all the same, and the close that follows leaves every one of them, and the placement, as stored.
void TestSettingsFile::damagedPlacementCostsOnlyItself()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source/"));
    const QString target = dir.filePath(QStringLiteral("cible/"));
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(target));
    const PortableCopy copy(dir.filePath(QStringLiteral("programme")));
    copy.set(QStringLiteral("tarsel"), QStringLiteral("Form1"), QStringLiteral("10:abc:800:600"));
    copy.set(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), source);
    copy.set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), target);
    for (const char *option : {"chk_ZIP", "chk_OPEN", "chk_FORCE", "chk_AFFConsole"})
        copy.setOption(option, false);
    for (const char *option : {"chk_AutoRun", "chk_AutoClose", "chk_Zip_PW"})
        copy.setOption(option, true);
    QMap<QString, QByteArray> histories;
    for (const char *list : {"dossiers_source@", "dossiers_cible@"}) {
        const QString path =
            copy.folder() + u'/' + QLatin1String(list) + UserComputerTag() + QStringLiteral(".txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        histories[path] = QByteArray("/home/u/Donn\xe9"
                                     "es/\r\n/srv/partage/\r\n");
        file.write(histories[path]);
    }
    const auto read = [&](const QString &section, const QString &key) {
        return IniReadString(section, key, QStringLiteral("<absent>"), copy.settingsFile());
    };
    const QStringList options{"chk_ZIP",     "chk_OPEN",      "chk_FORCE", "chk_AFFConsole",
                              "chk_AutoRun", "chk_AutoClose", "chk_Zip_PW"};
    QStringList before;
    for (const QString &option : options)
        before << read(QStringLiteral("OPTIONS"), option);

    int exitCode = -1;
    QString errors;
    QVERIFY2(copy.run(exitCode, errors, 60000), "the unattended run did not end by itself");
    // Reported once, as the load's message.
    QCOMPARE(errors.count(QStringLiteral("INI_GETExecute")), 1);
    QVERIFY2(errors.contains(QStringLiteral("abc")), qPrintable(errors));

    QCOMPARE(read(QStringLiteral("tarsel"), QStringLiteral("Form1")),
             QStringLiteral("10:abc:800:600"));
    QCOMPARE(read(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE")), source);
    QCOMPARE(read(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE")), target);
    QStringList after;
    for (const QString &option : options)
        after << read(QStringLiteral("OPTIONS"), option);
    QCOMPARE(after, before);
    for (auto history = histories.begin(); history != histories.end(); ++history) {
        QFile file(history.key());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), history.value());
    }
}

void TestSettingsFile::hostileListCostsOnlyItself_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Hostile>("kind");
    QTest::newRow("named pipe as the source history") << "dossiers_source@" << Hostile::NamedPipe;
    QTest::newRow("named pipe as the exclusions") << "exclusions@" << Hostile::NamedPipe;
    QTest::newRow("device as the target history") << "dossiers_cible@" << Hostile::Device;
    QTest::newRow("source history over the size cap") << "dossiers_source@" << Hostile::OverSizeCap;
}

// Started as a scheduler starts it, without any environment (env -i): the run never waits on a
// named pipe nor reads what is no file or is too large; it tells that once, copies all the same,
// ends by itself, and leaves the entry as it found it.
void TestSettingsFile::hostileListCostsOnlyItself()
{
    QFETCH(QString, list);
    QFETCH(Hostile, kind);
    AwayFromMidnight();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source/"));
    const QString target = dir.filePath(QStringLiteral("cible/"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(WriteStampedFile(source + QStringLiteral("a.txt"), "a",
                             QDateTime(QDate::currentDate(), QTime(9, 30))));
    const PortableCopy copy(dir.filePath(QStringLiteral("programme")));
    copy.setUnattendedRun(source, target, false);
    const QString path = copy.folder() + u'/' + list + UserComputerTag() + QStringLiteral(".txt");
    MAKE_HOSTILE(kind, path);

    int code = -1;
    QString errors;
    QVERIFY2(copy.run(code, errors), "the unattended run did not end by itself");
    QVERIFY2(errors.count(QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2")
                              .arg(path, HostileReason(kind))) == 1,
             qPrintable(errors));
    QCOMPARE(errors.count(HostileReason(kind)), 1);
    QCOMPARE(code, 0);
    QCOMPARE(ContentOf(target + QStringLiteral("a.txt")), QByteArray("a"));
    QVERIFY(HostileKept(kind, path));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
