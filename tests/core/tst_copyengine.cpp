/*
 * Tests the copy engine end to end on real files in a temporary folder: splitting paths, the words
 * each row of the list receives, the keep-newer rule by the time step of the target's file system,
 * name clashes by letter case, and how a copy replaces, fails, is stopped or is checked.
 * RecordingSink receives every call the engine makes, per row and in order, so a test compares
 * what the engine reported against what it expected. init gives each test fresh source and target
 * folders; MakeFile and SetUtcTime build files with exact modification times, since most decisions
 * rest on times to the millisecond.
 */
#include "core/copyengine.h"
#include "core/error.h"
#include "core/platform/platform.h"

#include "../support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{

// Marks a row with no target file; LLONG_MIN lies far outside any time offset used in these
// tables.
constexpr qint64 NoTarget = LLONG_MIN;
const qint64 SourceTime = 1647340245123; // a UTC time with milliseconds

void SetUtcTime(const QString &path, qint64 utcMsecs)
{
    // Splits milliseconds into whole seconds and nanoseconds: 1647340245123 gives 1647340245 s and
    // 123000000 ns, and both access and modification times get that value.
    const timespec time{time_t(utcMsecs / 1000), long(utcMsecs % 1000) * 1000000};
    const timespec times[2] = {time, time};
    // AT_FDCWD with flag 0 resolves a relative path from the current folder and follows links.
    QVERIFY2(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0,
             qPrintable(path));
}

void MakeFile(const QString &path, const QByteArray &content, qint64 utcMsecs = SourceTime)
{
    // Makes any missing parent folders first, so a path several levels down can be written in one
    // call.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
    file.close();
    // The time is set after the content is written and the file closed, so no later write moves
    // it.
    SetUtcTime(path, utcMsecs);
}

// Every word a row receives, in order; the first pass's folder mark reads "grid:Créé".
class RecordingSink : public CopySink
{
public:
    // history has one word list per row; gridRows, unlimited by default, is the row count from
    // which setRowResult throws, which lets a test make the sink itself fail.
    explicit RecordingSink(int rows, int gridRows = INT_MAX) : history(rows), m_gridRows(gridRows)
    {
    }
    void setRowResult(int row, RowResult result, bool gridOnly) override
    {
        const QString word = RowResultWord(result);
        // A row past the grid throws TarselError like an out-of-range list index, before anything
        // is recorded for it.
        if (row >= m_gridRows)
            throw TarselError(QStringLiteral("Index de liste hors limites (%1)").arg(row));
        // Words meant only for the grid get a grid: prefix, so both kinds of call stay apart in
        // one history.
        history[row] << (gridOnly ? "grid:" + word : word);
        events << QStringLiteral("%1 %2").arg(row).arg(history[row].last());
    }
    void fileStarted(int row, const QString &path) override
    {
        events << QStringLiteral("%1 started %2").arg(row).arg(path);
    }
    void message(const QString &text) override
    {
        messages << text;
        events << "message " + text;
    }
    bool isExcluded(const QString &path) override
    {
        // One chosen path makes the exclusion check throw, to see how the engine reports an error
        // raised by the sink.
        if (path == excludedThrows)
            throw TarselError(QStringLiteral("masque illisible"));
        return excluded.contains(path);
    }
    void fileFailed(int row, const QString &path, const QString &reason) override
    {
        failures << QStringLiteral("%1 %2: %3").arg(row).arg(path, reason);
        events << "failed " + failures.last();
    }
    void bytesCopied(qint64 bytes) override
    {
        // Bytes only add up into copied, not into events, so two runs' events compare without
        // regard to chunk sizes.
        copied += bytes;
        // std::exchange clears duringCopy before calling it, so the hook runs once however many
        // bytes follow.
        if (duringCopy)
            std::exchange(duringCopy, nullptr)();
    }

    QList<QStringList> history;
    QStringList failures;
    QStringList messages;
    QStringList excluded;
    QString excludedThrows;
    // Every call but the bytes, in the order the sink heard them.
    QStringList events;
    qint64 copied = 0;
    // Runs once, when the first bytes of a copy are written.
    std::function<void()> duringCopy;

private:
    int m_gridRows;
};

} // namespace

Q_DECLARE_METATYPE(KeepNewer)

class TestCopyEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pathParts_data();
    void pathParts();
    void words_data();
    void words();
    void keepNewerByWhatTheTargetKeeps_data();
    void keepNewerByWhatTheTargetKeeps();
    void nameClash_data();
    void nameClash();
    void keepNewerUsesTheWalksTime();
    void timeAndPermissionsKept_data();
    void timeAndPermissionsKept();
    void interruptedCopyKeepsOldTarget_data();
    void interruptedCopyKeepsOldTarget();
    void sourceChangedDuringCopy_data();
    void sourceChangedDuringCopy();
    void leftoverTemporariesRemoved();
    void sameFileThroughLinkedFolderRefused();
    void hiddenFileFolderMadeWhenItsTurnComes();
    void sinkErrorReachesCaller();
    void workersKeepRowOrder_data();
    void workersKeepRowOrder();
    void stopEndsTheBigFileUnderWay_data();
    void stopEndsTheBigFileUnderWay();
    void checkedCopyReadsBackAlike_data();
    void checkedCopyReadsBackAlike();

private:
    // Held by pointer so init can replace the folder before each test; QTemporaryDir removes the
    // old one when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_source;
    QString m_target;
};

void TestCopyEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Both paths end in a slash, which the string joins in these tests rely on, such as
    // path.mid(m_source.size()) giving a path relative to the source.
    m_source = m_dir->path() + "/src/";
    m_target = m_dir->path() + "/dst/";
    QVERIFY(QDir().mkpath(m_source));
    QVERIFY(QDir().mkpath(m_target));
}

void TestCopyEngine::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("targetFolder");

    const auto row = [](const char *tag, const QString &path, const QString &sourceText,
                        const QString &folder, const QString &name, const QString &targetFolder) {
        QTest::newRow(tag) << path << sourceText << folder << name << targetFolder;
    };
    // The source text's length alone cuts the path and what follows is joined to the target
    // folder: /data/site/css/style.css cut after the six characters of /data/ gives
    // /save/site/css/.
    row("nested file", "/data/site/css/style.css", "/data/", "/data/site/css/", "style.css",
        "/save/site/css/");
    row("file in the source folder", "/data/a.txt", "/data/", "/data/", "a.txt", "/save/");
    // /docs/ is not under /data/, but both are six characters long, so the cut falls at the same
    // place and x/ is kept.
    row("cut by length only", "/docs/x/f.txt", "/data/", "/docs/x/", "f.txt", "/save/x/");
#ifndef Q_OS_WIN
    // Outside Windows a colon is no separator, so a:b stays a folder name and c:d a file name.
    row("colon is a plain character", "/data/a:b/c:d", "/data/", "/data/a:b/", "c:d", "/save/a:b/");
#endif
}

void TestCopyEngine::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, sourceText);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, targetFolder);

    QCOMPARE(FolderPart(path), folder);
    QCOMPARE(NamePart(path), name);
    QCOMPARE(TargetFolderFor(path, int(sourceText.size()), "/save/"), targetFolder);
}

void TestCopyEngine::words_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<qint64>("targetTime"); // relative to the source's, or NoTarget
    QTest::addColumn<QString>("twist");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<bool>("copied");

    const QString created = CoreTexts::RowCreated;
    // A new file gets three words: the first pass's folder mark, an empty word when its turn
    // comes, then the result.
    const QStringList newFile{"grid:" + created, "", created};
    QTest::newRow("new file") << true << NoTarget << "" << newFile << true;
    QTest::newRow("new file, no force") << false << NoTarget << "" << newFile << true;
    // Force replaces a target even when it is a minute newer than the source.
    QTest::newRow("newer target replaced under force")
        << true << qint64(60000) << "" << QStringList{"", CoreTexts::RowReplaced} << true;
    // Without force a target with exactly the source's time is kept; one millisecond either way
    // decides, as the next two rows show.
    QTest::newRow("same time kept")
        << false << qint64(0) << "" << QStringList{"", CoreTexts::RowKept} << false;
    QTest::newRow("source one ms later replaces")
        << false << qint64(-1) << "" << QStringList{"", CoreTexts::RowReplaced} << true;
    QTest::newRow("target one ms later kept")
        << false << qint64(1) << "" << QStringList{"", CoreTexts::RowKept} << false;
    // Exclusion is checked after the row's first result word, so an excluded new file still shows
    // Created before Ignored.
    QTest::newRow("excluded after its first word")
        << true << NoTarget << "excluded"
        << QStringList{"grid:" + created, "", created, CoreTexts::RowIgnored} << false;
    // When the target folder cannot be made the first pass gives no folder mark; the row still
    // gets its empty word and Created before Failed.
    QTest::newRow("target folder cannot be made")
        << true << NoTarget << "folder is a file" << QStringList{"", created, CoreTexts::RowFailed}
        << false;
    // A source removed before its turn fails with no result word but the empty one.
    QTest::newRow("source deleted after the walk")
        << true << NoTarget << "source gone"
        << QStringList{"grid:" + created, "", CoreTexts::RowFailed} << false;
    QTest::newRow("source replaced by a folder")
        << true << NoTarget << "source is a folder"
        << QStringList{"grid:" + created, "", CoreTexts::RowFailed} << false;
    // A named pipe at the source's name fails as not a regular file instead of blocking.
    QTest::newRow("named pipe does not hang")
        << true << NoTarget << "source is a pipe"
        << QStringList{"grid:" + created, "", created, CoreTexts::RowFailed} << false;
}

void TestCopyEngine::words()
{
    QFETCH(bool, force);
    QFETCH(qint64, targetTime);
    QFETCH(QString, twist);
    QFETCH(QStringList, history);
    QFETCH(bool, copied);

    // Both paths lie one folder down, so the engine has a target folder to make or find.
    const QString source = m_source + "sub/f.txt";
    const QString target = m_target + "sub/f.txt";
    MakeFile(source, "new content");
    if (targetTime != NoTarget)
        MakeFile(target, "old", SourceTime + targetTime);
    // A file named like the target folder keeps that folder from being made.
    if (twist == "folder is a file")
        MakeFile(m_target + "sub", "a file where the folder goes");
    // These three twists remove the source, then put a folder, a pipe or nothing at its name.
    if (twist == "source gone" || twist == "source is a pipe" || twist == "source is a folder")
        QVERIFY(QFile::remove(source));
    if (twist == "source is a folder")
        QVERIFY(QDir().mkpath(source));
    if (twist == "source is a pipe")
        QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0644) == 0);

    RecordingSink sink(1);
    if (twist == "excluded")
        sink.excluded << source;
    const CopySummary summary = RunCopy(RowsOf({source}), m_source, m_target, force, sink);

    QCOMPARE(sink.history.first(), history);
    // Exactly one failure is counted when the last word is Failed, none otherwise.
    QCOMPARE(summary.failed, history.last() == CoreTexts::RowFailed ? 1 : 0);
    // Every failed row is reported with its path and why.
    const QHash<QString, QString> reasons{
        {"source gone", "introuvable (" + QString::fromLocal8Bit(strerror(ENOENT)) + ")"},
        {"source is a folder", "n'est plus un fichier"},
        {"source is a pipe", "pas un fichier ordinaire"},
        {"folder is a file",
         "n'est pas un dossier (" + QString::fromLocal8Bit(strerror(ENOTDIR)) + ")"}};
    // A failure line is the row, the source path and the reason, as RecordingSink formats it.
    QCOMPARE(sink.failures, history.last() == CoreTexts::RowFailed
                                ? QStringList{"0 " + source + ": " + reasons.value(twist)}
                                : QStringList());
    // Only a folder that cannot be made gives a message: the failed step, a carriage return and
    // the folder path with its trailing slash.
    QCOMPARE(sink.messages, twist == "folder is a file"
                                ? QStringList{"Echec: Création de dossier\r" + m_target + "sub/"}
                                : QStringList());
    if (copied) {
        QCOMPARE(ContentOf(target), QByteArray("new content"));
        // The copy carries the source's modification time.
        QCOMPARE(FileLastWriteTime(target), FileLastWriteTime(source));
    } else if (twist != "folder is a file") {
        QCOMPARE(ContentOf(target), targetTime == NoTarget ? QByteArray("<none>") : "old");
    }
}

void TestCopyEngine::keepNewerByWhatTheTargetKeeps_data()
{
    // What the target's file system kept of the probe's time, the step read from it, and a
    // source and its target's time as that file system gives it back.
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<qint64>("source");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<KeepNewer>("verdict");
    const qint64 given = platform::ProbeTimeNsecs; // an odd second and 123456789 ns
    // second drops the probe's 123456789 ns; fat goes one more second back, to the even second a 2
    // s file system keeps.
    const qint64 second = given - 123456789;
    const qint64 fat = second - 1000000000; // truncated to 2 s
    const qint64 hourNsecs = qint64(3600) * 1000000000;
    const qint64 minuteNsecs = hourNsecs / 60;
    const qint64 t = SourceTime;
    const qint64 h = platform::HourMsecs;
    const qint64 m = h / 60;
    const auto row = [](const char *name, qint64 kept, qint64 step, qint64 source, qint64 target,
                        KeepNewer verdict) {
        QTest::newRow(name) << kept << step << source << target << verdict;
    };
    constexpr KeepNewer Keep = KeepNewer::Keep;
    constexpr KeepNewer Copy = KeepNewer::Copy;
    constexpr KeepNewer IfSameSize = KeepNewer::KeepWhenSameSize;

    // Read back unchanged, or cut only below the millisecond, the step is 1 ms: a source at least
    // 1 ms later is copied, an equal or earlier one kept.
    row("nanoseconds: equal", given, 1, t, t, Keep);
    // given - 89 is the probe cut to 100 ns, still a 1 ms step.
    row("100 ns, truncated: 1 ms later", given - 89, 1, t + 1, t, Copy);
    // Adding 211 ns rounds 123456789 up to the next microsecond; a source 1 ms older keeps the
    // target.
    row("microseconds, rounded up: 1 ms earlier", given + 211, 1, t - 1, t, Keep);
    row("milliseconds: an hour later is an edit", given - 456789, 1, t + h, t, Copy);
    // 123456789 ns kept as 120 ms gives a 10 ms step: 9 ms later is within the step and kept,
    // while 130 ms, the probe rounded up, gives the same step and 10 ms later is copied.
    row("10 ms (exFAT)", second + 120000000, 10, t + 9, t, Keep);
    row("10 ms, rounded up", second + 130000000, 10, t + 10, t, Copy);
    row("seconds: 0.9 s later", second, 1000, t + 900, t, Keep);
    row("seconds: 1 s later", second, 1000, t + 1000, t, Copy);
    row("seconds (exFAT, UTC): an hour off is an edit", second, 1000, t + h, t, Copy);
    // A second rounded up reads as a 2000 ms step, like FAT's even seconds, so 1999 ms later still
    // keeps.
    row("seconds, rounded up: taken for 2 s", second + 1000000000, 2000, t + 1999, t, Keep);
    row("FAT: 2 s later", fat, 2000, t + 2000, t, Copy);
    row("FAT: target rounded up", fat, 2000, t - 1500, t, Keep);
    // On a 2 s target a difference of exactly an hour either way, as a clock change gives, keeps
    // the target only when the sizes also match.
    row("FAT: a clock change, target an hour early", fat, 2000, t, t - h, IfSameSize);
    row("FAT: a clock change, target an hour late", fat, 2000, t, t + h, IfSameSize);
    // A FAT target newer by less than an hour is copied over, and one newer by an hour and a step
    // is kept; with a 1 s step, 40 minutes newer already keeps.
    row("FAT: target newer by less than an hour", fat, 2000, t, t + 40 * m, Copy);
    row("FAT: target newer by an hour and a step", fat, 2000, t, t + h + 2000, Keep);
    row("seconds (exFAT, UTC): target 40 minutes newer", second, 1000, t, t + 40 * m, Keep);
    row("FAT: an hour and a step later", fat, 2000, t + h + 2000, t, Copy);
    // A probe read back a whole number of hours off gives a 2 s step with that offset taken as the
    // target's own, so a target 5 hours later is unchanged while a source edited 30 minutes later
    // is copied.
    row("FAT west of UTC: unchanged", fat + 5 * hourNsecs, 2000, t, t + 5 * h, Keep);
    row("FAT west of UTC: edited half an hour later", fat + 5 * hourNsecs, 2000, t + 30 * m,
        t + 5 * h, Copy);
    // East of UTC the probe reads an hour early: a target an hour earlier is the unchanged copy,
    // and two hours earlier is a clock change on top.
    row("FAT east of UTC: unchanged", fat - hourNsecs, 2000, t, t - h, Keep);
    row("FAT east of UTC: edited 2 s later", fat - hourNsecs, 2000, t + 2000, t - h, Copy);
    row("FAT east of UTC: and a clock change", fat - hourNsecs, 2000, t, t - 2 * h, IfSameSize);
    // An offset of 5 h 45 min on a rounded-up second still gives a 2 s step, so the offset need
    // not be whole hours.
    row("FAT 5:45 east of UTC, rounded up", second + 1000000000 - 345 * minuteNsecs, 2000, t,
        t - 345 * m, Keep);
    // A 14-hour offset is still taken as the target's own, while 15 hours gives a 1 ms step and a
    // copy.
    row("seconds, 14 hours east of UTC", second - 14 * hourNsecs, 1000, t, t - 14 * h, Keep);
    // Off the second by 37 minutes, the step is 1 ms: any time difference copies, and equal times
    // keep only when sizes match.
    row("not trusted, off a quarter hour: equal", second + 37 * minuteNsecs, 1, t, t, IfSameSize);
    row("not trusted: source later", second + 37 * minuteNsecs, 1, t + 1, t, Copy);
    row("not trusted: target later", second + 37 * minuteNsecs, 1, t, t + 1, Copy);
    // An hour and 2.2 s off fits neither an offset nor a step, so a target an hour earlier is
    // copied.
    row("not trusted, 2.2 s past an hour", second + hourNsecs + 2200000000, 1, t, t - h, Copy);
    row("not trusted, 15 hours off", second + 15 * hourNsecs, 1, t, t + 15 * h, Copy);
}

void TestCopyEngine::keepNewerByWhatTheTargetKeeps()
{
    QFETCH(qint64, kept);
    QFETCH(qint64, step);
    QFETCH(qint64, source);
    QFETCH(qint64, target);
    QFETCH(KeepNewer, verdict);
    // TimesKept derives the traits from the read-back probe time alone; WeighTarget then applies
    // them to one source and target pair.
    const platform::TargetTraits traits = platform::TimesKept(kept);
    QCOMPARE(traits.timeStepMsecs, step);
    QCOMPARE(WeighTarget(source, target, traits), verdict);
}

void TestCopyEngine::nameClash_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found"); // the target found an entry under name
    QTest::addColumn<QString>("clash");
    // The target already holds these three names; a new name clashes with one of them when they
    // differ only by letter case.
    const QStringList folder{"case.txt", "Été.doc", "a.TXT"};
    QTest::newRow("held as spelled") << folder << "case.txt" << true << "";
    // The clash is reported as the name the target holds, not the one asked for.
    QTest::newRow("other letter case") << folder << "Case.txt" << true << "case.txt";
    // Case folding covers accented capitals too.
    QTest::newRow("accented capital") << folder << "été.doc" << true << "Été.doc";
    // When the target finds no entry under a differently cased name, it tells the names apart and
    // nothing clashes.
    QTest::newRow("the target tells them apart") << folder << "A.txt" << false << "";
    QTest::newRow("a new name") << folder << "new.txt" << false << "";
    // With found true and only strasse held, the clash given is STRAßE itself, the asked name,
    // since the target matched it by its own rules.
    QTest::newRow("the target's own rules of case")
        << QStringList{"strasse"} << "STRAßE" << true << "STRAßE";
}

void TestCopyEngine::nameClash()
{
    QFETCH(QStringList, held);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, clash);
    TargetNames names;
    for (const QString &h : held)
        names.add(h);
    QCOMPARE(names.clashWith(name, found), clash);
}

// Without force, a row is kept or copied by the time the walk read, not by the file's time when
// its turn comes: the source is opened only to be copied.
void TestCopyEngine::keepNewerUsesTheWalksTime()
{
    // The source is a minute newer on disk, but its row holds the time read earlier, equal to the
    // target's, so it is kept.
    MakeFile(m_source + "sub/walked.txt", "changed since the walk", SourceTime + 60000);
    MakeFile(m_target + "sub/walked.txt", "as the walk found it", SourceTime);
    // Row and file agree on 1 ms newer, so this one is replaced.
    MakeFile(m_source + "sub/newer.txt", "newer", SourceTime + 1);
    MakeFile(m_target + "sub/newer.txt", "older", SourceTime);
    SelectionRows rows;
    rows.append(m_source + "sub/walked.txt", QString(), SourceTime);
    rows.append(m_source + "sub/newer.txt", QString(), SourceTime + 1);
    // A source that no longer exists is still kept without force: its recorded time equals the
    // target's and it is never opened.
    rows.append(m_source + "sub/gone.txt", QString(), SourceTime);
    MakeFile(m_target + "sub/gone.txt", "kept", SourceTime);

    RecordingSink sink(3);
    QCOMPARE(RunCopy(rows, m_source, m_target, false, sink).failed, 0);
    QCOMPARE(sink.history[0].last(), CoreTexts::RowKept);
    QCOMPARE(sink.history[1].last(), CoreTexts::RowReplaced);
    QCOMPARE(sink.history[2].last(), CoreTexts::RowKept);
    QCOMPARE(ContentOf(m_target + "sub/walked.txt"), QByteArray("as the walk found it"));
    QCOMPARE(ContentOf(m_target + "sub/newer.txt"), QByteArray("newer"));
}

void TestCopyEngine::timeAndPermissionsKept_data()
{
    QTest::addColumn<bool>("oldTarget");
    QTest::addColumn<int>("mode");
    QTest::newRow("over an old target") << true << 0751;
    QTest::newRow("new target") << false << 0640;
    // 0777 checks that the copy sets the mode outright, not through the process creation mask.
    QTest::newRow("new target, bits the usual creation mask removes") << false << 0777;
}

void TestCopyEngine::timeAndPermissionsKept()
{
    QFETCH(bool, oldTarget);
    QFETCH(int, mode);

    const QString source = m_source + "tool.sh";
    const QString target = m_target + "tool.sh";
    MakeFile(source, QByteArray(200000, 'x'));
    // chmod runs after MakeFile, so the mode is not cut by the creation mask.
    QVERIFY(::chmod(QFile::encodeName(source).constData(), mode_t(mode)) == 0);
    // The old target is an hour newer, so its time must be overwritten, not kept.
    if (oldTarget)
        MakeFile(target, "old", SourceTime + 3600000);

    CopyFileReplacing(source, target);

    struct stat st;
    QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
    // Only the permission bits, setuid, setgid and sticky included, are compared.
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
    // Nanoseconds are cut to milliseconds: 123000000 ns adds 123 to the seconds times 1000.
    QCOMPARE(st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000, SourceTime);
    QCOMPARE(ContentOf(target), QByteArray(200000, 'x'));
    // FileLastWriteTime gives 0 for a path that does not exist.
    QCOMPARE(FileLastWriteTime(m_target + "missing"), 0);
}

void TestCopyEngine::interruptedCopyKeepsOldTarget_data()
{
    QTest::addColumn<bool>("fileSizeLimit");
    QTest::addColumn<bool>("oldTarget");
    QTest::newRow("write fails midway over an old target") << true << true;
    QTest::newRow("write fails midway, new target") << true << false;
    QTest::newRow("target folder cannot be written") << false << true;
}

// A copy that fails leaves the old target whole, or no target at all, and no temporary file.
void TestCopyEngine::interruptedCopyKeepsOldTarget()
{
    QFETCH(bool, fileSizeLimit);
    QFETCH(bool, oldTarget);

    const QString source = m_source + "big.bin";
    const QString target = m_target + "big.bin";
    // 1 MiB is far beyond the 64 KiB file size limit set below, so the write fails partway.
    MakeFile(source, QByteArray(1 << 20, 'n'));
    if (oldTarget)
        MakeFile(target, "old content", SourceTime - 1000);

    // Mode bits do not stop the superuser: the folder is then made immutable, which does.
    const auto setImmutable = [this](bool immutable) {
        const int fd = ::open(QFile::encodeName(m_target).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // done stays false if the folder cannot be opened or its flags read, and then no flags are
        // set.
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Only the immutable flag changes; the folder's other flags are written back as read.
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    const bool superuser = ::geteuid() == 0;
    rlimit saved{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (fileSizeLimit) {
        rlimit limited = saved;
        // Only the soft limit is lowered, so it can be raised back afterwards.
        limited.rlim_cur = 64 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    } else if (superuser) {
        QVERIFY2(setImmutable(true), "the target folder cannot be made immutable");
    } else {
        // Without write permission on the folder no file can be created in it.
        QVERIFY(::chmod(QFile::encodeName(m_target).constData(), 0555) == 0);
    }
    // The copy runs in a try block so that the limit, the signal, the mode and the flags are put
    // back before any check; a failed check returns at once and would leave them set.
    bool threw = false;
    try {
        CopyFileReplacing(source, target);
    } catch (const TarselError &e) {
        // Only a TarselError with a non-empty message counts; any other exception leaves the test.
        threw = !e.message().isEmpty();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    ::chmod(QFile::encodeName(m_target).constData(), 0755);
    if (!fileSizeLimit && superuser)
        QVERIFY(setImmutable(false));

    QVERIFY(threw);
    QCOMPARE(ContentOf(target), oldTarget ? QByteArray("old content") : QByteArray("<none>"));
    // Listing hidden entries too shows no leftover temporary file beside the target.
    QCOMPARE(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             oldTarget ? QStringList{"big.bin"} : QStringList());
}

void TestCopyEngine::sourceChangedDuringCopy_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("oldTarget");
    // Each kind of change runs once over an old target and once with none.
    for (const char *change : {"grown", "rewritten, same size", "replaced by a file alike"}) {
        QTest::addRow("%s, over an old target", change) << QString(change) << true;
        QTest::addRow("%s, new target", change) << QString(change) << false;
    }
}

// A source that changes while it is copied gives "Echec"; the target keeps its old content (or
// stays missing) and no temporary file remains.
void TestCopyEngine::sourceChangedDuringCopy()
{
    QFETCH(QString, change);
    QFETCH(bool, oldTarget);

    const QString source = m_source + "big.bin";
    const QString target = m_target + "big.bin";
    // 4 MiB leaves data still to come when the hook fires on the first bytes written.
    MakeFile(source, QByteArray(4 << 20, 'n'));
    if (oldTarget)
        MakeFile(target, "old content", SourceTime - 1000);

    RecordingSink sink(1);
    sink.duringCopy = [&] {
        if (change == "grown") {
            QFile file(source);
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
        } else if (change == "rewritten, same size") {
            QFile file(source);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write("changed");
        } else {
            // Same size and time; only the file behind the name is another.
            const QString alike = m_dir->path() + "/alike.bin";
            // The other file gets the same size and MakeFile's default time, then rename puts it
            // at the source's name in one step.
            MakeFile(alike, QByteArray(4 << 20, 'a'));
            QVERIFY(::rename(QFile::encodeName(alike).constData(),
                             QFile::encodeName(source).constData()) == 0);
        }
    };
    const CopySummary summary = RunCopy(RowsOf({source}), m_source, m_target, true, sink);

    // The hook has been cleared, so the change did happen during the copy.
    QVERIFY(!sink.duringCopy);
    const QString word = oldTarget ? CoreTexts::RowReplaced : CoreTexts::RowCreated;
    // The row is first given the word its target would get, then Failed.
    QCOMPARE(sink.history.first(), (QStringList{"", word, CoreTexts::RowFailed}));
    QCOMPARE(summary.failed, 1);
    QCOMPARE(ContentOf(target), oldTarget ? QByteArray("old content") : QByteArray("<none>"));
    QCOMPARE(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             oldTarget ? QStringList{"big.bin"} : QStringList());
}

// A run removes the temporary files an interrupted copy left in the folders it writes to, and
// nothing else: not names that only look alike, folders or links, nor other folders' files.
void TestCopyEngine::leftoverTemporariesRemoved()
{
    const QString folder = m_target + "sub/";
    // Each kept name misses the pattern of the two leftovers, .tarsel- and six letters or digits,
    // in one point: too short, too long, an underscore, a prefix, or it is a folder or a link.
    const QStringList kept{".tarsel-AbC12",   ".tarsel-AbC1234", ".tarsel-AbC_23",
                           "x.tarsel-AbC123", ".tarsel-Dir123",  ".tarsel-Lnk123"};
    MakeFile(folder + ".tarsel-AbC123", "left by a killed copy");
    MakeFile(folder + ".tarsel-9zZ0aA", "left by a killed copy");
    // The first four kept names are plain files; the folder and the link are made next.
    for (const QString &name : kept.first(4))
        MakeFile(folder + name, "someone's file");
    QVERIFY(QDir().mkpath(folder + ".tarsel-Dir123"));
    // The link has a leftover's name but is a link to a kept file, and must stay.
    QVERIFY(QFile::link(folder + "x.tarsel-AbC123", folder + ".tarsel-Lnk123"));
    // A leftover in a folder the run does not write to must survive.
    MakeFile(m_target + "elsewhere/.tarsel-AbC123", "not written to");
    MakeFile(m_source + "sub/f.txt", "x");

    RecordingSink sink(1);
    QCOMPARE(RunCopy(RowsOf({m_source + "sub/f.txt"}), m_source, m_target, true, sink).failed, 0);

    QStringList expected = kept;
    expected << "f.txt";
    expected.sort();
    // QDir::System also lists links whose target is missing, and sorting by name matches the
    // sorted expectation.
    QCOMPARE(QDir(folder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
             expected);
    QCOMPARE(ContentOf(m_target + "elsewhere/.tarsel-AbC123"), QByteArray("not written to"));
}

void TestCopyEngine::sameFileThroughLinkedFolderRefused()
{
    const QString linked = m_dir->path() + "/linked/";
    // linked is a symbolic link to the source folder, so a path under it names the very file under
    // the source.
    QVERIFY(QFile::link(m_dir->path() + "/src", m_dir->path() + "/linked"));
    const QString source = m_source + "f.txt";
    MakeFile(source, "precious");

    // SameFolder sees through the link, and still tells truly different folders apart.
    QVERIFY(SameFolder(m_source, linked));
    QVERIFY(!SameFolder(m_source, m_target));
    // Copying a file onto itself through the link is refused with an error, and the file keeps its
    // content.
    QVERIFY_THROWS_EXCEPTION(TarselError, CopyFileReplacing(source, linked + "f.txt"));

    RecordingSink sink(1);
    const CopySummary summary = RunCopy(RowsOf({source}), m_source, linked, true, sink);
    // The row gets Replaced, as the target name exists, then Failed.
    QCOMPARE(sink.history.first(), (QStringList{"", CoreTexts::RowReplaced, CoreTexts::RowFailed}));
    QCOMPARE(summary.failed, 1);
    QCOMPARE(ContentOf(source), QByteArray("precious"));
    // No temporary file is left in the shared folder.
    QCOMPARE(QDir(m_source).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"f.txt"});
}

// The first pass makes no folder for a hidden file; the second pass makes it when the file's
// turn comes, and the file is copied like any other.
void TestCopyEngine::hiddenFileFolderMadeWhenItsTurnComes()
{
    const QStringList paths{m_source + "alone/deeper/.hidden", m_source + "mixed/.hidden",
                            m_source + "mixed/plain.txt"};
    for (const QString &path : paths)
        MakeFile(path, "x");

    RecordingSink sink(3);
    const CopySummary summary = RunCopy(RowsOf(paths), m_source, m_target, true, sink);

    const QString created = CoreTexts::RowCreated;
    // Neither hidden file gets a folder mark from the first pass, even in mixed/ where the plain
    // file's mark covers the same folder.
    QCOMPARE(sink.history[0], (QStringList{"", created}));
    QCOMPARE(sink.history[1], (QStringList{"", created}));
    // The plain file alone gets the grid mark.
    QCOMPARE(sink.history[2], (QStringList{"grid:" + created, "", created}));
    QCOMPARE(summary.failed, 0);
    // No message, so alone/deeper/ was made without a failed step.
    QVERIFY(sink.messages.isEmpty());
    QCOMPARE(ContentOf(m_target + "alone/deeper/.hidden"), QByteArray("x"));
    QCOMPARE(ContentOf(m_target + "mixed/.hidden"), QByteArray("x"));
}

void TestCopyEngine::sinkErrorReachesCaller()
{
    MakeFile(m_source + "sub/f.txt", "x");
    // A grid of zero rows makes the first setRowResult throw.
    RecordingSink sink(1, 0);
    QVERIFY_THROWS_EXCEPTION(
        TarselError, RunCopy(RowsOf({m_source + "sub/f.txt"}), m_source, m_target, true, sink));
    // The folder was made before the first word failed, but the file was never copied.
    QVERIFY(QFileInfo(m_target + "sub").isDir());
    QVERIFY(!QFileInfo::exists(m_target + "sub/f.txt"));
}

void TestCopyEngine::workersKeepRowOrder_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("full");
    QTest::newRow("one worker") << 1 << false;
    // CopyWorkerThreads() gives the count the program uses.
    QTest::newRow("the program's workers") << CopyWorkerThreads() << false;
    QTest::newRow("more workers than rows ahead") << 100 << false;
    QTest::newRow("one worker, full target") << 1 << true;
    QTest::newRow("the program's workers, full target") << CopyWorkerThreads() << true;
}

// With workers copying the small files, the sink hears the same calls in the same order as
// when each file is copied in its turn, over rows of every kind: failures of the source and of
// the folder, an excluded row, a sink error, a big file, a hidden file alone in its folder, a
// kept target and a path listed twice. Far more rows than are decided ahead. A full target
// holds a third of the files older than their sources and a third as old: the workers ask its
// folders' targets ahead, and a path listed twice finds the first one's copy all the same.
void TestCopyEngine::workersKeepRowOrder()
{
    QFETCH(int, workers);
    QFETCH(bool, full);

    QStringList paths;
    // 300 files in folders of 40, each with its own size, letter and time, so content or time
    // paired with the wrong file shows.
    for (int i = 0; i < 300; ++i) {
        const QString path = m_source + QStringLiteral("d%1/f%2.txt").arg(i / 40).arg(i);
        MakeFile(path, QByteArray(100 + i, char('a' + i % 26)), SourceTime + i);
        paths << path;
    }
    // Each insert shifts the later rows, so the inserts go in rising order and each lands at the
    // index given.
    const auto put = [&paths](int row, const QString &path) { paths.insert(row, path); };
    put(3, m_source + "gone.txt");
    MakeFile(m_source + "big.bin", QByteArray(3 << 20, 'b'));
    put(20, m_source + "big.bin");
    QVERIFY(QDir().mkpath(m_source + "folder.txt"));
    put(41, m_source + "folder.txt");
    MakeFile(m_source + "blocked/x.txt", "x");
    put(70, m_source + "blocked/x.txt");
    // Listed again at 71, without force this row finds the first copy with the same time and keeps
    // it.
    put(71, m_source + "d0/f1.txt"); // again, long after its first copy
    MakeFile(m_source + "alone/.hidden", "h");
    put(150, m_source + "alone/.hidden");
    // paths[160] here is the path already at 160, which moves to 161; before it, six inserts moved
    // original file 154 to row 160.
    put(160, paths[160]); // twice in a row: the second one finds the first one's copy
    MakeFile(m_source + "kept.txt", "k");
    put(200, m_source + "kept.txt");
    QVERIFY(::mkfifo(QFile::encodeName(m_source + "pipe").constData(), 0644) == 0);
    put(250, m_source + "pipe");
    // The excluded and throwing paths are picked after all inserts, so they name the files then at
    // rows 90 and 92.
    const QString excluded = paths[90];
    const QString throwing = paths[92];

    const auto run = [&](int runWorkers, RecordingSink &sink) {
        QVERIFY(QDir(m_target).removeRecursively());
        // In a full target, files with i % 3 == 1 are a minute older than their sources, those
        // with i % 3 == 2 have the same time, and those with i % 3 == 0 are missing.
        for (int i = 0; full && i < 300; ++i) {
            if (i % 3 != 0)
                MakeFile(m_target + QStringLiteral("d%1/f%2.txt").arg(i / 40).arg(i),
                         QByteArray(100 + i, char('a' + i % 26)),
                         SourceTime + i - (i % 3 == 1 ? 60000 : 0));
        }
        // A file named blocked keeps that folder from being made, failing its row.
        MakeFile(m_target + "blocked", "a file where the folder goes");
        // kept.txt's target is a minute newer, so without force it is kept.
        MakeFile(m_target + "kept.txt", "newer", SourceTime + 60000);
        sink.excluded << excluded;
        sink.excludedThrows = throwing;
        // Without force times decide; 0 workers copies each file in its turn.
        RunCopy(RowsOf(paths), m_source, m_target, false, sink, CopyMode::Copy, runWorkers);
    };
    RecordingSink inTurn(int(paths.size()));
    // Each run starts from a target rebuilt by run, so both runs see the same state.
    run(0, inTurn);
    RecordingSink parallel(int(paths.size()));
    run(workers, parallel);

    QCOMPARE(parallel.events, inTurn.events);
    QCOMPARE(parallel.copied, inTurn.copied);
    // Four failures: gone.txt, the folder named folder.txt, blocked/x.txt and the pipe.
    QCOMPARE(parallel.failures.size(), 4);
    QCOMPARE(parallel.history[71].last(), CoreTexts::RowKept);
    // The path listed twice: d3/f154.txt, older in the full target.
    QCOMPARE(parallel.history[160].last(), full ? CoreTexts::RowReplaced : CoreTexts::RowCreated);
    QCOMPARE(parallel.history[161].last(), CoreTexts::RowKept);
    QCOMPARE(parallel.history[200].last(), CoreTexts::RowKept);
    // The excluded row is first given its word, then Ignored, as with a single row.
    QCOMPARE(parallel.history[90],
             (QStringList{"", full ? CoreTexts::RowReplaced : CoreTexts::RowCreated,
                          CoreTexts::RowIgnored}));
    // The exception from the exclusion check becomes a message, not a failure, and the run goes
    // on.
    QVERIFY(parallel.messages.contains("ERR:Copy_File =>masque illisible"));
    for (const QString &path : std::as_const(paths)) {
        const QString target = m_target + path.mid(m_source.size());
        // Every file that was to be copied, the excluded, throwing, blocked and kept ones aside,
        // matches its source in content and time.
        if (QFileInfo(path).isFile() && path != excluded && path != throwing &&
            !path.startsWith(m_source + "blocked/") && !path.endsWith("kept.txt")) {
            QCOMPARE(ContentOf(target), ContentOf(path));
            QCOMPARE(FileLastWriteTime(target), FileLastWriteTime(path));
        }
    }
}

void TestCopyEngine::stopEndsTheBigFileUnderWay_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("replacing");
    QTest::newRow("each file in its turn") << 0 << false;
    QTest::newRow("the program's workers") << CopyWorkerThreads() << false;
    QTest::newRow("replacing a file") << 0 << true;
}

// The copy is asked to stop as the first chunk of a big file is written: that file stops there,
// leaves neither its name nor a temporary file, and keeps its text; a file it was to replace keeps
// its old content. The small files the workers had begun are finished; no other file is begun,
// and only the files copied get a word.
void TestCopyEngine::stopEndsTheBigFileUnderWay()
{
    QFETCH(int, workers);
    QFETCH(bool, replacing);

    // Adds only the stop flag that stopRequested reports to the engine.
    class StoppingSink : public RecordingSink
    {
    public:
        using RecordingSink::RecordingSink;
        bool stopRequested() override { return stop; }
        bool stop = false;
    };

    // Several chunks of the copy, whichever way the system copies.
    QByteArray big(32 << 20, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4099);
    QStringList paths{m_source + "d/big.bin"};
    MakeFile(paths.first(), big);
    const QString bigTarget = m_target + "d/big.bin";
    // The old target is a minute older, so without force it is due to be replaced.
    if (replacing)
        MakeFile(bigTarget, "ancien", SourceTime - 60000);
    for (int i = 0; i < 300; ++i) {
        paths << m_source + QStringLiteral("d/f%1.txt").arg(i);
        MakeFile(paths.last(), QByteArray(1000 + i, char('a' + i % 26)));
    }
    StoppingSink sink(int(paths.size()));
    // The stop is set as soon as the first bytes are reported.
    sink.duringCopy = [&sink] { sink.stop = true; };
    const CopySummary summary =
        RunCopy(RowsOf(paths), m_source, m_target, false, sink, CopyMode::Copy, workers);

    QCOMPARE(summary.failed, 0);
    QCOMPARE(sink.failures, QStringList());
    // Fewer bytes than the big file holds show that it stopped partway.
    QVERIFY2(sink.copied < big.size(), qPrintable(QString::number(sink.copied)));
    QCOMPARE(QFileInfo::exists(bigTarget), replacing);
    if (replacing)
        QCOMPARE(ContentOf(bigTarget), QByteArray("ancien"));
    int copied = 0;
    for (int row = 0; row < paths.size(); ++row) {
        const QString target = m_target + paths[row].mid(m_source.size());
        // The row's last word in the list, the first pass's folder marks left out.
        const QStringList words = sink.history[row].filter(QRegularExpression("^(?!grid:)"));
        const QString last = words.isEmpty() ? QString() : words.last();
        if (row == 0) {
            // The stopped big file ends with no word at all.
            QCOMPARE(last, QString());
            continue;
        }
        // A row has a target exactly when it got a result word, and that word is Created.
        QCOMPARE(QFileInfo::exists(target), !last.isEmpty());
        if (QFileInfo::exists(target)) {
            ++copied;
            QCOMPARE(last, CoreTexts::RowCreated);
            QCOMPARE(ContentOf(target), ContentOf(paths[row]));
        }
    }
    // Each file in its turn: none after the big one. With workers: at most the rows decided ahead.
    QVERIFY2(workers == 0 ? copied == 0 : copied < 100, qPrintable(QString::number(copied)));
    // Counting the files in d/ shows no temporary file left: only the copied ones and the old big
    // target.
    QCOMPARE(QDir(m_target + "d").entryList(QDir::Files | QDir::Hidden).size(),
             copied + (replacing ? 1 : 0));
}

void TestCopyEngine::checkedCopyReadsBackAlike_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<qint64>>("written"); // offsets of the only bytes written, else all
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<int>("workers");
    // An empty file copied by the workers, and a small one, both read back alike.
    QTest::newRow("empty") << qint64(0) << QList<qint64>() << false << 2;
    QTest::newRow("small, by the workers") << qint64(5000) << QList<qint64>() << true << 2;
    QTest::newRow("several chunks, in its turn") << qint64(3 << 20) << QList<qint64>() << true << 0;
    // 64 MiB with one byte at 10 MiB + 3 and one at 40 MiB: holes before, between and after.
    QTest::newRow("sparse: holes first, between and last")
        << qint64(64 << 20) << QList<qint64>{qint64(10 << 20) + 3, qint64(40 << 20)} << false << 0;
    // Bytes at the first and last offsets leave a hole only in between.
    QTest::newRow("sparse: data at both ends")
        << qint64(64 << 20) << QList<qint64>{0, (qint64(64) << 20) - 1} << true << 0;
}

// A checked copy of a file read back as it was written succeeds, whatever way the file is laid
// out: the holes of a sparse file count as the zeros they read as, and stay holes.
void TestCopyEngine::checkedCopyReadsBackAlike()
{
    QFETCH(qint64, size);
    QFETCH(QList<qint64>, written);
    QFETCH(bool, replacing);
    QFETCH(int, workers);

    const QString source = m_source + "d/f.bin";
    const QString target = m_target + "d/f.bin";
    QVERIFY(QDir().mkpath(m_source + "d"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (written.isEmpty()) {
        QByteArray content(size, '\0');
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + i / 4099);
        file.write(content);
    } else {
        // resize extends the file without writing, leaving holes the file system need not
        // allocate.
        QVERIFY(file.resize(size));
        // A single x is written at each offset; everything else stays a hole.
        for (const qint64 offset : written)
            QVERIFY(file.seek(offset) && file.putChar('x'));
    }
    file.close();
    // The time is set after writing, so the row's time is the known SourceTime.
    SetUtcTime(source, SourceTime);
    if (replacing)
        MakeFile(target, "ancien", SourceTime - 60000);

    RecordingSink sink(1);
    // With force and Verify mode the file is copied and then read back.
    const CopySummary summary =
        RunCopy(RowsOf({source}), m_source, m_target, true, sink, CopyMode::Verify, workers);

    QCOMPARE(sink.failures, QStringList());
    QCOMPARE(summary.failed, 0);
    QCOMPARE(sink.history.first().last(),
             replacing ? CoreTexts::RowReplaced : CoreTexts::RowCreated);
    QCOMPARE(ContentOf(target), ContentOf(source));
    struct stat from, to;
    QVERIFY(::stat(QFile::encodeName(source).constData(), &from) == 0);
    QVERIFY(::stat(QFile::encodeName(target).constData(), &to) == 0);
    // The target may take at most 64 blocks of 512 bytes more than the source, so its holes stayed
    // holes instead of being written as zeros.
    QVERIFY2(to.st_blocks <= from.st_blocks + 64,
             qPrintable(QStringLiteral("%1 blocks for %2").arg(to.st_blocks).arg(from.st_blocks)));
}

QTEST_GUILESS_MAIN(TestCopyEngine)
#include "tst_copyengine.moc"
