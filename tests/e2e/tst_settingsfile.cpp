// The built program, on a volume that fills up while it saves its settings at the end of an
// unattended run: the old settings file stays whole, and the run says it could not be written.

#include "portable.h"

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void fullVolumeKeepsSettings();
};

void TestSettingsFile::fullVolumeKeepsSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("cible"));
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(target));
    QFile today(source + QStringLiteral("/aujourdhui.txt"));
    QVERIFY(today.open(QIODevice::WriteOnly) && today.write("petit") == 5);
    today.close();

    const PortableCopy copy(dir.filePath(QStringLiteral("programme")));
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
    QVERIFY(process.exitCode() != 99);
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

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
