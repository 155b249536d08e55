// The built program, started unattended, copies onto a medium that returns one wrong byte: a FUSE
// file system of the tests' own (damagedfs.py) whose reads turn over a byte of every file that
// begins with "ABIME", while its writes reach the disk as they are. With "Vérifier les fichiers
// écrits" ticked, the copy reads each file back from the medium: the damaged one fails, and a file
// it was to replace keeps its old content. Unticked, the same run ends as if all went well.

#include "portable.h"

#include "../support.h"

#include <QTemporaryDir>
#include <QThread>

namespace
{

// The damaged medium mounted over a backing folder while the object lives.
class DamagedMedium
{
public:
    explicit DamagedMedium(const QString &folder)
        : m_backing(folder + QStringLiteral("/disque/")), m_root(folder + QStringLiteral("/cle/"))
    {
    }
    ~DamagedMedium()
    {
        if (m_mounted) {
            for (int attempt = 0; attempt < 50; ++attempt) {
                if (QProcess::execute(QStringLiteral("fusermount"),
                                      {QStringLiteral("-u"), m_root}) == 0)
                    break;
                QThread::msleep(100);
            }
        }
        if (m_driver.state() != QProcess::NotRunning && !m_driver.waitForFinished(10000)) {
            m_driver.kill();
            m_driver.waitForFinished();
        }
    }
    DamagedMedium(const DamagedMedium &) = delete;
    DamagedMedium &operator=(const DamagedMedium &) = delete;

    // Where the medium's files lie, as written, and where they are read through it.
    QString backing() const { return m_backing; }
    QString root() const { return m_root; }
    QString error() const { return m_error; }

    bool mount()
    {
        if (!QDir().mkpath(m_backing) || !QDir().mkpath(m_root)) {
            m_error = QStringLiteral("no folders for the mount");
            return false;
        }
        m_driver.setProcessChannelMode(QProcess::MergedChannels);
        m_driver.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TARSEL_SOURCE_DIR "/tests/e2e/damagedfs.py"), m_backing, m_root});
        for (int waited = 0; waited < 100; ++waited) {
            if (mounted()) {
                m_mounted = true;
                return true;
            }
            if (m_driver.waitForFinished(100))
                break;
        }
        m_error = QStringLiteral("damagedfs.py did not mount: ") +
                  QString::fromLocal8Bit(m_driver.readAll()) + m_driver.errorString();
        return false;
    }

private:
    bool mounted() const
    {
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        return mounts.open(QIODevice::ReadOnly) &&
               mounts.readAll().contains(' ' + QFile::encodeName(QDir(m_root).absolutePath()) +
                                         ' ');
    }

    const QString m_backing;
    const QString m_root;
    QString m_error;
    QProcess m_driver;
    bool m_mounted = false;
};

// Content of a few pages, so that the damaged byte lies in a page the copy wrote whole: the
// kernel keeps such a page in its cache, and only a read from the medium itself sees the damage.
QByteArray Content(const QByteArray &start)
{
    QByteArray content = start;
    for (int i = 0; content.size() < 3 * 4096 + 17; ++i)
        content += char(i * 13 + i / 251);
    return content;
}

} // namespace

class TestReadBack : public QObject
{
    Q_OBJECT

private slots:
    void damagedMedium_data();
    void damagedMedium();
};

void TestReadBack::damagedMedium_data()
{
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("replacing");
    QTest::newRow("unchecked, new file") << false << false;
    QTest::newRow("unchecked, replaced file") << false << true;
    QTest::newRow("checked, new file") << true << false;
    QTest::newRow("checked, replaced file") << true << true;
}

void TestReadBack::damagedMedium()
{
    QFETCH(bool, verify);
    QFETCH(bool, replacing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DamagedMedium medium(dir.path());
    if (!medium.mount())
        CANNOT_SET_UP(qPrintable(medium.error()));

    AwayFromMidnight();
    const QDateTime stamp(QDate::currentDate(), QTime(9, 30));
    const QString source = dir.path() + QStringLiteral("/source/");
    const QByteArray damaged = Content("ABIME");
    const QByteArray sound = Content("SAIN");
    QVERIFY(WriteStampedFile(source + QStringLiteral("photos/abime.jpg"), damaged, stamp));
    QVERIFY(WriteStampedFile(source + QStringLiteral("sain.txt"), sound, stamp));
    const QString written = medium.backing() + QStringLiteral("sauvegarde/");
    QVERIFY(QDir().mkpath(written));
    if (replacing)
        QVERIFY(WriteStampedFile(written + QStringLiteral("photos/abime.jpg"), "ancien",
                                 stamp.addDays(-3)));
    PortableCopy app(dir.path() + QStringLiteral("/programme"));
    app.setUnattendedRun(source, medium.root() + QStringLiteral("sauvegarde/"), false);
    app.setOption("chk_FORCE", true);
    app.setOption("chk_Verify", verify);

    int exitCode = -1;
    PortableCopy::Report report;
    QVERIFY2(app.runReport(exitCode, report), qPrintable(report.errors));
    const QString read = medium.root() + QStringLiteral("sauvegarde/");
    QCOMPARE(ContentOf(read + QStringLiteral("sain.txt")), sound);
    if (!verify) {
        // Taken as made: only a read from the medium shows that the copy is not the source.
        QCOMPARE(report.lines, QStringList());
        QVERIFY2(report.summary.startsWith(replacing ? QStringLiteral("Bilan : 1 Créé, 1 Remplacé")
                                                     : QStringLiteral("Bilan : 2 Créé")),
                 qPrintable(report.summary));
        QCOMPARE(exitCode, 0);
        QCOMPARE(ContentOf(written + QStringLiteral("photos/abime.jpg")), damaged);
        QVERIFY(ContentOf(read + QStringLiteral("photos/abime.jpg")) != damaged);
        return;
    }
    CheckErrorLines(report.lines,
                    {QStringLiteral("^Echec : .*/source/photos/abime\\.jpg : relu différent de la "
                                    "source$")});
    QVERIFY2(report.summary.startsWith(
                 QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 1 Echec")),
             qPrintable(report.summary));
    QCOMPARE(exitCode, 1);
    // What the medium held before stays, and the copy that read back wrong is gone.
    QCOMPARE(QDir(written + QStringLiteral("photos"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             replacing ? QStringList{QStringLiteral("abime.jpg")} : QStringList());
    if (replacing)
        QCOMPARE(ContentOf(written + QStringLiteral("photos/abime.jpg")), QByteArray("ancien"));
}

QTEST_GUILESS_MAIN(TestReadBack)
#include "tst_readback.moc"
