// The built program, started unattended with "Zipper au lieu de copier": runs of one day with
// different protections each keep their own archive, a password 7-Zip cannot take stops the run
// before anything is staged, and with "Vérifier les fichiers écrits" an archive that does not
// read back as written never takes its name. Archives are checked with the real 7-Zip.

#include "portable.h"

#include "../support.h"

#include "core/archive.h"

#include <QTemporaryDir>

namespace
{

// The password of a protection as TestZipProtection::setRun takes it.
QString PasswordOf(const QString &protection)
{
    return protection.mid(protection.indexOf(u':') + 1);
}

// A pass-through file system over a folder that gives 7-Zip's test ("7zz t") one wrong byte,
// in the middle of every working archive it reads: the medium lies when the archive is read
// back, as a failing stick does, while 7-Zip's packing reads and writes it faithfully.
const char OneWrongByteFs[] = R"py(
import errno, os, sys
from fusepy import FUSE, FuseOSError, Operations, fuse_get_context

class OneWrongByte(Operations):
    def __init__(self, root):
        self.root = root
    def _p(self, path):
        return os.path.join(self.root, path.lstrip('/'))
    def __call__(self, op, *args):
        try:
            return super().__call__(op, *args)
        except OSError as e:
            raise FuseOSError(e.errno or errno.EIO)
    def _testing(self):
        try:
            with open('/proc/%d/cmdline' % fuse_get_context()[2], 'rb') as f:
                argv = f.read().split(b'\0')
        except OSError:
            return False
        return len(argv) > 1 and argv[1] == b't'
    def getattr(self, path, fh=None):
        st = os.lstat(self._p(path))
        return {k: getattr(st, k) for k in ('st_mode', 'st_nlink', 'st_size', 'st_uid',
                                              'st_gid', 'st_atime', 'st_mtime', 'st_ctime')}
    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._p(path))
    def statfs(self, path):
        s = os.statvfs(self._p(path))
        return {k: getattr(s, k) for k in ('f_bavail', 'f_bfree', 'f_blocks', 'f_bsize',
                                             'f_favail', 'f_ffree', 'f_files', 'f_flag',
                                             'f_frsize', 'f_namemax')}
    def access(self, path, mode):
        if not os.access(self._p(path), mode):
            raise FuseOSError(errno.EACCES)
    def chmod(self, path, mode): os.chmod(self._p(path), mode)
    def chown(self, path, uid, gid): os.chown(self._p(path), uid, gid)
    def utimens(self, path, times=None): os.utime(self._p(path), times)
    def mkdir(self, path, mode): os.mkdir(self._p(path), mode)
    def rmdir(self, path): os.rmdir(self._p(path))
    def unlink(self, path): os.unlink(self._p(path))
    def rename(self, old, new): os.rename(self._p(old), self._p(new))
    def truncate(self, path, length, fh=None): os.truncate(self._p(path), length)
    def open(self, path, flags): return os.open(self._p(path), flags)
    def create(self, path, mode, fi=None):
        return os.open(self._p(path), os.O_RDWR | os.O_CREAT | os.O_TRUNC, mode)
    def read(self, path, size, offset, fh):
        data = bytearray(os.pread(fh, size, offset))
        middle = os.fstat(fh).st_size // 2 - offset
        if '.tarsel-' in path and 0 <= middle < len(data) and self._testing():
            data[middle] ^= 0xFF
        return bytes(data)
    def write(self, path, data, offset, fh): return os.pwrite(fh, data, offset)
    def flush(self, path, fh): return 0
    def fsync(self, path, datasync, fh): os.fsync(fh)
    def release(self, path, fh): os.close(fh)

FUSE(OneWrongByte(sys.argv[1]), sys.argv[2], foreground=True, nothreads=True, direct_io=True)
)py";

// The file system above mounted over a folder for the test's life.
class OneWrongByteMount
{
public:
    OneWrongByteMount(const QString &backing, const QString &mountPoint) : m_point(mountPoint)
    {
        const QString script = QFileInfo(backing).path() + QStringLiteral("/onewrongbyte.py");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(OneWrongByteFs) < 0) {
            m_error = file.errorString();
            return;
        }
        file.close();
        m_fs.setProcessChannelMode(QProcess::MergedChannels);
        m_fs.start(QStringLiteral("/usr/bin/python3"), {script, backing, mountPoint});
        m_fs.waitForStarted();
        for (int waited = 0; waited < 100 && m_fs.state() == QProcess::Running; ++waited) {
            if (mounted())
                return;
            m_fs.waitForFinished(100);
        }
        m_fs.kill();
        m_fs.waitForFinished();
        m_error = QStringLiteral("no mount after 10 s: ") + QString::fromUtf8(m_fs.readAll());
    }
    ~OneWrongByteMount()
    {
        if (m_fs.state() == QProcess::NotRunning)
            return;
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m_point});
        if (!m_fs.waitForFinished(10000)) {
            m_fs.kill();
            m_fs.waitForFinished();
        }
    }
    // Why the file system could not be mounted; empty once mounted.
    QString error() const { return m_error; }

private:
    bool mounted() const
    {
        return ContentOf(QStringLiteral("/proc/self/mounts"))
            .contains(' ' + QFile::encodeName(m_point) + " fuse");
    }

    QString m_point;
    QString m_error;
    QProcess m_fs;
};

// The encryption methods of an archive's files as 7-Zip lists them ("ZipCrypto", "AES-256"),
// or "-" for a file without encryption; each once, sorted.
QStringList EncryptionsOf(const QString &archive)
{
    QProcess list;
    list.start(SevenZipForTests(), {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    list.waitForFinished(60000);
    QStringList methods;
    bool folder = false;
    for (const QString &raw : QString::fromUtf8(list.readAllStandardOutput()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("Folder = ")))
            folder = line.endsWith(u'+');
        if (!line.startsWith(QStringLiteral("Method = ")) || folder)
            continue;
        const QString first = line.mid(9).section(u' ', 0, 0);
        const bool encrypted =
            first == QStringLiteral("ZipCrypto") || first.startsWith(QLatin1String("AES"));
        methods << (encrypted ? first : QStringLiteral("-"));
    }
    methods.removeDuplicates();
    methods.sort();
    return methods;
}

} // namespace

class TestZipProtection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void protectionsOfOneDay_data();
    void protectionsOfOneDay();
    void passwordSevenZipCannotTake_data();
    void passwordSevenZipCannotTake();
    void archiveTestedBeforeItTakesItsName_data();
    void archiveTestedBeforeItTakesItsName();

private:
    // An unattended archive run of the source into target, protected as protection says: "-"
    // for none, "zc:password" for ZipCrypto, "aes:password" for AES-256.
    void setRun(const QString &protection, const QString &target);
    // The day's archive in target, and those beside it: "_2" for number 2.
    QString archive(const QString &target, int number) const
    {
        const QString name = ArchiveName(UserComputerTag(), m_source, QDate::currentDate());
        return target +
               (number == 1 ? name : name.chopped(4) + QStringLiteral("_%1.ZIP").arg(number));
    }
    // Writes one more file of today into the source.
    void writeTodaysFile(const QString &name, const QByteArray &content)
    {
        QVERIFY(WriteStampedFile(m_source + name, content,
                                 QDateTime(QDate::currentDate(), QTime(8, 0))));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PortableCopy> m_app;
    QString m_source;
    QString m_target;
};

void TestZipProtection::init()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    AwayFromMidnight();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/Site/");
    m_target = m_dir->path() + QStringLiteral("/archives/");
    QVERIFY(QDir().mkpath(m_target));
    m_app = std::make_unique<PortableCopy>(m_dir->path() + QStringLiteral("/programme"));
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipForTests());
}

void TestZipProtection::setRun(const QString &protection, const QString &target)
{
    m_app->setUnattendedRun(m_source, target, true);
    const QString password = PasswordOf(protection);
    m_app->setOption("chk_Zip_PW", protection != QStringLiteral("-"));
    m_app->setOption("chk_Zip_AES", protection.startsWith(QStringLiteral("aes:")));
    m_app->environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), password);
}

void TestZipProtection::protectionsOfOneDay_data()
{
    QTest::addColumn<QStringList>("runs");    // each run's protection, as setRun takes it
    QTest::addColumn<QList<int>>("archives"); // the archive each run wrote: 1 the day's, 2 "_2"

    QTest::newRow("unprotected, then protected")
        << QStringList{"-", "zc:pomme"} << QList<int>{1, 2};
    QTest::newRow("protected, then unprotected")
        << QStringList{"zc:pomme", "-"} << QList<int>{1, 2};
    QTest::newRow("two passwords, then the first again")
        << QStringList{"zc:pomme", "zc:poire", "zc:pomme"} << QList<int>{1, 2, 1};
    QTest::newRow("ZipCrypto, then AES-256 under the same password")
        << QStringList{"zc:pomme", "aes:pomme", "zc:pomme"} << QList<int>{1, 2, 1};
    QTest::newRow("AES-256 twice, then another password")
        << QStringList{"aes:pomme", "aes:pomme", "aes:poire"} << QList<int>{1, 1, 2};
    QTest::newRow("unprotected twice") << QStringList{"-", "-"} << QList<int>{1, 1};
}

// Each protection of the day has its archive; a run adds to the one protected alike and leaves
// the others byte for byte as they were.
void TestZipProtection::protectionsOfOneDay()
{
    QFETCH(QStringList, runs);
    QFETCH(QList<int>, archives);
    QStringList written;
    for (int run = 0; run < runs.size(); ++run) {
        const QString name = QStringLiteral("fichier%1.txt").arg(run);
        writeTodaysFile(name, name.toUtf8());
        written << name;
        QMap<int, QByteArray> before;
        for (int number = 1; number <= 3; ++number)
            before[number] = ContentOf(archive(m_target, number));
        setRun(runs[run], m_target);
        int exitCode = -1;
        QString errors;
        QVERIFY2(m_app->run(exitCode, errors), "the program did not end by itself");
        QVERIFY2(exitCode == 0, qPrintable(runs[run] + QStringLiteral(": ") + errors));

        const int number = archives[run];
        const QString made = archive(m_target, number);
        QCOMPARE(ArchivedFiles(made), written);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (it.key() != number)
                QCOMPARE(ContentOf(archive(m_target, it.key())), it.value());
        const QString password = PasswordOf(runs[run]);
        if (runs[run] == QStringLiteral("-")) {
            QCOMPARE(EncryptionsOf(made), QStringList{QStringLiteral("-")});
            QCOMPARE(RunSevenZip({QStringLiteral("t"), made}), 0);
        } else {
            const bool aes = runs[run].startsWith(QStringLiteral("aes:"));
            QCOMPARE(EncryptionsOf(made),
                     QStringList{aes ? QStringLiteral("AES-256") : QStringLiteral("ZipCrypto")});
            QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-p") + password, made}), 0);
            QVERIFY(RunSevenZip({QStringLiteral("t"), made}) != 0);
            QVERIFY(RunSevenZip({QStringLiteral("t"), QStringLiteral("-pfaux"), made}) != 0);
        }
    }
    // Only the archives: no working archive is left beside them.
    QStringList names;
    for (const int number : archives)
        names << QFileInfo(archive(m_target, number)).fileName();
    names.removeDuplicates();
    names.sort();
    QCOMPARE(QDir(m_target).entryList(QDir::Files | QDir::Hidden), names);
}

void TestZipProtection::passwordSevenZipCannotTake_data()
{
    QTest::addColumn<QString>("protection");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("refusal"); // the error output's line, a pattern; "" when taken

    const QString notAscii = QStringLiteral(
        "^Mot de passe refusé : 7-Zip ne protège une archive ZIP qu'avec les caractères ASCII "
        "imprimables \\(lettres sans accents, chiffres, signes, espace\\), pas « %1 », archive "
        "non créée$");
    const QString accented = notAscii.arg(QStringLiteral("é"));
    QTest::newRow("accented, ZipCrypto") << QStringLiteral("zc:été2026") << 2 << accented;
    QTest::newRow("accented, AES-256") << QStringLiteral("aes:été2026") << 2 << accented;
    QTest::newRow("a tab") << QStringLiteral("zc:a\tb") << 2
                           << notAscii.arg(QStringLiteral("U\\+0009"));
    const QString hundred(100, u'x');
    QTest::newRow("100 characters, AES-256")
        << QStringLiteral("aes:") + hundred << 2
        << QStringLiteral("^Mot de passe refusé : le chiffrement AES-256 de 7-Zip en prend au "
                          "plus 99 caractères, celui-ci en a 100, archive non créée$");
    QTest::newRow("100 characters, ZipCrypto") << QStringLiteral("zc:") + hundred << 0 << QString();
    QTest::newRow("signs and spaces, AES-256")
        << QStringLiteral("aes: ~!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}") << 0 << QString();
}

// A password 7-Zip would refuse ends an unattended run before 7-Zip starts; what it takes makes
// an archive that opens with it.
void TestZipProtection::passwordSevenZipCannotTake()
{
    QFETCH(QString, protection);
    QFETCH(int, exitCode);
    QFETCH(QString, refusal);
    const QString started = m_dir->path() + QStringLiteral("/7zz-lance");
    const QString sevenZip = ShellScript(
        m_dir->path() + QStringLiteral("/7zz-relais"),
        QStringLiteral("touch '%1'\nexec '%2' \"$@\"").arg(started, SevenZipForTests()).toUtf8());
    QVERIFY(!sevenZip.isEmpty());
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), sevenZip);
    writeTodaysFile(QStringLiteral("a.txt"), "a");
    setRun(protection, m_target);

    int code = -1;
    PortableCopy::Report report;
    QVERIFY2(m_app->runReport(code, report), "the program did not end by itself");
    QVERIFY2(code == exitCode, qPrintable(report.errors));
    if (exitCode == 2) {
        CheckErrorLines(report.lines, {refusal});
        QVERIFY(!QFileInfo::exists(started));
        QCOMPARE(QDir(m_target).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    const QString made = archive(m_target, 1);
    QCOMPARE(ArchivedFiles(made), QStringList{QStringLiteral("a.txt")});
    QCOMPARE(
        RunSevenZip({QStringLiteral("t"), QStringLiteral("-p") + PasswordOf(protection), made}), 0);
}

void TestZipProtection::archiveTestedBeforeItTakesItsName_data()
{
    QTest::addColumn<bool>("wrongByte");     // the target gives 7-Zip's test one wrong byte
    QTest::addColumn<bool>("dayArchive");    // an archive of the day exists before the run
    QTest::addColumn<QString>("protection"); // as setRun takes it

    const QString none = QStringLiteral("-");
    QTest::newRow("sound medium, protected") << false << true << QStringLiteral("aes:pomme");
    QTest::newRow("sound medium") << false << false << none;
    QTest::newRow("one wrong byte, new archive") << true << false << none;
    QTest::newRow("one wrong byte, the day's archive stays") << true << true << none;
}

// With "Vérifier les fichiers écrits" 7-Zip tests the working archive, password on its input;
// an archive that fails is an "Echec" with 7-Zip's words, the working archive goes and the day's
// archive stays as it was.
void TestZipProtection::archiveTestedBeforeItTakesItsName()
{
    QFETCH(bool, wrongByte);
    QFETCH(bool, dayArchive);
    QFETCH(QString, protection);
    const QString backing = m_dir->path() + QStringLiteral("/support/");
    const QString mounted = m_dir->path() + QStringLiteral("/cle/");
    QVERIFY(QDir().mkpath(backing) && QDir().mkpath(mounted));
    std::unique_ptr<OneWrongByteMount> mount;
    if (wrongByte) {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
            CANNOT_SET_UP("no /dev/fuse for the file system that gives one wrong byte");
        mount = std::make_unique<OneWrongByteMount>(backing.chopped(1), mounted.chopped(1));
        if (!mount->error().isEmpty())
            CANNOT_SET_UP(qPrintable(QStringLiteral("the file system that gives one wrong byte "
                                                    "cannot be mounted (python3-fusepy): ") +
                                     mount->error()));
    }
    const QString target = wrongByte ? mounted : backing;
    // Files 7-Zip stores as they are: the wrong byte falls in one of them.
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + i / 13 * 104729) % 251);
    writeTodaysFile(QStringLiteral("premier.bin"), noise);
    QByteArray earlier;
    int exitCode = -1;
    PortableCopy::Report report;
    if (dayArchive) {
        setRun(protection, target);
        QVERIFY2(m_app->runReport(exitCode, report), "the program did not end by itself");
        QCOMPARE(exitCode, 0);
        earlier = ContentOf(archive(backing, 1));
        writeTodaysFile(QStringLiteral("second.bin"), noise + "2");
    }
    setRun(protection, target);
    m_app->setOption("chk_Verify", true);
    QVERIFY2(m_app->runReport(exitCode, report), "the program did not end by itself");

    const QString made = archive(backing, 1);
    if (!wrongByte) {
        QVERIFY2(exitCode == 0, qPrintable(report.errors));
        QCOMPARE(ArchivedFiles(made).size(), dayArchive ? 2 : 1);
        const QString password = PasswordOf(protection);
        QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-p") + password, made}), 0);
        return;
    }
    QVERIFY2(exitCode == 1, qPrintable(report.errors));
    CheckErrorLines(report.lines,
                    {QStringLiteral("^Echec : .*%1 : Vérification de l'archive : 7-Zip code 2 "
                                    "Erreur fatale ! : .*(CRC Failed|Data Error)")
                         .arg(QRegularExpression::escape(QFileInfo(made).fileName()))});
    if (dayArchive) {
        QCOMPARE(ContentOf(made), earlier);
        QCOMPARE(RunSevenZip({QStringLiteral("t"), made}), 0);
    }
    QCOMPARE(QDir(backing).entryList(QDir::Files | QDir::Hidden),
             dayArchive ? QStringList{QFileInfo(made).fileName()} : QStringList());
}

QTEST_GUILESS_MAIN(TestZipProtection)
#include "tst_zipprotection.moc"
