#pragma once

// The main window TForm1: its components, commands, handlers and run state. The class is one,
// its definition spread over the mainwindow*.cpp files; README.md in this folder maps them.

#include "core/criterion.h"
#include "core/runreport.h"
#include "core/settingskeys.h"
#include "core/staging.h"
#include "core/windowoptions.h"
#include "gui/settingsstore.h"
#include "run/runobserver.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class QAction;
class SelectionRows;
struct JournalEntry;
class QButtonGroup;
class QCalendarWidget;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QMenu;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QSystemTrayIcon;
class QTableView;
class QTimer;
class QToolButton;
class ArchiveJob;
class BackupRun;
class Console;
class FolderField;
class ProcessRunner;
class SelectionGridModel;
class TForm_exclu;
class UnattendedStart;

// The main window Form1. It shows what its run reports and asks the run's questions.
class TForm1 : public QMainWindow, private RunObserver
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The exclusions window is created after FormCreate, because it reads the file names that
    // the settings load sets.
    void createExclusionsWindow();

    // The window started unattended: both automatic options ticked, or no display.
    bool unattended() const { return m_unattended != nullptr; }
    // The run state the window shows: the date choice's mode and the delay of the settings.
    DateMode dateMode() const { return m_dateMode; }
    qint32 delay() const { return m_delay; }

    // Keeps the worse of the outcome so far and this one, for the run under way and for the
    // program.
    void recordOutcome(RunOutcome outcome);

signals:
    // The window has closed and nothing is left to wait for (a running 7-Zip has ended): the
    // program may end, with this exit code (the outcome of an unattended start, else 0).
    void programEnded(int exitCode);

public slots:
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void FormDestroy();
    void APP_ShowHINT(const QString &hint);

    void INI_GETExecute();
    void INI_SAVEExecute();
    void chk_OPENClick();

    void Affiche_LabelExecute();
    void RadioGroup_DATEClick();
    void Calendar1Click();

    void act_BtnSELExecute();
    void act_BtnOKExecute();
    void act_BtnOk_captionExecute();
    void act_BtnCANCELExecute();
    void DO_COPYExecute();
    void DO_ZIPExecute();
    void LOCATE_7ZExecute();
    void Open_TEMPExecute();
    void JvCreateProcess1Read(const QString &text);
    void JvCreateProcess1Terminate(int exitCode);
    void ListBox_PATHClick();

    void Open_SourceExecute();
    void Open_CibleExecute();
    void exclureExecute();
    void NotesExecute();
    void APropos1Click();
    void Utiliser7z1Click();
    void lchargerleprogrammedecompressionSevenZIP1Click();
    void Cherchesilexisteunenouvelleversion1Click();

    void chk_AffDossierTrouveClick();
    void chk_AFFConsoleClick();
    void Effacer1Click();
    void Quitter1Click();
    void Quitter2Click();
    void TrayIcon1Click();
    void Agrandir1Click();
    // The system asks the program to end (signal: "SIGTERM"): it ends as a close during the
    // work would, without waiting for any answer. The walk and the copy stop, 7-Zip is stopped
    // and its working archive and the staging folder removed, the settings are saved, and the
    // exit code is 1 when work was left undone.
    void stopOnRequest(const QString &signal);

    void B2Click();
    void MesDocuments1Click();
    void Kelvra1Click();
    void Bureau1Click();
    void MesDocuments2Click();
    void DropBox1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    // The window's commands, made from the command table; menu items and buttons trigger them.
    QAction *INI_GET;
    QAction *INI_SAVE;
    QAction *DO_COPY;
    QAction *act_BtnSEL;
    QAction *act_BtnCANCEL;
    QAction *Affiche_Label;
    QAction *opt_Delai;
    QAction *Open_Cible;
    QAction *Open_Source;
    QAction *exclure;
    QAction *Notes;
    QAction *DO_ZIP;
    QAction *LOCATE_7Z;
    QAction *Open_TEMP;
    QAction *act_BtnOK;

    // Components, named as in the window description; tests find them by these object names.
    QStatusBar *StatusBar1;
    QLabel *StatusPanels[4];
    QProgressBar *ProgressBar; // after the four panels, shown while a walk or a copy runs
    QFrame *JvCaptionPanel1;
    QWidget *pan_source;
    QWidget *Panel6;
    QLabel *Label1;
    QLabel *Label3;
    QComboBox *JvComboSources;
    QComboBox *JvComboCibles;
    FolderField *DirSOURCE;
    FolderField *DirCIBLE;
    QWidget *Panel1;
    QGroupBox *GroupBox2;
    QCalendarWidget *Calendar1;
    QWidget *Panel2;
    QWidget *Panel5;
    QLabel *Label2;
    QLabel *lbl_Countdown; // the seconds left before an automatic run a person can still stop
    class QLineEdit *Edit_Masque;
    QGroupBox *RadioGroup_DATE;
    QButtonGroup *RadioGroup_DATEButtons;
    QGroupBox *GroupBox3;
    QToolButton *btn_SEL;
    QToolButton *btn_CANCEL1;
    QGroupBox *group_FICHIERS;
    QSplitter *splitter_FICHIERS;
    QFrame *panel_DossierTrouve;
    QListWidget *ListBox_PATH;
    QTableView *ValueListEditor1;
    SelectionGridModel *ValueListEditorModel;
    Console *Memo1;
    // The hidden lists ListBox1 (the selected files' paths) and ListBox2 (their date texts, then
    // their result words), kept with the grid's rows.
    const SelectionRows &selection() const;
    QSystemTrayIcon *TrayIcon1;
    QMenu *PopupMenu_TRAY;
    QMenu *Popup_source;
    QMenu *Popup_CIBLE;
    ProcessRunner *JvCreateProcess1;
    ArchiveJob *ArchiveJob1; // the archive job, over JvCreateProcess1
    BackupRun *BackupRun1;   // the run: the folders' checks, the walk, the log, the copy
    TForm_exclu *Form_exclu = nullptr;
    QAction *chk_AffDossierTrouve;
    QAction *chk_AFFConsole;
    QAction *chk_ZIP;
    QAction *chk_Zip_PW;
    QAction *chk_AutoRun;
    QAction *chk_AutoCopy;
    QAction *chk_OPEN;
    QAction *chk_FORCE;
    QAction *chk_AutoClose;
    QAction *chk_SinceLast;
    QAction *chk_Verify;
    QAction *chk_Zip_AES;

    // The option items and the option each shows: the one place the items and the options value
    // meet. The ticks as one value, and the items ticked as a value says.
    struct OptionItem {
        QAction *item;
        bool WindowOptions::*tick;
    };
    std::array<OptionItem, 12> optionItems() const;
    WindowOptions options() const;
    void showOptions(const WindowOptions &options);
    // The settings file of the last load.
    const QString &settingsFile() const { return m_settings.files().settings; }

    // How far the window's end has gone: open; closed, the program ending once 7-Zip has
    // finished; "&Quitter", which ends the program without saving; destroyed.
    enum class Life { Open, Closed, Quitting, Destroyed };
    // The steps of one run, in their order; each step decides whether the next one follows.
    enum class RunStep { Select, Transfer, Close, Done };

    // The jobs, made after the widgets: each reports to the widgets that show it.
    void buildJobs();
    // One run, from its first step: the selection (when asked, or when there is none yet),
    // then the transfer when "Lancer la copie automatiquement après la sélection" is ticked or
    // the run began with it, then the close when "Fermer automatiquement à la fin de la copie"
    // is ticked. Nothing starts while a walk or a copy is under way.
    void runSequence(RunStep first);
    // The selection step: false when it stopped before its walk or failed.
    bool selectFiles();
    // What the run asks and reports, shown in the window; while the start is unattended its
    // failures and notices also reach the error output.
    void consoleLine(const QString &line) override;
    void failure(const QString &path, const QString &reason) override;
    void notice(const QString &line) override;
    void message(const QString &text) override;
    void folderMissing(RunFolder folder, const QString &path) override;
    bool confirmRoot(QString &source) override;
    void walkStarted(const QString &source) override;
    void walkProgress(const WalkProgress &progress) override;
    void walkEnded() override;
    DayCriterion criterionNow(const DayCriterion &requested) override;
    void copyStarted() override;
    int rowsShown(int rows) override;
    void copyProgress(const CopyProgress &progress) override;
    void copyEnded() override;
    // The copy command, also the transfer of a copy run and the staging of an archive run (into
    // stagingFolder, never written into the target field): the selection first when there is
    // none. Nothing starts while a walk or a copy is under way.
    void copySelection(const QString &stagingFolder = QString());
    // The program is ending: a walk stops, no transfer starts after it, nothing is copied.
    bool ending() const;
    // A walk or a copy is under way.
    bool workUnderWay() const;
    // An unattended start that nobody sees: no display, the window is not painted.
    bool unseen() const;
    // A folder field that names no folder: the question, and the folder picked instead.
    void askForMissingFolder(FolderField *field, const QString &title, const QString &text,
                             const SettingsKeys::Key &key);
    // The application-wide event filters, one job each: the window's keys (eventFilter), the
    // dialogs once the program is asked to end, the hints, the resizes.
    void installEventHooks();
    void buildCommands();
    void buildMenus();
    void buildWidgets();
    void buildTray();
    QAction *newItem(QMenu *menu, const char *name, QAction *action,
                     const QKeySequence &ownShortcut = {});
    QAction *newOption(QMenu *menu, const char *name, const QString &caption,
                       void (TForm1::*handler)() = nullptr);
    void openFolderField(FolderField *field, const QString &failureText);
    QString consoleLine(int index) const;
    void updateHintUnderPointer(QWidget *widget);
    void saveSettings(); // the save command; its errors reach whoever started it
    // The transfer step: the copy or the archive, then the summary. Its errors reach whoever
    // started it.
    void runCommand();
    // The run's summary in panel 3 and its count in the files' caption, with the failures so far.
    void showRunSummary();
    void runArchiveJob();  // the archive job; its errors reach the run command
    void archiveAborted(); // the warning for an empty archive selection, and the reset of the day
    // The window's own close, which ends the program; also where the window system made no window
    // for it (Windows without a desktop in the session).
    void closeWindow();
    void endProgram();
    // The automatic run of a start with "Lancer la copie automatiquement à l'ouverture" ticked.
    // When the start is unattended and a person can see the window, it first counts the
    // settings' delay down in the window; Escape or "Annuler" then keeps it from starting.
    void startAutomaticRun();
    void countDown();
    void runAutomatically();
    // A person took over the window of an unattended start (Escape or "Annuler" in its
    // countdown or its run, or a start that failed before any work): the automatic run stops
    // where it is, the dialogs ask again and the window stays open.
    void takeOver(const QString &why);
    // Someone can see the window: its platform shows it on a screen.
    bool seen() const;
    // An unattended run a person can see failed before any work.
    bool failedBeforeWork() const;
    // An unattended run that failed tells it on the desktop; true when the program ends later.
    bool tellFailureOnDesktop(const JournalEntry &entry);
    // The first failure or message of the run, kept for the journal.
    void noteProblem(const QString &text);
    // An attended run has ended: kept in the journal, and for "Depuis la dernière sauvegarde
    // réussie".
    void attendedRunEnded();
    void workEnded(); // a walk or a copy has ended: the end of the program may have waited for it
    void closeModalDialogs();
    void selectExactDateToday(); // "Date Exacte" on today, as every start begins
    // An attended start tells once of the last automatic backup that failed, from the journal.
    void tellFailedAutomaticBackup();
    // The criterion a start takes: "Date Exacte" on today, or everything since the last
    // successful run when "Depuis la dernière sauvegarde réussie" is ticked.
    void selectStartCriterion(const class IniDocument &ini, QStringList &problems);
    void selectCriterion(const DayCriterion &criterion);
    // Stores the day the run started on as LastSuccess, when the run succeeded with the
    // criterion "Depuis la dernière sauvegarde réussie" set.
    void recordSuccessfulRun();

    QList<QObject *> m_eventHooks;
    QString m_currentHint;
    bool m_shown = false;
    Life m_life = Life::Open;
    bool m_stopRequested = false; // the system asked the program to end
    bool m_interrupted = false;   // ... while work was under way, which was left undone
    bool m_endPending = false;    // the program ends once the walk or the copy has ended
    bool m_ended = false;
    int m_lastFailed = 0;
    QString m_firstProblem;
    bool m_walking = false;
    bool m_copying = false;
    qint64 m_selectedSize = 0; // the selection's bytes, against which the bar measures the copy
    qint64 m_runClock = 0;     // monotonic milliseconds at which the operation under way started
    int m_unreadable = 0;      // folders the last walk could not list: failures of the run
    RunOutcome m_runOutcome = RunOutcome::Done; // the run under way, since its selection began
    // Every run since the start: the exit code of an unattended start.
    RunOutcome m_programOutcome = RunOutcome::Done;
    QDate m_runStartDay; // the day the last selection started on
    // The criterion "Depuis la dernière sauvegarde réussie" set at start; none without it.
    std::optional<DayCriterion> m_sinceLastCriterion;
    // The report of an unattended start; none while someone attends.
    std::unique_ptr<UnattendedStart> m_unattended;
    // The settings' files, and what their last load could read.
    SettingsStore m_settings;
    QString m_exclusionsFile; // the exclusions' list file, read by the exclusions window
    DateMode m_dateMode = DateMode::On;
    QString m_sevenZip; // the 7-Zip program of the settings, or the one the user located
    // The last archive password's 7-Zip switch, until the settings are loaded again: an archive
    // run whose password prompt is cancelled uses it again.
    QString m_zipPasswordSwitch;
    qint32 m_delay = 0;
    QTimer *m_countdown = nullptr; // ticks every second while the automatic run waits
    int m_secondsLeft = 0;
    // A person took over the automatic run under way: no further step of it follows.
    bool m_takenOver = false;
};
