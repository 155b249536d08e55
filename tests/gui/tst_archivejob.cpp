/*
 * Drives the main window through its test view to archive a source folder with 7-Zip, then checks
 * the status panels, console text, shown messages, prompt counts and the files left on disk.
 * initTestCase points the settings at the test's own folder and sets a French locale, which is why
 * the expected texts are French. init makes a new form before each test and cleanup destroys it.
 * Dialog and prompt answers are queued through seams such as FileDialogs::setNextFile and
 * TextPrompt::setNextAnswer before the action that asks for them. 7-Zip's end is observed with a
 * QSignalSpy on the runner's terminated signal, and each archive is verified by running 7-Zip
 * again through RunSevenZip.
 */
#include "../support.h"
#include "core/archive.h"
#include "core/environment.h"
#include "core/inifile.h"
#include "core/settingskeys.h"
#include "gui/console.h"
#include "gui/dialogseams.h"
#include "gui/exclusionswindow.h"
#include "gui/filedialogs.h"
#include "gui/folderfield.h"
#include "gui/mainwindow.h"
#include "gui/messagebox.h"
#include "gui/questionbox.h"
#include "gui/selectiongrid.h"
#include "gui/shellopen.h"
#include "gui/textprompt.h"
#include "run/processrunner.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDir>
#include <QGroupBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{

// Waits until 7-Zip has ended count times in all; it may have ended before the wait begins, while
// the command that started it was still running.
bool WaitForEnds(QSignalSpy &ended, int count)
{
    // Counts signals the spy has already recorded, so an end that came before the call is not
    // awaited again; wait gives false after 60 s with no new signal, which fails the test instead
    // of hanging it. Example: count 2 with one end recorded waits for exactly one more.
    while (ended.count() < count)
        if (!ended.wait(60000))
            return false;
    return true;
}

// The staging folders of the archive name left in the temporary folder.
QStringList StagingFoldersOf(const QString &archiveName)
{
    // Matches directories, hidden ones included, named like the archive followed by a dot and any
    // suffix; an empty list means no staging folder was left behind.
    return QDir(TempFolder())
        .entryList({archiveName + QStringLiteral(".*")},
                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Each private slot is one test, and each _data slot feeds its rows to the test of the same name.
// The folders in m_dir are shared by all tests, while m_form is rebuilt for each test.
class TestArchiveJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void protectedArchiveThroughTheRun();
    void archiveThatCannotTakeItsNameIsNoSuccess();
    void archiveOfWhatCouldBeStaged_data();
    void archiveOfWhatCouldBeStaged();
    void emptySelectionIsAborted();
    void locateStoresTheChoice();
    void passwordPromptCancelRules();
    void passwordSevenZipCannotTakeIsAskedAgain_data();
    void passwordSevenZipCannotTakeIsAskedAgain();
    void missingArchiverIsReported();
    void closeWaitsForTheArchiver();

private:
    // A folder of the test's own as the folder dialog gives it, with the system's separator.
    QString folder(const char *name) const
    {
        // Example: "site" gives the temporary path plus "/site/" in native form; the trailing
        // separator lets callers append a file name directly, as in source + "a.txt".
        return QDir::toNativeSeparators(m_dir.path() + u'/' + QLatin1String(name) + u'/');
    }

    // Lives as long as the test object, so the folders made by one test or data row are still
    // there for the next.
    QTemporaryDir m_dir;
    // The window under test, through its test view.
    WindowView view() const { return WindowView(m_form.get()); }
    // The 7-Zip program the window runs, located as the user locates it.
    void useSevenZip(const QString &program)
    {
        // The answer must be queued before the menu action opens the file dialog, or the dialog
        // gets nothing to return.
        FileDialogs::setNextFile(program);
        view().trigger("mnu_ZipLocate");
    }
    // Owned here: created in init and reset in cleanup.
    std::unique_ptr<TForm1> m_form;
};

void TestArchiveJob::initTestCase()
{
    // Fails the whole test case if its own settings folder cannot be used.
    QVERIFY(UseOwnConfigFolder());
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Every folder(...) path hangs on this directory, so nothing can run without it.
    QVERIFY(m_dir.isValid());
}

void TestArchiveJob::init()
{
    StartAsANewProcess();
    m_form = NewForm();
}

void TestArchiveJob::cleanup()
{
    // The form is destroyed before its files are removed, so it cannot write them again after the
    // removal.
    m_form.reset();
    RemoveWindowFiles();
}

void TestArchiveJob::protectedArchiveThroughTheRun()
{
    // Fails with a readable message rather than a confusing one later when no 7-Zip program is
    // found.
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    const QString source = folder("site");
    const QString target = folder("archives");
    QDir().mkpath(source + QStringLiteral("img"));
    QDir().mkpath(target);
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("img/b.png")}) {
        QVERIFY(WriteStampedFile(source + name, name.toUtf8(), QDateTime::currentDateTime()));
    }
    useSevenZip(SevenZipForTests());
    view().setOption("chk_ZIP", true);
    view().setOption("chk_Zip_PW", true);
    view().setOption("chk_OPEN", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    // Queued before act_BtnSEL, the action that asks for the password; askedCount below proves it
    // was asked exactly once.
    TextPrompt::setNextAnswer(QStringLiteral("secret"));
    // Wide enough for each console line to hold on one displayed line.
    m_form->show();
    m_form->resize(1800, 700);

    // The spy must exist before the trigger, because 7-Zip can end while the trigger call is still
    // running.
    QSignalSpy ended(view().find<ProcessRunner>("JvCreateProcess1"), &ProcessRunner::terminated);
    view().trigger("act_BtnSEL");

    // The summary is written while 7-Zip still packs: it quotes the console's notice line.
    QVERIFY2(view().panelText(3).startsWith(QStringLiteral(
                 "OK Attendez le message \"Everything is OK\" ! de 2 fichiers De \"")),
             qPrintable(view().panelText(3)));
    QVERIFY(WaitForEnds(ended, 1));
    // The first argument of the first terminated signal is 7-Zip's exit code.
    QCOMPARE(ended.first().first().toInt(), 0);

    // The expected archive name is rebuilt from the user tag, the source folder and today's date.
    const QString name = ArchiveName(UserComputerTag(), source, QDate::currentDate());
    QCOMPARE(view().panelText(2),
             QStringLiteral("Archive \"%1\" créée | Code 0 : \"Succès\"").arg(target));
    const QString console = view().consoleText();
    // The password is masked with one asterisk per character: "secret" has six letters, so six
    // asterisks.
    QVERIFY(console.contains(QStringLiteral(" a -r -tZIP -p****** \"") + target + name));
    QVERIFY(!console.contains(QStringLiteral("secret")));
    QVERIFY(console.contains(QStringLiteral("Everything is Ok")));
    QCOMPARE(Messages::shown().last().text, QStringLiteral("Compression OK"));
    QCOMPARE(TextPrompt::askedCount(), 1);

    const QString archive = target + name;
    // A wrong password must make 7-Zip's test command fail and the right one must pass, which
    // proves the archive is protected with the answer given.
    QVERIFY(RunSevenZip({QStringLiteral("t"), QStringLiteral("-pfaux"), archive}) != 0);
    QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-psecret"), archive}), 0);

    // The staging folder was the run's own, private and new, and went when 7-Zip had ended; the
    // new archive is the user's alone.
    QCOMPARE(StagingFoldersOf(name), QStringList());
    // On Windows an archive takes the access rights of its folder.
#ifndef Q_OS_WIN
    QCOMPARE(QFileInfo(archive).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
#endif
    // Only the archive is left in the target; no hidden or temporary file remains.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

// 7-Zip succeeds, but a folder holds the archive's name: the run says why the archive is missing
// and does not announce a successful compression.
void TestArchiveJob::archiveThatCannotTakeItsNameIsNoSuccess()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    AwayFromMidnight();
    const QString source = folder("pris");
    const QString target = folder("pris-archives");
    QVERIFY(WriteStampedFile(source + QStringLiteral("a.txt"), "a", QDateTime::currentDateTime()));
    const QString archive = target + ArchiveName(UserComputerTag(), source, QDate::currentDate());
    // A directory is created under the exact archive name, so the finished archive cannot be given
    // that name.
    QVERIFY(QDir().mkpath(archive));
    useSevenZip(SevenZipForTests());
    view().setOption("chk_ZIP", true);
    view().setOption("chk_OPEN", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    m_form->show();
    m_form->resize(1800, 700);

    QSignalSpy ended(view().find<ProcessRunner>("JvCreateProcess1"), &ProcessRunner::terminated);
    view().trigger("act_BtnSEL");
    QVERIFY(WaitForEnds(ended, 1));
    QCOMPARE(ended.first().first().toInt(), 0);

    const QString console = view().consoleText();
    QVERIFY(console.contains(QStringLiteral("Everything is Ok")));
    // The failure line names the archive followed by a reason; the next check rejects a reason
    // that merely repeats the path.
    QVERIFY2(console.contains(QStringLiteral("Echec : %1 : ").arg(archive)), qPrintable(console));
    QVERIFY(!console.contains(QStringLiteral("Echec : %1 : %1").arg(archive)));
    for (const Messages::Shown &shown : Messages::shown())
        QVERIFY(shown.text != QStringLiteral("Compression OK"));
    // No row reads as backed up, and the summary counts the archive's failure.
    QCOMPARE(view().rows().result(0), RowResult::Failed);
    // The panel ends with the failure count, which is 1 here: the archive itself.
    QVERIFY2(view().panelText(3).endsWith(QStringLiteral(", 1 échec(s)")),
             qPrintable(view().panelText(3)));
    // The folder stays as it was, and neither 7-Zip's file nor the staging folder is left.
    QVERIFY(QFileInfo(archive).isDir());
    // The target holds nothing but the blocking folder.
    QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(archive).fileName()});
    QCOMPARE(StagingFoldersOf(ArchiveName(UserComputerTag(), source, QDate::currentDate())),
             QStringList());
}

// Each row gives the files removed after selection and the files the archive must then hold.
void TestArchiveJob::archiveOfWhatCouldBeStaged_data()
{
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("archived");

    QTest::newRow("one file gone") << QStringList{"b.txt"} << QStringList{"a.txt"};
    QTest::newRow("every file gone") << QStringList{"a.txt", "b.txt"} << QStringList();
}

// Files selected and gone before the run cannot be staged: the others are archived, the window
// says how many the archive lacks and announces no successful compression; with nothing staged
// there is no archive at all.
void TestArchiveJob::archiveOfWhatCouldBeStaged()
{
    QFETCH(QStringList, gone);
    QFETCH(QStringList, archived);
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    AwayFromMidnight();
    const QString source = folder("partiel");
    const QString target = folder("partiel-archives");
    // Both rows use the same folders, so the target is emptied first; otherwise an archive left by
    // the first row would break the existence check in the second.
    QVERIFY(QDir(target).removeRecursively() && QDir().mkpath(target));
    for (const char *name : {"a.txt", "b.txt"})
        QVERIFY(WriteStampedFile(source + name, name, QDateTime::currentDateTime()));
    useSevenZip(SevenZipForTests());
    view().setOption("chk_ZIP", true);
    view().setOption("chk_OPEN", false);
    view().setOption("chk_AutoCopy", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    m_form->show();
    m_form->resize(1800, 700);
    // Only selects; the run itself starts at act_BtnOK, after the files have been removed.
    view().trigger("act_BtnSEL");
    QCOMPARE(view().rows().size(), 2);
    for (const QString &name : gone)
        QVERIFY(QFile::remove(source + name));

    QSignalSpy ended(view().find<ProcessRunner>("JvCreateProcess1"), &ProcessRunner::terminated);
    view().trigger("act_BtnOK");
    // The number of removed files is the number expected missing. Example: "one file gone" gives
    // 1, so panel 3 must end with ", 1 échec(s)".
    const int missing = int(gone.size());
    const QString console = view().consoleText();
    QVERIFY2(view().panelText(3).endsWith(QStringLiteral(", %1 échec(s)").arg(missing)),
             qPrintable(view().panelText(3)));
    const QString archive = target + ArchiveName(UserComputerTag(), source, QDate::currentDate());
    // With every file gone nothing is staged, so 7-Zip is never started: the runner is idle and
    // the spy stays empty.
    if (archived.isEmpty()) {
        const QString text = QStringLiteral("ERREUR : %1 fichier(s) n'ont pas pu être copiés dans "
                                            "le dossier temporaire, archive non créée")
                                 .arg(missing);
        QVERIFY2(console.contains(text), qPrintable(console));
        QCOMPARE(view().panelText(2), text);
        QVERIFY(!view().find<ProcessRunner>("JvCreateProcess1")->isRunning());
        QVERIFY(ended.isEmpty());
    } else {
        QVERIFY2(console.contains(QStringLiteral("ERREUR : %1 fichier(s) n'ont pas pu être copiés "
                                                 "dans le dossier temporaire et manquent dans "
                                                 "l'archive")
                                      .arg(missing)),
                 qPrintable(console));
        // 7-Zip may have ended already while the run let the queue run.
        QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
        QCOMPARE(ended.first().first().toInt(), 0);
        QCOMPARE(view().panelText(2),
                 QStringLiteral("Archive \"%1\" créée | Code 0 : \"Succès\" | %2 fichier(s) "
                                "manquent dans l'archive")
                     .arg(target)
                     .arg(missing));
        QVERIFY(view().consoleText().contains(QStringLiteral("Everything is Ok")));
    }
    for (const Messages::Shown &shown : Messages::shown())
        QVERIFY(shown.text != QStringLiteral("Compression OK"));
    // A row reads "Echec" if its file was removed and "Créé" otherwise, and the grid must show the
    // same value as the row.
    for (int row = 0; row < 2; ++row) {
        const bool failed = gone.contains(QFileInfo(view().rows().path(row)).fileName());
        QCOMPARE(view().rows().text(row),
                 failed ? QStringLiteral("Echec") : QStringLiteral("Créé"));
        QCOMPARE(view().grid()->value(row), view().rows().text(row));
    }
    QCOMPARE(QFileInfo::exists(archive), !archived.isEmpty());
    if (!archived.isEmpty())
        QCOMPARE(ArchivedFiles(archive), archived);
    QCOMPARE(StagingFoldersOf(ArchiveName(UserComputerTag(), source, QDate::currentDate())),
             QStringList());
}

void TestArchiveJob::emptySelectionIsAborted()
{
    // A past date and button 0 are set first, so the checks after the abort show that the calendar
    // went back to today and button 1 was checked again.
    view().find<QCalendarWidget>("Calendar1")->setSelectedDate(QDate(2020, 2, 2));
    view().find<QButtonGroup>("RadioGroup_DATEButtons")->button(0)->click();
    // Emptying the grid leaves DO_ZIP with no file to archive, which makes it abort.
    view().grid()->clearAll();
    view().setText("DirSOURCE", folder("vide"));
    view().setText("DirCIBLE", folder("sortie"));
    QDir().mkpath(folder("vide"));
    QDir().mkpath(folder("sortie"));
    useSevenZip(SevenZipForTests());
    view().trigger("DO_ZIP");
    QVERIFY(!Messages::shown().isEmpty());
    QVERIFY(Messages::shown().last().text.startsWith(QStringLiteral(
        "OPERATION AVORTEE:\r\n\r\nAucun fichier trouvé dans ces critères de dates")));
    QCOMPARE(view().find<QCalendarWidget>("Calendar1")->selectedDate(), QDate::currentDate());
    QCOMPARE(view().find<QButtonGroup>("RadioGroup_DATEButtons")->checkedId(), 1);
    QCOMPARE(view().dateMode(), DateMode::On);
    QVERIFY(!view().find<ProcessRunner>("JvCreateProcess1")->isRunning());
    // The target field is given back.
    QCOMPARE(view().text("DirCIBLE"), folder("sortie"));
}

void TestArchiveJob::locateStoresTheChoice()
{
    // The path need not exist; the dialog seam simply returns it as the user's choice.
    FileDialogs::setNextFile(QStringLiteral("/opt/7-Zip/7zz"));
    m_form->findChild<QAction *>(QStringLiteral("mnu_ZipLocate"))->trigger();
    QCOMPARE(IniReadString(SettingsKeys::SevenZip.section, SettingsKeys::SevenZip.name, QString(),
                           UserIniFileName()),
             QStringLiteral("/opt/7-Zip/7zz"));
    QCOMPARE(view().panelText(2), QStringLiteral("/opt/7-Zip/7zz"));
    // The form is rebuilt, and the setting is read again from the user ini file, to show the
    // choice was stored and not just held by the old window.
    m_form.reset();
    m_form = std::make_unique<TForm1>();
    QCOMPARE(IniReadString(SettingsKeys::SevenZip.section, SettingsKeys::SevenZip.name, QString(),
                           UserIniFileName()),
             QStringLiteral("/opt/7-Zip/7zz"));
    // The file dialog was opened with this title.
    QCOMPARE(FileDialogs::lastOpenFileSetup().title, QStringLiteral("Localisez le fichier 7z.exe"));

    // A cancelled choice changes nothing.
    m_form->findChild<QAction *>(QStringLiteral("mnu_ZipLocate"))->trigger();
    QCOMPARE(IniReadString(SettingsKeys::SevenZip.section, SettingsKeys::SevenZip.name, QString(),
                           UserIniFileName()),
             QStringLiteral("/opt/7-Zip/7zz"));
}

void TestArchiveJob::passwordPromptCancelRules()
{
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    const QString source = folder("motdepasse");
    const QString target = folder("motdepasse-archives");
    QDir().mkpath(source);
    QDir().mkpath(target);
    QVERIFY(WriteStampedFile(source + QStringLiteral("note.txt"), "note",
                             QDateTime::currentDateTime()));
    useSevenZip(SevenZipForTests());
    view().setOption("chk_Zip_PW", true);
    view().setOption("chk_OPEN", false);
    view().setOption("chk_AutoCopy", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    view().trigger("act_BtnSEL");
    QCOMPARE(view().rows().size(), 1);
    QSignalSpy ended(view().find<ProcessRunner>("JvCreateProcess1"), &ProcessRunner::terminated);
    // Takes the count before each run, so every call waits for exactly one more end, even though
    // the runs share one spy.
    const auto archiveOnce = [&] {
        const int before = int(ended.count());
        view().trigger("DO_ZIP");
        QVERIFY(WaitForEnds(ended, before + 1));
    };

    // No option yet: two cancels make an archive without a password.
    archiveOnce();
    // No answer was queued, so both prompts were cancelled; the command holds two spaces where the
    // password switch would otherwise stand.
    QCOMPARE(TextPrompt::askedCount(), 2);
    QVERIFY(view().consoleText().contains(QStringLiteral(" a -r -tZIP  \"")));
    const QString archive = target + ArchiveName(UserComputerTag(), source, QDate::currentDate());
    QVERIFY(QFile::remove(archive));

    // A cancel after a protected run keeps that run's password, asking once.
    TextPrompt::setTestMode(true);
    TextPrompt::setNextAnswer(QStringLiteral("abc"));
    archiveOnce();
    // Proves the archive is protected with "abc".
    QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-pabc"), archive}), 0);
    QVERIFY(QFile::remove(archive));
    TextPrompt::setTestMode(true);
    archiveOnce();
    // On the run after a protected one, the cancelled prompt is asked only once and the archive
    // still takes "abc".
    QCOMPARE(TextPrompt::askedCount(), 1);
    QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-pabc"), archive}), 0);
    QVERIFY(RunSevenZip({QStringLiteral("t"), QStringLiteral("-pfaux"), archive}) != 0);
    // Three asterisks stand for the three letters of "abc".
    QVERIFY(view().consoleText().contains(QStringLiteral(" a -r -tZIP -p*** \"")));
}

void TestArchiveJob::passwordSevenZipCannotTakeIsAskedAgain_data()
{
    QTest::addColumn<bool>("aes");
    QTest::addColumn<QString>("first");  // the first answer at the prompt
    QTest::addColumn<QString>("reason"); // why it is refused; empty when it is taken

    const QString accented = QStringLiteral("été2026");
    const QString notAscii = QStringLiteral(
        "Mot de passe refusé : 7-Zip ne protège une archive ZIP qu'avec les caractères ASCII "
        "imprimables (lettres sans accents, chiffres, signes, espace), pas « é »");
    QTest::newRow("accented, ZipCrypto") << false << accented << notAscii;
    QTest::newRow("accented, AES-256") << true << accented << notAscii;
    QTest::newRow("100 characters, AES-256")
        << true << QString(100, u'x')
        << QStringLiteral("Mot de passe refusé : le chiffrement AES-256 de 7-Zip en prend au plus "
                          "99 caractères, celui-ci en a 100");
    // 100 characters are refused only with AES-256; with ZipCrypto they are taken, so reason is
    // empty and one prompt is enough.
    QTest::newRow("100 characters, ZipCrypto") << false << QString(100, u'x') << QString();
}

// The prompt refuses a password 7-Zip cannot protect the archive with, says why and asks again;
// the archive is protected with the password taken, by the encryption the window's item says.
void TestArchiveJob::passwordSevenZipCannotTakeIsAskedAgain()
{
    QFETCH(bool, aes);
    QFETCH(QString, first);
    QFETCH(QString, reason);
    QVERIFY2(!SevenZipForTests().isEmpty(), "7-Zip (7zz, 7z or 7za) is not installed");
    AwayFromMidnight();
    const QString source = folder(aes ? "refus-aes" : "refus");
    const QString target = folder(aes ? "refus-aes-archives" : "refus-archives");
    QVERIFY(QDir().mkpath(target));
    QVERIFY(WriteStampedFile(source + QStringLiteral("note.txt"), "note",
                             QDateTime::currentDateTime()));
    const QString archive = target + ArchiveName(UserComputerTag(), source, QDate::currentDate());
    QFile::remove(archive);
    useSevenZip(SevenZipForTests());
    view().setOption("chk_ZIP", true);
    view().setOption("chk_Zip_PW", true);
    view().setOption("chk_Zip_AES", aes);
    view().setOption("chk_OPEN", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    // Example: the accented rows are refused, so the second answer, "pomme2026", is the one taken
    // after two prompts; in the ZipCrypto 100-character row the first answer is taken.
    const QString taken = reason.isEmpty() ? first : QStringLiteral("pomme2026");
    TextPrompt::setNextAnswer(first);
    // Queued in every row; when the first answer is taken, this second one is never asked for.
    TextPrompt::setNextAnswer(QStringLiteral("pomme2026"));
    // Cleared so that the warnings gathered below come from this run only.
    Messages::clearShown();

    QSignalSpy ended(view().find<ProcessRunner>("JvCreateProcess1"), &ProcessRunner::terminated);
    view().trigger("act_BtnSEL");
    QVERIFY(WaitForEnds(ended, 1));

    QCOMPARE(TextPrompt::askedCount(), reason.isEmpty() ? 1 : 2);
    QStringList warnings;
    for (const Messages::Shown &shown : Messages::shown())
        if (shown.kind == Messages::Warning)
            warnings << shown.text;
    QCOMPARE(warnings, reason.isEmpty() ? QStringList() : QStringList{reason});
    QCOMPARE(RunSevenZip({QStringLiteral("t"), QStringLiteral("-p") + taken, archive}), 0);
    // Testing without any password must fail, which shows the archive is not left unprotected.
    QVERIFY(RunSevenZip({QStringLiteral("t"), archive}) != 0);
    // The AES-256 switch appears in the command exactly in the rows where chk_Zip_AES was set.
    QCOMPARE(view().consoleText().contains(QStringLiteral(" -mem=AES256 ")), aes);
    // Whichever password was taken, it never appears in the console.
    QVERIFY(!view().consoleText().contains(taken));
    QCOMPARE(Messages::shown().last().text, QStringLiteral("Compression OK"));
}

void TestArchiveJob::missingArchiverIsReported()
{
    const QString source = folder("sans7z");
    const QString target = folder("sans7z-archives");
    QDir().mkpath(source);
    QDir().mkpath(target);
    QVERIFY(
        WriteStampedFile(source + QStringLiteral("note.txt"), {}, QDateTime::currentDateTime()));
    // This path lies under a folder that does not exist, so starting the program has to fail.
    useSevenZip(m_dir.path() + QStringLiteral("/absent/7zz"));
    view().setOption("chk_OPEN", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    view().trigger("act_BtnSEL");

    // The locator was offered (and cancelled), then the start failed with the system's text,
    // which reaches the selection's guard; the window takes input again.
    QCOMPARE(FileDialogs::lastOpenFileSetup().title, QStringLiteral("Localisez le fichier 7z.exe"));
    const QString shown = Messages::shown().last().text;
    // The message must carry text after the guard's prefix, which is the system's reason for the
    // failure.
    QVERIFY2(shown.startsWith(QStringLiteral("ERR:btn_SELExecute =>")) &&
                 shown.size() > QStringLiteral("ERR:btn_SELExecute =>").size(),
             qPrintable(shown));
    // After the failure the window takes input again and the target field is given back.
    QVERIFY(m_form->isEnabled());
    QCOMPARE(view().text("DirCIBLE"), target);
}

// A window closed while 7-Zip packs ends the program only once 7-Zip has finished; meanwhile the
// tray says so, and a refused second start does not bring the closed window back.
void TestArchiveJob::closeWaitsForTheArchiver()
{
    AwayFromMidnight();
    const QString source = folder("lent");
    const QString target = folder("lent-archives");
    QDir().mkpath(target);
    QVERIFY(WriteStampedFile(source + QStringLiteral("a.txt"), "a", QDateTime::currentDateTime()));
    // A 7-Zip that takes its time, and waits until the test lets it end.
    const QString gate = QDir::toNativeSeparators(m_dir.path() + QStringLiteral("/gate"));
#ifdef Q_OS_WIN
    const QString slow = m_dir.path() + QStringLiteral("/lent7z.cmd");
    const QString text = QStringLiteral("@echo off\r\n:wait\r\nif not exist \"%1\" goto wait\r\n");
#else
    const QString slow = m_dir.path() + QStringLiteral("/lent7zz");
    // The script checks every 0.05 s for the gate file and exits once it exists, so the test
    // decides when this 7-Zip ends.
    const QString text = QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n");
#endif
    QFile script(slow);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(text.arg(gate).toUtf8());
    script.close();
    // The owner needs execute permission, or the runner could not start the script on systems
    // other than Windows.
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    useSevenZip(slow);
    view().setOption("chk_ZIP", true);
    view().setOption("chk_OPEN", false);
    view().setText("DirSOURCE", source);
    view().setText("DirCIBLE", target);
    m_form->show();
    view().trigger("act_BtnSEL");
    QVERIFY(view().find<ProcessRunner>("JvCreateProcess1")->isRunning());

    // Connected before close, so the program's end cannot be missed.
    QSignalSpy ended(m_form.get(), &TForm1::programEnded);
    m_form->close();
    QVERIFY(!m_form->isVisible());
    // Gives the event loop 200 ms in which an early end would show up; the spy must still be empty
    // because the script is still waiting.
    QTest::qWait(200);
    QVERIFY(ended.isEmpty());
    QCOMPARE(view().find<QSystemTrayIcon>("TrayIcon1")->toolTip(),
             QStringLiteral("Tarsel : la compression se termine, fermeture à la fin de 7-Zip"));
    // The window must stay hidden after this call while 7-Zip is still running.
    m_form->Agrandir1Click();
    QVERIFY(!m_form->isVisible());

    // Creating the gate file lets the script's loop end, and the program then ends.
    QFile(gate).open(QIODevice::WriteOnly);
    QVERIFY(ended.wait(10000));
    // programEnded carries the exit code 0.
    QCOMPARE(ended.first().first().toInt(), 0);
    QVERIFY(view().panelText(2).endsWith(QStringLiteral("Code 0 : \"Succès\"")));
}

// Generates main to run every test slot; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestArchiveJob)
#include "tst_archivejob.moc"
