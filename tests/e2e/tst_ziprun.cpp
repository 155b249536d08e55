// The built program, started unattended with "Zipper au lieu de copier", packs exactly the
// files written today into one dated archive with the real 7-Zip and cleans up after itself.

#include "portable.h"

#include "../support.h"

#include "core/archive.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

class TestZipRun : public QObject
{
    Q_OBJECT

private slots:
    void unattendedArchiveOfTodaysFiles();
    void updateKeepsTheArchivesMode_data();
    void updateKeepsTheArchivesMode();
    void fileChangedWhileArchived();
    void passwordOnSevenZipsInputOnly();

private:
    // An unattended archive run of Site/index.html, written today, into archives/.
    void setUpRun();
    QString archivePath() const
    {
        return m_target + ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
    }
    // A 7-Zip stand-in: the shell commands, then the real 7-Zip with the program's arguments.
    QString standIn(const QString &commands) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PortableCopy> m_app;
    QString m_source;
    QString m_target;
};

void TestZipRun::setUpRun()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/Site/");
    m_target = m_dir->path() + QStringLiteral("/archives/");
    QVERIFY(QDir().mkpath(m_target));
    m_app = std::make_unique<PortableCopy>(m_dir->path() + QStringLiteral("/programme"));
    m_app->setUnattendedRun(m_source, m_target, true);
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipForTests());
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("index.html"), "<html/>",
                             QDateTime(QDate::currentDate(), QTime(9, 0))));
}

QString TestZipRun::standIn(const QString &commands) const
{
    const QString path = m_dir->path() + QStringLiteral("/7zz-relais");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) ||
        script.write(QStringLiteral("#!/bin/sh\n%1\n").arg(commands).toUtf8()) < 0)
        return {};
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    return path;
}

void TestZipRun::unattendedArchiveOfTodaysFiles()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.path() + QStringLiteral("/Mon Site");
    const QString target = dir.path() + QStringLiteral("/archives");
    QDir().mkpath(target);
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, target, true);
    QFile exclusions(app.folder() + QStringLiteral("/exclusions@") + UserComputerTag() +
                     QStringLiteral(".txt"));
    QVERIFY(exclusions.open(QIODevice::WriteOnly));
    exclusions.write("*.ini\r\n");
    exclusions.close();

    AwayFromMidnight();
    int exitCode = -1;
    QString errors;
    const QDate today = QDate::currentDate();
    const QDateTime now(today, QTime(9, 30));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/index.html"), "<html/>", now));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/css/style été.css"), "body{}", now));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/réglages.ini"), "[x]", now));
    QVERIFY(WriteStampedFile(source + QStringLiteral("/ancien.txt"), "old", now.addDays(-2)));
    QVERIFY2(app.run(exitCode, errors), "the program did not end by itself");
    QCOMPARE(exitCode, 0);

    const QString name = ArchiveName(UserComputerTag(), source, today);
    QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{name});
    const QString archive = target + u'/' + name;
    const QStringList expected = {QStringLiteral("css/style été.css"),
                                  QStringLiteral("index.html")};
    QCOMPARE(ArchivedFiles(archive), expected);
    QCOMPARE(RunSevenZip({QStringLiteral("t"), archive}), 0);

    // The program waited for 7-Zip before it removed its staging folder.
    const QString staging = TempFolder() + name;
    QVERIFY2(!QFileInfo::exists(staging), qPrintable(staging));

    // A second run of the same day makes the same archive again.
    QVERIFY(app.run(exitCode, errors));
    QCOMPARE(exitCode, 0);
    QCOMPARE(QDir(target).entryList(QDir::Files), QStringList{name});
    QCOMPARE(ArchivedFiles(archive), expected);
}

void TestZipRun::updateKeepsTheArchivesMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("private") << 0600;
    QTest::newRow("shared with the group") << 0640;
}

// A second run of the day updates the archive, which keeps the mode the user gave it.
void TestZipRun::updateKeepsTheArchivesMode()
{
    QFETCH(int, mode);
    setUpRun();
    int exitCode = -1;
    QString errors;
    QVERIFY2(m_app->run(exitCode, errors, 60000), "the program did not end by itself");
    QCOMPARE(exitCode, 0);
    struct stat st {
    };
    QVERIFY(::stat(QFile::encodeName(archivePath()).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    QVERIFY(::chmod(QFile::encodeName(archivePath()).constData(), mode_t(mode)) == 0);
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("nouveau.txt"), "new",
                             QDateTime(QDate::currentDate(), QTime(10, 0))));
    QVERIFY2(m_app->run(exitCode, errors, 60000), "the program did not end by itself");
    QCOMPARE(exitCode, 0);
    QCOMPARE(ArchivedFiles(archivePath()),
             (QStringList{QStringLiteral("index.html"), QStringLiteral("nouveau.txt")}));
    QVERIFY(::stat(QFile::encodeName(archivePath()).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
}

// A file written to while 7-Zip reads it fails as in a copy; the archive keeps what 7-Zip read,
// and the run ends with 1.
void TestZipRun::fileChangedWhileArchived()
{
    setUpRun();
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("stable.txt"), "stable",
                             QDateTime(QDate::currentDate(), QTime(9, 0))));
    const QString changing = m_source + QStringLiteral("index.html");
    // The staged file is the source under a second name: what is appended to the source is what
    // 7-Zip reads.
    const QString sevenZip = standIn(QStringLiteral("printf '<p/>' >> '%1'\nexec '%2' \"$@\"")
                                         .arg(changing, SevenZipForTests()));
    QVERIFY(!sevenZip.isEmpty());
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), sevenZip);

    int exitCode = -1;
    QString errors;
    QVERIFY2(m_app->run(exitCode, errors, 60000), "the program did not end by itself");
    QCOMPARE(exitCode, 1);
    const QStringList lines = errors.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), "Echec : " + changing + " : a changé pendant son archivage");
    QVERIFY2(
        lines.last().startsWith(QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 "
                                               "Ignoré, 1 Echec, 0 non traité ; 1 échec(s) ; ")),
        qPrintable(errors));
    QCOMPARE(ArchivedFiles(archivePath()),
             (QStringList{QStringLiteral("index.html"), QStringLiteral("stable.txt")}));
    QCOMPARE(RunSevenZip({QStringLiteral("t"), archivePath()}), 0);
}

// The password of an unattended protected run reaches 7-Zip on its standard input, and not in
// the environment 7-Zip and what it starts inherit.
void TestZipRun::passwordOnSevenZipsInputOnly()
{
    setUpRun();
    const QString environment = m_dir->path() + QStringLiteral("/environnement.txt");
    const QString input = m_dir->path() + QStringLiteral("/entree.txt");
    const QString sevenZip = standIn(QStringLiteral("env > '%1'\ntee '%2' | '%3' \"$@\"")
                                         .arg(environment, input, SevenZipForTests()));
    QVERIFY(!sevenZip.isEmpty());
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), sevenZip);
    m_app->setOption("chk_Zip_PW", true);
    m_app->environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), QStringLiteral("s3cret mot"));

    int exitCode = -1;
    QString errors;
    QVERIFY2(m_app->run(exitCode, errors, 60000), "the program did not end by itself");
    QCOMPARE(exitCode, 0);
    const QByteArray variables = ContentOf(environment);
    QVERIFY2(variables.contains("\nPATH=") || variables.startsWith("PATH="), variables.constData());
    QVERIFY2(!variables.contains("TARSEL_ZIP_PASSWORD"), variables.constData());
    QVERIFY(!variables.contains("s3cret"));
    QCOMPARE(ContentOf(input), QByteArray("s3cret mot\n"));
    QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-ps3cret mot"), archivePath()}), 0);
}

QTEST_GUILESS_MAIN(TestZipRun)
#include "tst_ziprun.moc"
