/*
 * Drives the main window TForm1 through WindowView, its test view. The checks cover its actions,
 * captions, status panels and hints, option storage in the user and shared settings files, the
 * file selection and its chained copy, folder histories, shell openings, and ending on a stop
 * request. init starts each test as a new process with a fresh window, and cleanup drops the
 * window and removes its files, so saved settings are only read back when a test rebuilds the
 * window itself. Questions, messages, folder dialogs and shell openings are checked through their
 * static lists (asked, shown, opened) and preset answers; a test that needs the real behaviour
 * switches one off under a scope guard. RenameWatch counts renames into a folder, and KeyCounter
 * counts Escape presses.
 */
#include "../core/hostilefile.h"
#include "../support.h"
#include "core/criterion.h"
#include "core/environment.h"
#include "core/inifile.h"
#include "core/runjournal.h"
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
#include "run/backuprun.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace
{

// Counts key presses that reach a widget.
class KeyCounter : public QObject
{
public:
    // The number of Escape presses seen; other keys pass without being counted.
    int escapes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            ++escapes;
        // Returning false lets every event go on to the widget, so counting never swallows the key
        // whose arrival the test is checking.
        return false;
    }
};

} // namespace

namespace
{

// Counts the files of a folder that take a name by a rename, from the watch's start on.
class RenameWatch
{
public:
    explicit RenameWatch(const QString &folder);
    ~RenameWatch();
    RenameWatch(const RenameWatch &) = delete;
    RenameWatch &operator=(const RenameWatch &) = delete;
    // False when the folder or event could not be opened or the first request failed; renamesTo is
    // not meaningful then.
    bool isValid() const { return m_valid; }
    int renamesTo(const QString &name);

private:
    bool m_valid = false;
#ifdef Q_OS_WIN
    bool ask();
    // A directory handle opened for listing with overlapped reads, or INVALID_HANDLE_VALUE when
    // the open failed.
    HANDLE m_folder;
    // A manual-reset event that signals when a read of changes completes; ask resets it before
    // each request.
    HANDLE m_event;
    OVERLAPPED m_overlapped{};
    // Receives the FILE_NOTIFY_INFORMATION records. It is DWORD-aligned because the records are
    // read in place through a cast.
    alignas(DWORD) char m_buffer[16384];
#else
    // An inotify descriptor opened non-blocking, so the read loop in renamesTo ends when nothing
    // is queued instead of waiting.
    int m_watch;
#endif
};

#ifdef Q_OS_WIN
RenameWatch::RenameWatch(const QString &folder)
    : m_folder(::CreateFileW(
          reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(folder).utf16()),
          FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr)),
      m_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    // ask queues the first read here, so changes from construction on are captured; any failure
    // leaves the watch invalid.
    m_valid = m_folder != INVALID_HANDLE_VALUE && m_event != nullptr && ask();
}

RenameWatch::~RenameWatch()
{
    // CancelIo stops the pending read before the handle closes, so the system does not fill
    // m_buffer after the watch is gone.
    if (m_folder != INVALID_HANDLE_VALUE) {
        ::CancelIo(m_folder);
        ::CloseHandle(m_folder);
    }
    if (m_event != nullptr)
        ::CloseHandle(m_event);
}

bool RenameWatch::ask()
{
    ::ResetEvent(m_event);
    // The overlapped block is cleared for each request and given the event to signal.
    m_overlapped = OVERLAPPED{};
    m_overlapped.hEvent = m_event;
    // Not recursive, and file-name changes only, which covers creations, deletions and renames;
    // renamesTo counts only the new-name half of a rename.
    return ::ReadDirectoryChangesW(m_folder, m_buffer, sizeof m_buffer, FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &m_overlapped, nullptr);
}

// Windows tells the changes a moment after they happen: the count waits for the first, then
// until no more come.
int RenameWatch::renamesTo(const QString &name)
{
    int renames = 0;
    // The first wait allows 10 s for a notification, then the wait drops to 500 ms, so the count
    // ends half a second after the last batch; a timeout or failure ends it.
    for (DWORD wait = 10000; ::WaitForSingleObject(m_event, wait) == WAIT_OBJECT_0; wait = 500) {
        DWORD size = 0;
        // FALSE means no waiting, since the event already reported the read as done; a failure
        // ends the count with what was seen so far.
        if (!::GetOverlappedResult(m_folder, &m_overlapped, &size, FALSE))
            break;
        for (DWORD at = 0; at < size;) {
            const auto *change = reinterpret_cast<const FILE_NOTIFY_INFORMATION *>(m_buffer + at);
            // FileNameLength is in bytes and the name is not null-terminated, so the length is
            // divided by the wide-character size.
            const QString changed = QString::fromWCharArray(
                change->FileName, int(change->FileNameLength / sizeof(wchar_t)));
            // The match ignores case, like Windows file names do.
            if (change->Action == FILE_ACTION_RENAMED_NEW_NAME &&
                changed.compare(name, Qt::CaseInsensitive) == 0)
                ++renames;
            // An offset of 0 marks the last record of the batch.
            if (change->NextEntryOffset == 0)
                break;
            at += change->NextEntryOffset;
        }
        // The read is queued again so that the next wait can catch later changes.
        if (!ask())
            break;
    }
    return renames;
}
#else
RenameWatch::RenameWatch(const QString &folder) : m_watch(inotify_init1(IN_NONBLOCK))
{
    // IN_CLOSE_WRITE is also watched, but only IN_MOVED_TO events are counted.
    m_valid = m_watch >= 0 && inotify_add_watch(m_watch, QFile::encodeName(folder),
                                                IN_MOVED_TO | IN_CLOSE_WRITE) >= 0;
}

RenameWatch::~RenameWatch()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

int RenameWatch::renamesTo(const QString &name)
{
    int renames = 0;
    // Aligned so that each event header can be read in place.
    alignas(inotify_event) char buffer[4096];
    // Reads until the non-blocking descriptor has nothing left, so only events already queued are
    // counted, with no waiting.
    for (ssize_t size; (size = ::read(m_watch, buffer, sizeof buffer)) > 0;) {
        for (char *at = buffer; at < buffer + size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // len is 0 for events about the watched folder itself. decodeName stops at the first
            // null, so the padding after the name is ignored.
            if ((event->mask & IN_MOVED_TO) && event->len > 0 &&
                QFile::decodeName(event->name) == name)
                ++renames;
            // Each record is the header followed by len bytes of name, padding included.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return renames;
}
#endif

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void structure_data();
    void structure();
    void statusPanelsAndMenus();
    void shortcutInTextFieldRunsTheCommand();
    void escapeSetsCancelAndReachesTheControl();
    void hintsReachPanelThree();
    void criterionTexts();
    void closingSavesAndQuitDoesNot();
    void saveReplacesTheFileOnce();
    void lineBreakInAFolderCostsOnlyItsKey();
    void restartRestoresPlacementOptionsAndFolders();
    void badPlacementIsReportedAndWindowOpens();
    void usersChangeReplacesDamagedValues();
    void hostileSettingsFileToldOnce_data();
    void hostileSettingsFileToldOnce();
    void missingSourceAsksTheQuestion();
    void selectionListsPanelsAndLog();
    void cancelStopsAfterTheFirstFolder();
    void selectionChainsIntoACopyAndReports();
    void emptySelectionEndsWithoutLooping();
    void commandsRunTheirSteps_data();
    void commandsRunTheirSteps();
    void clearAllKeepsHiddenLists();
    void dropPutsFirstPathIntoSource();
    void leavingAFieldAddsToItsHistory();
    void folderShortcutsAndOpening();
    // Windows opens through its shell, which answers at once: the opener's end is watched on
    // Linux only.
#ifndef Q_OS_WIN
    void failedOpenIsToldEveryTime_data();
    void failedOpenIsToldEveryTime();
#endif
    void altLetterInAFolderFieldOpensTheMenu();
    void displayOptions();
    void helpMenu();
    void refusedSaveIsReported();
    void failedCopyIsCountedInTheSummary();
    void stopRequestEndsWaitingDialogs();

private:
    // A time on the window's calendar day, so a test run at midnight stamps the day it checks.
    QDateTime at(int h, int m) const
    {
        return QDateTime(view().find<QCalendarWidget>("Calendar1")->selectedDate(), QTime(h, m));
    }
    // A copy run from source to target, in a window wide enough for each console line to hold
    // on one displayed line (the summary quotes console lines).
    void prepareCopy(const QString &source, const QString &target)
    {
        m_form->show();
        m_form->resize(1800, 700);
        // Archiving and open-at-end are off, so the run is a plain copy that opens nothing.
        view().setOption("chk_ZIP", false);
        view().setOption("chk_OPEN", false);
        view().setText("DirSOURCE", source);
        view().setText("DirCIBLE", target);
    }
    // F4 with the copy chained after it.
    void selectAndCopy(const QString &source, const QString &target)
    {
        prepareCopy(source, target);
        // The copy follows only while chk_AutoCopy is on, and the callers leave it at the window's
        // starting value.
        view().trigger("act_BtnSEL");
    }
    // A path in the test's folder as the folder dialog gives it, with the system's separator.
    QString under(const char *path) const
    {
        return QDir::toNativeSeparators(m_dir.path() + u'/' + QLatin1String(path));
    }
    QTemporaryDir m_dir;
    // The window under test, through its test view.
    WindowView view() const
    {
        // A new view on each call, over whatever window m_form holds at that moment, so it follows
        // the window when a test recreates it.
        return WindowView(m_form.get());
    }
    // Replaced by tests that restart the window, and reset in cleanup.
    std::unique_ptr<TForm1> m_form;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(UseOwnConfigFolder());
    // A French default locale, so the checked texts use comma decimals and dd/MM/yyyy dates, as in
    // "Taille = 0,00 Mo".
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QVERIFY(m_dir.isValid());
}

void TestMainWindow::init()
{
    StartAsANewProcess();
    // A fresh window for each test; tests that check a restart replace it themselves.
    m_form = NewForm();
}

void TestMainWindow::cleanup()
{
    m_form.reset();
    RemoveWindowFiles();
}

void TestMainWindow::structure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");

    // Rows default to no shortcut and enabled. The row name is also the action's object name.
    auto row = [](const char *name, const char *caption, const QKeySequence &key = {},
                  bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << key
                            << enabled;
    };
    row("INI_SAVE", "Enregistrer la configuration", QKeySequence(Qt::CTRL | Qt::Key_W));
    row("act_BtnSEL", "&Sélect. les fichiers", QKeySequence(Qt::Key_F4));
    row("DO_COPY", "Lancer la &copie", QKeySequence(Qt::Key_F5));
    row("act_BtnCANCEL", "A&nnuler");
    // The two Délai actions are the only rows expected to be disabled.
    row("opt_Delai", "&Délai", {}, false);
    row("DO_ZIP", "Créer une copie conforme du dossier au format ZIP");
    row("act_BtnOK", "OK");
    row("Fichiersexclure1", "Exclusions", QKeySequence(Qt::CTRL | Qt::Key_X));
    // b1, Copier1 and INISAVE1 repeat the captions and shortcuts of act_BtnSEL, DO_COPY and
    // INI_SAVE.
    row("b1", "&Sélect. les fichiers", QKeySequence(Qt::Key_F4));
    row("Copier1", "Lancer la &copie", QKeySequence(Qt::Key_F5));
    row("mnu_ZipLocate", "Localiser le programe 7z.Exe sur le disque",
        QKeySequence(Qt::CTRL | Qt::Key_Z));
    row("OuvrirSource2", "Ouvrir &Source", QKeySequence(Qt::CTRL | Qt::Key_1));
    row("Ouvrirdestination2", "Ouvrir &destination", QKeySequence(Qt::CTRL | Qt::Key_2));
    row("Ouvrirlefichiertemporaire1", "Ouvrir le fichier temporaire",
        QKeySequence(Qt::CTRL | Qt::Key_3));
    row("Quitter1", "&Quitter");
    row("chk_OPEN", "Ouvrir la &destination à la fin du traitement ");
    row("INISAVE1", "Enregistrer la configuration", QKeySequence(Qt::CTRL | Qt::Key_W));
    row("Notes1", "&Notes", QKeySequence(Qt::CTRL | Qt::Key_T));
    row("Dlai3", "&Délai", {}, false);
    row("Agrandir1", "&Agrandir");
    row("Quitter2", "&Quitter");
    row("OuvrirSource3", "Ouvrir &Source");
    row("Kelvra1", "Kelvra");
    row("DropBox1", "DropBox");
    row("N3Lancerlaslectiondeefichiers1", "3- Lancer la sélection des fichiers");
    row("lchargerleprogrammedecompressionSevenZIP1",
        "&Télécharger le programme de compression Seven-ZIP");
}

void TestMainWindow::structure()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabled);
    // findChild searches recursively by default, so menu actions are found as well as toolbar
    // ones.
    auto *action = m_form->findChild<QAction *>(name);
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isEnabled(), enabled);
}

void TestMainWindow::statusPanelsAndMenus()
{
    // Fixed widths: as designed, panels 1 and 2 wider when the font needs it for their texts;
    // panel 3 takes the rest, its designed width at least.
    const int widths[4] = {40, 60, 100, 200};
    // Panels 0 to 2 have a fixed width (minimum equals maximum). Panels 0 and 3 must equal their
    // designed width, while 1 and 2 may be wider: panel 1 at 72 passes, but panel 0 at 41 fails.
    for (int i = 0; i < 4; ++i) {
        if (i < 3)
            QCOMPARE(view().panel(i)->maximumWidth(), view().panel(i)->minimumWidth());
        QVERIFY(view().panel(i)->minimumWidth() >= widths[i]);
        if (i == 0 || i == 3)
            QCOMPARE(view().panel(i)->minimumWidth(), widths[i]);
    }
    QVERIFY(view().panel(0)->alignment() & Qt::AlignHCenter);
    QVERIFY(view().panel(3)->alignment() & Qt::AlignLeft);

    // Each named object must exist somewhere under the window, whatever its type.
    for (const char *name : {"StatusBar1",
                             "JvCaptionPanel1",
                             "pan_source",
                             "Panel6",
                             "Label1",
                             "Label3",
                             "JvComboSources",
                             "JvComboCibles",
                             "DirSOURCE",
                             "DirCIBLE",
                             "Panel1",
                             "GroupBox2",
                             "Calendar1",
                             "Panel2",
                             "Panel5",
                             "Label2",
                             "Edit_Masque",
                             "RadioGroup_DATE",
                             "GroupBox3",
                             "btn_SEL",
                             "btn_CANCEL1",
                             "group_FICHIERS",
                             "panel_DossierTrouve",
                             "ListBox_PATH",
                             "ValueListEditor1",
                             "Memo1",
                             "MainMenu1",
                             "PopupMenu_TRAY",
                             "Popup_source",
                             "Popup_CIBLE",
                             "TrayIcon1",
                             "JvCreateProcess1"})
        QVERIFY2(m_form->findChild<QObject *>(QString::fromLatin1(name)), name);

    QCOMPARE(view().text("Edit_Masque"), QStringLiteral("*.*"));
    // Id 1 is the checked date button at start; criterionTexts shows that it selects the exact-day
    // caption.
    QCOMPARE(view().find<QButtonGroup>("RadioGroup_DATEButtons")->checkedId(), 1);
    QCOMPARE(view().find<QCalendarWidget>("Calendar1")->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(view().find<QSystemTrayIcon>("TrayIcon1")->toolTip(),
             QStringLiteral("[Clic = Agrandir ][ Clic droit = Menu ]"));
    // The cancel button shows its icon and no text.
    QCOMPARE(view().find<QToolButton>("btn_CANCEL1")->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QVERIFY(!view().find<QToolButton>("btn_CANCEL1")->icon().isNull());
    QVERIFY(view().find<QMenu>("Popup_source")->defaultAction());
    QCOMPARE(view().find<QMenu>("Popup_source")->defaultAction()->objectName(),
             QStringLiteral("OuvrirSource3"));
    // chk_AutoCopy exists but is hidden from the menus; tests set it through the view.
    QVERIFY(!view().find<QAction>("chk_AutoCopy")->isVisible());

    // One option item for each saved option.
    QStringList options;
    // Every chk_ action must be a saved option and every saved option must have one. Sorting makes
    // the order irrelevant, but a duplicate would still break the comparison.
    for (QAction *a : m_form->findChildren<QAction *>())
        if (a->objectName().startsWith(QStringLiteral("chk_")))
            options << a->objectName();
    QStringList saved;
    for (const OptionKey &key : OptionKeys())
        saved << key.name;
    options.sort();
    saved.sort();
    QCOMPARE(options, saved);

    // The source half of the folder panel follows the window's width.
    m_form->show();
    // Two widths, so the halves are checked again after a resize. At 951 the source half is the
    // panel's width divided by 2, rounded down.
    for (int width : {700, 951}) {
        m_form->resize(width, 628);
        // Delivers the resize and layout events before the widths are read.
        QCoreApplication::processEvents();
        QCOMPARE(view().find<QWidget>("pan_source")->width(),
                 view().find<QFrame>("JvCaptionPanel1")->width() / 2);
        // The found folders show in two columns.
        QCOMPARE(view().find<QListWidget>("ListBox_PATH")->gridSize().width(),
                 view().find<QListWidget>("ListBox_PATH")->viewport()->width() / 2);
    }
}

void TestMainWindow::shortcutInTextFieldRunsTheCommand()
{
    m_form->show();
    m_form->activateWindow();
    // Shortcuts need an active window; otherwise the key clicks would not reach the actions.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

    // F4 from the mask field runs the selection (here: the missing source question).
    view().find<QLineEdit>("Edit_Masque")->setFocus();
    // One answer is queued, and the missing-source question that F4 raises consumes it.
    QuestionBox::setNextAnswer(QuestionAnswer::Yes);
    QTest::keyClick(view().find<QLineEdit>("Edit_Masque"), Qt::Key_F4);
    QCOMPARE(QuestionBox::asked().size(), 1);

    view().setText("DirSOURCE", QStringLiteral("/un/dossier"));
    // The source text is selected and focused, so if the line edit took Ctrl+X as cut, the text
    // would be gone; the last check shows that the window's shortcut won instead.
    view().find<FolderField>("DirSOURCE")->edit()->selectAll();
    view().find<FolderField>("DirSOURCE")->edit()->setFocus();
    bool exclusionsShown = false;
    // Queued before the key click. When it runs, it records whether the exclusions window is
    // showing and then closes it.
    QTimer::singleShot(0, m_form.get(), [&] {
        exclusionsShown = view().find<TForm_exclu>("Form_exclu")->isVisible();
        view().find<TForm_exclu>("Form_exclu")->close();
    });
    QTest::keyClick(view().find<FolderField>("DirSOURCE")->edit(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(exclusionsShown);
    QCOMPARE(view().text("DirSOURCE"), QStringLiteral("/un/dossier"));
}

void TestMainWindow::escapeSetsCancelAndReachesTheControl()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    KeyCounter counter;
    // The filter only counts and passes the event on, so the count shows that Escape reaches the
    // field after the window has used it to cancel.
    view().find<QLineEdit>("Edit_Masque")->installEventFilter(&counter);
    view().find<QLineEdit>("Edit_Masque")->setFocus();
    QTest::keyClick(view().find<QLineEdit>("Edit_Masque"), Qt::Key_Escape);
    // Escape marks the BackupRun's walk as cancelled even though no selection is running.
    QVERIFY(view().only<BackupRun>()->walkCancelled());
    QCOMPARE(counter.escapes, 1);
}

void TestMainWindow::hintsReachPanelThree()
{
    m_form->show();
    // Panel 3 is given text first, so the empty result after the grid shows that entering the grid
    // clears it rather than leaving it alone.
    view().panel(3)->setText(QStringLiteral("résumé"));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // An enter event sent directly, as the mouse moving onto the first date button would send,
    // puts that button's hint in panel 3.
    QCoreApplication::sendEvent(view().find<QButtonGroup>("RadioGroup_DATEButtons")->button(0),
                                &enter);
    QCOMPARE(
        view().panelText(3),
        QStringLiteral(
            "Choisir s'il faut recopier tout ce qui est avant après ou pendant le jour choisi"));
    QEnterEvent enterGrid(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(view().find<QTableView>("ValueListEditor1"), &enterGrid);
    QCOMPARE(view().panelText(3), QString());

    auto *quit = m_form->findChild<QAction *>(QStringLiteral("Quitter1"));
    // Hovering a menu action shows its status text in panel 3.
    emit m_form->findChild<QMenu *>(QStringLiteral("Fichier1"))->hovered(quit);
    QCOMPARE(view().panelText(3), QStringLiteral("Quitter l'application"));
}

void TestMainWindow::criterionTexts()
{
    // A fixed day, so the captions' date is known: 10/01/2022.
    const QDate day(2022, 1, 10);
    view().find<QCalendarWidget>("Calendar1")->setSelectedDate(day);
    view().setText("DirSOURCE", QStringLiteral("/src"));
    view().setText("DirCIBLE", QStringLiteral("/dst"));
    const struct {
        int item;
        int mode;
        // Each case gives a button index, the date mode it selects and the caption: buttons 0, 1
        // and 2 give modes -1, 0 and 1. The captions keep a double space before the date.
        const char *caption;
    } cases[] = {{0, -1, "Copie des fichiers modifiés avant le  10/01/2022"},
                 {2, 1, "Copie des fichiers modifiés après le  10/01/2022"},
                 {1, 0, "Copie des fichiers modifiés le  10/01/2022"}};
    for (const auto &c : cases) {
        view().find<QButtonGroup>("RadioGroup_DATEButtons")->button(c.item)->click();
        QCOMPARE(int(view().dateMode()), c.mode);
        QCOMPARE(view().find<QGroupBox>("group_FICHIERS")->title(), QString::fromUtf8(c.caption));
    }
    // An empty mask still produces the console text, with empty quotes. The expected text has CRLF
    // turned into LF to match the console's line ends.
    view().setText("Edit_Masque", QString());
    QCOMPARE(view().consoleText(),
             CriterionConsoleText(QStringLiteral("OK"), QString(), DateMode::On, day,
                                  QStringLiteral("/src"), QStringLiteral("/dst"))
                 .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(view().consoleText().contains(QStringLiteral("fichiers \"\" modifiés")));

    // Toggling the archive option switches panel 0 and rewrites the console.
    view().console()->appendLine(QStringLiteral("sortie de 7-Zip"));
    view().trigger("chk_ZIP");
    // chk_ZIP starts ticked, so the first toggle turns panel 0 to COPY and the second brings back
    // ZIP.
    QCOMPARE(view().panelText(0), QStringLiteral("COPY"));
    QVERIFY(!view().consoleText().contains(QStringLiteral("sortie de 7-Zip")));
    view().trigger("chk_ZIP");
    QCOMPARE(view().panelText(0), QStringLiteral("ZIP"));
}

// "&Quitter" chosen while the program's event loop runs, as from its menu: the toolkit may close
// the windows on its way out.
void quitThroughTheLoop(QAction *quit)
{
    // Queued so that the action fires inside exec. exec returns only once the quit ends the
    // application's event loop, so a quit that failed to end it would hang the test.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QCoreApplication::exec();
}

void TestMainWindow::closingSavesAndQuitDoesNot()
{
    m_form->show();
    view().trigger("chk_AutoClose");
    QVERIFY(view().option("chk_AutoClose"));
    // Closing saves: the ticked option is found in the user settings file.
    m_form->close();
    QCOMPARE(IniReadBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_AutoClose"), false,
                         UserIniFileName()),
             true);

    m_form = NewForm();
    // A new window reads the saved option back.
    QVERIFY(view().option("chk_AutoClose"));
    // The destination option is also written into the shared file at once.
    view().trigger("chk_OPEN");
    // OUVRE_DOSSIER, in the shared file with a fallback of true, reads false right after the
    // toggle, before any save.
    QCOMPARE(IniReadBool(QStringLiteral("OPTIONS"), QStringLiteral("OUVRE_DOSSIER"), true,
                         DefaultIniFileName()),
             false);
    // "Quitter" saves nothing, but the items that decide a start by itself were written when
    // they changed.
    view().trigger("chk_AutoClose");
    view().trigger("chk_AutoRun");
    view().trigger("chk_Verify");
    view().setText("DirSOURCE", QStringLiteral("/quitter/"));
    quitThroughTheLoop(m_form->findChild<QAction *>(QStringLiteral("Quitter1")));
    m_form = NewForm();
    QVERIFY(!view().option("chk_AutoClose"));
    QVERIFY(view().option("chk_AutoRun"));
    QVERIFY(view().option("chk_Verify"));
    // Only inequality is checked: whatever the new window loads, it is not the text set before
    // quitting.
    QVERIFY(view().text("DirSOURCE") != QStringLiteral("/quitter/"));
}

// A save builds the whole settings file and replaces it once, so a kill leaves the old settings or
// the new ones, never a mix: the system sees one file take the settings file's name.
void TestMainWindow::saveReplacesTheFileOnce()
{
    // This first save runs before the watch exists, so only the second save is counted.
    view().trigger("INI_SAVE");
    RenameWatch watch(QFileInfo(UserIniFileName()).path());
    QVERIFY(watch.isValid());
    // A changed option and folder give the second save something new to write.
    view().trigger("chk_FORCE");
    view().setText("DirSOURCE", under("ailleurs/"));
    view().trigger("INI_SAVE");

    // Exactly one rename onto the settings file's name, after which the new folder reads back from
    // it.
    QCOMPARE(watch.renamesTo(QFileInfo(UserIniFileName()).fileName()), 1);
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QString(),
                           UserIniFileName()),
             under("ailleurs/"));
}

// A folder text holding a line break cannot be stored: that key is refused and reported once,
// and the rest of the save goes through.
void TestMainWindow::lineBreakInAFolderCostsOnlyItsKey()
{
    const QString kept = under("avant/");
    // The stored value that the refused key must leave in place.
    IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), kept, UserIniFileName());
    view().setText("DirSOURCE", QStringLiteral("/un\ndeux/"));
    view().setText("DirCIBLE", under("cible/"));
    // Cleared just before the save, so only the save's messages are counted.
    Messages::clearShown();
    view().trigger("INI_SAVE");
    QCOMPARE(Messages::shown().size(), 1);
    QVERIFY2(Messages::shown().first().text.contains(
                 QStringLiteral("Valeur refusée pour DOSSIER/SOURCE")),
             qPrintable(Messages::shown().first().text));
    // SOURCE keeps its old value, while CIBLE in the same section takes the new one.
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QString(),
                           UserIniFileName()),
             kept);
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("CIBLE"), QString(),
                           UserIniFileName()),
             under("cible/"));
}

void TestMainWindow::restartRestoresPlacementOptionsAndFolders()
{
    m_form->show();
    m_form->setGeometry(30, 40, 700, 520); // inside the offscreen screen of 800 by 600
    // Lets the move and resize take effect before the frame is read.
    QCoreApplication::processEvents();
    const QRect frame = m_form->frameGeometry();
    view().setText("DirSOURCE", under("source"));
    view().setText("DirCIBLE", under("cible"));
    // chk_ZIP and chk_FORCE start ticked in a new window, so each trigger here unticks it, and the
    // restart must keep them unticked.
    view().trigger("chk_ZIP");
    view().trigger("chk_FORCE");
    // Button 2 is chosen here, yet the restart must come back on button 1: the date choice is not
    // restored.
    view().find<QButtonGroup>("RadioGroup_DATEButtons")->button(2)->click();
    m_form->close();

    // The calendar starts on today: the new window and the check below see the same day.
    AwayFromMidnight();
    m_form = NewForm();
    m_form->show();
    QCoreApplication::processEvents();
    QCOMPARE(m_form->frameGeometry().topLeft(), frame.topLeft());
    QCOMPARE(m_form->frameGeometry().size(), frame.size());
    QCOMPARE(view().text("DirSOURCE"), under("source"));
    QCOMPARE(view().text("DirCIBLE"), under("cible"));
    QVERIFY(!view().option("chk_ZIP"));
    QVERIFY(!view().option("chk_FORCE"));
    // A load ticks the items without running their handlers.
    QSignalSpy zipTriggered(view().find<QAction>("chk_ZIP"), &QAction::triggered);
    // INI_GET reloads from the file while the spy watches chk_ZIP; no triggered signal may appear.
    view().trigger("INI_GET");
    QVERIFY(!view().option("chk_ZIP"));
    QCOMPARE(zipTriggered.count(), 0);
    // Every start begins with "Date Exacte" on today.
    QCOMPARE(view().find<QButtonGroup>("RadioGroup_DATEButtons")->checkedId(), 1);
    QCOMPARE(view().find<QCalendarWidget>("Calendar1")->selectedDate(), QDate::currentDate());
    // The new window shows a delay of 10, and COMPARE reads 2 rather than the -1 fallback, so the
    // close wrote it.
    QCOMPARE(view().delay(), 10);
    QCOMPARE(
        IniReadInteger(QStringLiteral("OPTIONS"), QStringLiteral("COMPARE"), -1, UserIniFileName()),
        2);
    QVERIFY(m_form->windowTitle().contains(QStringLiteral("| Norvane ***{:-  | ")));
}

void TestMainWindow::badPlacementIsReportedAndWindowOpens()
{
    // The window is dropped before the file is edited, so the new window is the first one to read
    // the damaged value.
    m_form.reset();
    // A placement with a non-numeric third field, next to a valid folder entry.
    IniWriteString(ExeBaseName(false), QStringLiteral("Form1"), QStringLiteral("10:20:abc"),
                   UserIniFileName());
    IniWriteString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QStringLiteral("/x"),
                   UserIniFileName());
    Messages::clearShown();
    m_form = NewForm();
    const QList<Messages::Shown> shown = Messages::shown();
    QCOMPARE(shown.size(), 1);
    // One message, starting with the load step's name and a CRLF, then naming the bad value.
    QVERIFY(shown[0].text.startsWith(QStringLiteral("INI_GETExecute\r\n")));
    QVERIFY(shown[0].text.contains(QStringLiteral("abc")));
    // A damaged placement costs only itself: the folders were loaded, and a save leaves the
    // stored placement as it was.
    QCOMPARE(view().text("DirSOURCE"), QStringLiteral("/x"));
    m_form->show();
    QVERIFY(m_form->isVisible());
    // The save writes the folders but leaves Form1 exactly as it was stored, 10:20:abc.
    view().trigger("INI_SAVE");
    QCOMPARE(
        IniReadString(ExeBaseName(false), QStringLiteral("Form1"), QString(), UserIniFileName()),
        QStringLiteral("10:20:abc"));
}

// A damaged value is kept only until the user changes that setting: then the choice is saved and
// the next start has nothing to report about it. What the user left alone stays as stored.
void TestMainWindow::usersChangeReplacesDamagedValues()
{
    m_form.reset();
    const QString settings = UserIniFileName();
    {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three damaged values written raw: two booleans that are not booleans and a placement
        // with a non-numeric field.
        file.write("[OPTIONS]\r\nchk_ZIP=yes\r\nchk_FORCE=peut-etre\r\n[" +
                   ExeBaseName(false).toUtf8() + "]\r\nForm1=10:20:abc\r\n");
    }
    Messages::clearShown();
    m_form = NewForm();
    QCOMPARE(Messages::shown().size(), 1);
    const QString warning = Messages::shown()[0].text;
    // The single load message names all three.
    for (const char *damaged : {"chk_ZIP", "chk_FORCE", "abc"})
        QVERIFY2(warning.contains(QString::fromLatin1(damaged)), qPrintable(warning));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // The user unticks "Zipper au lieu de copier" and moves the window.
    view().trigger("chk_ZIP");
    QVERIFY(!view().option("chk_ZIP"));
    // Moving the window turns the placement into a user change as well.
    m_form->move(m_form->pos() + QPoint(12, 8));
    const QRect moved = m_form->frameGeometry();
    m_form->close();

    const IniDocument ini(settings);
    // Starts true, so the check shows that readBool cleared the damaged flag for the rewritten
    // value.
    bool damaged = true;
    QCOMPARE(ini.readBool(QStringLiteral("OPTIONS"), QStringLiteral("chk_ZIP"), true, &damaged),
             false);
    QVERIFY(!damaged);
    // chk_FORCE was left alone, so it is kept verbatim rather than replaced by a default.
    QCOMPARE(ini.readString(QStringLiteral("OPTIONS"), QStringLiteral("chk_FORCE"), QString()),
             QStringLiteral("peut-etre"));
    // The placement is saved as left:top:width:height, from the frame's corner and the window's
    // own size; a frame at 42,48 on a 700 by 520 window gives 42:48:700:520.
    QCOMPARE(ini.readString(ExeBaseName(false), QStringLiteral("Form1"), QString()),
             QStringLiteral("%1:%2:%3:%4")
                 .arg(moved.left())
                 .arg(moved.top())
                 .arg(m_form->width())
                 .arg(m_form->height()));

    m_form.reset();
    Messages::clearShown();
    m_form = NewForm();
    // The next start reports only the value that is still damaged, chk_FORCE.
    QCOMPARE(Messages::shown().size(), 1);
    QVERIFY(Messages::shown()[0].text.contains(QStringLiteral("chk_FORCE")));
    QVERIFY(!Messages::shown()[0].text.contains(QStringLiteral("chk_ZIP")));
    QVERIFY(!Messages::shown()[0].text.contains(QStringLiteral("abc")));
    QVERIFY(!view().option("chk_ZIP"));
}

void TestMainWindow::hostileSettingsFileToldOnce_data()
{
    QTest::addColumn<Hostile>("kind");
#ifndef Q_OS_WIN
    // A named pipe is only made when not on Windows.
    QTest::newRow("named pipe") << Hostile::NamedPipe;
#endif
    QTest::newRow("folder") << Hostile::Folder;
    QTest::newRow("over the size cap") << Hostile::OverSizeCap;
}

// A settings file that is no plain file, or too large, is told once by the load, which goes on
// with the defaults; the save says it cannot write there and leaves the entry as it was.
void TestMainWindow::hostileSettingsFileToldOnce()
{
    QFETCH(Hostile, kind);
    m_form.reset();
    const QString settings = UserIniFileName();
    MAKE_HOSTILE(kind, settings);
    // The guard removes the entry however the test ends, because it sits where later tests'
    // settings file goes.
    const auto remove = qScopeGuard([&settings] { RemoveHostile(settings); });
    Messages::clearShown();
    m_form = NewForm();
    QCOMPARE(Messages::shown().size(), 1);
    // The load message is compared exactly: the path, the reason for this kind, then the note that
    // defaults are used.
    QCOMPARE(Messages::shown()[0].text,
             QStringLiteral("INI_GETExecute\r\nImpossible d'ouvrir le fichier \"%1\". %2 Les "
                            "valeurs par défaut sont prises.")
                 .arg(settings, HostileReason(kind)));
    // The delay shows its starting value of 10, as in a plain start.
    QCOMPARE(view().delay(), 10);
    view().trigger("INI_SAVE");
    QCOMPARE(Messages::shown().size(), 2);
    QCOMPARE(Messages::shown()[1].text, QStringLiteral("Impossible d'écrire dans ") + settings);
    // The entry is still the same pipe, folder or oversized file after the refused save.
    QVERIFY(HostileKept(kind, settings));
}

void TestMainWindow::missingSourceAsksTheQuestion()
{
    view().setText("DirSOURCE", under("absent"));
    // No chooses the "Choisir..." button, which opens the folder dialog, and that dialog's next
    // result is preset to the test folder.
    QuestionBox::setNextAnswer(QuestionAnswer::No);
    FileDialogs::setNextFolder(m_dir.path());
    view().trigger("act_BtnSEL");
    const QList<QuestionBox::Asked> asked = QuestionBox::asked();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].title, QStringLiteral("Le dossier SOURCE n'existe pas !"));
    QCOMPARE(asked[0].message,
             under("absent") + QStringLiteral("\r\n\r\nVeuillez choisir un dossier SOURCE"));
    QCOMPARE(asked[0].yesCaption, QStringLiteral("Compris!"));
    QCOMPARE(asked[0].noCaption, QStringLiteral("Choisir..."));
    // The chosen folder fills the field and is saved to the user settings at once, yet the
    // selection is cancelled rather than run on it.
    QCOMPARE(view().text("DirSOURCE"), m_dir.path());
    QCOMPARE(IniReadString(QStringLiteral("DOSSIER"), QStringLiteral("SOURCE"), QString(),
                           UserIniFileName()),
             m_dir.path());
    QVERIFY(view().only<BackupRun>()->walkCancelled());
}

void TestMainWindow::selectionListsPanelsAndLog()
{
    const QString src = under("sel/");
    // a.txt and sub/b=c.txt are stamped on the calendar's day and match it. old.txt is three days
    // earlier, and the file in the hidden folder must be skipped.
    QVERIFY(WriteStampedFile(src + QStringLiteral("a.txt"), "aaaa", at(10, 0)));
    QVERIFY(WriteStampedFile(src + QStringLiteral("old.txt"), "o", at(10, 0).addDays(-3)));
    QVERIFY(WriteStampedFile(src + QStringLiteral("sub/b=c.txt"), "bb", at(11, 0)));
    QVERIFY(WriteStampedFile(src + QStringLiteral(".cache/hidden.txt"), "h", at(11, 0)));
#ifdef Q_OS_WIN
    // Windows hides by attribute, not by a leading dot.
    QVERIFY(::SetFileAttributesW(
        reinterpret_cast<const wchar_t *>((src + QStringLiteral(".cache")).utf16()),
        FILE_ATTRIBUTE_HIDDEN));
#endif
    QDir().mkpath(under("selout"));

    // No automatic copy, so the selection stops after listing.
    view().setOption("chk_AutoCopy", false);
    view().setText("DirSOURCE", under("sel"));
    view().setText("DirCIBLE", under("selout"));
    view().trigger("act_BtnSEL");

    // The source field gains a trailing separator once the selection runs.
    QCOMPARE(view().text("DirSOURCE"), src);
    QCOMPARE(PathsOf(view().rows()),
             QStringList({src + "a.txt", src + QDir::toNativeSeparators("sub/b=c.txt")}));
    QCOMPARE(TextsOf(view().rows()).size(), 2);
    QCOMPARE(view().grid()->rowCount(), 2);
    QCOMPARE(view().grid()->path(1), src + QDir::toNativeSeparators(QStringLiteral("sub/b=c.txt")));
    QCOMPARE(view().grid()->value(1), view().rows().text(1));
    QCOMPARE(view().find<QListWidget>("ListBox_PATH")->count(), 2);
    // Found folders are shown relative to the source: the root as an empty string, then sub/.
    QCOMPARE(view().find<QListWidget>("ListBox_PATH")->item(0)->text(), QString());
    QCOMPARE(view().find<QListWidget>("ListBox_PATH")->item(1)->text(),
             QDir::toNativeSeparators(QStringLiteral("sub/")));
    QVERIFY(QRegularExpression(QStringLiteral("^2/\\d+$")).match(view().panelText(1)).hasMatch());
    // The two files hold 6 bytes in total, which rounds to 0,00 Mo in the French locale.
    QCOMPARE(view().panelText(2), QStringLiteral("Taille = 0,00 Mo"));
    QVERIFY(view().panelText(3).startsWith(QStringLiteral("2 fichiers trouvés en ")));
    QVERIFY(view().panelText(3).endsWith(QStringLiteral(" secondes ")));
    QCOMPARE(view().find<QGroupBox>("group_FICHIERS")->title(),
             QStringLiteral("2 FICHIERS ") + view()
                                                 .find<QCalendarWidget>("Calendar1")
                                                 ->selectedDate()
                                                 .toString(QStringLiteral("dd/MM/yyyy")));

    QFile log(LogFileName());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The log lists each selected path followed by CRLF, in UTF-8.
    QCOMPARE(log.readAll(),
             (src + "a.txt\r\n" + src + QDir::toNativeSeparators("sub/b=c.txt") + "\r\n").toUtf8());

    // A click on a found folder brings its first row into view.
    view().find<QListWidget>("ListBox_PATH")->setCurrentRow(1);
    // Called directly because setCurrentRow does not click. Row 1, sub/, makes grid row 1,
    // b=c.txt, current.
    m_form->ListBox_PATHClick();
    QCOMPARE(view().find<QTableView>("ValueListEditor1")->currentIndex().row(), 1);

    // After "Tout Effacer" the copy still works on the hidden lists, and its first write into
    // the emptied grid ends it with the list-index error.
    m_form->findChild<QAction *>(QStringLiteral("Effacer1"))->trigger();
    view().trigger("DO_COPY");
    QCOMPARE(Messages::shown().size(), 1);
    QVERIFY2(Messages::shown()[0].text.startsWith(
                 QStringLiteral("ERR:btn_OKExecute =>Index de liste hors limites (")),
             qPrintable(Messages::shown()[0].text));
}

void TestMainWindow::cancelStopsAfterTheFirstFolder()
{
    const QString src = under("cancel/");
    QVERIFY(WriteStampedFile(src + QStringLiteral("top.txt"), "t", at(9, 0)));
    QVERIFY(WriteStampedFile(src + QStringLiteral("deeper/below.txt"), "b", at(9, 0)));
    QDir().mkpath(under("cancelout"));
    view().setOption("chk_AutoCopy", false);
    view().setText("DirSOURCE", src);
    view().setText("DirCIBLE", under("cancelout"));
    m_form->show();
    // The Escape key waits in the queue: the walk lets it through after the first folder.
    QCoreApplication::postEvent(view().find<QLineEdit>("Edit_Masque"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    view().trigger("act_BtnSEL");
    // Only top.txt, from the first folder; deeper/below.txt is never reached.
    QCOMPARE(PathsOf(view().rows()), QStringList({src + QStringLiteral("top.txt")}));
    // A count of 1 in panel 3 shows that the walk stopped rather than filtered.
    QVERIFY(view().panelText(3).startsWith(QStringLiteral("1 fichiers trouvés")));
}

void TestMainWindow::selectionChainsIntoACopyAndReports()
{
    const QString src = under("chain/");
    const QString dst = under("chainout/");
    QVERIFY(WriteStampedFile(src + QStringLiteral("one.txt"), "1", at(8, 0)));
    QVERIFY(WriteStampedFile(src + QStringLiteral("d/two.txt"), "22", at(8, 30)));
    QVERIFY(WriteStampedFile(src + QStringLiteral("d/excluded.ini"), "x", at(8, 30)));
    QDir().mkpath(dst);
    // The preset excludes *.ini, so excluded.ini is listed but marked Ignoré and never copied.
    view().find<TForm_exclu>("Form_exclu")->Delphi1Click();
    selectAndCopy(src, dst);

    QVERIFY(QFile::exists(dst + QStringLiteral("one.txt")));
    QVERIFY(QFile::exists(dst + QStringLiteral("d/two.txt")));
    QVERIFY(!QFile::exists(dst + QStringLiteral("d/excluded.ini")));
    // The copy keeps the source's modification time.
    QCOMPARE(QFileInfo(dst + QStringLiteral("d/two.txt")).lastModified(), at(8, 30));
    // Maps each row's path to its word, so the checks do not depend on row order.
    const auto wordsByPath = [this] {
        QMap<QString, QString> words;
        for (int i = 0; i < view().rows().size(); ++i)
            words[view().rows().path(i)] = view().rows().text(i);
        return words;
    };
    QCOMPARE(wordsByPath(),
             (QMap<QString, QString>{
                 {src + "one.txt", QStringLiteral("Créé")},
                 {src + QDir::toNativeSeparators("d/two.txt"), QStringLiteral("Créé")},
                 {src + QDir::toNativeSeparators("d/excluded.ini"), QStringLiteral("Ignoré")}}));
    // "OK", two spaces (console line 4 is empty after a copy), the count, console line 1.
    const QString summary = view().panelText(3);
    const QString expectedStart =
        QStringLiteral("OK  de 3 fichiers De \"%1\" vers \"%2\" terminée en ").arg(src, dst);
    QVERIFY2(summary.startsWith(expectedStart), qPrintable(summary));
    QVERIFY(summary.endsWith(QStringLiteral(" secondes")));
    QVERIFY(view()
                .find<QGroupBox>("group_FICHIERS")
                ->title()
                .startsWith(QStringLiteral("3 FICHIERS ")));
    // The window is enabled again once the run is over.
    QVERIFY(m_form->isEnabled());

    // Again without always replacing: every file is kept.
    view().setOption("chk_FORCE", false);
    view().trigger("DO_COPY");
    QCOMPARE(wordsByPath(),
             (QMap<QString, QString>{
                 {src + "one.txt", QStringLiteral("Conservé")},
                 {src + QDir::toNativeSeparators("d/two.txt"), QStringLiteral("Conservé")},
                 {src + QDir::toNativeSeparators("d/excluded.ini"), QStringLiteral("Ignoré")}}));

    // The same folder as source and target is refused.
    view().setText("DirCIBLE", src);
    Messages::clearShown();
    view().trigger("DO_COPY");
    // Exactly one message, with fixed text.
    QCOMPARE(Messages::shown().size(), 1);
    QCOMPARE(Messages::shown()[0].text,
             QStringLiteral("Les dossiers \"Source\" et \"Destination\" sont les mêmes !"));
}

void TestMainWindow::emptySelectionEndsWithoutLooping()
{
    const QString src = under("empty/");
    // The only file is ten days old, so nothing matches the calendar's day.
    QVERIFY(WriteStampedFile(src + QStringLiteral("old.txt"), "o", at(10, 0).addDays(-10)));
    QDir().mkpath(under("emptyout"));
    // Archiving is off and chk_AutoCopy is left at its start value; the empty selection must end
    // with an OK summary and no question.
    view().setOption("chk_ZIP", false);
    view().setText("DirSOURCE", src);
    view().setText("DirCIBLE", under("emptyout"));
    view().trigger("act_BtnSEL");
    QCOMPARE(view().rows().size(), 0);
    QVERIFY(view()
                .find<QGroupBox>("group_FICHIERS")
                ->title()
                .startsWith(QStringLiteral("0 FICHIERS ")));
    QVERIFY(view().panelText(3).startsWith(QStringLiteral("OK ")));
    QVERIFY(QuestionBox::asked().isEmpty());
}

void TestMainWindow::commandsRunTheirSteps_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("autoCopy");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("closes");

    // Each row gives the action and chk_AutoCopy, then whether the file is copied and whether the
    // window closes. chk_AutoClose is on in every row.
    QTest::newRow("run: select, copy, close") << "act_BtnOK" << true << true << true;
    QTest::newRow("run: select only") << "act_BtnOK" << false << false << false;
    QTest::newRow("select: then copy, close") << "act_BtnSEL" << true << true << true;
    // DO_COPY runs its own selection and copies even with chk_AutoCopy set, but it never closes
    // the window.
    QTest::newRow("copy: select, copy, no close") << "DO_COPY" << true << true << false;
}

// With no selection yet, each command selects first; the transfer and the close follow the
// options, except for the copy command, whose selection is a step of its own copy.
void TestMainWindow::commandsRunTheirSteps()
{
    QFETCH(QString, command);
    QFETCH(bool, autoCopy);
    QFETCH(bool, copies);
    QFETCH(bool, closes);
    // A folder of its own rather than m_dir, so the data rows share no files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Native separators, because the row paths come back in that form.
    const QString src = QDir::toNativeSeparators(dir.path() + QStringLiteral("/source/"));
    const QString dst = QDir::toNativeSeparators(dir.path() + QStringLiteral("/cible/"));
    QVERIFY(WriteStampedFile(src + QStringLiteral("a.txt"), "a", at(9, 0)));
    QVERIFY(QDir().mkpath(dst));
    view().setOption("chk_AutoCopy", autoCopy);
    view().setOption("chk_AutoClose", true);
    prepareCopy(src, dst);

    // No selection exists yet, so each command starts by selecting.
    m_form->findChild<QAction *>(command)->trigger();

    QCOMPARE(PathsOf(view().rows()), QStringList{src + QStringLiteral("a.txt")});
    QCOMPARE(QFile::exists(dst + QStringLiteral("a.txt")), copies);
    // The row's word is Créé exactly when the file was copied.
    QCOMPARE(TextsOf(view().rows()).first() == QStringLiteral("Créé"), copies);
    QCOMPARE(m_form->isVisible(), !closes);
    // Only a run writes the run's summary; the copy command leaves the selection's.
    QCOMPARE(view().panelText(3).startsWith(QStringLiteral("OK ")), closes);
}

void TestMainWindow::clearAllKeepsHiddenLists()
{
    view().grid()->clearAll();
    view().grid()->appendRow(QStringLiteral("/a/b"), QStringLiteral("date"));
    view().grid()->flush();
    view().find<QListWidget>("ListBox_PATH")->addItem(QStringLiteral("b/"));
    view().find<QGroupBox>("group_FICHIERS")->setTitle(QStringLiteral("1 FICHIERS"));
    view().panel(3)->setText(QStringLiteral("résumé"));
    // Effacer1 empties the visible grid, the found-folder list and the console, but not the rows
    // behind them, the group caption or panel 3.
    m_form->findChild<QAction *>(QStringLiteral("Effacer1"))->trigger();
    QCOMPARE(view().find<QListWidget>("ListBox_PATH")->count(), 0);
    QCOMPARE(view().grid()->rowCount(), 0);
    QCOMPARE(view().consoleText(), QString());
    QCOMPARE(PathsOf(view().rows()), QStringList{QStringLiteral("/a/b")});
    QCOMPARE(TextsOf(view().rows()), QStringList{QStringLiteral("date")});
    QCOMPARE(view().find<QGroupBox>("group_FICHIERS")->title(), QStringLiteral("1 FICHIERS"));
    QCOMPARE(view().panelText(3), QStringLiteral("résumé"));
}

void TestMainWindow::dropPutsFirstPathIntoSource()
{
    view().setText("DirCIBLE", QStringLiteral("/cible"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/un fichier.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/deux"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form.get(), &enter);
    // The window accepts the drag when it enters.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form.get(), &drop);
    // Only the first URL is used, and a file path is taken as it is, in native separators; the
    // target is untouched.
    QCOMPARE(view().text("DirSOURCE"),
             QDir::toNativeSeparators(QStringLiteral("/tmp/un fichier.txt")));
    QCOMPARE(view().text("DirCIBLE"), QStringLiteral("/cible"));
    // The mask field takes no drop of its own: a folder dropped there is the source too.
    QVERIFY(!view().find<QLineEdit>("Edit_Masque")->acceptDrops());
}

void TestMainWindow::leavingAFieldAddsToItsHistory()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    view().find<FolderField>("DirSOURCE")->edit()->setFocus();
    // The text is set while the field has focus; moving the focus to the mask field is what adds
    // it to the history.
    view().setText("DirSOURCE", QStringLiteral("/données/Photos"));
    view().find<QLineEdit>("Edit_Masque")->setFocus();
    QCOMPARE(view().find<QComboBox>("JvComboSources")->count(), 1);
    // Where names ignore case, the history keeps them in capitals.
    const QString kept = FileNamesIgnoreCase() ? QStringLiteral("/DONNéES/PHOTOS")
                                               : QStringLiteral("/données/Photos");
    QCOMPARE(view().find<QComboBox>("JvComboSources")->itemText(0), kept);
    QCOMPARE(Messages::shown().size(), 1);
    QCOMPARE(Messages::shown()[0].text, u'"' + kept + QStringLiteral("\" ajouté à la liste"));

    // Leaving again with the same text adds no duplicate and no second message.
    view().find<FolderField>("DirSOURCE")->edit()->setFocus();
    view().find<QLineEdit>("Edit_Masque")->setFocus();
    QCOMPARE(view().find<QComboBox>("JvComboSources")->count(), 1);
    QCOMPARE(Messages::shown().size(), 1);

    // Choosing an entry fills the field; closing writes the history file.
    view().setText("DirSOURCE", QString());
    // activated is emitted by hand, as picking the first entry from the drop-down would.
    emit view().find<QComboBox>("JvComboSources")->activated(0);
    QCOMPARE(view().text("DirSOURCE"), kept);
    m_form->close();
    QFile list(UserListFileNames().sources);
    QVERIFY(list.open(QIODevice::ReadOnly));
    // A new list file is in the system's encoding: Windows's code page, UTF-8 elsewhere.
    QCOMPARE(QString::fromLocal8Bit(list.readAll()), kept + QStringLiteral("\r\n"));
}

void TestMainWindow::folderShortcutsAndOpening()
{
    // The two shortcut actions fill the fields: the source with a fixed path and the target with a
    // folder under the user's profile.
    m_form->findChild<QAction *>(QStringLiteral("Kelvra1"))->trigger();
    QCOMPARE(view().text("DirSOURCE"), QStringLiteral("/kelvra/"));
    m_form->findChild<QAction *>(QStringLiteral("DropBox1"))->trigger();
    QCOMPARE(view().text("DirCIBLE"), UserProfileFolder() + QStringLiteral("Dropbox"));
    // The shortcuts do not touch the histories.
    QCOMPARE(view().find<QComboBox>("JvComboSources")->count(), 0);

    // A missing folder is told with the field's text, and the desktop is not asked.
    view().setText("DirSOURCE", QStringLiteral("/nulle/part"));
    // Opening a missing source leaves opened() empty, and the message puts a lone \r before the
    // path.
    m_form->findChild<QAction *>(QStringLiteral("OuvrirSource2"))->trigger();
    QCOMPARE(ShellOpenSeam::opened(), QStringList());
    QCOMPARE(Messages::shown().last().text,
             QStringLiteral("La SOURCE n'existe pas !\r/nulle/part"));
    // An existing folder opens without a word.
    const QTemporaryDir target;
    view().setText("DirCIBLE", target.path());
    // Each opening gets its result preset just before it; true means the opener succeeded.
    ShellOpenSeam::setNextResult(true);
    m_form->findChild<QAction *>(QStringLiteral("Ouvrirdestination2"))->trigger();
    QCOMPARE(ShellOpenSeam::opened(), QStringList{target.path()});
    QCOMPARE(Messages::shown().size(), 1);
    // A file opens as the desktop opens it: Ctrl+1 on the source field.
    const QString file = QDir(target.path()).filePath(QStringLiteral("lisez-moi.txt"));
    QVERIFY(WriteStampedFile(file, "texte", QDateTime::currentDateTime()));
    view().setText("DirSOURCE", file);
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    ShellOpenSeam::setNextResult(true);
    // Ctrl+1 opens the field's file too, not only folders; opened() now holds both paths in call
    // order.
    QTest::keyClick(view().find<FolderField>("DirSOURCE")->edit(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(ShellOpenSeam::opened(), (QStringList{target.path(), file}));
    QCOMPARE(Messages::shown().size(), 1);
    // A desktop that refuses says so every time, naming the path; the folder exists.
    for (int i = 0; i < 2; ++i) {
        ShellOpenSeam::setNextResult(false);
        m_form->findChild<QAction *>(QStringLiteral("Ouvrirdestination3"))->trigger();
        QCOMPARE(Messages::shown().size(), 2 + i);
        QCOMPARE(Messages::shown().last().kind, Messages::Warning);
        QVERIFY2(Messages::shown().last().text.contains(u'"' + target.path() + u'"'),
                 qPrintable(Messages::shown().last().text));
    }
    view().setText("DirCIBLE", QStringLiteral("/nulle/part"));
    m_form->findChild<QAction *>(QStringLiteral("Ouvrirdestination3"))->trigger();
    // For the target, the message says Cible.
    QCOMPARE(Messages::shown().last().text, QStringLiteral("La Cible n'existe pas !\r/nulle/part"));
}

#ifndef Q_OS_WIN
void TestMainWindow::failedOpenIsToldEveryTime_data()
{
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<QString>("reason");
    // A stand-in for the desktop's opener that finds no program for the folder, as xdg-open
    // says with its exit code 3.
    QTest::newRow("opener ends with 3")
        << QByteArray("#!/bin/sh\nexit 3\n") << QStringLiteral("(xdg-open, code 3)");
    QTest::newRow("opener killed") << QByteArray("#!/bin/sh\nkill -9 $$\n")
                                   << QStringLiteral("xdg-open s'est arrêté brutalement.");
    // An empty script means that no xdg-open is written, so PATH holds no opener at all.
    QTest::newRow("no opener") << QByteArray() << QStringLiteral("xdg-utils");
}

// The desktop's opener runs for real: each failed open is told, naming the folder and the reason,
// while the window stays usable.
void TestMainWindow::failedOpenIsToldEveryTime()
{
    QFETCH(QByteArray, opener);
    QFETCH(QString, reason);
    const QTemporaryDir bin;
    if (!opener.isEmpty()) {
        QFile script(QDir(bin.path()).filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(opener);
        script.close();
        // The script is made executable by its owner, otherwise it could not be run as a program.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH is restored however the test ends, failed checks included.
    auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    // The stand-in alone, or no opener at all.
    qputenv("PATH", QFile::encodeName(bin.path()));
    // The shell opener's test mode is switched off so that the opener really runs; the guard
    // switches it back on.
    ShellOpenSeam::setTestMode(false);
    auto seamBack = qScopeGuard([] { ShellOpenSeam::setTestMode(true); });
    const QTemporaryDir target;
    view().setText("DirCIBLE", target.path());
    for (int i = 1; i <= 2; ++i) {
        m_form->findChild<QAction *>(QStringLiteral("Ouvrirdestination2"))->trigger();
        // The opener runs as a separate process whose end is reported later, hence QTRY. The i-th
        // failure brings the count to i.
        QTRY_COMPARE(Messages::shown().size(), i);
        const QString told = Messages::shown().last().text;
        QVERIFY2(told.startsWith(QStringLiteral("Impossible d'ouvrir \"%1\"").arg(target.path())),
                 qPrintable(told));
        QVERIFY2(told.contains(reason), qPrintable(told));
    }
}
#endif

// Alt and a menu's letter in a folder field open that menu: the menu bar taking the keys is not
// a move out of the field, which would add the folder to the history and announce it.
void TestMainWindow::altLetterInAFolderFieldOpensTheMenu()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QLineEdit *field = view().find<FolderField>("DirSOURCE")->edit();
    field->setFocus();
    // Typed rather than set, so the field holds text not yet accepted, as a user would leave it.
    QTest::keyClicks(field, QStringLiteral("/tmp/dossier"));
    QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
    // The menu opens as a popup a few event-loop turns later, hence QTRY.
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("&Fichier"));
    QCOMPARE(Messages::shown().size(), 0);
    QCOMPARE(view().find<QComboBox>("JvComboSources")->count(), 0);
    // Closing the menu gives the keys back to the field, still not left.
    QTest::keyClick(menu, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QCOMPARE(view().find<QComboBox>("JvComboSources")->count(), 0);
    // Leaving it for another control adds the folder.
    view().find<QLineEdit>("Edit_Masque")->setFocus();
    QCOMPARE(view().find<QComboBox>("JvComboSources")->count(), 1);
}

void TestMainWindow::refusedSaveIsReported()
{
    // A folder where the settings file should be: every write is refused.
    QVERIFY(QDir().mkpath(UserIniFileName()));
    // Removed under a guard, because this folder would block the settings file of every later
    // test.
    auto removeFolder = qScopeGuard([] { QDir(UserIniFileName()).removeRecursively(); });
    m_form->findChild<QAction *>(QStringLiteral("INISAVE1"))->trigger();
    QCOMPARE(Messages::shown().size(), 1);
    QCOMPARE(Messages::shown()[0].text,
             QStringLiteral("Impossible d'écrire dans %1").arg(UserIniFileName()));
    m_form->close();
    // Closing tries to save again and reports a second error, this one from the close handler.
    QCOMPARE(Messages::shown().size(), 2);
    QVERIFY(Messages::shown()[1].text.startsWith(
        QStringLiteral("Erreur\r\nTForm1.FormClose(Sender: TObject; var Action: TCloseAction)Ligne "
                       "500Impossible")));
}

void TestMainWindow::helpMenu()
{
    // The message from APropos1 is the last one shown; it begins with the description and holds
    // the version block.
    m_form->findChild<QAction *>(QStringLiteral("APropos1"))->trigger();
    const QString about = Messages::shown().last().text;
    QVERIFY(about.startsWith(QStringLiteral(
        "Sauvegarde l'ensemble des fichiers et dossiers contenus dans un dossier racine\r\n")));
    QVERIFY(about.contains(QStringLiteral("\r\n\r\nVERSION :\r\n1.0.0.0 du ")));

    // A missing notes file is made empty beside the settings, then opened; one that exists keeps
    // its text.
    const QString notes =
        QFileInfo(UserIniFileName()).dir().filePath(QStringLiteral("_TARSEL_NOTES.TXT"));
    // Removed first so that the action meets a missing notes file, and removed again by the guard.
    QFile::remove(notes);
    auto removeNotes = qScopeGuard([&notes] { QFile::remove(notes); });
    ShellOpenSeam::setNextResult(true);
    m_form->findChild<QAction *>(QStringLiteral("Notes1"))->trigger();
    QVERIFY(QFileInfo(notes).isFile());
    QCOMPARE(QFileInfo(notes).size(), 0);
    QVERIFY(WriteStampedFile(notes, "à faire", QDateTime::currentDateTime()));
    ShellOpenSeam::setNextResult(true);
    m_form->findChild<QAction *>(QStringLiteral("Notes1"))->trigger();
    // The second Notes1 leaves the written text as it was.
    QCOMPARE(ContentOf(notes), QByteArray("à faire"));
    ShellOpenSeam::setNextResult(true);
    m_form->findChild<QAction *>(QStringLiteral("Cherchesilexisteunenouvelleversion1"))->trigger();
    const QStringList opened = ShellOpenSeam::opened();
    // Three openings in order: the notes file twice, in native separators, then a web address for
    // the version check.
    QCOMPARE(opened.size(), 3);
    QCOMPARE(opened[0], QDir::toNativeSeparators(notes));
    QCOMPARE(opened[1], QDir::toNativeSeparators(notes));
    QVERIFY(opened[2].startsWith(QStringLiteral("https://")));
    QVERIFY(opened[2].endsWith(QStringLiteral("/tarsel/")));
}

void TestMainWindow::displayOptions()
{
    m_form->show();
    view().console()->appendLine(QStringLiteral("ligne gardée"));
    view().trigger("chk_AFFConsole");
    QVERIFY(!view().console()->isVisible());
    // Hiding the console also turns its vertical scroll bar off; showing it again sets the bar
    // always on and keeps the text.
    QCOMPARE(view().console()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view().trigger("chk_AFFConsole");
    QVERIFY(view().console()->isVisible());
    QCOMPARE(view().console()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(view().consoleText().contains(QStringLiteral("ligne gardée")));

    view().trigger("chk_AffDossierTrouve");
    QVERIFY(!view().find<QFrame>("panel_DossierTrouve")->isVisible());
    view().trigger("chk_AffDossierTrouve");
    QVERIFY(view().find<QFrame>("panel_DossierTrouve")->isVisible());

    // The tray's "&Quitter" ends without saving either.
    view().trigger("chk_AFFConsole");
    // The console is hidden again before quitting, and the absence of a settings file afterwards
    // shows that the quit wrote nothing.
    quitThroughTheLoop(m_form->findChild<QAction *>(QStringLiteral("Quitter2")));
    QVERIFY(!QFile::exists(UserIniFileName()));
}

void TestMainWindow::failedCopyIsCountedInTheSummary()
{
    const QString src = under("echec/");
    const QString dst = under("echecout/");
    QVERIFY(WriteStampedFile(src + QStringLiteral("bon.txt"), "ok", at(7, 0)));
    QVERIFY(WriteStampedFile(src + QStringLiteral("bloque.txt"), "ko", at(7, 0)));
    // A folder stands where the copy must go: the copy fails, whoever runs it.
    QDir().mkpath(dst + QStringLiteral("bloque.txt"));
    selectAndCopy(src, dst);
    // The walk order is not fixed, so the blocked row is found by its path and the other row is 1
    // - blocked: if blocked is 0, the other is 1.
    const int blocked = int(PathsOf(view().rows()).indexOf(src + QStringLiteral("bloque.txt")));
    QVERIFY(blocked >= 0);
    QCOMPARE(view().rows().text(blocked), QStringLiteral("Echec"));
    QCOMPARE(view().rows().text(1 - blocked), QStringLiteral("Créé"));
    // The summary ends with the failure count, and no message box is shown for it.
    QVERIFY2(view().panelText(3).endsWith(QStringLiteral(" secondes, 1 échec(s)")),
             qPrintable(view().panelText(3)));
    QVERIFY(Messages::shown().isEmpty());

    // The run is kept in the journal as the window's, with its first failure.
    const QList<JournalEntry> journal = ReadJournal(JournalFileName());
    QCOMPARE(journal.size(), 1);
    // unattended is false: the run came from the window.
    QVERIFY(!journal[0].unattended);
    QCOMPARE(journal[0].outcome, RunOutcome::Failed);
    QCOMPARE(journal[0].counts.created, 1);
    QCOMPARE(journal[0].failures, 1);
    QVERIFY2(journal[0].firstFailure.contains(QStringLiteral("bloque.txt")),
             qPrintable(journal[0].firstFailure));
}

// The system asks the program to end while a real box waits for the user: the box ends as closed,
// a box asked afterwards does not wait either, the window closes as it does (its settings saved),
// and the program ends with 0: nothing was running.
void TestMainWindow::stopRequestEndsWaitingDialogs()
{
    m_form->show();
    QSignalSpy ended(m_form.get(), &TForm1::programEnded);
    // Real boxes, so the first show below waits until the stop request ends it.
    Messages::setTestMode(false);
    auto testMode = qScopeGuard([] { Messages::setTestMode(true); });
    // Queued before the box opens, so it runs while the first box waits, with SIGTERM as the
    // reason.
    QTimer::singleShot(0, m_form.get(),
                       [this] { m_form->stopOnRequest(QStringLiteral("SIGTERM")); });
    Messages::show(m_form.get(), Messages::Plain, QStringLiteral("Attend une réponse"));
    // By the time the first box returns, the window is already closed.
    QVERIFY(!m_form->isVisible());
    // A box asked after the stop returns without waiting; otherwise the test would hang here.
    Messages::show(m_form.get(), Messages::Plain, QStringLiteral("Demandé après"));
    // programEnded is emitted once, with code 0; QTRY because it may arrive later.
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toInt(), 0);
    // A COMPARE entry in the user settings shows that the close saved.
    QVERIFY(!IniReadString(QStringLiteral("OPTIONS"), QStringLiteral("COMPARE"), QString(),
                           UserIniFileName())
                 .isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
