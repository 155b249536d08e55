// The built program started unattended, as a scheduler starts it, over trees that make it fail
// in the ways a backup fails: it always ends by itself, its exit code says whether everything was
// transferred (0), something failed (1) or the run could not start (2), and its error output holds
// the failures and one summary line.

#include "portable.h"
#include "traced.h"

#include "../support.h"

#include "core/archive.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <locale.h>
#include <pwd.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

const QDateTime Today()
{
    return QDateTime(QDate::currentDate(), QTime(9, 30));
}

// The system's words for the error in the locale of a scheduler's run: English.
QString SystemText(int error)
{
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QString text = QString::fromLocal8Bit(::strerror_l(error, c));
    ::freelocale(c);
    return text;
}

// The pattern of a reason: its French words, then the system's in parentheses.
QString Reason(const QString &words, int error)
{
    return QRegularExpression::escape(words + QStringLiteral(" (") + SystemText(error) + u')');
}

// A small volume of its own (tmpfs) mounted on a folder while the object lives.
class SmallVolume
{
public:
    explicit SmallVolume(const QString &folder) : m_folder(folder)
    {
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"), QStringLiteral("size=512k"),
                                       QStringLiteral("tarsel-test"), folder}) == 0;
    }
    ~SmallVolume()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool mounted() const { return m_mounted; }
    bool makeReadOnly() const
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder}) ==
               0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

QStringList ErrorLines(const QString &errors)
{
    return errors.split(u'\n', Qt::SkipEmptyParts);
}

// The entries of a tree, relative to it, sorted; links to folders are not entered.
QStringList EntriesIn(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next().mid(folder.size());
    entries.sort();
    return entries;
}

} // namespace

class TestUnattended : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void runEndsWithItsOutcome_data();
    void runEndsWithItsOutcome();
    void sourceGoneBeforeItsCopy();
    void entriesThatAreNotFiles_data();
    void entriesThatAreNotFiles();

private:
    void setUp(bool zip);
    // The run as the account numbered uid, which mode bits stop and limits hold for: the folders
    // are opened to it and it reads the settings file named after it. processes: its limit on
    // processes and threads, none when 0.
    void runAs(uid_t uid, rlim_t processes);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PortableCopy> m_app;
    std::unique_ptr<QTemporaryDir> m_shm;
    // Last: unmounted before the folders above go.
    std::unique_ptr<SmallVolume> m_volume;
    QString m_source;
    QString m_target;
    QString m_temp;
    QString m_userTag; // the user and computer of the run, which name its archive
};

void TestUnattended::init()
{
    AwayFromMidnight();
    m_volume.reset();
    m_shm.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->path() + QStringLiteral("/source/");
    m_target = m_dir->path() + QStringLiteral("/cible/");
    m_temp = m_dir->path() + QStringLiteral("/temp/");
    QDir().mkpath(m_source);
    QDir().mkpath(m_target);
    QDir().mkpath(m_temp);
    m_app = std::make_unique<PortableCopy>(m_dir->path() + QStringLiteral("/programme"));
    m_app->environment.insert(QStringLiteral("TMPDIR"), m_temp);
    m_app->environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"), QString());
    // A scheduler's locale, whose system words are English: the reasons are French all the same.
    m_app->environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    m_app->environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    m_userTag = UserComputerTag();
}

void TestUnattended::setUp(bool zip)
{
    m_app->setUnattendedRun(m_source, m_target, zip);
    m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), SevenZipForTests());
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("a.txt"), "a", Today()));
    QVERIFY(WriteStampedFile(m_source + QStringLiteral("sous/b.txt"), "b", Today()));
}

void TestUnattended::runAs(uid_t uid, rlim_t processes)
{
    for (const QString &open : {m_dir->path(), m_source, m_source + QStringLiteral("sous"),
                                m_target, m_temp, m_app->folder()})
        QVERIFY(::chmod(QFile::encodeName(open), 0777) == 0);
    m_app->environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    const passwd *account = ::getpwuid(uid);
    m_userTag = (account ? QString::fromLocal8Bit(account->pw_name) : QStringLiteral("Inconnu")) +
                u'-' + ComputerName();
    const QString settings =
        m_app->folder() + QStringLiteral("/tarsel@") + m_userTag + QStringLiteral(".INI");
    QVERIFY(QFile::copy(m_app->settingsFile(), settings));
    QVERIFY(::chmod(QFile::encodeName(settings), 0666) == 0);
    m_app->childSetup = [uid, processes] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(99);
        const rlimit limit{processes, processes};
        if (processes > 0 && ::setrlimit(RLIMIT_NPROC, &limit) != 0)
            ::_exit(99);
    };
}

void TestUnattended::runEndsWithItsOutcome_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("zip");
    QTest::addColumn<int>("exitCode");
    // Each line of the error output matches one of these, and each matches a line. The summary
    // line is checked apart.
    QTest::addColumn<QStringList>("lines");

    const QString missing =
        QStringLiteral("^Echec : .*\\.ZIP : ERREUR : 1 fichier\\(s\\) n'ont pas "
                       "pu être copiés dans le dossier temporaire et manquent "
                       "dans l'archive$");
    QTest::newRow("clean copy") << "" << false << 0 << QStringList();
    // No display, no desktop to open the target on: nothing to report either.
    QTest::newRow("clean copy, destination to open")
        << "open destination" << false << 0 << QStringList();
    QTest::newRow("clean archive") << "" << true << 0 << QStringList{"^Compression OK$"};
    QTest::newRow("missing source")
        << "missing source" << false << 2
        << QStringList{"^Le dossier SOURCE n'existe pas ! .*absent/ Veuillez choisir un dossier "
                       "SOURCE$"};
    QTest::newRow("missing target")
        << "missing target" << true << 2
        << QStringList{"^Le dossier CIBLE n'existe pas ! .*absent/ Veuillez choisir un dossier "
                       "CIBLE$"};
    QTest::newRow("same folders")
        << "same folders" << false << 2
        << QStringList{"^Les dossiers \"Source\" et \"Destination\" sont les mêmes !$"};
    QTest::newRow("target file blocked by a folder")
        << "folder in the way" << false << 1
        << QStringList{"^Echec : .*/source/a\\.txt : cible \".*/cible/a\\.txt\" : " +
                       SystemText(EISDIR) + "$"};
    QTest::newRow("log that cannot be written")
        << "log blocked" << false << 1
        << QStringList{
               "^ERR:btn_SELExecute =>Impossible de créer le fichier .*LISTE_FICHIERS\\.LOG"};
    QTest::newRow("folder that cannot be listed")
        << "unreadable folder" << false << 1
        << QStringList{"^Echec : .*/source/secret/ : " + Reason("accès refusé", EACCES) + "$"};
    // An account at its limit on processes: the walk lists its folders without readers ahead,
    // the copy without workers; with no thread at all for the copy, the run says so and ends.
    QTest::newRow("a single thread to spare")
        << "a single thread to spare" << false << 0 << QStringList();
    QTest::newRow("no thread to spare")
        << "no thread to spare" << false << 1
        << QStringList{"^ERR:btn_OKExecute =>" + SystemText(EAGAIN) + "$"};
    QTest::newRow("path too long for the system")
        << "long path" << false << 1
        << QStringList{"^Echec : .*/source/n{200}/.*/f{200} : " + SystemText(ENAMETOOLONG) + "$"};
    QTest::newRow("staging on a volume too small")
        << "small volume" << true << 1
        << QStringList{"^Echec : .*/gros\\.bin : " + Reason("fichier trop grand", EFBIG) + "$",
                       missing};
    QTest::newRow("unreadable file in an archive")
        << "unreadable file" << true << 1
        << QStringList{"^Echec : .*/source/secret\\.txt : " + Reason("accès refusé", EACCES) + "$",
                       missing};
    QTest::newRow("full target") << "full target" << false << 1
                                 << QStringList{"^Echec : .*/source/gros\\.bin : " +
                                                Reason("disque plein", ENOSPC) + "$"};
    QTest::newRow("read-only target")
        << "read-only target" << false << 1
        << QStringList{"^Echec : .*/source/(a|sous/b)\\.txt : " +
                       Reason("support en lecture seule", EROFS) + "$"};
    QTest::newRow("temporary folder without room for the selection")
        << "no room" << true << 1
        << QStringList{"^Espace insuffisant dans le dossier temporaire \".*/temp/\" : .* Mo "
                       "libres pour .* Mo à copier$"};
    QTest::newRow("7-Zip missing")
        << "7-Zip missing" << true << 2
        << QStringList{"^Localisez le fichier 7z\\.exe$",
                       "^ERR:btn_SELExecute =>7-Zip est introuvable : .*/absent/7zz n'existe "
                       "pas\\. Lieux essayés : \\./7z, puis 7zz, 7z et 7za dans les dossiers du "
                       "PATH\\.$"};
    QTest::newRow("7-Zip fails") << "7-Zip fails" << true << 1
                                 << QStringList{
                                        "^Echec : .*\\.ZIP : 7-Zip code 2 Erreur fatale !$"};
    QTest::newRow("no password")
        << "no password" << true << 2
        << QStringList{"^Mot de passe : la variable TARSEL_ZIP_PASSWORD n'est pas définie, "
                       "archive non créée$"};
    QTest::newRow("password from the environment")
        << "password" << true << 0 << QStringList{"^Compression OK$"};
}

void TestUnattended::runEndsWithItsOutcome()
{
    QFETCH(QString, fault);
    QFETCH(bool, zip);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lines);

    // A start without display has no picker to offer for 7-Zip.
    if (m_app->scheduled)
        lines.removeAll(QStringLiteral("^Localisez le fichier 7z\\.exe$"));
    setUp(zip);
    if (fault == "open destination") {
        m_app->setOption("chk_OPEN", true);
    } else if (fault == "missing source") {
        m_app->set(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"),
                   m_dir->path() + QStringLiteral("/absent/"));
    } else if (fault == "missing target") {
        m_app->set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"),
                   m_dir->path() + QStringLiteral("/absent/"));
    } else if (fault == "same folders") {
        m_app->set(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), m_source);
    } else if (fault == "folder in the way") {
        QVERIFY(QDir().mkpath(m_target + QStringLiteral("a.txt")));
    } else if (fault == "log blocked") {
        QVERIFY(QDir().mkpath(m_app->folder() + QStringLiteral("/LISTE_FICHIERS.LOG")));
    } else if (fault == "unreadable file") {
        // The program runs as an ordinary account, which mode bits stop, as for a folder.
        QVERIFY(WriteStampedFile(m_source + QStringLiteral("secret.txt"), "s", Today()));
        QVERIFY(::chmod(QFile::encodeName(m_source + QStringLiteral("secret.txt")), 0) == 0);
        if (::geteuid() == 0)
            runAs(65534, 0);
    } else if (fault == "unreadable folder") {
        // Mode bits do not stop the superuser: the program then runs as an ordinary account.
        QVERIFY(WriteStampedFile(m_source + QStringLiteral("secret/c.txt"), "c", Today()));
        QVERIFY(::chmod(QFile::encodeName(m_source + QStringLiteral("secret")), 0) == 0);
        if (::geteuid() == 0)
            runAs(65534, 0);
    } else if (fault == "a single thread to spare" || fault == "no thread to spare") {
        // An account that runs nothing else, so that the limit counts the program's threads only.
        REQUIRE_SUPERUSER("only the superuser can run the program as an unused account");
        runAs(64123, fault == "no thread to spare" ? 1 : 2);
    } else if (fault == "long path") {
        // The folder can be listed, but the path of its file is longer than the system takes.
        QString deep = m_source;
        while (deep.size() < 3900)
            deep += QString(200, u'n') + u'/';
        QVERIFY(QDir().mkpath(deep));
        const QString name = QString(200, u'f');
        const int folder = ::open(QFile::encodeName(deep), O_RDONLY | O_DIRECTORY);
        QVERIFY(folder >= 0);
        const int file = ::openat(folder, QFile::encodeName(name), O_CREAT | O_WRONLY, 0644);
        QVERIFY(file >= 0);
        ::close(file);
        const timespec today[2] = {{Today().toSecsSinceEpoch(), 0},
                                   {Today().toSecsSinceEpoch(), 0}};
        QVERIFY(::utimensat(folder, QFile::encodeName(name), today, 0) == 0);
        ::close(folder);
    } else if (fault == "no room") {
        // A sparse file of a tebibyte, more than the temporary folder has on its own volume.
        QFile huge(m_source + QStringLiteral("enorme.img"));
        QVERIFY(huge.open(QIODevice::ReadWrite) && huge.resize(qint64(1) << 40));
        QVERIFY(huge.setFileTime(Today(), QFileDevice::FileModificationTime));
        huge.close();
        m_shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarsel-test-XXXXXX"));
        QVERIFY2(m_shm->isValid(), "no folder on another volume for the temporary files");
        m_app->environment.insert(QStringLiteral("TMPDIR"),
                                  m_shm->path() + QStringLiteral("/temp"));
        QVERIFY(QDir().mkpath(m_shm->path() + QStringLiteral("/temp")));
    } else if (fault == "small volume") {
        QVERIFY(WriteStampedFile(m_source + QStringLiteral("gros.bin"), QByteArray(1 << 20, 'g'),
                                 Today()));
        // Staging on the source's own volume links the files instead of writing them: the
        // temporary folder lies on another volume, the shared-memory one, where they are written.
        m_shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tarsel-test-XXXXXX"));
        QVERIFY2(m_shm->isValid(), "no folder on another volume for the temporary files");
        m_app->environment.insert(QStringLiteral("TMPDIR"),
                                  m_shm->path() + QStringLiteral("/temp"));
        QVERIFY(QDir().mkpath(m_shm->path() + QStringLiteral("/temp")));
        m_app->childSetup = [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256 * 1024, 256 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(99);
        };
    } else if (fault == "full target" || fault == "read-only target") {
        REQUIRE_SUPERUSER("only the superuser mounts a volume");
        m_volume = std::make_unique<SmallVolume>(m_target);
        QVERIFY2(m_volume->mounted(), "no small volume mounted on the target");
        if (fault == "full target") {
            QVERIFY(WriteStampedFile(m_source + QStringLiteral("gros.bin"),
                                     QByteArray(1 << 20, 'g'), Today()));
        } else {
            QVERIFY(QDir().mkpath(m_target + QStringLiteral("sous")));
            QVERIFY2(m_volume->makeReadOnly(), "the small volume stays writable");
        }
    } else if (fault == "7-Zip missing") {
        m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"),
                   m_dir->path() + QStringLiteral("/absent/7zz"));
    } else if (fault == "7-Zip fails") {
        const QString fake = m_dir->path() + QStringLiteral("/faux7zz");
        QFile script(fake);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 2\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        m_app->set(QStringLiteral("OPTIONS"), QStringLiteral("SEVENZIP_EXE"), fake);
    } else if (fault == "no password" || fault == "password") {
        m_app->setOption("chk_Zip_PW", true);
        if (fault == "password")
            m_app->environment.insert(QStringLiteral("TARSEL_ZIP_PASSWORD"),
                                      QStringLiteral("s3cret mot"));
    }

    int code = -1;
    PortableCopy::Report report;
    QVERIFY2(m_app->runReport(code, report, 60000),
             "the unattended run did not end by itself with a summary");
    const QString &errors = report.errors;
    const QStringList &errorLines = report.lines;
    const QString &summary = report.summary;
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : ")) &&
                 summary.endsWith(QStringLiteral(" ; code %1").arg(exitCode)),
             qPrintable(errors));
    CheckErrorLines(errorLines, lines);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(code, exitCode);

    const QString archive = m_target + ArchiveName(m_userTag, m_source, QDate::currentDate());
    // A file that could not be staged is missing from an archive of the others.
    const bool partial = fault == "small volume" || fault == "unreadable file";
    if (zip && fault != "missing target")
        QCOMPARE(QFileInfo::exists(archive), exitCode == 0 || partial);
    if (partial) {
        QCOMPARE(ArchivedFiles(archive), (QStringList{"a.txt", "sous/b.txt"}));
        QVERIFY2(
            summary.startsWith(QStringLiteral("Bilan : 2 Créé, 0 Remplacé, 0 Conservé, 0 "
                                              "Ignoré, 1 Echec, 0 non traité ; 1 échec(s) ; ")),
            qPrintable(summary));
    }
    if ((fault.isEmpty() || fault == "log blocked" || fault == "a single thread to spare") &&
        !zip) {
        QVERIFY(QFileInfo(m_target + QStringLiteral("sous/b.txt")).isFile());
        QVERIFY(summary.startsWith(QStringLiteral("Bilan : 2 Créé, 0 Remplacé")));
    }
    if (fault == "folder in the way" || fault == "unreadable folder") {
        // The other files were copied all the same.
        QVERIFY(QFileInfo(m_target + QStringLiteral("sous/b.txt")).isFile());
        QVERIFY2(summary.contains(QStringLiteral(" ; 1 échec(s) ; ")), qPrintable(summary));
    }
    if (fault == "7-Zip missing") // nothing was staged
        QCOMPARE(QDir(m_temp).entryList({QStringLiteral("*.ZIP")}, QDir::AllEntries),
                 QStringList());
    if (fault == "password") {
        QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-ps3cret mot"), archive}), 0);
        QVERIFY(RunSevenZip({QStringLiteral("t"), QStringLiteral("-pfaux"), archive}) != 0);
    }
}

// A file selected by the walk but gone when its turn comes to be copied is a counted failure. The
// program runs under ptrace: the walk has ended when the copy first opens a source file, and the
// thread that opens the sources is held there while the file goes. The file is that one, or one
// whose turn comes after it: either way its copy finds it gone.
void TestUnattended::sourceGoneBeforeItsCopy()
{
    setUp(false);
    const QString gone = m_source + QStringLiteral("sous/b.txt");
    const QByteArray source = QFile::encodeName(m_source);
    const QString errorFile = m_dir->path() + QStringLiteral("/erreurs.txt");
    const QByteArray errors = QFile::encodeName(errorFile);

    const pid_t pid = StartTraced(*m_app, [&errors] {
        const int out = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return out >= 0 && ::dup2(out, 2) == 2;
    });
    QVERIFY2(pid > 0, "the program could not be started under ptrace");
    // A file opened in the source: a folder is opened with O_DIRECTORY, a file without.
    const auto opensSourceFile = [&source](pid_t tid, const __ptrace_syscall_info &info) {
        const auto &args = info.entry.args;
#ifdef SYS_open
        if (info.entry.nr == SYS_open)
            return (args[1] & O_DIRECTORY) == 0 &&
                   TracedPath(tid, std::uint64_t(std::int64_t(AT_FDCWD)), args[0])
                       .startsWith(source);
#endif
        return info.entry.nr == SYS_openat && (args[2] & O_DIRECTORY) == 0 &&
               TracedPath(tid, args[0], args[1]).startsWith(source);
    };
    bool removed = false;
    const TracedEnd run =
        RunTracedHolding(pid, opensSourceFile, [&] { removed = QFile::remove(gone); });
    QVERIFY2(run.held, "the copy never opened a source file");
    QVERIFY(removed);
    QVERIFY2(run.exited, "the unattended run did not end by itself");

    const QStringList lines = ErrorLines(QString::fromLocal8Bit(ContentOf(errorFile)));
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.first(), "Echec : " + gone + " : introuvable (" + SystemText(ENOENT) + ")");
    QVERIFY2(lines.last().startsWith(
                 QStringLiteral("Bilan : 1 Créé, 0 Remplacé, 0 Conservé, 0 Ignoré, 1 Echec, 0 non "
                                "traité ; 1 échec(s) ; ")),
             qPrintable(lines.last()));
    QCOMPARE(ContentOf(m_target + QStringLiteral("a.txt")), QByteArray("a"));
}

void TestUnattended::entriesThatAreNotFiles_data()
{
    QTest::addColumn<QString>("source");
    // Each line of the error output but the summary matches one of these, and each matches one.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("copied");

    const QStringList both{"a.txt", "sous", "sous/b.txt"};
    QTest::newRow("pipe, socket and device")
        << "specials"
        << QStringList{"^3 fichier\\(s\\) spéciaux \\(tubes, sockets, périphériques\\) non "
                       "sélectionné\\(s\\)$"}
        << both;
    // One line counts the links; the log names them.
    QTest::newRow("links")
        << "links"
        << QStringList{"^3 lien\\(s\\) symbolique\\(s\\) non suivi\\(s\\), listés dans "
                       ".*/LISTE_FICHIERS\\.LOG$"}
        << QStringList{"a.txt", "lien.txt", "sous", "sous/b.txt"};
    QTest::newRow("selection only") << "selection only" << QStringList() << QStringList();
}

// A scheduler's start (no variable but those set, hence no display) over a source that holds
// entries that are not files: pipes, sockets and devices are left out and counted, links to
// folders and links that lead nowhere are named and not followed, a link to a file is copied as
// its content; none of them fails the run. A start that only selects copies nothing and ends with
// 0 too.
void TestUnattended::entriesThatAreNotFiles()
{
    QFETCH(QString, source);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, copied);

    setUp(false);
    const QString outside = m_dir->path() + QStringLiteral("/ailleurs/");
    QVERIFY(WriteStampedFile(outside + QStringLiteral("c.txt"), "c", Today()));
    const auto native = [](const QString &path) { return QFile::encodeName(path); };
    if (source == "specials") {
        QVERIFY(::mkfifo(native(m_source + QStringLiteral("tube")), 0644) == 0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = native(m_source + QStringLiteral("sous/prise"));
        QVERIFY(socketPath.size() < qsizetype(sizeof address.sun_path));
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        QVERIFY2(bound == 0, strerror(errno));
        // The numbers of /dev/null; only the superuser may make a device.
        QVERIFY2(::mknod(native(m_source + QStringLiteral("sous/nul")), S_IFCHR | 0644,
                         makedev(1, 3)) == 0,
                 strerror(errno));
    } else if (source == "links") {
        QVERIFY(
            QFile::link(m_source + QStringLiteral("sous"), m_source + QStringLiteral("dedans")));
        QVERIFY(QFile::link(outside, m_source + QStringLiteral("dehors")));
        QVERIFY(QFile::link(outside + QStringLiteral("absent.txt"),
                            m_source + QStringLiteral("sous/mort.txt")));
        QVERIFY(
            QFile::link(outside + QStringLiteral("c.txt"), m_source + QStringLiteral("lien.txt")));
    } else if (source == "selection only") {
        m_app->setOption("chk_AutoCopy", false);
    }
    m_app->scheduled = true;

    int code = -1;
    PortableCopy::Report report;
    QVERIFY2(m_app->runReport(code, report, 60000),
             "the unattended run did not end by itself with a summary");
    const QString &errors = report.errors;
    const QStringList &errorLines = report.lines;
    const QString &summary = report.summary;
    QVERIFY2(summary.startsWith(QStringLiteral("Bilan : ")) &&
                 summary.contains(QStringLiteral(" 0 Echec, ")) &&
                 summary.contains(QStringLiteral(" ; 0 échec(s) ; ")),
             qPrintable(errors));
    QCOMPARE(errorLines.size(), lines.size());
    for (const QString &pattern : lines)
        QVERIFY2(errorLines.filter(QRegularExpression(pattern)).size() == 1,
                 qPrintable(pattern + QStringLiteral(" not once in:\n") + errors));
    QCOMPARE(code, 0);
    QCOMPARE(EntriesIn(m_target), copied);
    if (source == "links") {
        QVERIFY2(!errors.contains(QStringLiteral("lien non suivi")), qPrintable(errors));
        const QByteArray log = ContentOf(m_app->folder() + QStringLiteral("/LISTE_FICHIERS.LOG"));
        for (const char *link : {"dedans", "dehors", "sous/mort.txt"})
            QVERIFY2(
                log.contains("\r\nlien non suivi : " + QFile::encodeName(m_source) + link + "\r\n"),
                log.constData());
        QVERIFY(!QFileInfo(m_target + QStringLiteral("lien.txt")).isSymLink());
        QCOMPARE(ContentOf(m_target + QStringLiteral("lien.txt")), QByteArray("c"));
    }
}

QTEST_GUILESS_MAIN(TestUnattended)
#include "tst_unattended.moc"
