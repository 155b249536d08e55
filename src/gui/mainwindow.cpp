// The life of the main window: creation, show, close and end, hints, keys and drops.

#include "gui/mainwindow.h"

#include "core/archive.h"
#include "core/commandline.h"
#include "core/coretexts.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/inifile.h"
#include "core/runjournal.h"
#include "core/runreport.h"
#include "core/staging.h"
#include "gui/console.h"
#include "gui/dialogseams.h"
#include "gui/enterkey.h"
#include "gui/eventhook.h"
#include "gui/exclusionswindow.h"
#include "gui/folderfield.h"
#include "gui/mainwindow_shared.h"
#include "gui/mainwindow_texts.h"
#include "gui/messagebox.h"
#include "gui/placement.h"
#include "gui/selectiongrid.h"
#include "gui/style.h"
#include "gui/unattended.h"
#include "run/archivejob.h"
#include "run/backuprun.h"
#include "run/desktopnotice.h"
#include "run/processrunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace Texts = MainWindowTexts;

const char *const LongHintProperty = "tarselHint";

QString LongHint(const QString &hint)
{
    const int bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString ShortHint(const QString &hint)
{
    const int bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

void SetHint(QWidget *widget, const QString &hint)
{
    widget->setProperty(LongHintProperty, hint);
    widget->setToolTip(ShortHint(hint));
}

void ShowGeneralError(TForm1 *form, const std::exception &e)
{
    form->recordOutcome(RunOutcome::Failed);
    Messages::show(form, Messages::Error, errorMessage(e));
}

void ShowTaggedError(TForm1 *form, const QString &tag, const std::exception &e)
{
    form->recordOutcome(RunOutcome::Failed);
    Messages::show(form, Messages::Plain, tag + errorMessage(e));
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(Texts::DesignedCaption);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    buildCommands();
    buildWidgets();
    buildMenus();
    buildTray();
    buildJobs();
    // A highlighted menu item shows its long hint in panel 3, also the empty one.
    for (QMenu *menu : findChildren<QMenu *>())
        connect(menu, &QMenu::hovered, this,
                [this](QAction *item) { APP_ShowHINT(item->statusTip()); });
    resize(682, 628);
    move(420, 131);
    // The title bar and the status bar stay on the screen once the frame is known too.
    KeepFrameOnScreen(this);
    installEventHooks();
    FormCreate();
}

TForm1::~TForm1()
{
    qDeleteAll(m_eventHooks);
    m_eventHooks.clear();
    FormDestroy();
    if (m_unattended)
        SetDialogsUnattended({});
}

void TForm1::installEventHooks()
{
    // The window's keys.
    qApp->installEventFilter(this);
    m_eventHooks.append(new EventHook(this, [this](QObject *watched, QEvent *event) {
        // Once the system asked the program to end, a dialog ends as soon as it shows.
        if (m_stopRequested && event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QDialog *>(watched); dialog && dialog->isModal())
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }));
    m_eventHooks.append(new EventHook(this, [this](QObject *watched, QEvent *event) {
        // Enter presses the focused button of the window or of the exclusions, as Space does.
        auto *button = qobject_cast<QAbstractButton *>(watched);
        return event->type() == QEvent::KeyPress && button &&
               (button->window() == this || button->window() == Form_exclu) &&
               PressOnEnter(button, static_cast<QKeyEvent *>(event));
    }));
    m_eventHooks.append(new EventHook(this, [this](QObject *watched, QEvent *event) {
        // The hint of the widget under the pointer, in panel 3.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != this)
            return false;
        if (event->type() == QEvent::Enter)
            updateHintUnderPointer(widget);
        else if (event->type() == QEvent::Leave)
            updateHintUnderPointer(widget->parentWidget());
        return false;
    }));
    m_eventHooks.append(new EventHook(this, [this](QObject *watched, QEvent *event) {
        // The source field's half of the caption panel, and the found folders' two columns.
        if (event->type() != QEvent::Resize)
            return false;
        if (watched == JvCaptionPanel1)
            FormResize();
        else if (watched == ListBox_PATH->viewport())
            ListBox_PATH->setGridSize(QSize(ListBox_PATH->viewport()->width() / 2,
                                            ListBox_PATH->fontMetrics().height() + 4));
        return false;
    }));
}

void TForm1::createExclusionsWindow()
{
    Form_exclu = new TForm_exclu(this, settingsFile(), m_exclusionsFile);
}

void TForm1::setPanelText(int panel, const QString &text)
{
    StatusPanels[panel]->setText(text);
    // Panel 3's texts may be longer than the bar.
    if (panel == 3)
        StatusPanels[panel]->setToolTip(text);
}

void TForm1::recordOutcome(RunOutcome outcome)
{
    m_runOutcome = WorseOutcome(m_runOutcome, outcome);
    m_programOutcome = WorseOutcome(m_programOutcome, outcome);
}

QString TForm1::consoleLine(int index) const
{
    return Memo1->displayedLine(index);
}

void TForm1::FormCreate()
{
    // A start with both automatic options ticked, or without any display, is unattended from
    // its first dialog on, the load's own included: nobody is there to answer.
    if (StartModeOf(UserIniFileName(), DisplayAvailable()).mode == StartMode::Unattended) {
        m_unattended = std::make_unique<UnattendedStart>(Memo1);
        SetDialogsUnattended([this](const QString &text) { m_unattended->report(text); });
    }
    try {
        INI_GETExecute();
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagFormCreate, e);
    }
    // Staging folders that interrupted runs left behind go; a temporary folder that cannot be
    // had is reported by the archive run that needs it.
    try {
        RemoveStaleStagingFolders(TempFolder(), UserComputerTag());
    } catch (const std::exception &) {
    }
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    tellFailedAutomaticBackup();
    setPanelText(0, chk_ZIP->isChecked() ? Texts::ZipMode : Texts::CopyMode);
    Affiche_LabelExecute();
    chk_AffDossierTrouveClick();
    chk_AFFConsoleClick();
    DirSOURCE->setFocus();
    if (chk_AutoRun->isChecked())
        QTimer::singleShot(0, this, &TForm1::startAutomaticRun);
}

bool TForm1::seen() const
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void TForm1::startAutomaticRun()
{
    // The program may have been asked to end before its run began.
    if (m_life != Life::Open)
        return;
    // A scheduler's start, which nobody sees, never waits.
    if (!unattended() || !seen() || m_delay <= 0) {
        runAutomatically();
        return;
    }
    m_secondsLeft = m_delay;
    lbl_Countdown->setText(Texts::Countdown.arg(m_secondsLeft));
    lbl_Countdown->show();
    m_countdown = new QTimer(this);
    connect(m_countdown, &QTimer::timeout, this, &TForm1::countDown);
    m_countdown->start(1000);
}

void TForm1::countDown()
{
    if (--m_secondsLeft > 0) {
        lbl_Countdown->setText(Texts::Countdown.arg(m_secondsLeft));
        return;
    }
    m_countdown->stop();
    lbl_Countdown->hide();
    runAutomatically();
}

void TForm1::runAutomatically()
{
    if (m_life != Life::Open)
        return;
    act_BtnOK->trigger();
    // A person sees why the run could not start, in a window that stays.
    if (failedBeforeWork()) {
        takeOver(Texts::AutomaticRunNotStarted.arg(m_unattended->firstProblem()));
        return;
    }
    // An unattended run ends by itself, also when it stopped before its transfer.
    if (unattended() && m_life == Life::Open)
        closeWindow();
}

bool TForm1::failedBeforeWork() const
{
    return unattended() && seen() && m_runOutcome == RunOutcome::NotStarted;
}

void TForm1::takeOver(const QString &why)
{
    if (!unattended() || !seen())
        return;
    if (m_countdown)
        m_countdown->stop();
    lbl_Countdown->hide();
    m_takenOver = true;
    m_unattended.reset();
    SetDialogsUnattended({});
    Memo1->appendLine(Texts::AutomaticRunKept);
    if (!why.isEmpty())
        Messages::show(this, Messages::Warning, why);
}

void TForm1::tellFailedAutomaticBackup()
{
    if (unattended())
        return;
    std::optional<JournalEntry> failed;
    try {
        failed = TakeUntoldFailure(JournalFileName());
    } catch (const std::exception &) {
        // A journal that cannot be read or written tells nothing: the runs themselves reported
        // their failures.
        return;
    }
    if (failed)
        Messages::show(this, Messages::Warning, FailedRunText(*failed));
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::FormResize()
{
    pan_source->setFixedWidth(JvCaptionPanel1->width() / 2);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_life == Life::Open) {
        FormClose();
        m_life = Life::Closed;
    }
    // A walk under way stops: no transfer follows it.
    BackupRun1->cancelWalk();
    event->accept();
    if (JvCreateProcess1->isRunning()) {
        // The program ends once 7-Zip has finished; meanwhile the tray icon says so, and a
        // refused second start has it to come forward.
        TrayIcon1->setToolTip(Texts::CompressionFinishing);
        if (QSystemTrayIcon::isSystemTrayAvailable())
            TrayIcon1->show();
        connect(JvCreateProcess1, &ProcessRunner::terminated, this, &TForm1::endProgram,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    } else {
        QTimer::singleShot(0, this, &TForm1::endProgram);
    }
}

void TForm1::closeWindow()
{
    close();
    // A window the window system could not make gets no close event from close(): it ends as
    // that event would have ended it.
    if (m_life == Life::Open) {
        QCloseEvent event;
        closeEvent(&event);
    }
}

const SelectionRows &TForm1::selection() const
{
    return ValueListEditorModel->rows();
}

void TForm1::endProgram()
{
    // A walk or a copy stops first; its end calls again.
    if (workUnderWay()) {
        m_endPending = true;
        return;
    }
    if (m_ended)
        return;
    // 7-Zip's test of the archive follows its packing: the program ends after the test.
    if (JvCreateProcess1->isRunning()) {
        connect(JvCreateProcess1, &ProcessRunner::terminated, this, &TForm1::endProgram,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    m_ended = true;
    int exitCode = m_interrupted ? int(RunOutcome::Failed) : 0;
    if (unattended()) {
        const ResultCounts counts = CountResults(selection());
        // A selected row that was never transferred is a failure, unless no
        // transfer follows the selection ("Lancer la copie automatiquement après la
        // sélection" unticked: an unattended start then only selects).
        if (counts.notTransferred > 0 && chk_AutoCopy->isChecked())
            recordOutcome(RunOutcome::Failed);
        if (m_programOutcome == RunOutcome::Done)
            recordSuccessfulRun();
        m_unattended->reportSummary(selection(),
                                    RunResult{m_programOutcome, m_lastFailed + m_unreadable});
        exitCode = int(m_programOutcome);
        // Every unattended run is kept in the journal, which the next attended start reads.
        JournalEntry entry;
        entry.at = QDateTime::currentDateTime();
        entry.unattended = true;
        entry.outcome = m_programOutcome;
        entry.counts = counts;
        entry.failures = m_lastFailed + m_unreadable;
        entry.firstFailure = m_unattended->firstProblem();
        try {
            AddToJournal(JournalFileName(), entry);
        } catch (const std::exception &e) {
            m_unattended->reports().notice(errorMessage(e));
        }
        if (exitCode != 0 && tellFailureOnDesktop(entry))
            return;
    }
    emit programEnded(exitCode);
}

bool TForm1::tellFailureOnDesktop(const JournalEntry &entry)
{
#ifdef Q_OS_WIN
    // Windows shows the tray icon's message while the icon lives: the program ends a little
    // later.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    TrayIcon1->show();
    TrayIcon1->showMessage(CoreTexts::AutomaticBackupFailedTitle, FailedRunText(entry),
                           QSystemTrayIcon::Critical);
    QTimer::singleShot(DesktopNoticeWaitMsecs, this,
                       [this, code = int(m_programOutcome)] { emit programEnded(code); });
    return true;
#else
    PostDesktopNotice(CoreTexts::AutomaticBackupFailedTitle, FailedRunText(entry));
    return false;
#endif
}

void TForm1::workEnded()
{
    if (m_endPending && !workUnderWay())
        QTimer::singleShot(0, this, &TForm1::endProgram);
}

void TForm1::stopOnRequest(const QString &signal)
{
    // "&Quitter" or an earlier request is ending the program already.
    if (m_stopRequested || m_life == Life::Quitting)
        return;
    m_stopRequested = true;
    BackupRun1->stop();
    // An unattended start is at work until its run has closed the window.
    if (workUnderWay() || JvCreateProcess1->isRunning() || (unattended() && m_life == Life::Open)) {
        m_interrupted = true;
        recordOutcome(RunOutcome::Failed);
        if (unattended())
            m_unattended->report(Texts::StoppedOnRequest.arg(signal));
    }
    closeModalDialogs();
    // 7-Zip's end removes its working archive and the staging folder.
    JvCreateProcess1->stop();
    if (m_life == Life::Open)
        closeWindow();
}

void TForm1::closeModalDialogs()
{
    // A dialog waiting for an answer ends as closed by its close box; those shown later end as
    // soon as they show (see installEventHooks).
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || !window->isModal())
            continue;
        window->close();
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
}

void TForm1::FormClose()
{
    try {
        saveSettings();
    } catch (const std::exception &e) {
        ShowTaggedError(this, Texts::TagFormClose, e);
    }
}

void TForm1::FormDestroy()
{
    // The archiver may still pack the staging folder: its end is awaited, its archive kept when
    // it succeeded, and the staging folder deleted once it has ended; its late output no longer
    // reaches the closing window.
    m_life = Life::Destroyed;
    // The end of 7-Zip's packing may start its test of the archive.
    while (JvCreateProcess1->isRunning())
        JvCreateProcess1->waitForFinished();
    ArchiveJob1->dropStaging();
}

void TForm1::APP_ShowHINT(const QString &hint)
{
    m_currentHint = hint;
    setPanelText(3, hint);
}

void TForm1::updateHintUnderPointer(QWidget *widget)
{
    QString hint;
    for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
        hint = w->property(LongHintProperty).toString();
        if (!hint.isEmpty())
            break;
    }
    hint = LongHint(hint);
    if (hint != m_currentHint)
        APP_ShowHINT(hint);
}

bool TForm1::event(QEvent *event)
{
    // Status tips of Qt would cover the panels; hints reach panel 3 through APP_ShowHINT.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // FormKeyPress: the window previews every key; Escape still reaches the control.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            BackupRun1->cancel();
            takeOver({});
        }
        break;
    case QEvent::ShortcutOverride: {
        // The window's shortcuts are looked up before the focused control handles the key, so
        // Ctrl+X in a text field opens the exclusions instead of cutting.
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *item : findChildren<QAction *>()) {
            if (!item->shortcut().isEmpty() && item->shortcut() == pressed &&
                !item->associatedObjects().isEmpty()) {
                key->ignore();
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    const QUrl &first = urls.first();
    DirSOURCE->setText(first.isLocalFile() ? QDir::toNativeSeparators(first.toLocalFile())
                                           : first.toString());
    event->acceptProposedAction();
}

void TForm1::Quitter1Click()
{
    // "&Quitter" ends the program without saving: the toolkit may still close the window on its
    // way out, and that close then saves nothing.
    m_life = Life::Quitting;
    BackupRun1->cancelWalk();
    QCoreApplication::quit();
}

void TForm1::Quitter2Click()
{
    Quitter1Click();
}

void TForm1::TrayIcon1Click()
{
    Agrandir1Click();
}

void TForm1::Agrandir1Click()
{
    if (m_life != Life::Open) {
        TrayIcon1->showMessage(QApplication::applicationName(), Texts::CompressionFinishing);
        return;
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}
